// Fixture of the shared-names check: the second definition of kShared, a unit
// opened by a bare number and one written on a constant of the function. The
// function's constant is no shared name, and comments and text never count:
// constexpr int kInComment = 1;
namespace velm {
inline constexpr double kShared = 2.0;
const char*             kText = "constexpr int kInText = 3;";
struct Holder2 {
    static constexpr int kMember = 1;
};
void run(Units& u) {
    constexpr int kLocal = 3;
    u.open_read(12, "x.dat");
    u.out(kLocal, "ok");
}
} // namespace velm
