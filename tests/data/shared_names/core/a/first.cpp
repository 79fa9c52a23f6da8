// Fixture of the shared-names check: a name of namespace scope defined here
// and in second.cpp, and a unit number declared outside the register.
namespace velm {
namespace {
constexpr float kShared = 1.0f;
constexpr int   kUnitStray = 77;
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
