// The optional "macrdist.dat": per destination node, the distance below which
// routing leaves the tree toward the node's macro zone for the node's own tree.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/network/network.h"

#include <utility>
#include <vector>

namespace velm {

namespace {

constexpr const char* kMacroDistanceFile = kFileMacroDistances;
constexpr float       kDefaultMacroDistance = 50.0f;
constexpr float       kDistanceScale = 100.0f; // file values are in units of 100 of the table's
constexpr int         kErrMacroDistanceFile = 212410;   // the file cannot be read whole
constexpr int         kErrMacroDistanceBeyond = 212411; // a record beyond the count

// The distances are stored only once the whole file is read.
bool read_overrides(Sim& s, FreeReader& in, netin::OptionalStop& at, int& count) {
    auto& macdst = s.graph1.macdst;
    if (!netin::read_echoed_title(s, in, "     - Macro node Distances file:")) return false;
    float global = 0.0f;
    if (at.failed(in, in.record(count, global))) return false;
    std::vector<std::pair<int, float>> overrides;
    for (int done = 0; done < count; ++done) {
        int   node = 0;
        float v = 0.0f;
        if (at.failed(in, in.record(node, v))) return false;
        if (node >= 1 && node <= kMaxNodes) overrides.emplace_back(node, v);
    }
    if (!netin::records_end_at_count(s, in, at, kMacroDistanceFile, kErrMacroDistanceBeyond, count))
        return false;
    if (global > 0.0f) macdst.fill(kDistanceScale * global);
    for (const auto& [node, v] : overrides) macdst(node) = kDistanceScale * v;
    return true;
}

} // namespace

void rdmacdst(Sim& s) {
    auto& u = s.units;
    summary_rule(u);
    s.graph1.macdst.fill(kDefaultMacroDistance);
    wfree(u, kUnitSummary, " 13. Macro distance customization  ");

    int                 count = 0;
    netin::OptionalFile f(input_path(s, kMacroDistanceFile), kMacroDistanceFile,
                          kErrMacroDistanceFile);
    f.opened = {"     a. Macro/Micro Zone Custom Distances    ", kUnitRunLog};
    f.absent = {"     - No Macro node Distances file used"};
    f.broken = {"     - Macro node Distances file not read whole (see the run log): none used"};
    const auto r = netin::read_optional(s, f, [&](FreeReader& in, netin::OptionalStop& at) {
        return read_overrides(s, in, at, count);
    });
    if (r == netin::OptionalRead::complete)
        wfree(u, kUnitSummary, "     - Read in ", count, " overrides ");
}

} // namespace velm
