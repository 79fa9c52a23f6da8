// The optional "cms_lag.dat": per node, the seconds between passing the node's
// changeable message sign and the class change it prescribes taking effect.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/network/network.h"

#include <utility>
#include <vector>

namespace velm {

namespace {

constexpr const char* kSignLagFile = kFileSignLags;
constexpr int         kDefaultSignLag = 60;       // s
constexpr int         kMaxSignLag = 86400;        // s: a day; the lag is added to the clock
constexpr int         kErrSignLagFile = 212420;   // the file cannot be read whole
constexpr int         kErrSignLag = 212421;       // a lag outside 0..kMaxSignLag
constexpr int         kErrSignLagBeyond = 212422; // a record beyond the count

// The lags are stored only once the whole file is read.
bool read_lags(Sim& s, FreeReader& in, netin::OptionalStop& at, int& count) {
    if (!netin::read_echoed_title(s, in, "     - CMS Lag Time File:")) return false;
    if (at.failed(in, in.record(count))) return false;
    std::vector<std::pair<int, int>> lags;
    for (int done = 0; done < count; ++done) {
        int    node = 0;
        double lag = 0.0;
        if (at.failed(in, in.record(node, lag))) return false;
        if (node < 1 || node > kMaxNodes) continue;
        if (const std::string why = netin::Range{"lag", 0, kMaxSignLag, "s"}.refuses(lag);
            !why.empty()) {
            netin::record_refused(s, kSignLagFile, kErrSignLag, done + 1, in.line(), why);
            continue;
        }
        lags.emplace_back(node, netin::trunc_sat(lag));
    }
    if (!netin::records_end_at_count(s, in, at, kSignLagFile, kErrSignLagBeyond, count))
        return false;
    for (const auto& [node, lag] : lags) s.graph1.cmslag(node) = lag;
    return true;
}

} // namespace

void rdcmsdst(Sim& s) {
    auto& u = s.units;
    s.graph1.cmslag.fill(kDefaultSignLag);
    netin::open_section(u, " 14. CMS Lag distance customization ");

    int                 count = 0;
    netin::OptionalFile f(input_path(s, kSignLagFile), kSignLagFile, kErrSignLagFile);
    f.opened = {"     b. CMS Custom Lag Times    ", kUnitRunLog};
    f.absent = {"     - No CMS Lag Time file used"};
    f.broken = {"     - CMS Lag Time file not read whole (see the run log): none used"};
    const auto r = netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_lags(s, in, at, count); });
    if (r == netin::OptionalRead::complete)
        wfree(u, kUnitSummary, "     - Read in ", count, " overrides ");
}

} // namespace velm
