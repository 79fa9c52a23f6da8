// Fixture of the shared-names check: the tick written bare and under a name
// of its own in vehicle movement, beside a tenth that is no tick.
namespace velm {
namespace {
constexpr float kStepS = 0.1f;
constexpr float kLeastShare = 0.1f; // of the flow, listed as no tick
} // namespace

float moved(float v, float x) {
    return x + v * 0.1f + v * kStepS + kLeastShare;
}
} // namespace velm
