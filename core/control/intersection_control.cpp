// Distributed intersection control. At each decision time of an intersection
// the vehicles on its four approaches are listed with the time each would
// need to reach the stop line at free speed; each of the four phase options
// is scored by the delay (or the clearing times) of the vehicles it does not
// serve, released one saturation headway apart once its own first movement
// has cleared; the best option gets the whole cycle of the intersection's
// signal, and every listed vehicle is advised the speed that brings it to the
// stop line at its scheduled time.
#include "core/control/intersection_control.h"
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/control/control.h"
#include "core/control/line_braking.h"
#include "core/control/plan_writer.h"
#include "core/control/speed_harmonisation.h" // link_defined
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/codes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace velm {

namespace {

constexpr const char* kDivcFile = kFileDistributedControl;
constexpr const char* kNoDivc = "     - No DI Vehicle Control file input";

constexpr int kErrDivcHeader = 639010;  // title or header missing, or too many intersections
constexpr int kErrDivcShort = 639020;   // a record ends early or holds bad data
constexpr int kErrDivcNumber = 639030;  // intersection number outside 1..500, or repeated
constexpr int kErrDivcLink = 639040;    // a link neither 0 nor a link of the network
constexpr int kErrDivcFlow = 639050;    // an approach without saturation flow or free speed
constexpr int kErrDivcSignal = 639060;  // the signal is not coded with four phases, or taken
constexpr int kErrDivcCrowded = 639070; // more vehicles than a decision lists
constexpr int kErrDivcTimes = 639080;   // a clearing time or the decision interval out of range
constexpr int kErrDivcBeyond = 639090;  // a record beyond the count

// A clearing time is a few seconds of one movement's discharge; beyond two
// minutes it would hold every other option for most of a cycle. A decision
// comes at least once an hour (0: every tick); a far larger interval stops
// the decisions for the rest of the run without a word.
constexpr netin::Range kClearing{"clearing time", 0.0, 120.0, "s"};
constexpr netin::Range kDecisionInterval{"decision interval", 0.0, 3600.0, "s"};

// Closer than this to the stop line (free-flow time x free speed, km/h x s) a
// vehicle that has to wait is told to stop.
constexpr float kStopReach = 100.0f;
// km/h: a vehicle that has to wait and would be advised less than this would
// crawl up to the line; it is told to stop there instead, arriving no later.
constexpr float kLeastAdvice = 15.0f;

const DivcOption kOptions[kDivcLegs] = {{2, 8, 1, 7}, {3, 9, 0, 0}, {5, 11, 4, 10}, {6, 12, 0, 0}};

// One record of the file, committed only when whole and valid.
struct DivcRecord {
    int   n = 0;
    int   alink[kDivcLegs] = {};
    int   dlink[kDivcLegs] = {};
    float turn[kDivcKinds] = {};
    float interval = 0.0f;
};

struct DivcReader {
    Sim&        s;
    FreeReader& in;

    netin::OptionalStop& at;

    // The run-log error of a refused file or record, counted; reading stops
    // there.
    template <class... T> bool refuse(int code, const T&... why) {
        return netin::refuse_file(s, at, kDivcFile, " Error", code, "at line", in.line(), why...);
    }
    bool read_all();
    bool read_record(DivcRecord& r);
    bool check(const DivcRecord& r);
    void commit(const DivcRecord& r);
};

bool DivcReader::read_all() {
    auto&       d = s.divc;
    auto&       u = s.units;
    std::string title;
    if (!in.text_line(title)) return refuse(kErrDivcHeader, "the title line is missing");
    wfree(u, kUnitSummary,
          "     - DI Vehicle Control INPUT FILE : " + netin::first_chars(title, kShortTitleChars));
    int n = 0, fmt = 0, obj = 0;
    if (in.record(n, fmt, obj) != ReadResult::ok)
        return refuse(kErrDivcHeader, "the header is incomplete or not numbers");
    if (n < 0 || n > kDivcMax)
        return refuse(kErrDivcHeader, "intersection count", n, "is outside 0 to", kDivcMax);
    d.ndivc = n;
    d.fmt_divc = fmt;
    d.obj_divc = obj;
    wfree(u, kUnitSummary, "DI Vehicle Control Input factor: ", n, fmt, obj);
    if (obj != 1 && obj != 2)
        wfree(u, kUnitSummary,
              "     - Evaluation code is neither 1 nor 2: decisions change no signal plan and "
              "give no speed advice");
    for (int i = 1; i <= n; ++i) {
        DivcRecord r;
        if (!read_record(r) || !check(r)) return false;
        commit(r);
    }
    return netin::records_end_at_count(s, in, at, kDivcFile, kErrDivcBeyond, n);
}

bool DivcReader::read_record(DivcRecord& r) {
    in.start_record();
    ReadResult res = in.next(r.n);
    for (int a = 0; a < kDivcLegs && res == ReadResult::ok; ++a) res = in.next(r.alink[a]);
    for (int a = 0; a < kDivcLegs && res == ReadResult::ok; ++a) res = in.next(r.dlink[a]);
    for (int k = 0; k < kDivcKinds && res == ReadResult::ok; ++k) res = in.next(r.turn[k]);
    if (res == ReadResult::ok) res = in.next(r.interval);
    if (res != ReadResult::ok || in.slashed())
        return refuse(kErrDivcShort, "the intersection record is incomplete or not numbers");
    return true;
}

bool DivcReader::check(const DivcRecord& r) {
    if (r.n < 1 || r.n > kDivcMax)
        return refuse(kErrDivcNumber, "intersection", r.n, "is outside 1 to", kDivcMax);
    if (s.divc.defined(r.n) != 0)
        return refuse(kErrDivcNumber, "intersection", r.n, "has a record already");
    for (int a = 0; a < kDivcLegs; ++a) {
        for (const int l : {r.alink[a], r.dlink[a]})
            if (l != 0 && !link_defined(s, l))
                return refuse(kErrDivcLink, "intersection", r.n, "link", l, "is not a link");
        const int l = r.alink[a];
        if (l != 0 && !(s.link1.spdvol(l, sv::kSaturationFlow) > 0.0f &&
                        s.link1.spdvol(l, sv::kFreeSpeed) > 0.0f))
            return refuse(kErrDivcFlow, "intersection", r.n, "approach link", l,
                          "has no saturation flow or free speed");
    }
    if (r.n > kMaxSignals || !(s.signal.cycle(r.n) > 0.0f) || s.signal.phases(r.n) < kDivcLegs)
        return refuse(kErrDivcSignal, "signal", r.n, "is not coded with at least four phases");
    if (lays_out_phase_times(plan_writer(s, r.n)))
        return refuse(kErrDivcSignal, "signal", r.n, "is driven by queue-reward control already");
    for (const float c : r.turn)
        if (const std::string why = kClearing.refuses(c); !why.empty())
            return refuse(kErrDivcTimes, "intersection", r.n, why);
    if (const std::string why = kDecisionInterval.refuses(r.interval); !why.empty())
        return refuse(kErrDivcTimes, "intersection", r.n, why);
    return true;
}

void DivcReader::commit(const DivcRecord& r) {
    auto& d = s.divc;
    for (int a = 1; a <= kDivcLegs; ++a) {
        d.alink(r.n, a) = r.alink[a - 1];
        d.dlink(r.n, a) = r.dlink[a - 1];
        d.divchway(r.n, a) =
            r.alink[a - 1] != 0
                ? kSecondsPerHour / s.link1.spdvol(r.alink[a - 1], sv::kSaturationFlow)
                : kDivcDefaultHeadway;
    }
    for (int k = 1; k <= kDivcKinds; ++k) d.divcturn(r.n, k) = r.turn[k - 1];
    d.divcint(r.n) = r.interval;
    d.divctim(r.n) = 0.0f;
    d.defined(r.n) = 1;
    d.decided(++d.nread) = r.n;
    wfree(s.units, kUnitSummary, "DIVC Reading Results ", r.n, r.alink[0], r.alink[1], r.alink[2],
          r.alink[3], r.dlink[0], r.dlink[1], r.dlink[2], r.dlink[3]);
}

// Movement 1..12 of a vehicle on approach a heading for link next; 0 when
// next is none of the departures or is the approach's own departure.
int movement(const mod_divc& d, int n, int a, int next) {
    if (next == 0) return 0;
    for (int m = 1; m <= kDivcLegs; ++m) {
        if (d.dlink(n, m) != next) continue;
        if (m == a) return 0;
        const int k = m > a ? m - a : m + kDivcLegs - a;
        return kDivcKinds * (a - 1) + k;
    }
    return 0;
}

// The clearing time of movement v's kind.
float clearing(const mod_divc& d, int n, int v) {
    return d.divcturn(n, v % kDivcKinds + 1);
}

// Lists the vehicles approaching intersection n, sorted by free-flow time
// (equal times keep the order of the approaches and of each link's list).
void list_vehicles(Sim& s, int n) {
    auto& d = s.divc;
    d.list.clear();
    bool full = false;
    for (int a = 1; a <= kDivcLegs; ++a) {
        const int l = d.alink(n, a);
        if (l == 0) continue;
        const float uf = s.link1.spdvol(l, sv::kFreeSpeed);
        if (!(uf > 0.0f)) continue; // closed by a scheduled speed change: no free-flow time
        const float len = kMetresPerKm * s.link4.llength(l);
        const int   base = s.link2.nbqu(l);
        for (int i = 1; i <= s.link2.ntqu(l); ++i) {
            const int car = s.vehicle.big(base + i);
            const int vid = s.vehindx.vehid(car);
            const int v = movement(d, n, a, s.vehicle.nxtlnk(vid, 1));
            const int lane = s.oddat.vlan(vid, 1);
            if (v == 0 || lane < 1 || lane > kMaxLinkLanes) continue;
            if (static_cast<int>(d.list.size()) >= kDivcListMax) {
                full = true;
                break;
            }
            const float f = (len - s.vehplot.dis(vid, 1)) / (uf / kKmhPerMps);
            d.list.push_back(
                DivcVehicle{car, lane, f, v, uf, l, s.vehplot.spd(vid, 4) < kStoppedKmh});
        }
    }
    if (full && d.crowded(n) == 0) {
        d.crowded(n) = 1;
        wfree(s.units, kUnitRunLog, kDivcFile, " Warning", kErrDivcCrowded, "intersection", n,
              "at second", s.control.t10 / kTicksPerSecond, "has more than", kDivcListMax,
              "approaching vehicles; the rest are left out of its decisions");
    }
    std::stable_sort(d.list.begin(), d.list.end(),
                     [](const DivcVehicle& x, const DivcVehicle& y) { return x.f < y.f; });
}

// --- the phases as run -----------------------------------------------------------

constexpr int kDivcRunNow = 0;    // divcrun columns after which the phase chosen last starts
constexpr int kDivcRunBefore = 4; // and the phase before it

// One phase as run, in ticks: green start, green end (-1 while green) and
// intergreen end.
struct PhaseRun {
    int phase = 0, green_from = 0, green_to = -1, clear_at = 0;
};

PhaseRun run_of(const mod_divc& d, int n, int first) {
    return {d.divcrun(n, first + 1), d.divcrun(n, first + 2), d.divcrun(n, first + 3),
            d.divcrun(n, first + 4)};
}

void keep_run(mod_divc& d, int n, int first, const PhaseRun& p) {
    d.divcrun(n, first + 1) = p.phase;
    d.divcrun(n, first + 2) = p.green_from;
    d.divcrun(n, first + 3) = p.green_to;
    d.divcrun(n, first + 4) = p.clear_at;
}

int ticks(float seconds) {
    constexpr float kBeyondHorizon = 2.0e8f; // ticks: beyond any horizon
    return static_cast<int>(
        std::lround(std::clamp(kTicksPerSecond * seconds, -kBeyondHorizon, kBeyondHorizon)));
}

// The option signal n runs after a decision for option best at tick t10. An
// option whose movements have had vehicles standing for five decision
// intervals while other phases ran is served first (the longest waiting of
// them); a green keeps its minimum, and a change under way (the phase before
// still in its intergreen) is not changed again.
int option_to_run(Sim& s, int n, int t10, int best) {
    auto&                           d = s.divc;
    const auto&                     sg = s.signal;
    const PhaseRun                  now = run_of(d, n, kDivcRunNow);
    const bool                      green = now.phase >= 1 && now.green_from <= t10;
    std::array<bool, kDivcLegs + 1> standing{};
    for (const DivcVehicle& v : d.list) {
        if (!v.standing) continue;
        for (int j = 1; j <= kDivcLegs; ++j) {
            const DivcOption& ph = divc_option(j);
            if (std::find(ph.begin(), ph.end(), v.move) != ph.end())
                standing[static_cast<std::size_t>(j)] = true;
        }
    }
    const int limit = ticks(static_cast<float>(kDivcWaitDecisions) * d.divcint(n));
    int       longest = 0;
    for (int j = 1; j <= kDivcLegs; ++j) {
        int& w = d.divcwait(n, j);
        if ((green && j == now.phase) || !standing[static_cast<std::size_t>(j)])
            w = -1;
        else if (w < 0)
            w = t10;
        if (w >= 0 && t10 - w >= limit && (longest == 0 || w < d.divcwait(n, longest))) longest = j;
    }
    if (now.phase >= 1 && !green) return now.phase;
    const int c = longest != 0 ? longest : best;
    if (green && c != now.phase && t10 - now.green_from < ticks(sg.mingrn(n, now.phase, 1)))
        return now.phase;
    return c;
}

// Option c runs from tick t10: the phase running before ends its green now
// and c turns green once that phase's intergreen has passed.
void run_option(Sim& s, int n, int t10, int c) {
    auto&    d = s.divc;
    PhaseRun now = run_of(d, n, kDivcRunNow);
    if (c == now.phase) return;
    int from = t10;
    if (now.phase >= 1) {
        now.green_to = t10;
        now.clear_at = t10 + ticks(s.signal.intgrn(n, now.phase));
        from = now.clear_at;
        keep_run(d, n, kDivcRunBefore, now);
    }
    keep_run(d, n, kDivcRunNow, PhaseRun{c, from, -1, 0});
}

// The phase times of signal n at tick t10, from the phases as run: the phase
// before (its green and intergreen, as far as they lie in this cycle), then
// the chosen one to the cycle's end; every other phase has an empty window
// (at the start for those numbered below the chosen one, at the end for the
// rest). They are written every tick, so the windows hold at every cycle
// position the indications take them at, across the cycle's end too.
void write_times(Sim& s, int n, int t10) {
    auto&          sg = s.signal;
    const auto&    d = s.divc;
    const float    z = sg.cycle(n);
    const PhaseRun now = run_of(d, n, kDivcRunNow);
    if (!(z > 0.0f) || now.phase < 1) return;
    const PhaseRun before = run_of(d, n, kDivcRunBefore);
    const float    x = cycle_position(s, n, t10);
    auto           at = [&](int k) {
        return std::clamp(x + static_cast<float>(k - t10) / kTicksPerSecond, 0.0f, z);
    };
    const int np = std::min(sg.phases(n), kMaxPhases);
    for (int p = 1; p <= np; ++p) {
        const float w = p < now.phase ? 0.0f : z;
        for (int k = 1; k <= 3; ++k) sg.phstr(n, p, k) = w;
    }
    const bool before_here = before.phase >= 1 && at(before.clear_at) > 0.0f;
    if (before_here) {
        sg.phstr(n, before.phase, 1) = at(before.green_from);
        sg.phstr(n, before.phase, 2) = at(before.green_to);
        sg.phstr(n, before.phase, 3) = at(before.clear_at);
    }
    sg.phstr(n, now.phase, 1) = before_here ? at(now.green_from) : 0.0f;
    sg.phstr(n, now.phase, 2) = z;
    sg.phstr(n, now.phase, 3) = z;
    for (int p = 1; p <= np; ++p)
        for (int k = 1; k <= 3; ++k) sg.phend(n, p, k) = sg.phstr(n, p, k);
}

// The advisories of a decision for option c. A lane's first vehicle is
// never held when vehicles of the option queue behind it: it drives as the
// indication lets it, or the served vehicles could not reach the line.
void advise(Sim& s, int c) {
    auto&             d = s.divc;
    const auto&       sched = d.sched[c - 1];
    const DivcOption& ph = divc_option(c);
    auto              served = [&](const DivcVehicle& v) {
        return std::find(ph.begin(), ph.end(), v.move) != ph.end();
    };
    // Per approach and lane: the listed vehicle nearest the line, and
    // whether a served vehicle follows it.
    std::array<std::array<int, kMaxLinkLanes + 1>, kDivcLegs + 1>  lead;
    std::array<std::array<bool, kMaxLinkLanes + 1>, kDivcLegs + 1> served_behind{};
    for (auto& row : lead) row.fill(-1);
    const int count = static_cast<int>(d.list.size());
    for (int k = 0; k < count; ++k) {
        const DivcVehicle& v = d.list[static_cast<std::size_t>(k)];
        const auto         a = static_cast<std::size_t>((v.move - 1) / kDivcKinds + 1);
        const auto         e = static_cast<std::size_t>(v.lane);
        if (lead[a][e] < 0)
            lead[a][e] = k;
        else if (served(v))
            served_behind[a][e] = true;
    }
    for (int k = 0; k < count; ++k) {
        const DivcVehicle& v = d.list[static_cast<std::size_t>(k)];
        const auto         a = static_cast<std::size_t>((v.move - 1) / kDivcKinds + 1);
        const auto         e = static_cast<std::size_t>(v.lane);
        float              adv = v.uf;
        const float        ts = sched[static_cast<std::size_t>(k)];
        const bool         blocking = lead[a][e] == k && served_behind[a][e] && !served(v);
        if (ts > 0.0f && !blocking) {
            adv = v.f * v.uf / ts;
            // One that has to wait and is almost at the line, or would crawl
            // to it, stops there; one that is served keeps its speed and
            // crosses.
            if (ts > v.f && (v.f * v.uf < kStopReach || adv < kLeastAdvice)) adv = 0.0f;
        }
        d.divcspd(v.car, 1) = adv;
        d.divcspd(v.car, 2) = static_cast<float>(v.link);
    }
}

void decide(Sim& s, int n, int t10) {
    auto&      d = s.divc;
    const bool queue = d.obj_divc == 2;
    list_vehicles(s, n);
    DivcEarliest t2imin;
    t2imin.fill(static_cast<float>(kDivcNoVehicle));
    for (auto it = d.list.rbegin(); it != d.list.rend(); ++it) t2imin[it->move] = it->f;

    int                              best = 1;
    float                            best_delay = 0.0f;
    std::array<float, kDivcLegs + 1> start{};
    for (int j = 1; j <= kDivcLegs; ++j) {
        float tdelay = 0.0f;
        divc_evaluate(s, divc_option(j), t2imin, n, queue, tdelay,
                      start[static_cast<std::size_t>(j)], d.sched[j - 1]);
        if (j == 1 || tdelay < best_delay) {
            best = j;
            best_delay = tdelay;
        }
    }
    const int c = option_to_run(s, n, t10, best);

    d.divctim(n) += d.divcint(n);
    const float next =
        start[static_cast<std::size_t>(c)] + static_cast<float>(t10) / kTicksPerSecond;
    if (next > 0.0f && d.divctim(n) > next) d.divctim(n) = next;

    advise(s, c);
    run_option(s, n, t10, c);
}

} // namespace

const DivcOption& divc_option(int j) {
    return kOptions[std::clamp(j, 1, kDivcLegs) - 1];
}

void divc_evaluate(const Sim& s, const DivcOption& ph, const DivcEarliest& t2imin, int n,
                   bool queue, float& tdelay, float& tstart, std::vector<float>& sched) {
    const auto& d = s.divc;
    float       tfirst = t2imin[static_cast<std::size_t>(ph[0])];
    tstart = clearing(d, n, ph[0]) + tfirst;
    if (ph[1] != 0 && t2imin[static_cast<std::size_t>(ph[1])] < tfirst) {
        tfirst = t2imin[static_cast<std::size_t>(ph[1])];
        tstart = clearing(d, n, ph[1]) + tfirst;
    }
    float release[kDivcMovements + 1][kMaxLinkLanes + 1];
    float delay[kDivcMovements + 1] = {};
    for (auto& row : release) std::fill(std::begin(row), std::end(row), tstart);
    sched.resize(d.list.size());
    for (std::size_t k = 0; k < d.list.size(); ++k) {
        const DivcVehicle& v = d.list[k];
        const bool         served = std::find(ph.begin(), ph.end(), v.move) != ph.end();
        if (served) {
            sched[k] = queue ? -1.0f : v.f;
            continue;
        }
        float& c = release[v.move][v.lane];
        sched[k] = v.f;
        if (c > v.f) {
            delay[v.move] += queue ? clearing(d, n, v.move) : c - v.f;
            sched[k] = c;
        }
        c += d.divchway(n, (v.move - 1) / kDivcKinds + 1);
    }
    tdelay = 0.0f;
    for (int v = 1; v <= kDivcMovements; ++v) tdelay += delay[v];
}

void rd_divc(Sim& s) {
    auto& d = s.divc;
    auto& u = s.units;
    d.reset();
    section_heading(u, kUnitSummary, " 39. Distributed Intersection Vehicle Control - inputs  ");
    netin::OptionalFile f(input_path(s, kDivcFile), kDivcFile, kErrDivcShort);
    f.opened = {"     - Distributed intersection vehicle control input file opened "};
    f.complete = {"  - Input of DIVC file complete "};
    f.absent = {kNoDivc};
    // A file that stops at a refused record is not used at all: no signal
    // runs under control its file did not give whole.
    netin::read_optional(
        s, f,
        [&](FreeReader& in, netin::OptionalStop& at) {
            return DivcReader{s, in, at}.read_all();
        },
        [&d] { d.reset(); });
    wfree(u, kUnitSummary, "     ");
}

int divc_follower(const Sim& s, int n, int p) {
    if (plan_writer(s, n) != PlanWriter::distributed) return 0;
    const PhaseRun before = run_of(s.divc, n, kDivcRunBefore);
    const PhaseRun now = run_of(s.divc, n, kDivcRunNow);
    return before.phase == p && now.phase >= 1 && now.phase != p ? now.phase : 0;
}

namespace {

// Seconds from tick t10 until the distributed control of link l's signal
// decides again, for trip car whose last advisory is for l; -1 when it has
// none for l.
float next_decision_for(const Sim& s, int car, int l, int t10) {
    const auto& d = s.divc;
    if (car < 1 || car > kMaxTrips || l < 1 || l > kMaxLinks) return -1.0f;
    const int n = std::abs(s.link3.tsignal(l));
    const int vid = s.vehindx.vehid(car);
    if (plan_writer(s, n) != PlanWriter::distributed || vid < 1 || vid > kMaxVehicleSlots ||
        static_cast<int>(d.divcspd(car, 2)) != l)
        return -1.0f;
    return std::max(d.divctim(n) - static_cast<float>(t10) / kTicksPerSecond, 0.0f);
}

} // namespace

float divc_stop_left(const Sim& s, int car, int l, int t10) {
    const float left = next_decision_for(s, car, l, t10);
    if (left < 0.0f || s.divc.divcspd(car, 1) > 0.0f) return -1.0f;
    // The advisory, like every cap, brakes no harder than the stop-line
    // braking: one that braking stands short of where the link transfer
    // takes a head as arrived (a tick's travel at the speed at capacity short
    // of its line) stands there; one past that point goes over.
    const int   vid = s.vehindx.vehid(car);
    const float reach = s.link1.spdvol(l, sv::kCapacitySpeed) / kKmhPerMps * kSecondsPerTick;
    const float to_line = kMetresPerKm * s.link4.llength(l) - s.vehplot.dis(vid, 1);
    return stops_before_line(s.vehplot.spd(vid, 1), to_line - reach) ? left : -1.0f;
}

float divc_capped_left(const Sim& s, int car, int l, int t10) {
    const float left = next_decision_for(s, car, l, t10);
    if (left < 0.0f) return -1.0f;
    const float adv = s.divc.divcspd(car, 1);
    return adv > 0.0f && adv < s.vehplot.spd(s.vehindx.vehid(car), 1) ? left : -1.0f;
}

void fun_divc(Sim& s, int t10) {
    auto& d = s.divc;
    if (d.obj_divc != 1 && d.obj_divc != 2) return;
    for (int k = 1; k <= d.nread; ++k) {
        const int n = d.decided(k);
        if (static_cast<float>(t10) >= kTicksPerSecond * d.divctim(n)) decide(s, n, t10);
        write_times(s, n, t10);
    }
}

} // namespace velm
