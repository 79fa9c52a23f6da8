// Fixture of the shared-names check: unit numbers declared outside the
// register under any type or name, and what may name a unit.
namespace velm {
namespace {
constexpr auto     kUnitAuto = 77;
constexpr unsigned kUnitUnsigned = 78;
constexpr int      kProbeFile = 79;
constexpr float    kDrawnUnit = 0.0074f; // a width, not a unit number
constexpr int      kListingSlot = 12;    // an output slot is written on its own unit
constexpr int      kReportSlot = 40;     // but 40 is no output slot
} // namespace

void write(Units& u, int unit) {
    const int log = 80;
    u.open_write(kProbeFile, "probe.out");
    u.line(log, "one");
    wfree(u, kSummaryUnit, "registered");
    u.line(unit, "a unit handed in");
    u.line(kListingSlot, "the slot's own unit");
    u.close(kReportSlot);
}
} // namespace velm
