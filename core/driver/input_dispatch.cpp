// Reading and checking the numbered input files 1 to 7.
#include "core/driver/input_dispatch.h"

#include "core/base/errors.h"
#include "core/demand/demand.h"
#include "core/driver/driver.h"
#include "core/io/writers.h"
#include "core/network/network.h"
#include "core/routing/routing.h"

#include <array>
#include <string>

namespace velm {

namespace {

constexpr int kNgFlagEarlierRun = 6;

// Writes the slot number right-aligned in three columns, then the file name the master file gave
// that slot, padded to 200 columns.
void reading_line(Sim& s, int slot) {
    s.units.line(kUnitRunLog, "     - Reading file: " + fmt_i(slot, 3) + "  " +
                                  fmt_a(s.filenam.files(slot), 200));
}

// The boxes of the node steps: the file could not be read (1), or its data
// failed the checks (2).
void node_box(Sim& s, int box) {
    std::string title = box == 1 ? "Error in Reading Node File 1" : "Error in Node Coordinates";
    // Box 1 comes from read1, where the file could not be read. Any other value, which is only 2
    // from checknode, reports errors in the data.
    const std::array<std::string, 7> mes{"PROBLEM:",
                                         box == 1 ? "- Complete node file could not be read"
                                                  : "- Node file read but errors found in data",
                                         "",
                                         "SOLUTION:",
                                         "- Look for error message in runerr.out file",
                                         "  file create in current subdirectory",
                                         "  example:  edit  runerr.out"};
    pop_box(s, static_cast<int>(mes.size()), title, mes);
}

// The slot's file name is looked up when the step runs, not when the table is built.
auto reader(void (*read)(Sim&, const std::string&), int slot) {
    return [read, slot](Sim& s) { read(s, s.filenam.files(slot)); };
}

} // namespace

const std::vector<DispatchStep>& dispatch_steps() {
    // The table is built once, on the first call, and every later run reuses it. Each check step
    // follows the read whose data it checks.
    static const std::vector<DispatchStep> steps{
        {"read1", 1, reader(read1, 1), true, 1},
        {"checknode", 0, checknode, true, 2},
        {"read2", 2, reader(read2, 2), true},
        {"setxy", 0, setxy, true},
        // No guard among these five: a link-check failure comes after all of them.
        {"addnfnt", 0, [](Sim& s) { addnfnt(s, s.control.t); }, false},
        {"nodspc", 0, nodspc, false},
        {"oplinval", 0, oplinval, false},
        {"linkwght", 0, linkwght, false},
        {"checklink", 0, checklink, true},
        {"deflinks", 0, deflinks, true},
        {"read3", 3, reader(read3, 3), true},
        {"checksgnl", 0, checksgnl, true},
        {"clussign", 0, clussign, true},
        {"lnindex", 0, lnindex, true},
        {"read4", 4, reader(read4, 4), true},
        {"checkod", 0, checkod, true},
        {"read5", 5, reader(read5, 5), true},
        {"checkinc", 0, checkinc, true},
        {"read6", 6, reader(read6, 6), true},
        {"read7", 7, reader(read7, 7), true},
    };
    return steps;
}

bool run_dispatch(Sim& s, std::span<const DispatchStep> steps) {
    wfree(s.units, kUnitRunLog, std::string(29, '-'));
    for (const auto& step : steps) {
        if (step.slot > 0) reading_line(s, step.slot);
        step.call(s);
        // The guard reads the run's total fatal-error count, so an error left by any earlier step,
        // guarded or not, stops the phase at the next guarded step: an error in nodspc, for
        // example, ends it after checklink.
        if (step.guard && s.errcount.errt1 >= 1) {
            if (step.box != 0) node_box(s, step.box);
            return false;
        }
    }
    // This line is reached only when no guarded step found a fatal error. ng_flag becomes
    // kNgFlagEarlierRun when the earlier-run slot is in use, and 0 otherwise.
    s.link5.ng_flag = s.pathnam.filuse[kEarlierRunSlot] == 1 ? kNgFlagEarlierRun : 0;
    return true;
}

void read_numbered_inputs(Sim& s) {
    // The result is dropped; the caller sees a failure through the fatal-error count that stopped
    // the steps.
    run_dispatch(s, dispatch_steps());
}

} // namespace velm
