// Variables at namespace scope: state kept outside the run state, or not.
#include <atomic>
#include <vector>

namespace velm {

namespace {

int                calls = 0;
std::vector<float> cache;
const char*        last_name = "x";
const char* const  kFixtureName = "y";
constexpr int      kFixtureCount = 3;
std::atomic<int>   g_fixture_signal{0};

} // namespace

extern int shared_total;
int        total(int a, int b);
struct Holder {
    int held = 0;
};

} // namespace velm
