// Fixture of the shared-names check: names of namespace scope defined here and
// in second.cpp or core/b/again.cpp, and a unit number declared outside the
// register.
#define VELM_TITLE_WIDTH 40
namespace velm {
namespace {
constexpr float kShared = 1.0f;
constexpr int   kUnitStray = 77;
constexpr int   kLaneLimit = 4;
enum class Outcome { done, failed };
enum Stage : int { kStageOpen = 1 };
} // namespace

// Names of a function or a class are their own, whatever they are called.
struct Holder {
    static constexpr int kMember = 1;
};
int local() {
    constexpr int kLocal = 2;
    return kLocal + Holder::kMember;
}
} // namespace velm
