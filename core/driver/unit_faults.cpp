#include "core/driver/unit_faults.h"

#include "core/driver/errors.h"
#include "core/io/writers.h"

#include <string_view>

namespace velm {

namespace {

[[noreturn]] void unit_fault(Sim& s, int unit, std::string_view what) {
    // The run log itself may be the unit at fault: it is named only when it
    // can take the line.
    if (unit != kUnitRunLog && s.units.is_open(kUnitRunLog) && !s.units.is_input(kUnitRunLog)) {
        wfree(s.units, kUnitRunLog, " FATAL ERROR");
        wfree(s.units, kUnitRunLog, " Unit", unit, what);
    }
    s.errcount.errt1 += 1;
    fatal_error(s);
}

} // namespace

void route_unit_faults(Sim& s) {
    s.units.on_read_fault(
        [&s](int unit) { unit_fault(s, unit, " was read but holds no input file"); });
    s.units.on_write_fault(
        [&s](int unit) { unit_fault(s, unit, " was written but holds no output file"); });
}

} // namespace velm
