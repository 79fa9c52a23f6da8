// Codes the check must read, and numbers it must not take for codes.
namespace velm {

constexpr int     kErrListed = 123456;
constexpr int     kErrNotListed = 234567;
constexpr int     kSentinel = 999999;
constexpr int     kJoined = 1'234'567;
constexpr double  kDecimal = 1234567.5;
const char* const kStop = "ERROR 1021: the record stops";
const char* const kName = "x123456 and 123456_y";

} // namespace velm
