// Whole-run figures of junction service, for before-and-after comparisons of
// a change to gap acceptance or the stop-line decisions (not a test):
//
//   velm_hour_figures SAMPLE[:SEED][@SCALE]...
//
// runs each sample over its own horizon (SEED 1 to 999 replaces the decimals
// of the horizon on line 2 of its master file, SCALE the scale on every
// demand rate, line 2 of its demand file; any run of tests/hour/samples.txt,
// quoted, too: support::SampleVariant) with the lag watch of the whole-hour
// checks and prints one table row per run:
// - the permitted turns the lag check times (support/accepted_lags.h), and
//   of those the ones followed within 1 s and within 2 s by an opposing
//   vehicle moving above 5 km/h that they had to give way to, those followed
//   within their critical lag by any such vehicle, and the least margin over
//   that lag;
// - the left turns followed within 1 s and within 2 s by any opposing
//   vehicle moving above 5 km/h straight on into another exit, whatever the
//   geometry of the two paths says;
// - the vehicles that stood without a break for more than 300, 600 and
//   1200 s;
// - the first vehicles of a lane of a signalised approach that stood there
//   longer than two cycles of their signal, and the longest such standing;
//   at the end of the row, the longest standing of such a vehicle while
//   others entered the lane it was bound for, with how many did (a head
//   passed over for its exit, not one held by a queue from downstream);
// - the first vehicles of a lane that gives way without a signal (at a
//   merge, a sign, a crossing without control): the longest standing, and
//   the 5-minute periods in which such a lane held a vehicle throughout and
//   passed none;
// - the longest time a vehicle spent on one link (those still on it at the
//   end counted up to the end), with the link and trip;
// - the trips completed and the vehicle-hours on the network over the run,
//   the vehicles still en route at the end included;
// - braking, as the whole-hour checks see it: the vehicle-ticks braking
//   harder than 0.8 g (7.85 m/s2, with the bound check's slack) and harder
//   than 9 m/s2, the largest deceleration, and the ticks above 0.8 g the
//   bound check excused (a conflict at the line or node that came too late
//   to stop for, a leader that appeared too close), the first few of them
//   with their figures, and the first few ticks above 9 m/s2.
// VELM_FIGURES_TRACE=1 lists the turns and standings counted, on stderr.
// VELM_TRACE="FROM TO EVERY [TRIP...]" writes, from FROM to TO s every EVERY
// ticks, the state of the trips named and, with VELM_TRACE_LINK=L, of every
// vehicle on link L, one line each on stderr (where it is, its speed, the
// seconds to its expected exit, its stop code and hold, its next links and
// the room on the next, the indication its link shows, its spill-back flag,
// weight, wished lane and waiting time): a run's motion, read where a figure
// points.
//
//   velm_hour_figures --space RUN...
//
// runs each run with the whole-hour checks observing instead and prints
// records for tests/hour/junctions.py, which makes the table of the
// generated space of junctions of them: "run RUN", "trips COMPLETED
// EN-ROUTE DEPARTED", one "link L LEFT THROUGH RIGHT ALL" per link (its exits
// over the run by movement), one "check NAME FAULTS LOOKED-AT FAILS | FIRST
// FAULT" per check (FAILS 1 where the whole-hour test of it fails) followed
// by one "fault NAME FAULT" for every fault of it, first to last, and
// "failed WHY" for a run that could not be made.
#include "core/driver/driver.h"
#include "core/model/codes.h"
#include "core/model/mod_link3.h"
#include "core/model/sim.h"
#include "core/model/step_probe.h"
#include "hour/hour_checks.h"
#include "support/accepted_lags.h"
#include "support/samples.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velm {
namespace {

using hour::kMovingKmh; // an opposing vehicle this fast was moving

constexpr int   kThresholds[] = {300, 600, 1200}; // s of standing counted
constexpr float kHeadCycles = 2.0f;               // cycles a lane head should stand within
constexpr int   kPeriodS = 300;                   // s of a period a lane should pass vehicles in
constexpr auto  kEveryFault = static_cast<std::size_t>(-1); // fault texts a --space run keeps

bool tracing() {
    static const bool on = std::getenv("VELM_FIGURES_TRACE") != nullptr;
    return on;
}

// The vehicle states VELM_TRACE and VELM_TRACE_LINK ask for.
class VehicleTrace {
  public:
    explicit VehicleTrace(const Sim& s) : s_(s) {
        if (const char* e = std::getenv("VELM_TRACE"); e != nullptr) {
            std::istringstream in(e);
            in >> from_ >> to_ >> every_;
            for (int car = 0; in >> car;) trips_.push_back(car);
            on_ = in.eof() && every_ > 0 && to_ >= from_;
            if (!on_) std::fprintf(stderr, "VELM_TRACE: want \"FROM TO EVERY [TRIP...]\"\n");
        }
        if (const char* e = std::getenv("VELM_TRACE_LINK"); e != nullptr) link_ = std::atoi(e);
    }

    // Once a tick, as the link transfers begin: the stop codes and holds are
    // those the last tick's decisions left.
    void tick() const {
        const int   t10 = s_.control.t10;
        const float t = static_cast<float>(t10) / kTicksPerSecond;
        if (!on_ || t < from_ || t > to_ || t10 % every_ != 0) return;
        for (const int car : trips_) vehicle(car);
        if (link_ < 1 || link_ > kMaxLinks) return;
        const int base = s_.link2.nbqu(link_);
        for (int i = 1, n = s_.link2.ntqu(link_); i <= n; ++i) vehicle(s_.vehicle.big(base + i));
    }

  private:
    void vehicle(int car) const {
        const int vid = car >= 1 && car <= kMaxTrips ? s_.vehindx.vehid(car) : 0;
        if (vid < 1 || vid > kMaxVehicleSlots) return;
        const int l = s_.oddat.curlnk(vid);
        if (l < 1 || l > kMaxLinks) return;
        const int  next = s_.vehicle.nxtlnk(vid, 1);
        const bool known = next >= 1 && next <= kMaxLinks;
        const int  t10 = s_.control.t10;
        const int  waiting = s_.vehicle.wait(vid, 1);
        std::fprintf(
            stderr,
            "T %.1f trip %d link %d lane %d at %.1f/%.1f m %.1f km/h due %.2f s code %d hold %d "
            "next %d lane %d after %d room %d/%d shows %d/%d spill %d pcu %.1f wish %d "
            "waited %d change %.1f\n",
            static_cast<double>(t10) / kTicksPerSecond, car, l,
            static_cast<int>(s_.oddat.vlan(vid, 1)), static_cast<double>(s_.vehplot.dis(vid, 1)),
            static_cast<double>(s_.link4.llength(l) * kMetresPerKm),
            static_cast<double>(s_.vehplot.spd(vid, 1)),
            static_cast<double>(s_.vehicle.dept(car)) - static_cast<double>(t10) / kTicksPerSecond,
            s_.oddat.vsigstp(vid, 1), std::max(s_.vehicle.wait(vid, 4) - t10, 0), next,
            static_cast<int>(s_.oddat.vlan(vid, 2)), static_cast<int>(s_.vehicle.nxtlnk(vid, 4)),
            known ? s_.link2.ntqu(next) : 0, known ? s_.link2.amaxq(next) : 0,
            s_.link3.signal(l, 1), s_.link3.signal(l, 2), static_cast<int>(s_.vehplot.splbck(vid)),
            static_cast<double>(s_.vehicle.pcu(car)), static_cast<int>(s_.vehicle.carwal(vid, 7)),
            waiting < kNotWaiting ? s_.control.t - waiting : -1,
            static_cast<double>(s_.vehicle.carwal(vid, cw::kChangeWaited)));
    }

    const Sim&       s_;
    bool             on_ = false;
    float            from_ = 0.0f, to_ = -1.0f;
    int              every_ = 1, link_ = 0;
    std::vector<int> trips_;
};

class Figures final : public StepProbe {
  public:
    explicit Figures(Sim& s) : s_(s) {}

    void step(std::string_view name) override {
        braking_.step(name);
        if (name == "moveveh") {
            if (s_.control.t10 % kTicksPerSecond == 0) second();
            trace_.tick();
            lags_.before_transfers(s_);
        } else if (name == "enternet") {
            lags_.after_transfers(s_);
        } else if (name == "vehpos5") {
            lags_.before_decisions(s_);
        }
    }

    struct Row {
        int   turns = 0, within1 = 0, within2 = 0, below_critical = 0;
        float least_margin = 0.0f;
        int   straight1 = 0, straight2 = 0; // any opposing vehicle going straight on
        int   stood[3] = {};
        int   heads = 0, head_longest = 0, head_link = 0, head_trip = 0;
        int   passed_longest = 0, passed_link = 0, passed_trip = 0, passed_by = 0;
        int   longest = 0, longest_link = 0, longest_trip = 0;
        int   give_way = 0, give_way_link = 0, give_way_trip = 0; // longest standing head
        int   starved = 0; // lane-periods holding a vehicle throughout, passing none
        int   trips = 0;
        long  vehicle_seconds = 0; // vehicles on the network, summed once a second
    };

    Row finish() {
        const int t = s_.control.t;
        for (std::size_t car = 1; car < since_.size(); ++car) {
            close_standing(car, t);
            close_head(car, t);
        }
        for (std::size_t car = 1; car < entered_.size(); ++car)
            if (entered_[car] >= 0) link_time(static_cast<int>(car), link_[car], t);
        for (GiveWayLane& g : give_way_) close_give_way(g, t);
        Row  r = row_;
        bool first = true;
        for (const AcceptedLag& a : lags_.lags(s_)) {
            ++r.turns;
            const float margin = a.lag - a.critical;
            if (first || margin < r.least_margin) r.least_margin = margin;
            first = false;
            if (margin < 0.0f) ++r.below_critical;
            if (a.opposing_kmh <= kMovingKmh) continue;
            if (a.lag < 1.0f) ++r.within1;
            if (a.lag < 2.0f) ++r.within2;
            if (tracing() && (a.lag < 2.0f || margin < 0.0f))
                std::fprintf(
                    stderr, "t=%.1f trip %d %d->%d, trip %d %d->%d %.1f s later at %.1f km/h\n",
                    static_cast<double>(a.t), a.car, a.from, a.to, a.opposing, a.opposing_from,
                    a.opposing_to, static_cast<double>(a.lag), static_cast<double>(a.opposing_kmh));
        }
        lags_.any_straight_on = true;
        for (const AcceptedLag& a : lags_.lags(s_)) {
            if (a.opposing_kmh <= kMovingKmh) continue;
            if (a.lag < 1.0f) ++r.straight1;
            if (a.lag < 2.0f) ++r.straight2;
        }
        r.trips = s_.set1.tarr;
        return r;
    }

    const hour::Findings& braking() const { return braking_found_; }

  private:
    Sim&         s_;
    VehicleTrace trace_{s_};
    LagWatch     lags_;
    Row          row_;
    // The whole-hour checks, for their motion table.
    hour::Findings   braking_found_;
    hour::HourChecks braking_{s_, braking_found_};
    // By trip: the second it began standing (-1 moving), the second it began
    // standing as the first vehicle of a lane of a signalised approach (-1
    // not so), the link it is on and the second it entered it (-1 none), and
    // whether it was seen on the network this second.
    std::vector<int>  since_, head_, link_, entered_;
    std::vector<char> seen_;
    // By trip, while it heads its lane standing: the lane it is bound for (0
    // none known) and that lane's count of entries then; by lane, the
    // vehicles that entered it.
    std::vector<int> bound_, entries_then_, entries_;
    // A lane of an approach that gives way without a signal: its first
    // vehicle as last seen and since when it stands (-1 not), and in the
    // current period the seconds it held a vehicle and the vehicles it passed.
    struct GiveWayLane {
        int l = 0, lane = 0, car = 0, since = -1;
        int period = 0, held = 0, passed = 0;
    };
    std::vector<GiveWayLane> give_way_;
    bool                     set_up_ = false;

    // Link l gives way to another approach without a signal: it has a sign,
    // or names a link other than itself as opposing.
    bool gives_way(int l) const {
        if (signalised(l)) return false;
        if (s_.opsgap.stopsign(l) > 0) return true;
        for (int k = 1; k <= kOpposingLinks; ++k) {
            const int o = s_.link1.opslin(l, k);
            if (o >= 1 && o != l) return true;
        }
        return false;
    }

    void close_give_way(GiveWayLane& g, int t) {
        if (g.since < 0) return;
        const int stood = t - g.since;
        if (tracing() && stood > kThresholds[0])
            std::fprintf(stderr, "trip %d stood first in its lane on link %d for %d s from %d\n",
                         g.car, g.l, stood, g.since);
        if (stood > row_.give_way) {
            row_.give_way = stood;
            row_.give_way_link = g.l;
            row_.give_way_trip = g.car;
        }
        g.since = -1;
    }

    // Once a second: the first vehicle of each lane that gives way, whether
    // it stands and whether the one seen last has left the link.
    void give_way_lanes() {
        const int t = s_.control.t;
        if (!set_up_) {
            set_up_ = true;
            for (int l = 1; l <= s_.link2.mlnum; ++l) {
                if (!(s_.link4.llength(l) > 0.0f) || !gives_way(l)) continue;
                const int lanes = std::min(std::abs(s_.link1.nulans(l)), kMaxLinkLanes);
                for (int k = 1; k <= lanes; ++k) give_way_.push_back({l, k, 0, -1, t / kPeriodS});
            }
        }
        for (GiveWayLane& g : give_way_) {
            if (t / kPeriodS != g.period) {
                if (g.held >= kPeriodS && g.passed == 0) {
                    ++row_.starved;
                    if (tracing())
                        std::fprintf(stderr, "link %d lane %d passed none in minutes %d-%d\n", g.l,
                                     g.lane, g.period * kPeriodS / 60,
                                     (g.period + 1) * kPeriodS / 60);
                }
                g.period = t / kPeriodS;
                g.held = g.passed = 0;
            }
            const int car = s_.link2.fvehlan(s_.lanexch.lannum(g.l, g.lane));
            const int vid = car >= 1 && car <= kMaxTrips ? s_.vehindx.vehid(car) : 0;
            if (g.car > 0 && car != g.car) {
                const int was = s_.vehindx.vehid(g.car);
                if (was < 1 || was > kMaxVehicles || s_.oddat.curlnk(was) != g.l) ++g.passed;
            }
            const bool stands = vid >= 1 && s_.vehplot.spd(vid, 1) <= kStandingKmh;
            if (g.since >= 0 && (!stands || car != g.car)) close_give_way(g, t);
            if (stands && g.since < 0) g.since = t;
            if (vid >= 1) ++g.held;
            g.car = vid >= 1 ? car : 0;
        }
    }

    int lane_index(int l, int k) const {
        const int lane = s_.lanexch.lannum(l, k);
        return lane >= 1 && lane <= kMaxLanes ? lane : 0;
    }

    // The lane of its next link vehicle vid is bound for, 0 when none is known.
    int bound_lane(int vid) const {
        const int next = s_.vehicle.nxtlnk(vid, 1);
        const int r = s_.oddat.vlan(vid, 2);
        if (next < 1 || next > s_.link2.mlnum || r < 1 || r > std::abs(s_.link1.nulans(next)))
            return 0;
        return lane_index(next, r);
    }

    bool signalised(int l) const {
        const int n = std::abs(s_.link3.tsignal(l));
        return n >= 1 && n <= kLastSignalCode;
    }

    void link_time(int car, int l, int t) {
        const int lasted = t - entered_[static_cast<std::size_t>(car)];
        if (lasted <= row_.longest) return;
        row_.longest = lasted;
        row_.longest_link = l;
        row_.longest_trip = car;
    }

    void close_standing(std::size_t car, int t) {
        if (since_[car] < 0) return;
        const int stood = t - since_[car];
        for (int k = 0; k < 3; ++k)
            if (stood > kThresholds[k]) ++row_.stood[k];
        if (tracing() && stood > kThresholds[0])
            std::fprintf(stderr, "trip %zu stood %d s from %d on link %d\n", car, stood,
                         since_[car], link_[car]);
        since_[car] = -1;
    }

    void close_head(std::size_t car, int t) {
        if (head_[car] < 0) return;
        const int   stood = t - head_[car];
        const int   n = std::abs(s_.link3.tsignal(link_[car]));
        const float cycle = n <= kMaxSignals ? s_.signal.cycle(n) : 0.0f;
        if (cycle > 0.0f && static_cast<float>(stood) > kHeadCycles * cycle) {
            ++row_.heads;
            if (tracing())
                std::fprintf(stderr,
                             "trip %zu stood first in its lane on link %d for %d s from %d\n", car,
                             link_[car], stood, head_[car]);
        }
        if (stood > row_.head_longest) {
            row_.head_longest = stood;
            row_.head_link = link_[car];
            row_.head_trip = static_cast<int>(car);
        }
        const auto bound = static_cast<std::size_t>(bound_[car]);
        const int  let_in = entries_[bound] - entries_then_[car];
        if (bound_[car] > 0 && let_in > 0 && stood > row_.passed_longest) {
            row_.passed_longest = stood;
            row_.passed_link = link_[car];
            row_.passed_trip = static_cast<int>(car);
            row_.passed_by = let_in;
        }
        head_[car] = -1;
    }

    // Once a second: who stands, who heads its lane, who entered a link.
    void second() {
        const int  t = s_.control.t;
        const auto trips = static_cast<std::size_t>(kMaxTrips) + 1;
        since_.resize(trips, -1);
        head_.resize(trips, -1);
        link_.resize(trips, 0);
        entered_.resize(trips, -1);
        bound_.resize(trips, 0);
        entries_then_.resize(trips, 0);
        entries_.resize(static_cast<std::size_t>(kMaxLanes) + 1, 0);
        seen_.assign(trips, 0);
        for (int l = 1; l <= s_.link2.mlnum; ++l) {
            if (!(s_.link4.llength(l) > 0.0f)) continue;
            const int lanes = std::min(std::abs(s_.link1.nulans(l)), kMaxLinkLanes);
            for (int i = 1, n = s_.link2.ntqu(l); i <= n; ++i) {
                const int car = s_.vehicle.big(s_.link2.nbqu(l) + i);
                const int vid = car >= 1 && car <= kMaxTrips ? s_.vehindx.vehid(car) : 0;
                if (vid < 1) continue;
                const auto at = static_cast<std::size_t>(car);
                seen_[at] = 1;
                ++row_.vehicle_seconds;
                const int k = s_.oddat.vlan(vid, 1);
                if (link_[at] != l || entered_[at] < 0) {
                    close_head(at, t);
                    if (entered_[at] >= 0) {
                        link_time(car, link_[at], t);
                        if (k >= 1 && k <= lanes)
                            ++entries_[static_cast<std::size_t>(lane_index(l, k))];
                    }
                    link_[at] = l;
                    entered_[at] = t;
                }
                const bool head = k >= 1 && k <= lanes && signalised(l) &&
                                  s_.link2.fvehlan(s_.lanexch.lannum(l, k)) == car;
                const bool stands = s_.vehplot.spd(vid, 1) <= kStandingKmh;
                if (stands && since_[at] < 0) since_[at] = t;
                if (!stands) close_standing(at, t);
                if (stands && head && head_[at] < 0) {
                    head_[at] = t;
                    bound_[at] = bound_lane(vid);
                    entries_then_[at] = entries_[static_cast<std::size_t>(bound_[at])];
                }
                if (!(stands && head)) close_head(at, t);
            }
        }
        give_way_lanes();
        // Trips gone from the network since the last look.
        for (std::size_t car = 1; car < trips; ++car) {
            if (seen_[car] || entered_[car] < 0) continue;
            close_standing(car, t);
            close_head(car, t);
            link_time(static_cast<int>(car), link_[car], t);
            entered_[car] = -1;
        }
    }
};

// The records of one run of the generated space of junctions.
int space_run(const std::string& arg) {
    std::printf("run %s\n", arg.c_str());
    support::SampleVariant v;
    std::string            why;
    std::unique_ptr<Sim>   s;
    if (!support::parse_variant(arg, v, why)) {
        std::printf("failed %s\n", why.c_str());
        return 1;
    }
    try {
        s = support::variant_sim(v);
    } catch (const std::runtime_error& e) {
        std::printf("failed %s\n", e.what());
        return 1;
    }
    hour::Findings found;
    found.kept = kEveryFault;
    hour::HourChecks checks(*s, found);
    s->probe = &checks;
    velmorantis(*s, 1);
    s->probe = nullptr;
    if (s->errcount.errt1 != 0) {
        std::printf("failed the run ended on fatal errors\n");
        return 1;
    }
    checks.finish();
    std::printf("trips %d %d %d\n", s->set1.tarr, s->set1.tenr, s->set1.tdep);
    for (int l = 1; l <= s->link2.mlnum; ++l) {
        if (!(s->link4.llength(l) > 0.0f)) continue;
        int by[kAllDirections] = {};
        for (int d = 1; d <= kAllDirections; ++d)
            for (int c = 1; c <= kClasses; ++c)
                by[d - 1] += s->link5.turncnt(l, d, c, hour::kWholeRunCounts);
        std::printf("link %d %d %d %d %d\n", l, by[0], by[1], by[2], by[3]);
    }
    for (int c = 0; c < hour::kChecks; ++c) {
        const hour::Finding& f = found.by[static_cast<std::size_t>(c)];
        const bool           nothing = f.applies && f.examined == 0;
        std::printf("check %s %ld %ld %d | %s\n", hour::kCheckNames[c], f.faults,
                    nothing ? -1L : f.examined, hour::fails(found, static_cast<hour::Check>(c)),
                    f.first.empty() ? (nothing ? "looked at nothing" : "") : f.first[0].c_str());
        for (const std::string& what : f.first)
            std::printf("fault %s %s\n", hour::kCheckNames[c], what.c_str());
    }
    std::fflush(stdout);
    return 0;
}

// The braking cells of a row: ticks above 0.8 g / above 9 m/s2, the
// largest deceleration, the ticks above 0.8 g excused and the first of them,
// and the first of those above 9 m/s2.
std::string braking_cells(const hour::Findings& found) {
    const hour::MotionTable& m = found.motion;
    const long               above = m.over_bound + m.late_over_bound + m.leader_over_bound;
    char                     head[96];
    std::snprintf(head, sizeof head, "%ld / %ld | %.1f | %ld", above, m.hard,
                  static_cast<double>(m.max_decel), m.late_over_bound + m.leader_over_bound);
    std::string out = head;
    for (std::size_t k = 0; k < m.excused.size(); ++k) out += (k == 0 ? ": " : "; ") + m.excused[k];
    out += " |";
    const auto& hard = found[hour::Check::decel].first;
    for (std::size_t k = 0; k < hard.size(); ++k) out += (k == 0 ? " " : "; ") + hard[k];
    return out;
}

int run(const std::string& arg) {
    support::SampleVariant v;
    std::string            why;
    if (!support::parse_variant(arg, v, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::unique_ptr<Sim> s;
    try {
        s = support::variant_sim(v);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Figures f(*s);
    s->probe = &f;
    velmorantis(*s, 1);
    s->probe = nullptr;
    if (s->errcount.errt1 != 0) {
        std::fprintf(stderr, "%s: the run failed\n", arg.c_str());
        return 1;
    }
    const Figures::Row r = f.finish();
    const std::string  braking = braking_cells(f.braking());
    char               margin[16] = "-"; // no turn timed
    if (r.turns > 0)
        std::snprintf(margin, sizeof margin, "%.1f", static_cast<double>(r.least_margin));
    std::printf(
        "| %s | %d | %d / %d / %d | %s | %d / %d | %d / %d / %d | %d | %d (link %d, "
        "trip %d) | %d (link %d, trip %d) | %d | %d (link %d, trip %d) | %d | %.1f | %d (link "
        "%d, trip %d; %d let in) | %s |\n",
        arg.c_str(), r.turns, r.within1, r.within2, r.below_critical, margin, r.straight1,
        r.straight2, r.stood[0], r.stood[1], r.stood[2], r.heads, r.head_longest, r.head_link,
        r.head_trip, r.give_way, r.give_way_link, r.give_way_trip, r.starved, r.longest,
        r.longest_link, r.longest_trip, r.trips,
        static_cast<double>(r.vehicle_seconds) / kSecondsPerHourInt, r.passed_longest,
        r.passed_link, r.passed_trip, r.passed_by, braking.c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace
} // namespace velm

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velm_hour_figures SAMPLE[:SEED][@SCALE]...\n"
                             "       velm_hour_figures --space RUN...\n");
        return 2;
    }
    int status = 0;
    if (std::string_view(argv[1]) == "--space") {
        for (int k = 2; k < argc; ++k) status |= velm::space_run(argv[k]);
        return status;
    }
    std::printf("| Run | Turns timed | followed by a vehicle given way to within 1 s / 2 s / "
                "the critical lag | least margin over the critical lag (s) | left turns "
                "followed by any straight-on vehicle within 1 s / 2 s | vehicles standing > 300 / "
                "600 / 1200 s | lane heads at signals standing > 2 cycles | longest (s) | "
                "lane heads giving way without a signal: longest standing (s) | their lanes' "
                "5-minute periods holding vehicles, passing none | longest link time (s) | trips "
                "| vehicle-hours | lane heads at signals: longest standing while others entered "
                "the lane it was bound for (s) | ticks braking above 0.8 g / 9 m/s2 | "
                "largest deceleration (m/s2) | ticks above 0.8 g excused, the first of them | "
                "the first ticks above 9 m/s2 |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
                "---|---|\n");
    for (int k = 1; k < argc; ++k) status |= velm::run(argv[k]);
    return status;
}
