// Fixture of the shared-names check: the register itself may declare units.
namespace velm {
inline constexpr int kUnitInput = 5;
inline constexpr int kSummaryUnit = 6;
} // namespace velm
