// Fixture of the shared-names check: a plain const, an enumeration, an
// enumerator and a macro already defined in core/a/first.cpp, and numbers of
// homes.h written again under new names.
#define VELM_TITLE_WIDTH 40
namespace velm {
const int kLaneLimit = 6;
enum class Outcome { done, failed };
enum Stage : int { kStageOpen = 1, kStageRead };
namespace {
constexpr int   kReportTitleChars = 40;
constexpr float kTickSeconds = 0.1f;
constexpr int   kMaxLanes = 7;
constexpr float kLaneLineWidth = 0.5f; // listed as distinct from kLaneLineSetBack
constexpr int   kQueueLength = 40;     // the same number, another quantity
} // namespace
const int kDefinedOnce = 3;
} // namespace velm
