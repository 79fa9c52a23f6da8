// The signal-timing file (master slot 3, unit 3, kept open for the run) and
// the per-plan signal files that replace its plans during the run.
#include "core/base/charcon.h"
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/record_count.h"
#include "core/base/required_file.h"
#include "core/io/decimal_code.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/network/network.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <optional>
#include <span>
#include <string>

namespace velm {

namespace {

constexpr int   kPlanNameWidth = 360;   // the per-plan file name as echoed
constexpr int   kPlanNameMax = 999;     // highest plan number three digits can name
constexpr float kDefaultGreen = 5.0f;   // s: minimum green and extension unless coded
constexpr float kPhaseEndSlack = 0.01f; // s a phase of the signal-timing file may overrun
constexpr int   kActuationDigits = 5;   // one decimal per vehicle class
constexpr float kDefaultOptmet1 = 0.1f;
constexpr float kDefaultOptmet2 = 1.0f;
constexpr float kWholeNumberMax = 1.0e9f; // a signal field below this prints as a whole number
// s: no cycle, green, intergreen or green limit of a plan lasts an hour. The
// controllers add these times into cycles and windows held in whole seconds
// (and a minimum green may lengthen the cycle), so they stay well inside an int.
constexpr float kMaxSignalTime = 3600.0f;
// Calls a waiting vehicle of a weighted class counts for at most; the calls of
// a phase add up over its lanes in whole numbers.
constexpr float kMaxCallWeight = 100.0f;

const char* const kPlanFilePrefix = "interact\\signals.";

// One signal record as read, before anything is stored.
struct SignalRecord {
    int   s = 0;   // signal number
    int   act = 0; // actuation code (signal-timing file only)
    float cycle = 0, mincyc = 0, maxcyc = 0, offset = 0, cluster = 0;
    int   n = 0; // phases
    float green[kMaxPhases + 1] = {};
    float mingr[kMaxPhases + 1] = {};
    float maxgr[kMaxPhases + 1] = {};
    float ext[kMaxPhases + 1] = {};
    float inter[kMaxPhases + 1] = {};
    float phasopt = 0;
    float optmet[3] = {};
    float wgt[kClasses + 1] = {};
    int   m = 0; // approach links
    int   appr[kSignalApproaches + 1] = {};
};

// Reads plans from unit 3. `base` is the number of file lines read by earlier
// calls, so that line numbers count on across the plans of the file.
struct PlanReader {
    Sim&        s;
    FreeReader& in;
    int         base;
    bool        per_plan;                 // a per-plan file: standard records, whole-second greens
    int&        line;                     // the line at which the failing read started
    std::string file;                     // the file's name, for the error lines
    PlanTakes   takes = nullptr;          // the signals the plan may retime; null: every signal
    std::bitset<kMaxSignals + 1> coded{}; // the signals the plan read so far codes

    void start() {
        in.start_record();
        line = base + in.line() + 1;
    }
    bool read(float& v) { return in.next(v) == ReadResult::ok; }
    bool read(int& v) { return in.next(v) == ReadResult::ok; }

    // A fatal finding: the code line and the detail line on the run log.
    template <class... T> bool fatal(int code, const T&... detail) {
        wfree(s.units, kUnitRunLog, "Input File 3  Error ", code);
        wfree(s.units, kUnitRunLog, detail...);
        return false;
    }

    bool offset_in_range(int layout, const SignalRecord& r);
    bool times_in_range(const SignalRecord& r, bool extended);
    bool plan(int layout);
    bool keeps(int sn) const;
    bool record(int layout, SignalRecord& r);
    void store(int layout, const SignalRecord& r);
    bool phase_times(const SignalRecord& r, bool taken);
};

// The offset field: a time in the cycle of at most kMaxOffset either way (in
// the standard layout a negative value is a cluster, checked with the
// clusters). Anything else would reach past the whole-second arithmetic of the
// cycle position.
bool PlanReader::offset_in_range(int layout, const SignalRecord& r) {
    const bool is_time = per_plan || layout == kSignalExtended;
    const bool ok = std::isfinite(r.offset) &&
                    (is_time ? std::fabs(r.offset) <= kMaxOffset : r.offset <= kMaxOffset);
    if (ok) return true;
    return fatal(131201, "Offset ", r.offset, " in file ", file, " on line ", line,
                 is_time ? " is outside -600 to 600 s" : " is above 600 s");
}

// The times of a record, each within an hour either way: a larger one is no
// plan, and 1e30 or 2147483647 would overflow the whole-second arithmetic of
// the cycle. The signs keep their own checks (131140 and on).
bool PlanReader::times_in_range(const SignalRecord& r, bool extended) {
    const auto ok = [&](const char* what, int p, float v) {
        if (std::fabs(v) <= kMaxSignalTime) return true;
        if (p > 0)
            return fatal(131120, "Signal ", r.s, " phase ", p, " ", what, " ", v, " in file ", file,
                         " on line ", line, " is outside -3600 to 3600 s");
        return fatal(131120, "Signal ", r.s, " ", what, " ", v, " in file ", file, " on line ",
                     line, " is outside -3600 to 3600 s");
    };
    if (!ok("cycle", 0, r.cycle) || !ok("minimum cycle", 0, r.mincyc) ||
        !ok("maximum cycle", 0, r.maxcyc) || !ok("optimisation interval", 0, r.phasopt))
        return false;
    for (int p = 1; p <= r.n; ++p) {
        if (!ok("green", p, r.green[p]) || !ok("intergreen", p, r.inter[p])) return false;
        if (extended && (!ok("minimum green", p, r.mingr[p]) ||
                         !ok("maximum green", p, r.maxgr[p]) || !ok("extension", p, r.ext[p])))
            return false;
    }
    return true;
}

// Reads one record and makes the record checks; false on a failed read or check.
bool PlanReader::record(int layout, SignalRecord& r) {
    const bool extended = layout == kSignalExtended;
    start();
    float f1 = 0, nph = 0;
    if (!read(f1)) return false;
    const std::string text = in.last_token();
    if (!read(r.cycle) || !read(r.mincyc) || !read(r.maxcyc)) return false;
    if (extended) {
        if (!read(r.cluster) || !read(r.offset)) return false;
    } else if (!read(r.offset)) {
        return false;
    }
    if (!read(nph)) return false;
    if (!offset_in_range(layout, r)) return false;

    // Per-plan files take the integer part as it stands; the signal-timing
    // file its absolute value, whose decimals carry the actuation code.
    const float sf = per_plan ? f1 : std::fabs(f1);
    if (std::trunc(sf) < 1 || std::trunc(sf) > kMaxSignals) {
        if (std::fabs(sf) < kWholeNumberMax)
            return fatal(131060, "Signal number", netin::trunc_sat(sf), " in signal file",
                         "exceeds maximum number= ", kMaxSignals);
        return fatal(131060, "Signal number", sf, " in signal file",
                     "exceeds maximum number= ", kMaxSignals);
    }
    r.s = netin::trunc_sat(sf);
    std::size_t decimals = 0;
    if (!per_plan && (!decimal_code(text, kActuationDigits, r.act, decimals) ||
                      decimals > static_cast<std::size_t>(kActuationDigits)))
        return fatal(131061, "Signal number ", text, " in signal file",
                     " has more than 5 decimals or an exponent");
    if (coded.test(static_cast<std::size_t>(r.s)))
        return fatal(131070, "Signal number", r.s, "is duplicated on line= ", line);
    coded.set(static_cast<std::size_t>(r.s));
    r.n = netin::trunc_sat(nph);
    if (r.n > kMaxPhases)
        return fatal(131110, "Number of phases for signal ", r.s, " is ", r.n,
                     " which is greater than the maximum of ", kMaxPhases);
    // A plan without phases has no phase in force; plans taken over during
    // the run are not checked again, so the reader refuses it itself.
    if (r.n < 1)
        return fatal(131100, "Signal ", r.s, " is coded with ", r.n,
                     " phases: a plan needs at least one phase.");

    for (int p = 1; p <= r.n; ++p) {
        if (!read(r.green[p])) return false;
        if (extended && (!read(r.mingr[p]) || !read(r.maxgr[p]) || !read(r.ext[p]))) return false;
        if (!read(r.inter[p])) return false;
    }
    if (!read(r.phasopt)) return false;
    if (!times_in_range(r, extended)) return false;
    if (!extended) return true;
    if (!read(r.optmet[1]) || !read(r.optmet[2])) return false;
    for (int c = 1; c <= kClasses; ++c) {
        if (!read(r.wgt[c])) return false;
        if (!(r.wgt[c] >= 0.0f && r.wgt[c] <= kMaxCallWeight))
            return fatal(131130, "Signal ", r.s, " class ", c, " call weight ", r.wgt[c],
                         " in file ", file, " on line ", line, " is outside 0 to 100");
    }
    if (!read(r.m)) return false;
    if (r.m < 0 || r.m > kSignalApproaches)
        return fatal(131111, "Number of approach links for signal ", r.s, " is ", r.m,
                     " which is outside 0 to ", kSignalApproaches);
    for (int k = 1; k <= r.m; ++k)
        if (!read(r.appr[k])) return false;
    return true;
}

void PlanReader::store(int layout, const SignalRecord& r) {
    auto&      sg = s.signal;
    const int  sn = r.s;
    const bool extended = layout == kSignalExtended;
    sg.msignal = std::max(sg.msignal, sn);
    sg.cycle(sn) = r.cycle;
    sg.mincycle(sn) = netin::trunc_sat(r.mincyc);
    sg.maxcycle(sn) = netin::trunc_sat(r.maxcyc);
    sg.phases(sn) = r.n;
    sg.phasopt(sn) = r.phasopt;
    for (int p = 1; p <= r.n; ++p) sg.intgrn(sn, p) = r.inter[p];
    if (per_plan) {
        // The offset as coded: a negative value here is a negative offset.
        sg.offset(sn) = r.offset;
        return;
    }

    s.lnkvdet.actsig(sn) = r.act;
    if (extended) {
        sg.ofsopt(sn, 1) = netin::trunc_sat(std::fabs(r.cluster));
        sg.offset(sn) = r.offset;
    } else if (r.offset >= 0) {
        sg.offset(sn) = r.offset;
        sg.ofsopt(sn, 1) = 0;
    } else {
        sg.offset(sn) = 0;
        sg.ofsopt(sn, 1) = netin::trunc_sat(std::fabs(r.offset));
    }
    sg.optmet(sn, 1) = extended ? r.optmet[1] : kDefaultOptmet1;
    sg.optmet(sn, 2) = extended ? r.optmet[2] : kDefaultOptmet2;
    for (int c = 1; c <= kClasses; ++c) sg.actwgt(sn, c) = extended ? r.wgt[c] : 1.0f;
    sg.nactapp(sn) = extended ? static_cast<float>(r.m) : 0.0f;
    for (int k = 1; k <= (extended ? r.m : 0); ++k) sg.act(sn, k) = static_cast<float>(r.appr[k]);

    // Green limits of actuated control. The maximum green leaves the other
    // phases their minimum greens and every intergreen within the maximum cycle.
    float inter = 0;
    for (int p = 1; p <= r.n; ++p) inter += r.inter[p];
    for (int p = 1; p <= r.n; ++p) {
        float mn = extended ? r.mingr[p] : kDefaultGreen;
        if (mn <= 0) mn = kDefaultGreen;
        const float raw = r.maxcyc - inter - static_cast<float>(r.n - 1) * mn;
        float       mx = extended ? r.maxgr[p] : raw;
        if (mx > std::trunc(raw)) mx = std::trunc(raw);
        if (mn > mx) mx = mn;
        sg.mingrn(sn, p, 1) = mn;
        sg.mingrn(sn, p, 2) = mx;
        sg.grnext(sn, p) = extended ? r.ext[p] : kDefaultGreen;
    }
}

// Lays the phases back to back from the cycle start, into the plan when it
// is taken; false when one ends after the cycle (checked either way).
bool PlanReader::phase_times(const SignalRecord& r, bool taken) {
    auto&     sg = s.signal;
    const int sn = r.s;
    float     from = 0, to = 0, end = 0; // green start and end, intergreen end
    auto      put = [&](int p) {
        if (!taken) return;
        sg.phstr(sn, p, 1) = from;
        sg.phstr(sn, p, 2) = to;
        sg.phstr(sn, p, 3) = end;
    };
    if (per_plan) {
        // Whole-second greens, each phase starting on a whole second.
        int start = 0;
        for (int p = 1; p <= r.n; ++p) {
            const int g = netin::trunc_sat(r.green[p]);
            from = static_cast<float>(start);
            to = static_cast<float>(static_cast<double>(start) + g);
            end = to + r.inter[p];
            put(p);
            start = netin::trunc_sat(end);
            if (static_cast<float>(start) > r.cycle)
                return fatal(131080, "Phase ", p, " at signal ", sn, " concludes after ", start,
                             "seconds", " but cycle is only", r.cycle);
        }
        return true;
    }
    for (int p = 1; p <= r.n; ++p) {
        from = end;
        to = from + r.green[p];
        end = to + r.inter[p];
        put(p);
        if (taken)
            for (int k = 1; k <= 3; ++k) sg.phend(sn, p, k) = sg.phstr(sn, p, k);
        if (end - r.cycle > kPhaseEndSlack)
            return fatal(131080, "Phase ", p, " at signal ", sn, " concludes after ", end,
                         "seconds", " but cycle is only", r.cycle);
    }
    return true;
}

// A signal the plan may not retime, and that runs a timing to keep.
bool PlanReader::keeps(int sn) const {
    return takes != nullptr && s.signal.cycle(sn) >= 0.0f && !takes(s, sn);
}

// The nsignals records of one plan, after its plan line. A signal the plan
// keeps keeps its whole row (timing, clusters, actuation code) and stays in
// the controllers' loops.
bool PlanReader::plan(int layout) {
    auto&                        sg = s.signal;
    std::bitset<kMaxSignals + 1> kept;
    sg.msignal = 0;
    for (int sn = 1; sn <= kMaxSignals; ++sn) {
        if (keeps(sn)) {
            kept.set(static_cast<std::size_t>(sn));
            sg.msignal = sn;
            continue;
        }
        sg.cycle(sn) = -1;
        if (!per_plan) {
            sg.ofsopt(sn, 1) = sg.ofsopt(sn, 2) = 0;
            s.lnkvdet.actsig(sn) = 0;
        }
    }
    for (int i = 1; i <= sg.nsignals; ++i) {
        SignalRecord r;
        if (!record(layout, r)) {
            if (in.at_end_of_file())
                netin::ends_before_count(s, sg.nsignals, i - 1, "signals",
                                         " (plan " + std::to_string(sg.csigper) + ")");
            return false;
        }
        const bool taken = !kept.test(static_cast<std::size_t>(r.s));
        if (taken) store(layout, r);
        if (!phase_times(r, taken)) return false;
        if (!taken)
            wfree(s.units, kUnitRunLog, " Signal ", r.s,
                  " keeps the timing of the strategy that drives it: the new plan's record for it"
                  " in ",
                  file, " is not taken");
    }
    return true;
}

// Skims plans 2 to `plans` of the standard layout, after the first has been
// read: each its plan line and `nsignals` records of six values, then a green
// and an intergreen per phase and the optimisation interval. False when one
// cannot be skimmed: its own read reports that when its time comes.
bool skim_plans(FreeReader& in, int plans, int nsignals) {
    double v = 0.0;
    for (int p = 2; p <= plans; ++p) {
        if (in.record(v) != ReadResult::ok) return false;
        for (int i = 1; i <= nsignals; ++i) {
            double head[6] = {};
            in.start_record();
            if (in.next(std::span<double>(head)) != ReadResult::ok) return false;
            const int phases = netin::trunc_sat(head[5]);
            if (phases < 1 || phases > kMaxPhases) return false;
            for (int k = 0; k < 2 * phases + 1; ++k)
                if (in.next(v) != ReadResult::ok) return false;
        }
    }
    return true;
}

// The first line after the plan lines of a plan file without signals: a
// plan there is its plan line alone, and up to `plans` lines that hold one
// value each are those (nothing reads them).
std::optional<netin::ExtraRecord> beyond_lone_plan_lines(FreeReader& in, int plans) {
    auto extra = netin::record_beyond_count(in);
    for (int p = 1; p <= plans && extra && extra->text.find_first_of(" \t,") == std::string::npos;
         ++p)
        extra = netin::record_beyond_count(in);
    return extra;
}

// The counts of a plan file as its record-count error names them.
std::string plan_counts(int nsignals, int plans) {
    return std::to_string(nsignals) + (nsignals == 1 ? " signal" : " signals") +
           (plans > 1 ? " in each of " + std::to_string(plans) + " plans" : "");
}

// At the input phase, after the first plan: the plans the run reads later
// are skimmed, and nothing may follow the last of them. The file stays where
// the first plan left it. False after the fatal error of a record beyond the
// counts.
bool plans_end_at_count(Sim& s, FreeReader& in, PlanReader& rd, const std::string& file) {
    auto&         sg = s.signal;
    std::istream& is = s.units.in(kUnitSignals);
    const auto    state = is.rdstate();
    const auto    at = is.tellg();
    const int     plans = sg.sigformat == kSignalStandard ? std::max(sg.nsigper, 1) : 1;
    bool          ok = true;
    if (at != std::istream::pos_type(-1)) {
        FreeReader ahead(is);
        if (sg.nsignals <= 0 || skim_plans(ahead, plans, sg.nsignals))
            if (auto extra = sg.nsignals <= 0 ? beyond_lone_plan_lines(ahead, plans)
                                              : netin::record_beyond_count(ahead)) {
                extra->line += in.line();
                rd.line = extra->line;
                ok = rd.fatal(131030, netin::beyond_count_text(
                                          file, plan_counts(sg.nsignals, plans), *extra));
            }
    }
    is.clear(state);
    if (at != std::istream::pos_type(-1)) is.seekg(at);
    return ok;
}

// Title line: ftitle(3) and its echo.
bool read_title(Sim& s, FreeReader& in, int& stage, int& line) {
    return netin::read_title(s, in, kSignalSlot, " 3. Open Signal Timing File:",
                             {kShortTitleChars, "     - ", kTitleLineChars}, stage, line);
}

// The body of read3; false at a failed read or check, with stage and line
// telling where.
bool read3_body(Sim& s, const std::string& filnam, int t, PlanTakes takes, int& stage, int& line) {
    auto&  sg = s.signal;
    Units& u = s.units;
    stage = kReadOpen;
    if (t <= 0) {
        s.pathnam.filuse[kSignalSlot] = 0;
        sg.nsigper = sg.dsigper = sg.csigper = 0;
        sg.sigline = 0;
        if (!u.open_read(kUnitSignals, input_path(s, netin::first_chars(filnam, kOpenNameChars))))
            return false;
    } else if (!u.is_input(kUnitSignals)) {
        return false; // the file was never opened: nothing to take the plan from
    }
    FreeReader in(u.in(kUnitSignals));
    const int  base = t <= 0 ? 0 : sg.sigline;
    PlanReader rd{s, in, base, false, line, filnam, takes};

    if (t <= 0) {
        if (!read_title(s, in, stage, line)) return false;

        float v = 0;
        in.start_record();
        if (!rd.read(v)) return false;
        sg.sigformat = v < 0 ? kSignalExtended : kSignalStandard;
        sg.nsignals = netin::trunc_sat(std::fabs(v));
        // A plan of no signals may still give its plan count and duration:
        // the rest of its line, which nothing uses.
        if (v == 0) in.rest();
        wfree(u, kUnitSummary, "     - Number of signals    =", sg.nsignals);
        if (v > 0) {
            float plans = 0, duration = 0;
            if (!rd.read(plans) || !rd.read(duration)) return false;
            sg.nsigper = netin::trunc_sat(plans);
            sg.dsigper = netin::trunc_sat(duration);
            wfree(u, kUnitSummary, "     - Number of plans      =", sg.nsigper);
            wfree(u, kUnitSummary, "     - Plan duration (secs) =", sg.dsigper);
            wfree(u, kUnitSummary, "     - Standard Signal Format");
            if (sg.dsigper == 0)
                return rd.fatal(131010, " Signal plan duration ", sg.dsigper, " is equal to 0 ");
            // The time loop divides by the duration and by its negation.
            if (!netin::whole_fits(duration))
                return rd.fatal(131011, " Signal plan duration ", duration,
                                " does not fit in whole seconds ");
            if (sg.nsigper <= 0)
                return rd.fatal(131020, " Number of Signal Plans", sg.nsigper,
                                " is less than or equal to 0 ");
        }
        if (sg.nsignals > kMaxSignals)
            return rd.fatal(131040, " Number of signals ", sg.nsignals,
                            " exceeds maximum= ", kMaxSignals);
    }

    // The next plan; after the last one the plan in force stays.
    ++sg.csigper;
    if (sg.csigper <= sg.nsigper || sg.csigper == 1) {
        wfree(u, kUnitSummary, "     - Current signal plan  =", sg.csigper);
        if (sg.nsignals > 0) {
            stage = kReadData;
            float k = 0;
            rd.start();
            if (!rd.read(k)) return false;
            if (netin::trunc_sat(k) != sg.csigper)
                return rd.fatal(131050, "missing plan", sg.csigper, " in file 3", " noted plan is ",
                                netin::trunc_sat(k));
            if (!rd.plan(sg.sigformat)) return false;
        }
    }
    // A header or record line with numbers left over would have the plan
    // read out of step: the file's error, where it began.
    if (t <= 0)
        if (const auto overrun = in.overrun(true)) {
            line = overrun->line;
            stage = kReadData;
            wfree(u, kUnitRunLog,
                  " " + netin::first_chars(filnam, kOpenNameChars) + ": " +
                      netin::overrun_text(*overrun));
            return false;
        }
    sg.sigline = base + in.line();
    if (t <= 0 && !plans_end_at_count(s, in, rd, filnam)) return false;
    s.pathnam.filuse[kSignalSlot] = 1;
    stage = kReadComplete;
    return true;
}

// The per-plan file of plan k.
bool readsgnl_body(Sim& s, const std::string& name, PlanTakes takes, int& stage, int& line) {
    auto&  sg = s.signal;
    Units& u = s.units;
    stage = kReadOpen;
    if (!u.open_read(kUnitSignals, name)) return false;
    FreeReader in(u.in(kUnitSignals));
    PlanReader rd{s, in, 0, true, line, name, takes};

    if (!read_title(s, in, stage, line)) return false;

    float count = 0, plans = 0, duration = 0;
    if (in.record(count, plans, duration) != ReadResult::ok) return false;
    wfree(u, kUnitSummary, "     - Number of signals    =", sg.nsignals);
    wfree(u, kUnitSummary, "     - Number of plans      =", plans);
    wfree(u, kUnitSummary, "     - Plan duration (secs) =", duration);
    if (sg.nsignals > 0) {
        float k = 0;
        rd.start();
        if (!rd.read(k)) return false;
        if (!rd.plan(kSignalStandard)) return false;
    }
    if (const auto extra =
            sg.nsignals > 0 ? netin::record_beyond_count(in) : beyond_lone_plan_lines(in, 1)) {
        line = extra->line;
        return rd.fatal(131030,
                        netin::beyond_count_text(name, plan_counts(sg.nsignals, 1), *extra));
    }
    s.pathnam.filuse[kSignalSlot] = 1;
    stage = kReadComplete;
    return true;
}

// Both readers end here. A failure counts once itself and once more in
// listerr (the run shows it once); a plan read without error during the run
// writes nothing more.
void finish(Sim& s, bool ok, std::string_view name, int t, int stage, int line) {
    if (!ok) ++s.errcount.errt1;
    if (!ok && stage != kReadComplete) ++s.errcount.counted_twice;
    if (stage != kReadComplete || t == 0)
        listerr(s, name, kSignalSlot, line, stage, s.errcount.numerr);
}

} // namespace

void read3(Sim& s, const std::string& filnam, PlanTakes takes) {
    section_banner(s.units);
    const int  t = s.control.t;
    int        stage = kReadOpen, line = 0;
    const bool ok = read3_body(s, filnam, t, takes, stage, line);
    finish(s, ok, netin::first_chars(filnam, kOpenNameChars), t, stage, line);
}

void read3(Sim& s, const std::string& filnam) {
    read3(s, filnam, nullptr);
}

void readsgnl(Sim& s, int t, PlanTakes takes) {
    auto&  sg = s.signal;
    Units& u = s.units;
    u.close(kUnitSignals);
    s.pathnam.filuse[kSignalSlot] = 0;
    const int period = std::abs(sg.dsigper);
    const int k = period > 0 ? t / period : 0;

    std::string digits;
    charcon3(k, digits, 0);
    const bool  nameable = k >= 0 && k <= kPlanNameMax;
    std::string name = kPlanFilePrefix + (nameable ? digits : std::to_string(k));

    wfree(u, kUnitSummary, " " + std::string(49, '-'));
    wfree(u, kUnitSummary, "  Read Sgnl time=", t);
    wfree(u, kUnitSummary, "  Read Sgnl freq=", period);
    wfree(u, kUnitSummary, "  Read Sgnl numb=", k);
    wfree(u, kUnitSummary, "  Read Sgnl file=" + fmt_a(name, kPlanNameWidth));

    int  stage = kReadOpen, line = 0;
    bool ok = false;
    if (nameable) {
        ok = readsgnl_body(s, name, takes, stage, line);
    } else {
        // Three digits cannot name this plan; reading plan 000 again instead
        // would silently repeat the first plan.
        wfree(u, kUnitRunLog, "Input File 3  Error ", 131090);
        wfree(u, kUnitRunLog, "Signal plan ", k,
              " cannot be named with three digits:", " no per-plan file after plan ", kPlanNameMax);
    }
    finish(s, ok, name, t, stage, line);
}

} // namespace velm
