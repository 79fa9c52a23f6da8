#include "hour/hour_checks.h"

#include "core/control/signal_indications.h"
#include "core/model/codes.h"
#include "core/movement/car_following.h"
#include "core/movement/detectors.h"
#include "core/movement/lane_decisions.h"
#include "core/movement/movement.h"
#include "core/movement/stop_line.h"
#include "support/loop_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velm::hour {
namespace {

constexpr int   kPeriodS = 300;         // s of a junction-service period
constexpr float kTickSlackS = 0.101f;   // s: greens and clearances are seen per tick
constexpr float kSpeedSlackKmh = 0.06f; // km/h: a platoon speed within 0.05 is kept
constexpr float kHeadCycles = 3.0f;     // cycles a lane head may stand at a signal
constexpr float kTargetCycles = 2.0f;   // ... and beyond which the summary counts it
constexpr int   kLeftTurns = 1;         // turncnt row of the left turns
constexpr int   kStuckS = 60;           // s a free vehicle may stand at a link end
constexpr int   kCrossingS = 2;         // s between crossing paths at an all-way stop
constexpr float kAppearedM = 1.0f;      // m a gap falls beyond its closing: a new leader

// Indexed by Conflict.
constexpr const char* kConflictNames[kConflicts] = {"",
                                                    "signal or meter",
                                                    "full stop owed",
                                                    "gap refused",
                                                    "no entry space",
                                                    "another vehicle first",
                                                    "next link full",
                                                    "heads abreast"};

std::string time_text(int t10) {
    char t[32];
    std::snprintf(t, sizeof t, "t=%d.%d s: ", t10 / 10, t10 % 10);
    return t;
}

} // namespace

std::string late_by_kind(const MotionTable& m) {
    std::string out;
    for (int k = 1; k < kConflicts; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (m.late_hard_by[i] == 0 && m.late_stops_by[i] == 0) continue;
        out += (out.empty() ? "" : ", ") + std::string(kConflictNames[k]) + " " +
               std::to_string(m.late_hard_by[i]) + " / " + std::to_string(m.late_stops_by[i]);
    }
    return out.empty() ? "none" : out;
}

std::string described(const Finding& f) {
    std::string out =
        std::to_string(f.faults) + " faults in " + std::to_string(f.examined) + " looked at";
    for (std::size_t k = 0; k < f.first.size() && k < kKeptFaults; ++k) out += "\n  " + f.first[k];
    if (f.faults > static_cast<long>(kKeptFaults)) out += "\n  ...";
    if (!f.summary.empty()) out += "\n  " + f.summary;
    return out;
}

std::string verdict(const Finding& f) {
    if (f.faults > 0) return described(f);
    if (f.applies && f.examined == 0)
        return "the check looked at nothing, though the sample has something for it: " +
               described(f);
    return "";
}

bool fails(const Findings& found, Check c) {
    return !verdict(found[c]).empty();
}

void HourChecks::step(std::string_view name) {
    if (name == velm::testing::step::sub_dyn_lnk_spd_ctrl) {
        if (s_.control.t10 > 0) speeds();
        motion_tick();
    } else if (name == velm::testing::step::moveveh) {
        if (!ready_) set_up();
        signals();
        clearances();
        indications();
        if (s_.control.t10 % 10 == 0) {
            waiting();
            standing_heads();
            stuck_heads();
            trips();
            lanes_standing();
        }
        lane_heads();
        lags_.before_transfers(s_);
        pairs_.before_transfers(s_);
    } else if (name == velm::testing::step::enternet) {
        holds();
        exits();
        lags_.after_transfers(s_);
        pairs_.after_transfers(s_);
    } else if (name == velm::testing::step::srtque) {
        spacing();
    } else if (name == velm::testing::step::vehpos5) {
        lags_.before_decisions(s_);
        pairs_.before_decisions(s_);
    } else if (name == velm::testing::step::det_sum) {
        occupancy();
    } else if (name == velm::testing::step::vehpos1) {
        motion_decisions();
    }
}

void HourChecks::finish() {
    accepted_lags();
    crossing_pairs();
    for (ApproachLane& a : approach_lanes_) close_standing(a, s_.control.t);
    worst_lane_head();
    if (wall_longest_ > 0) f_[Check::lock].summary = wall_worst_;
    what_applies();
    const int periods = s_.set1.simtim10 / 10 / kPeriodS;
    for (const Junction& n : junctions_) {
        for (int p = 0; p < periods && p < static_cast<int>(n.waited.size()); ++p) {
            if (!n.waited[static_cast<std::size_t>(p)]) continue;
            ++f_[Check::junctions].examined;
            if (n.passed[static_cast<std::size_t>(p)] == 0)
                fault(Check::junctions, p * kPeriodS,
                      "node " + std::to_string(n.node) + " passed no vehicle in minutes " +
                          std::to_string(p * kPeriodS / 60) + "-" +
                          std::to_string((p + 1) * kPeriodS / 60) +
                          " while vehicles waited on its approaches");
        }
    }
}

void HourChecks::fault(Check c, int second, const std::string& what) {
    fault_at(c, second * 10, what);
}

void HourChecks::fault_at(Check c, int t10, const std::string& what) {
    fault_text(c, time_text(t10) + what);
}

void HourChecks::fault_text(Check c, const std::string& what) {
    Finding& f = f_[c];
    ++f.faults;
    if (f.first.size() < f_.kept) f.first.push_back(what);
}

bool HourChecks::link_ok(int l) const {
    return l >= 1 && l <= s_.link2.mlnum && s_.link4.llength(l) > 0.0f;
}

int HourChecks::lanes(int l) const {
    return std::min(std::abs(s_.link1.nulans(l)), kMaxLinkLanes);
}

bool HourChecks::signalised(int l) const {
    const int n = std::abs(s_.link3.tsignal(l));
    return n >= 1 && n <= kLastSignalCode;
}

bool HourChecks::metered(int l) const {
    return s_.rmpmeter.rmpset(l) != kMeterOff;
}

// The end of link l gives way to another approach: it has a sign, or
// names a link other than itself as opposing.
bool HourChecks::gives_way(int l) const {
    if (s_.opsgap.stopsign(l) >= kYieldSign) return true;
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int o = s_.link1.opslin(l, k);
        if (o >= 1 && o != l) return true;
    }
    return false;
}

// Link l ends in a stop or yield sign at a node where an approach without
// control has the way over it.
bool HourChecks::signed_minor(int l) const {
    if (s_.opsgap.stopsign(l) < kYieldSign) return false;
    for (int o = 1; o <= s_.link2.mlnum; ++o)
        if (o != l && link_ok(o) && s_.link1.tonode(o) == s_.link1.tonode(l) &&
            s_.opsgap.stopsign(o) == kNoControl)
            return true;
    return false;
}

float HourChecks::turn(int from, int to) const {
    float r = kStraightOn;
    if (link_ok(to)) crelang2(s_, s_.graph1.ang(from), s_.graph1.ang(to), r);
    return r;
}

void HourChecks::set_up() {
    ready_ = true;
    first_tick_ = s_.control.t10;
    // A junction is controlled when an approach has a signal, a sign, a
    // ramp meter or distributed intersection control.
    std::vector<char> controlled(static_cast<std::size_t>(s_.link2.mlnum) + 1, 0);
    const auto        mark = [&](int l) {
        if (l >= 1 && l <= s_.link2.mlnum) controlled[static_cast<std::size_t>(l)] = 1;
    };
    for (int m = 1; m <= s_.rmpmeter.nrmpmtr; ++m) mark(s_.rmpmeter.rmploc(m, 1));
    if (s_.divc.fmt_divc == 1)
        for (int n = 1; n <= s_.divc.alink.hi1(); ++n)
            for (int a = 1; a <= kDivcLegs; ++a) mark(s_.divc.alink(n, a));
    for (int l = 1; l <= s_.link2.mlnum; ++l)
        if (s_.link3.tsignal(l) != 0) mark(l);
    junction_of_node_.assign(static_cast<std::size_t>(s_.graph1.nlinto.hi()) + 1, -1);
    const int periods = s_.set1.simtim10 / 10 / kPeriodS + 1;
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        if (!link_ok(l) || controlled[static_cast<std::size_t>(l)] == 0) continue;
        const int node = s_.link1.tonode(l);
        if (node < 1 || node >= static_cast<int>(junction_of_node_.size())) continue;
        int& j = junction_of_node_[static_cast<std::size_t>(node)];
        if (j < 0) {
            j = static_cast<int>(junctions_.size());
            Junction n;
            n.node = node;
            n.waited.assign(static_cast<std::size_t>(periods), 0);
            n.passed.assign(static_cast<std::size_t>(periods), 0);
            junctions_.push_back(std::move(n));
        }
    }
    // Every approach of a controlled junction, controlled or not, and
    // every approach that gives way at its end.
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        if (!link_ok(l)) continue;
        const int node = s_.link1.tonode(l);
        if (node < 1 || node >= static_cast<int>(junction_of_node_.size())) continue;
        const int j = junction_of_node_[static_cast<std::size_t>(node)];
        if (j >= 0) junctions_[static_cast<std::size_t>(j)].in.push_back(l);
        if (j < 0 && !gives_way(l)) continue;
        for (int k = 1; k <= lanes(l); ++k) {
            ApproachLane a;
            a.l = l;
            a.lane = k;
            a.node = node;
            a.gaps_only = signed_minor(l);
            approach_lanes_.push_back(a);
        }
    }
    controllers_.assign(static_cast<std::size_t>(kMaxSignals) + 1, Controller{});
    links_of_signal_.assign(static_cast<std::size_t>(kMaxSignals) + 1, {});
    for (int l = 1; l <= s_.link2.mlnum; ++l)
        if (link_ok(l) && signalised(l))
            links_of_signal_[static_cast<std::size_t>(std::abs(s_.link3.tsignal(l)))].push_back(l);
    warned_.assign(static_cast<std::size_t>(kMaxVehicles) + 1, Warned{});
}

// The tick the clearance of the signal at the end of link l began, when
// what link l shows changed in tick t10 at the end of that clearance
// (the controller shows no green, or a green begun in that tick); -1
// otherwise: the change came without a clearance.
int HourChecks::clearance_began(int l, int t10) const {
    if (!signalised(l)) return -1;
    const Controller& c = controllers_[static_cast<std::size_t>(std::abs(s_.link3.tsignal(l)))];
    if (c.last == 0 || (c.green != 0 && c.green_from != t10)) return -1;
    return c.last_end;
}

// While a signal shows the clearance that ends a green: whether each
// vehicle on its links could still stop short of its stop line, braking
// at the hardest braking, as the clearance began (or as it came on the
// link while the clearance ran).
void HourChecks::clearances() {
    for (std::size_t n = 1; n < controllers_.size(); ++n) {
        const Controller& c = controllers_[n];
        if (c.green != 0 || c.last == 0) continue;
        for (const int l : links_of_signal_[n]) {
            const float len = kMetresPerKm * s_.link4.llength(l);
            for (int i = 1, k = s_.link2.ntqu(l); i <= k; ++i) {
                int car = 0, vid = 0, lane = 0;
                if (!listed_vehicle(s_, l, i, lanes(l), car, vid, lane)) continue;
                Warned& w = warned_[static_cast<std::size_t>(vid)];
                if (w.car == car && w.l == l && w.from == c.last_end) continue;
                const float u = s_.vehplot.spd(vid, 1);
                w = Warned{car, l, c.last_end,
                           safe_speed(len - s_.vehplot.dis(vid, 1), 0.0f, kHardestBraking) >=
                               u - kHardestStep};
            }
        }
    }
}

// Each controller's state this tick, as the vehicle step will see it.
void HourChecks::signals() {
    const auto& sg = s_.signal;
    const int   t10 = s_.control.t10;
    for (int n = 1, ms = std::min(sg.msignal, kMaxSignals); n <= ms; ++n) {
        if (sg.cycle(n) < 0.0f) continue; // not coded in the plan in force
        const int p = sg.sigstat(n, ss::kPhase);
        const int g =
            sg.sigstat(n, ss::kState) == kSignalGreen && p >= 1 && p <= sg.phases(n) ? p : 0;
        Controller& c = controllers_[static_cast<std::size_t>(n)];
        if (g == c.green) continue;
        if (c.green != 0) {
            if (c.whole) {
                ++f_[Check::min_green].examined;
                const float lasted = static_cast<float>(t10 - c.green_from) / 10.0f;
                const float least = sg.mingrn(n, c.green, 1);
                if (lasted + kTickSlackS < least)
                    fault_at(Check::min_green, t10,
                             "signal " + std::to_string(n) + " phase " + std::to_string(c.green) +
                                 " green for " + std::to_string(lasted) + " s, minimum " +
                                 std::to_string(least) + " s");
            }
            c.last = c.green;
            c.last_end = t10;
        }
        if (g != 0) {
            if (c.last != 0 && c.last != g) {
                ++f_[Check::intergreen].examined;
                const float clear = static_cast<float>(t10 - c.last_end) / 10.0f;
                const float least = sg.intgrn(n, c.last);
                if (clear + kTickSlackS < least)
                    fault_at(Check::intergreen, t10,
                             "signal " + std::to_string(n) + " phase " + std::to_string(g) +
                                 " green " + std::to_string(clear) + " s after phase " +
                                 std::to_string(c.last) + ", intergreen " + std::to_string(least) +
                                 " s");
            }
            c.green_from = t10;
            c.whole = t10 > first_tick_;
        }
        c.green = g;
    }
}

// How long each link end has shown what it shows now, for the fault texts.
void HourChecks::indications() {
    shown_.resize(static_cast<std::size_t>(s_.link2.mlnum) + 1);
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        if (!link_ok(l) || (!signalised(l) && !metered(l))) continue;
        Shown&      w = shown_[static_cast<std::size_t>(l)];
        const Shown now{s_.link3.signal(l, 1), s_.link3.signal(l, 2), s_.link3.signal(l, 3),
                        s_.rmpmeter.rmpset(l), s_.control.t10};
        if (!(now == w)) w = now;
    }
}

// Once a second: which controlled junctions have a vehicle waiting, the
// first of its lane on an approach standing (where it stands does not
// matter: a vehicle told to wait by a speed advice stops short of the
// line).
void HourChecks::waiting() {
    const int period = s_.control.t / kPeriodS;
    for (Junction& n : junctions_) {
        if (period >= static_cast<int>(n.waited.size()) ||
            n.waited[static_cast<std::size_t>(period)])
            continue;
        for (const int l : n.in) {
            for (int k = 1; k <= lanes(l); ++k) {
                const int car = s_.link2.fvehlan(s_.lanexch.lannum(l, k));
                if (car >= 1 && s_.vehplot.spd(s_.vehindx.vehid(car), 1) <= kStandingKmh)
                    n.waited[static_cast<std::size_t>(period)] = 1;
            }
        }
    }
}

// The lane heads the link transfers may let go this tick.
void HourChecks::lane_heads() {
    heads_.clear();
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        if (s_.link2.ntqu(l) < 1 || !link_ok(l)) continue;
        for (int k = 1; k <= lanes(l); ++k) {
            const int car = s_.link2.fvehlan(s_.lanexch.lannum(l, k));
            if (car >= 1) heads_.push_back({l, k, car, s_.vehindx.vehid(car)});
        }
    }
}

// The heads that left their link in the transfers just made.
void HourChecks::exits() {
    const int t10 = s_.control.t10;
    exits_.clear();
    for (const Head& h : heads_) {
        const int now = s_.oddat.curlnk(h.vid);
        if (now == h.l) continue;
        const int next = link_ok(now) ? now : kTripEndsHere;
        exits_.push_back({h.l, h.lane, h.car, next, turn(h.l, next), t10, h.vid});
    }
    for (const Exit& e : exits_) {
        passed(e);
        stop_line(e, t10);
        crossing(e, t10);
        crossed_green(e);
        committed(e, t10);
    }
}

// A vehicle that crossed its line on a clearance which began when it could
// no longer stop short of the line: the opposing links on red as it crossed
// (the lag check does not pair it with their vehicles).
void HourChecks::committed(const Exit& e, int t10) {
    const int began = clearance_began(e.l, t10);
    if (began < 0) return;
    const Warned& w = warned_[static_cast<std::size_t>(e.vid)];
    if (w.car != e.car || w.l != e.l || w.from != began || w.could_stop) return;
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int o = s_.link1.opslin(e.l, k);
        if (link_ok(o) && signalised(o) && s_.link3.signal(o, 1) <= kIndicationRed)
            lags_.committed.insert({e.car, o});
    }
}

// Link l ends in a stop sign at a node where another approach does too.
bool HourChecks::all_way(int l) const {
    if (s_.opsgap.stopsign(l) != kStopSign) return false;
    for (int o = 1; o <= s_.link2.mlnum; ++o)
        if (o != l && link_ok(o) && s_.opsgap.stopsign(o) == kStopSign &&
            s_.link1.tonode(o) == s_.link1.tonode(l))
            return true;
    return false;
}

// An exit through an all-way stop: no vehicle from another of its
// approaches went through less than kCrossingS before it on a path
// across its own (one bound for the same exit is followed, not crossed).
void HourChecks::crossing(const Exit& e, int t10) {
    if (e.next <= 0 || !all_way(e.l)) return;
    ++f_[Check::crossing].examined;
    std::erase_if(crossed_, [&](const Exit& c) { return t10 - c.t10 >= 10 * kCrossingS; });
    const auto& ang = s_.graph1.ang;
    for (const Exit& c : crossed_) {
        if (c.l == e.l || s_.link1.tonode(c.l) != s_.link1.tonode(e.l)) continue;
        int con = 0, pri = 0;
        ops_ang(s_, 0.0f, ang(e.l), ang(e.next), ang(c.l), ang(c.next), con, pri);
        if (con <= 1) continue;
        char text[160];
        std::snprintf(text, sizeof text,
                      " into link %d crossed the path of trip %d (link %d into %d) %.1f s "
                      "after it",
                      e.next, c.car, c.l, c.next, static_cast<float>(t10 - c.t10) / 10.0f);
        fault_at(Check::crossing, t10, trip_on_lane(e.car, e.l, e.lane) + text);
    }
    crossed_.push_back(e);
}

void HourChecks::passed(const Exit& e) {
    const int node = s_.link1.tonode(e.l);
    if (node < 1 || node >= static_cast<int>(junction_of_node_.size())) return;
    const int j = junction_of_node_[static_cast<std::size_t>(node)];
    if (j < 0) return;
    Junction&         n = junctions_[static_cast<std::size_t>(j)];
    const std::size_t period = static_cast<std::size_t>(s_.control.t / kPeriodS);
    if (period < n.passed.size()) ++n.passed[period];
}

// What the indication at the stop line said of the movement just made.
void HourChecks::stop_line(const Exit& e, int t10) {
    const auto who = [&] {
        return trip_on_lane(e.car, e.l, e.lane) +
               (e.next > 0 ? " into link " + std::to_string(e.next) : std::string(" (trip end)"));
    };
    // Its speed, and how long the link end had been showing what it did.
    const auto speed = [&] {
        char text[96];
        std::snprintf(text, sizeof text, " at %.1f km/h, %.1f s after the indication changed",
                      s_.vehplot.spd(s_.vehindx.vehid(e.car), 1),
                      static_cast<float>(t10 - shown_[static_cast<std::size_t>(e.l)].since) /
                          10.0f);
        return std::string(text);
    };
    // A vehicle let go in the tick its indication changed reached the
    // line within that tick, as the change did: no fault, where it could
    // not stop for the change. A red that ends a clearance was announced
    // when the clearance began: a vehicle that could still stop short of
    // its line then, at the hardest braking, had the clearance to cross
    // in or to stop.
    bool changed_now = shown_[static_cast<std::size_t>(e.l)].since == t10;
    if (const int began = clearance_began(e.l, t10); changed_now && began >= 0) {
        const Warned& w = warned_[static_cast<std::size_t>(e.vid)];
        changed_now = w.car == e.car && w.l == e.l && w.from == began && !w.could_stop;
    }
    if (metered(e.l)) {
        ++f_[Check::red].examined;
        if (s_.rmpmeter.rmpset(e.l) == kMeterRed && !changed_now)
            fault_at(Check::red, t10, who() + " passed its ramp meter on red" + speed());
    }
    if (!signalised(e.l)) return;
    ++f_[Check::red].examined;
    const auto& signal = s_.link3.signal;
    const int   ind = signal(e.l, 1);
    const int   moves = signal(e.l, 2);
    const bool  right = e.turn < kRightBelow;
    const bool  left = e.turn > kLeftAbove;
    const bool  right_on_red = right && s_.link3.tsignal(e.l) < 0;
    const int   vt = s_.oddat.vtyp(e.car);
    std::string wrong;
    if (ind <= kIndicationRed) {
        if (!right_on_red) wrong = "on red";
    } else if (left && code_digit(moves, 100) == 0) {
        wrong = "turning left, which the phase does not carry";
    } else if (right && code_digit(moves, 1) == 0 && !right_on_red) {
        wrong = "turning right, which the phase does not carry";
    } else if (!left && !right && code_digit(moves, 10) == 0) {
        wrong = "going straight on, which the phase does not carry";
    } else if (vt >= 1 && vt <= kClasses && class_digit(signal(e.l, 3), vt) == 0) {
        wrong = "of class " + std::to_string(vt) + ", which the phase does not carry";
    }
    if (!wrong.empty()) {
        if (!changed_now)
            fault_at(Check::red, t10, who() + " crossed its stop line " + wrong + speed());
        return;
    }
}

// The lags the permitted left turns accepted, once the run is over.
void HourChecks::accepted_lags() {
    std::vector<AcceptedLag> all = lags_.lags(s_);
    std::stable_sort(all.begin(), all.end(),
                     [](const AcceptedLag& a, const AcceptedLag& b) { return a.t < b.t; });
    for (const AcceptedLag& a : all) {
        ++f_[Check::lag].examined;
        if (a.lag < a.critical)
            fault_at(Check::lag, static_cast<int>(std::lround(a.t * 10.0f)),
                     "trip " + std::to_string(a.car) + " turned from link " +
                         std::to_string(a.from) + " into " + std::to_string(a.to) + " " +
                         std::to_string(a.lag) + " s before trip " + std::to_string(a.opposing) +
                         " crossed from link " + std::to_string(a.opposing_from) + " into " +
                         std::to_string(a.opposing_to) + ", critical lag " +
                         std::to_string(a.critical) + " s");
    }
}

// The cycle the signal at the end of link l runs now, s (0: none).
float HourChecks::signal_cycle(int l) const {
    const int n = std::abs(s_.link3.tsignal(l));
    return signalised(l) && n <= kMaxSignals ? std::max(s_.signal.cycle(n), 0.0f) : 0.0f;
}

// Once a second: the first vehicle of each approach lane, and since when
// it stands there.
void HourChecks::standing_heads() {
    const int t = s_.control.t;
    for (ApproachLane& a : approach_lanes_) {
        const int car = s_.link2.fvehlan(s_.lanexch.lannum(a.l, a.lane));
        const int vid = car >= 1 ? s_.vehindx.vehid(car) : 0;
        // A head standing short of its line (behind its wall, for room in a
        // full turning bay) waits for its lane, not for the junction.
        const bool stands =
            vid >= 1 && s_.vehplot.spd(vid, 1) <= kStandingKmh &&
            kMetresPerKm * s_.link4.llength(a.l) - s_.vehplot.dis(vid, 1) < kNearEndM;
        if (vid >= 1) ++f_[Check::lane_heads].examined;
        if (a.since >= 0 && (!stands || car != a.car)) close_standing(a, t);
        if (stands && a.since < 0) {
            a.car = car;
            a.since = t;
        }
    }
}

void HourChecks::close_standing(ApproachLane& a, int t) {
    if (a.since < 0) return;
    const int   stood = t - a.since;
    const float cycle = signal_cycle(a.l);
    const float bound = cycle > 0.0f ? kHeadCycles * cycle : static_cast<float>(kPeriodS);
    if (stood > a.longest) {
        a.longest = stood;
        a.longest_car = a.car;
        a.longest_from = a.since;
        a.longest_bound = bound;
    }
    if (cycle > 0.0f && static_cast<float>(stood) > kTargetCycles * cycle) ++a.over_target;
    if (static_cast<float>(stood) > bound && !a.gaps_only)
        fault(Check::lane_heads, a.since,
              trip_on_lane(a.car, a.l, a.lane) + " stood first in its lane at node " +
                  std::to_string(a.node) + " for " + std::to_string(stood) + " s, bound " +
                  std::to_string(static_cast<int>(bound)) + " s");
    a.since = -1;
}

// The approach lane whose first vehicle stood longest, and how many
// stood longer than kTargetCycles cycles of their signal.
void HourChecks::worst_lane_head() {
    const ApproachLane* worst = nullptr;
    int                 over = 0;
    for (const ApproachLane& a : approach_lanes_) {
        over += a.over_target;
        if (a.gaps_only) continue;
        if (worst == nullptr || a.longest > worst->longest) worst = &a;
    }
    if (worst == nullptr || worst->longest == 0) return;
    f_[Check::lane_heads].summary =
        "longest: link " + std::to_string(worst->l) + " lane " + std::to_string(worst->lane) +
        " (node " + std::to_string(worst->node) + "), trip " + std::to_string(worst->longest_car) +
        " from t=" + std::to_string(worst->longest_from) + " s for " +
        std::to_string(worst->longest) + " s, bound " +
        std::to_string(static_cast<int>(worst->longest_bound)) + " s; " + std::to_string(over) +
        " stood longer than two cycles of their signal";
}

// What each check has to look at in this sample, from its network and
// the exits the run counted itself: a check that applies and looked at
// nothing did not see what it was made for.
void HourChecks::what_applies() {
    bool signals = false, phases = false;
    for (int n = 1; n <= std::min(s_.signal.msignal, kMaxSignals); ++n) {
        if (s_.signal.cycle(n) < 0.0f) continue;
        signals = true;
        phases = phases || s_.signal.phases(n) > 1;
    }
    const auto exits = [&](int l, int d) {
        long n = 0;
        for (int c = 1; c <= kClasses; ++c) n += s_.link5.turncnt(l, d, c, kWholeRunCounts);
        return n;
    };
    bool controlled = false, lefts = false, stopped = false, yielding = false, all = false;
    bool conflicts = false; // a link end that gives way without a signal, or a left turn at one
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        if (!link_ok(l) || exits(l, kAllDirections) == 0) continue;
        controlled = controlled || s_.link3.tsignal(l) != 0;
        yielding = yielding || gives_way(l);
        all = all || all_way(l);
        stopped = stopped || signalised(l) || metered(l);
        conflicts = conflicts || (gives_way(l) && !signalised(l)) ||
                    (signalised(l) && exits(l, kLeftTurns) > 0 && s_.link1.opslin(l, 1) >= 1);
        if (!signalised(l) || s_.link1.opslin(l, 1) < 1 || exits(l, kLeftTurns) == 0) continue;
        // A slot without a phase carries every movement on paper (111).
        for (int k = 1; k <= kPhaseSlots; ++k)
            lefts = lefts || (s_.link3.phase(l, k, 1) > 0 &&
                              std::abs(s_.link3.phase(l, k, 2)) > kProtectedLeft);
    }
    bool stations = false;
    for (int d = 1; d <= s_.detloc.mdetloc; ++d) stations = stations || station_active(s_, d);
    const bool trips = s_.set2.tdemand > 0;
    f_[Check::junctions].applies = controlled;
    f_[Check::lane_heads].applies = controlled || yielding;
    f_[Check::min_green].applies = signals;
    f_[Check::intergreen].applies = phases;
    f_[Check::red].applies = stopped;
    f_[Check::lane_order].applies = trips;
    f_[Check::across_nodes].applies = trips;
    f_[Check::occupancy].applies = stations;
    f_[Check::speed].applies = trips;
    f_[Check::lag].applies = lefts;
    f_[Check::decel].applies = trips;
    f_[Check::stuck].applies = trips;
    f_[Check::crossing].applies = all;
    f_[Check::conserved].applies = trips;
    f_[Check::lock].applies = trips;
    f_[Check::starved].applies = trips;
    f_[Check::bound].applies = trips;
    f_[Check::pairs].applies = conflicts;
}

// Every vehicle behind a leader in its lane, and every first vehicle of a
// lane behind the tail of the lane it aims at on its next link.
void HourChecks::spacing() {
    const int            t10 = s_.control.t10;
    const LaneOrderLooks looks = check_lane_order(
        s_, tails_, [&](const std::string& what) { fault_at(Check::lane_order, t10, what); },
        [&](const std::string& what) { fault_at(Check::across_nodes, t10, what); });
    f_[Check::lane_order].examined += looks.within;
    f_[Check::across_nodes].examined += looks.across;
}

// The polls closed this second.
void HourChecks::occupancy() {
    const auto& dl = s_.detloc;
    const int   t = s_.control.t;
    if (t < 1) return;
    for (int d = 1; d <= dl.mdetloc; ++d) {
        if (!station_due(s_, d, t)) continue;
        ++f_[Check::occupancy].examined;
        const auto over = [&](float occ, const std::string& where) {
            if (!(occ > static_cast<float>(kFullOccupancy))) return;
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.2f %%", occ / 100.0f);
            fault(Check::occupancy, t,
                  "station " + std::to_string(d) + where + " occupancy " + percent);
        };
        over(static_cast<float>(dl.detocc(d, 2)), "");
        for (int k = 1; k <= station_lanes(s_, d); ++k)
            over(dl.lndt(d, 2, 3, k), " lane " + std::to_string(k));
    }
}

// Trip car (slot vid) at u km/h slowed by at least the stop-line braking
// rate in the last tick: above a free speed that was lowered, or coming
// from a faster link, it is on its way down to it.
bool HourChecks::slowing(int car, int vid, float u) const {
    if (vid >= static_cast<int>(seen_.size())) return false;
    const Seen& w = seen_[static_cast<std::size_t>(vid)];
    return w.car == car && w.t10 == s_.control.t10 - 1 &&
           u <= w.u + kHardestBrakeRate / kTicksPerSecond + kSpeedSlackKmh;
}

// The speeds the last tick's update left; a vehicle above its free speed
// must be slowing to it.
void HourChecks::speeds() {
    const auto& p = s_.vehplot;
    const auto& pl = s_.platoon;
    const int   t10 = s_.control.t10 - 1;
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        const int n = s_.link2.ntqu(l);
        if (n < 1 || !link_ok(l)) continue;
        const float uf = s_.link1.spdvol(l, 7);
        const float spread = s_.link4.pltdsp(l, 1);
        const bool  platooned =
            pl.platoon_activation_flag == 1 && l <= pl.platooning_on_lanes_flag.hi1();
        for (int i = 1; i <= n; ++i) {
            const int car = s_.vehicle.big(s_.link2.nbqu(l) + i);
            if (car < 1 || car > s_.set2.tdemand) continue;
            const int vid = s_.vehindx.vehid(car);
            if (vid < 1) continue;
            const int lane = s_.oddat.vlan(vid, 1);
            ++f_[Check::speed].examined;
            float limit =
                uf / dispersion_factor(spread, static_cast<float>(s_.oddat.rhead(vid, 2)) / 100.0f);
            if (platooned && lane >= 1 && lane <= kPlatoonLanes &&
                pl.platooning_on_lanes_flag(l, lane) == 1)
                limit *= 1.0f + pl.epsilon_factor;
            const float u = p.spd(vid, 1);
            if (u > limit + kSpeedSlackKmh && !slowing(car, vid, u))
                fault_at(Check::speed, t10,
                         trip_on_lane(car, l, lane) + " at " + std::to_string(u) +
                             " km/h, its free speed " + std::to_string(limit) + " km/h");
        }
    }
}

// Calls f(car, vid, l, lane) for every vehicle on the network.
template <class F> void HourChecks::each_vehicle(F&& f) {
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        const int n = s_.link2.ntqu(l);
        if (n < 1 || !link_ok(l)) continue;
        for (int i = 1; i <= n; ++i) {
            int car = 0, vid = 0, lane = 0;
            if (listed_vehicle(s_, l, i, lanes(l), car, vid, lane)) f(car, vid, l, lane);
        }
    }
}

// The head of another lane of link l abreast of lane head car (slot vid) of
// lane `lane` (within a jam spacing), bound for one lane of the same next
// link, so that one of them has to give way at the node (0: none).
int HourChecks::abreast(int car, int vid, int l, int lane) const {
    const int next = s_.vehicle.nxtlnk(vid, 1);
    if (!link_ok(next) || s_.link2.fvehlan(s_.lanexch.lannum(l, lane)) != car) return 0;
    for (int k = 1; k <= lanes(l); ++k) {
        const int h = k == lane ? 0 : s_.link2.fvehlan(s_.lanexch.lannum(l, k));
        const int hv = h >= 1 && h <= kMaxTrips ? s_.vehindx.vehid(h) : 0;
        if (hv < 1 || hv > kMaxVehicles) continue;
        if (s_.vehicle.nxtlnk(hv, 1) == next && s_.oddat.vlan(hv, 2) == s_.oddat.vlan(vid, 2) &&
            std::fabs(s_.vehplot.dis(hv, 1) - s_.vehplot.dis(vid, 1)) < s_.link5.minhd(l, 1))
            return h;
    }
    return 0;
}

// The conflict its stop code holds vehicle vid for: signal and ramp meter
// (what the link transfer holds it at the line for), then a full stop
// owed, then a refused gap.
Conflict HourChecks::coded(int vid) const {
    const int  code = s_.oddat.vsigstp(vid, 1);
    const int  line = s_.oddat.vsigstp(vid, 3);
    const auto gap_in = [](int c) { return (c / 10) % 10 >= 4 ? kStopGapRefused : 0; };
    if (code <= 0) return Conflict::none;
    if (line - gap_in(line) > 0) return Conflict::signal;
    if (code - gap_in(code) > 0) return Conflict::sign;
    return Conflict::gap;
}

// What holds vehicle vid, first of lane `lane` of link l or not, at its
// stop line or node this tick (Conflict::none: nothing): its stop code,
// the link transfer's hold in this tick, the next link's entry space or
// room as the transfer will judge them, another lane's head abreast (with:
// that head).
Conflict HourChecks::conflict(int car, int vid, int l, int lane, int& with) const {
    with = 0;
    const Hold& h = holds_[static_cast<std::size_t>(vid)];
    if (s_.vehplot.held(vid) != 0 && h.t10 == s_.control.t10) return h.kind;
    const Conflict c = coded(vid);
    if (c != Conflict::none) return c;
    const int next = s_.vehicle.nxtlnk(vid, 1);
    if (!link_ok(next) || s_.link2.fvehlan(s_.lanexch.lannum(l, lane)) != car)
        return Conflict::none;
    const int r = s_.oddat.vlan(vid, 2);
    if (r >= 1 && r <= lanes(next) && s_.lanexch.cq(s_.lanexch.lannum(next, r)) < 1)
        return Conflict::entry_space;
    if (s_.link2.ntqu(next) >= s_.link2.amaxq(next)) return Conflict::full;
    with = abreast(car, vid, l, lane);
    return with > 0 ? Conflict::abreast : Conflict::none;
}

// Whether a conflict of kind k that appears at link l's end in tick t10
// may have come without warning. A refused gap never may: the opposing
// vehicles were there to be judged while the vehicle could still stop,
// and a refusal it can no longer obey is not to be given. What a signal
// or ramp meter says may only in a tick its indication or its
// controller's green changed, and not at the end of a clearance, which
// announced it: a vehicle let go in the clearance crosses within it.
bool HourChecks::unforeseen(Conflict k, int l, int t10) const {
    if (k == Conflict::gap) return false;
    if (k != Conflict::signal) return true;
    const bool green_ended =
        signalised(l) &&
        controllers_[static_cast<std::size_t>(std::abs(s_.link3.tsignal(l)))].last_end == t10;
    if (shown_[static_cast<std::size_t>(l)].since != t10 && !green_ended) return false;
    const int began = clearance_began(l, t10);
    return began < 0 || began == t10;
}

// After the link transfers: why each lane head that stayed was held.
void HourChecks::holds() {
    holds_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    for (const Head& h : heads_) {
        if (h.vid < 1 || h.vid > kMaxVehicles || s_.oddat.curlnk(h.vid) != h.l ||
            s_.vehplot.held(h.vid) == 0)
            continue;
        Conflict  kind = coded(h.vid);
        const int next = s_.vehicle.nxtlnk(h.vid, 1);
        const int r = s_.oddat.vlan(h.vid, 2);
        if (kind != Conflict::none) {
            if (kind == Conflict::sign) kind = Conflict::gap; // the transfer holds no sign
        } else if (!link_ok(next) || r < 1 || r > lanes(next)) {
            kind = Conflict::other_first;
        } else {
            const int space = s_.lanexch.cq(s_.lanexch.lannum(next, r));
            kind = space < 0                                     ? Conflict::other_first
                   : space < 1                                   ? Conflict::entry_space
                   : s_.link2.ntqu(next) >= s_.link2.amaxq(next) ? Conflict::full
                                                                 : Conflict::other_first;
        }
        holds_[static_cast<std::size_t>(h.vid)] = Hold{s_.control.t10, kind};
    }
}

// Before the speed update: the vehicles that entered the network in this
// tick, with the speed they entered at; and for every vehicle the
// conflict at its stop line or node (conflict()) that appeared when
// braking at the hardest braking could no longer stop it from the speed
// it had, short of the line: one it could still stop for when it appeared
// is no excuse for stopping from speed later.
void HourChecks::motion_decisions() {
    seen_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    conflicts_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    holds_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    gaps_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    const int t10 = s_.control.t10;
    each_vehicle([&](int car, int vid, int l, int lane) {
        Seen& w = seen_[static_cast<std::size_t>(vid)];
        if (w.car != car || w.t10 != t10)
            w = Seen{car, l, lane, t10, s_.vehplot.spd(vid, 1), s_.vehplot.dis(vid, 1), true};
        // What ends its gap, as the braking bound of the speed update will
        // judge it: a gap that ends on its own link (a vehicle that changed
        // lanes in front of it, a blockage) and turned unsafe since the last
        // tick, or that a vehicle entering its link finds so, appeared too
        // close to brake for at 0.8 g short of the emergency spacing, and stays
        // so while it is unsafe. What stands past its node was there to be
        // seen, but for a vehicle that changes lanes into it there.
        Gap&        g = gaps_[static_cast<std::size_t>(vid)];
        const float gap = s_.vehplot.pre_spd(vid, 5);
        const bool  safe =
            safe_speed(gap - kEmergencyJams * s_.link5.minhd(l, 1), s_.vehplot.pre_spd(vid, 4),
                       kHardestBraking) >= w.u - kHardestStep;
        const bool on_link = gap < kMetresPerKm * s_.link4.llength(l) - s_.vehplot.dis(vid, 1);
        const bool followed = g.car == car && g.t10 == t10 - 1;
        // Past the node only a vehicle that changed lanes into the lane it
        // is bound for appears: the gap falls by more than its own travel.
        const bool appeared =
            followed && gap < g.gap - w.u / kKmhPerMps / kTicksPerSecond - kAppearedM;
        g = Gap{car, t10, safe, !safe && (on_link || appeared) && (!followed || g.safe || g.late),
                gap};
        w.leader_late = g.late;
        Held&          c = conflicts_[static_cast<std::size_t>(vid)];
        int            with = 0;
        const Conflict now = conflict(car, vid, l, lane, with);
        w.at = now;
        w.late = false;
        if (now == Conflict::none) {
            c = Held{};
            return;
        }
        // Another head coming abreast is another conflict.
        if (c.car != car || c.l != l || c.kind != now || c.with != with || c.last != t10 - 1) {
            const float room = kMetresPerKm * s_.link4.llength(l) - s_.vehplot.dis(vid, 1) -
                               kLineStandoff * s_.link5.minhd(l, 1);
            c = Held{
                car,
                l,
                t10,
                with,
                now,
                safe_speed(room, 0.0f, kHardestBraking) < w.u - kHardestStep && unforeseen(now, l, t10)};
        }
        c.last = t10;
        w.late = c.late;
    });
}

// At the head of a tick, before anything moves: how hard each vehicle
// braked or accelerated over the tick just made (the link transfers'
// holds, network entry and the speed update together).
void HourChecks::motion_tick() {
    seen_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    MotionTable& m = f_.motion;
    const int    t10 = s_.control.t10;
    each_vehicle([&](int car, int vid, int l, int lane) {
        Seen&       w = seen_[static_cast<std::size_t>(vid)];
        const float u = s_.vehplot.spd(vid, 1);
        if (w.car == car && w.t10 == t10 - 1) {
            ++f_[Check::decel].examined;
            ++f_[Check::bound].examined;
            const float a = (u - w.u) / kKmhPerMps * kTicksPerSecond; // m/s2
            m.max_accel = std::max(m.max_accel, a);
            m.max_decel = std::max(m.max_decel, -a);
            const bool stop = w.u > kStopFromKmh && u <= kStandingKmh;
            const bool entered = w.new_trip || w.l != l;
            const bool near = kMetresPerKm * s_.link4.llength(w.l) - w.pos < kNearEndM;
            const bool late = w.late;
            const auto kind = static_cast<std::size_t>(w.at);
            if (stop) ++m.one_tick_stops;
            if (stop && late) {
                ++m.late_stops;
                ++m.late_stops_by[kind];
            }
            if (-a > kHardDecel) {
                ++m.hard;
                if (entered)
                    ++m.at_entry;
                else if (near)
                    ++m.near_end;
                else
                    ++m.mid_link;
                if (late) {
                    ++m.late_hard;
                    ++m.late_hard_by[kind];
                }
            }
            const bool over = w.u - u > kHardestStep + kBoundSlackKmh;
            const bool behind = w.leader_late && w.at == Conflict::none;
            // A late conflict or a leader that appeared too close excuses
            // braking beyond the bound only as hard as a car can.
            const bool hard = -a > kHardDecel;
            const bool excused = over && !hard && (late || behind);
            if (over) ++(!excused ? m.over_bound : late ? m.late_over_bound : m.leader_over_bound);
            const auto text = [&] {
                char out[256];
                std::snprintf(out, sizeof out,
                              " (from %.1f m of link %d) from %.1f to %.1f km/h in one tick "
                              "(%.1f m/s2)%s%s%s%s",
                              w.pos, w.l, w.u, u, -a, entered ? ", entering the link" : "",
                              w.at == Conflict::none ? "" : ", at a conflict ",
                              w.at == Conflict::none ? ""
                              : late                 ? "it could no longer stop for: "
                                                     : "it had warning of: ",
                              kConflictNames[static_cast<int>(w.at)]);
                return time_text(t10 - 1) + trip_on_lane(car, l, lane) + out +
                       (behind ? ", behind a leader that appeared too close" : "");
            };
            if (hard) fault_text(Check::decel, text());
            if (over && !excused) fault_text(Check::bound, text());
            if (excused && m.excused.size() < f_.kept) m.excused.push_back(text());
        }
        w = Seen{car, l, lane, t10, u, s_.vehplot.dis(vid, 1)};
    });
}

// The end of link l has no control: no signal or sign, no ramp meter, no
// distributed intersection control.
bool HourChecks::uncontrolled_end(int l) const {
    if (s_.link3.tsignal(l) != 0 || metered(l)) return false;
    if (s_.divc.fmt_divc == 1)
        for (int n = 1; n <= s_.divc.alink.hi1(); ++n)
            for (int a = 1; a <= kDivcLegs; ++a)
                if (s_.divc.alink(n, a) == l) return false;
    return true;
}

// Lane head car (slot vid) of lane k of link l stands at the link end with
// nothing to wait for but a gap: its stop-line decision lets it pass, or
// only its gap acceptance refuses it; its lane leads on, no blockage holds
// it, and its trip ends here or the lane it aims at on its next link has
// entry space and that link room.
bool HourChecks::standing_free(int l, int k, int vid) const {
    const float len = kMetresPerKm * s_.link4.llength(l);
    if (s_.vehplot.spd(vid, 1) > kStandingKmh || len - s_.vehplot.dis(vid, 1) >= kNearEndM)
        return false;
    const int code = s_.oddat.vsigstp(vid, 1);
    const int other = code_digit(code, 10) >= 4 ? code - kStopGapRefused : code;
    if (other != 0 || s_.link1.capred(l, k, 1) != 0.0f) return false;
    const int next = s_.vehicle.nxtlnk(vid, 1);
    if (next == kTripEndsHere) return true;
    if (!link_ok(next)) return false;
    const int j = s_.vehicle.nxtlnk(vid, 2);
    if (j >= 1 && j <= kMaxNodeLinks && s_.lanexch.lanshf(s_.lanexch.lannum(l, k), j) != 0)
        return false;
    const int r = s_.oddat.vlan(vid, 2);
    if (r < 1 || r > lanes(next) || s_.link1.capred(next, r, 1) != 0.0f) return false;
    const int ln = s_.lanexch.lannum(next, r);
    return lane_takes_one_more(s_, next, ln) && s_.link2.ntqu(next) < s_.link2.amaxq(next);
}

// Once a second, before the link transfers: the lane heads standing free
// at the end of a link without control (bus stops aside), and how long.
void HourChecks::stuck_heads() {
    standing_.resize(static_cast<std::size_t>(kMaxVehicles) + 1);
    const int t = s_.control.t;
    for (int l = 1; l <= s_.link2.mlnum; ++l) {
        if (s_.link2.ntqu(l) < 1 || !link_ok(l) || !uncontrolled_end(l) ||
            s_.busstop.tbstpln(l) > 0)
            continue;
        for (int k = 1; k <= lanes(l); ++k) {
            const int car = s_.link2.fvehlan(s_.lanexch.lannum(l, k));
            const int vid = car >= 1 && car <= kMaxTrips ? s_.vehindx.vehid(car) : 0;
            if (vid < 1 || vid > kMaxVehicles) continue;
            ++f_[Check::stuck].examined;
            Standing& w = standing_[static_cast<std::size_t>(vid)];
            if (!standing_free(l, k, vid)) {
                w = Standing{};
                continue;
            }
            if (w.car != car || w.last != t - 1) w = Standing{car, t, t, false};
            w.last = t;
            if (t - w.since < kStuckS || w.told) continue;
            w.told = true;
            char text[128];
            std::snprintf(text, sizeof text,
                          " has stood %d s %.1f m before the end of its link, free to go on",
                          t - w.since, kMetresPerKm * s_.link4.llength(l) - s_.vehplot.dis(vid, 1));
            fault(Check::stuck, t, trip_on_lane(car, l, k) + text);
        }
    }
}

} // namespace velm::hour

namespace velm::hour {

// Once a second: every trip in exactly one state, the run's counts agreeing.
void HourChecks::trips() {
    ++f_[Check::conserved].examined;
    const int t = s_.control.t;
    velm::support::check_trip_states(
        s_, trip_seen_, [&](const std::string& what) { fault(Check::conserved, t, what); });
}

// The movement of vehicle vid at the end of link l has the way there: no
// signal, sign, ramp meter or distributed control at the link end, the
// movement is not a left turn, and every other approach of the node without
// control comes from straight ahead (so that vehicles giving way to it are
// all signed, or turn left across it).
bool HourChecks::has_the_way(int l, int vid) const {
    if (!uncontrolled_end(l) || s_.opsgap.stopsign(l) != 0) return false;
    const int next = s_.vehicle.nxtlnk(vid, 1);
    if (link_ok(next) && turn(l, next) > kLeftAbove) return false;
    const int   node = s_.link1.tonode(l);
    const float own = s_.graph1.ang(l);
    for (int o = 1; o <= s_.link2.mlnum; ++o) {
        if (o == l || !link_ok(o) || s_.link1.tonode(o) != node) continue;
        if (s_.opsgap.stopsign(o) != 0) continue; // a sign gives way to it
        if (!uncontrolled_end(o)) return false;
        float apart = std::fabs(std::fmod(s_.graph1.ang(o) - own, 360.0f));
        apart = std::min(apart, 360.0f - apart);
        if (apart < kRightBelow) return false; // degrees: not from straight ahead
    }
    return true;
}

// Lane head vid of lane k of link l could move on but for what holds it at
// its node: no blockage in its lane, and its trip ends here or the lane it
// aims at on its next link has entry space, no blockage, and that link room.
bool HourChecks::exit_has_room(int l, int k, int vid) const {
    if (s_.link1.capred(l, k, 1) != 0.0f || s_.busstop.tbstpln(l) > 0) return false;
    const int next = s_.vehicle.nxtlnk(vid, 1);
    if (next == kTripEndsHere) return true;
    if (!link_ok(next)) return false;
    const int r = s_.oddat.vlan(vid, 2);
    if (r < 1 || r > lanes(next) || s_.link1.capred(next, r, 1) != 0.0f) return false;
    const int ln = s_.lanexch.lannum(next, r);
    return lane_takes_one_more(s_, next, ln) && s_.link2.ntqu(next) < s_.link2.amaxq(next);
}

// Lane head vid of lane k of link l stands at its wall: its lane does not
// lead to its next link and no vehicle of the link ahead of it holds its
// lane (one changing out of it still does).
bool HourChecks::at_wall_lane_empty(int l, int k, int vid) const {
    const int next = s_.vehicle.nxtlnk(vid, 1);
    const int linkot = s_.vehicle.nxtlnk(vid, 2);
    if (!link_ok(next) || linkot < 1 || linkot > kMaxNodeLinks) return false;
    if (s_.lanexch.lanshf(s_.lanexch.lannum(l, k), linkot) == 0) return false;
    const float at = s_.vehplot.dis(vid, 1);
    const int   t10 = s_.control.t10;
    for (int i = 1, base = s_.link2.nbqu(l); i <= s_.link2.ntqu(l); ++i) {
        const int g = s_.vehindx.vehid(s_.vehicle.big(base + i));
        if (g == vid || g < 1 || g > kMaxVehicles || !(s_.vehplot.dis(g, 1) > at)) continue;
        if (s_.oddat.vlan(g, 1) == k) return false;
        if (s_.vehindx.lnchtm(g, 1) > t10 && s_.vehindx.lnchtm(g, 3) == k) return false;
    }
    return true;
}

// The signal at the end of link l shows a green or its clearance for the
// movement of vehicle vid.
bool HourChecks::movement_shown(int l, int vid) const {
    const int ind = s_.link3.signal(l, 1);
    if (ind < 1 || ind > kIndicationAmberLast) return false;
    const int   moves = s_.link3.signal(l, 2);
    const int   next = s_.vehicle.nxtlnk(vid, 1);
    const float r = link_ok(next) ? turn(l, next) : kStraightOn;
    if (r > kLeftAbove) return code_digit(moves, 100) != 0;
    if (r < kRightBelow) return code_digit(moves, 1) != 0;
    return code_digit(moves, 10) != 0;
}

// The tick the green that the controller of link l's signal shows began,
// -1 when it shows none (a clearance, or no signal).
int HourChecks::green_began(int l) const {
    if (!signalised(l)) return -1;
    const auto n = static_cast<std::size_t>(std::abs(s_.link3.tsignal(l)));
    if (n >= controllers_.size() || controllers_[n].green == 0) return -1;
    return controllers_[n].green_from;
}

// The movement of vehicle vid at the signal of link l, now shown, is a
// permitted turn: a left turn on a slot that carries other movements too,
// or one its gap acceptance has refused (a refusal holds its vehicle to the
// tick after it).
bool HourChecks::permitted_turn(int l, int vid) const {
    const int next = s_.vehicle.nxtlnk(vid, 1);
    return (link_ok(next) && turn(l, next) > kLeftAbove &&
            s_.link3.signal(l, 2) > kProtectedLeft) ||
           s_.vehicle.wait(vid, 4) >= s_.control.t10;
}

// The green lane watch w stood through has been judged, at second t: it was
// starved through it when it is a permitted turn, its exit had room every
// second of the green, and nothing it gives way to crossed the node in the
// green or in the clearance that ends it, up to when it moved off.
void HourChecks::green_over(LaneWatch& w, int t) {
    if (w.permitted && w.green_room && !w.gave_way && !w.advised_stop && !w.told_starved) {
        w.told_starved = true;
        fault_lane(Check::starved, w, t,
                   "a permitted turn, through a whole green from t=" +
                       std::to_string(w.green_from) + " s to " + std::to_string(w.green_to) +
                       " s in which its exit had room and nothing it gives way to crossed");
    }
    w.green_from = w.green_to = -1;
}

// Once a second, lane head vid standing at its line at a signal: a green of
// its movement that it stood through from its start to its end is judged
// once its clearance has run, or it moved off in it (green_over).
void HourChecks::stood_green(LaneWatch& w, int vid, int t) {
    const float to_line = kMetresPerKm * s_.link4.llength(w.l) - s_.vehplot.dis(vid, 1);
    const int   began = green_began(w.l);
    const bool  green =
        to_line < kAtLineJams * s_.link5.minhd(w.l, 1) && began >= 0 && movement_shown(w.l, vid);
    if (green && w.green_from < 0 && 10 * w.since < began) {
        w.green_from = began / 10;
        w.next = s_.vehicle.nxtlnk(vid, 1);
        w.permitted = false;
        w.green_room = true;
        w.gave_way = false;
        w.advised_stop = false;
    }
    if (w.green_from < 0) return;
    if (green) {
        w.permitted = w.permitted || permitted_turn(w.l, vid);
        w.green_room = w.green_room && exit_has_room(w.l, w.lane, vid);
        // Told by its intersection's distributed control to stop at its
        // line, it is held there as at a red, whatever its signal shows.
        const auto& adv = s_.divc.divcspd;
        w.advised_stop =
            w.advised_stop || (s_.divc.fmt_divc == 1 && static_cast<int>(adv(w.car, 2)) == w.l &&
                               !(adv(w.car, 1) > 0.0f));
        return;
    }
    if (w.green_to < 0) w.green_to = t;
    if (!movement_shown(w.l, vid)) green_over(w, t);
}

// An exit from a link of the node: a vehicle that the lane heads standing
// through a green on an opposing link give way to (its path crosses or
// joins theirs, and it has the way by control or, between equal controls,
// by geometry) has crossed.
void HourChecks::crossed_green(const Exit& e) {
    const auto& ang = s_.graph1.ang;
    if (!link_ok(e.next)) return;
    for (const std::size_t i : green_watch_) {
        LaneWatch& w = lane_watch_[i];
        if (w.green_from < 0 || w.gave_way || !link_ok(w.next)) continue;
        bool opposing = false;
        for (int k = 1; k <= kOpposingLinks; ++k)
            opposing = opposing || s_.link1.opslin(w.l, k) == e.l;
        if (!opposing || e.l == w.l) continue;
        int con = 0, pri = 0;
        ops_ang(s_, 0.0f, ang(w.l), ang(w.next), ang(e.l), ang(e.next), con, pri);
        const int own = s_.opsgap.stopsign(w.l), other = s_.opsgap.stopsign(e.l);
        if (con >= 1 && (own > other || (own == other && pri == 0))) w.gave_way = true;
    }
}

void HourChecks::fault_lane(Check c, const LaneWatch& w, int t, const std::string& why) {
    fault(c, w.since,
          trip_on_lane(w.car, w.l, w.lane) + " stood first in its lane " +
              std::to_string(t - w.since) + " s by t=" + std::to_string(t) + " s: " + why);
}

// Lane head vid of watch w, standing at second t: how long it has stood at
// its wall with its own lane empty ahead and its exit room (but for short
// lapses).
void HourChecks::wall_standing(LaneWatch& w, int vid, int t) {
    const bool room = exit_has_room(w.l, w.lane, vid);
    w.wall_lapse = room ? 0 : w.wall_lapse + 1;
    if (!at_wall_lane_empty(w.l, w.lane, vid) || w.wall_lapse > kWallRoomLapseS ||
        (w.walled < 0 && !room)) {
        w.walled = -1;
        return;
    }
    if (w.walled < 0) w.walled = t;
    const int stood = t - w.walled;
    if (stood > wall_longest_) {
        wall_longest_ = stood;
        wall_worst_ =
            "longest at its wall with its lane empty ahead: " + trip_on_lane(w.car, w.l, w.lane) +
            " " + std::to_string(stood) + " s from t=" + std::to_string(w.walled) + " s";
    }
    if (w.told_wall || stood <= kWallS) return;
    w.told_wall = true;
    fault(
        Check::lock, w.walled,
        trip_on_lane(w.car, w.l, w.lane) + " stood first in its lane at its wall " +
            std::to_string(stood) + " s by t=" + std::to_string(t) +
            " s: its lane was empty ahead and its exit had room all the while, but for lapses of " +
            std::to_string(kWallRoomLapseS) + " s at the most");
}

// Once a second: the first vehicle of every lane of every link, how long it
// has stood, whether its exit had room all the while and the greens of its
// movement it stood through.
void HourChecks::lanes_standing() {
    if (lane_watch_.empty())
        for (int l = 1; l <= s_.link2.mlnum; ++l)
            for (int k = 1; link_ok(l) && k <= lanes(l); ++k) lane_watch_.push_back({l, k});
    const int t = s_.control.t;
    for (LaneWatch& w : lane_watch_) {
        const int  car = s_.link2.fvehlan(s_.lanexch.lannum(w.l, w.lane));
        const int  vid = car >= 1 && car <= kMaxTrips ? s_.vehindx.vehid(car) : 0;
        const bool stands =
            vid >= 1 && vid <= kMaxVehicles && s_.vehplot.spd(vid, 1) <= kStandingKmh;
        if (vid >= 1) {
            ++f_[Check::lock].examined;
            ++f_[Check::starved].examined;
        }
        if (!stands || car != w.car) {
            if (w.green_to >= 0) green_over(w, t); // it moved off in the clearance
            w = LaneWatch{w.l, w.lane};
        }
        if (!stands) continue;
        if (w.since < 0) {
            w.car = car;
            w.since = t;
            w.way = has_the_way(w.l, vid);
        }
        w.room = w.room && exit_has_room(w.l, w.lane, vid);
        wall_standing(w, vid, t);
        const bool signal = signalised(w.l);
        if (signal) {
            // Greens count while the head waits at its line: one held back
            // short of it (behind its wall, for room in a full turning bay)
            // waits for its lane, not for the junction.
            const bool at_line =
                kMetresPerKm * s_.link4.llength(w.l) - s_.vehplot.dis(vid, 1) < kNearEndM;
            const bool shown = at_line && movement_shown(w.l, vid);
            if (shown && !w.shown && t > w.since) ++w.greens;
            w.shown = shown;
            stood_green(w, vid, t);
        }
        const int   stood = t - w.since;
        const float bound = std::max(static_cast<float>(kLockS), kHeadCycles * signal_cycle(w.l));
        if (w.room && !w.told_lock && static_cast<float>(stood) > bound) {
            w.told_lock = true;
            fault_lane(Check::lock, w, t, "its exit had room all the while");
        }
        if (w.told_starved) continue;
        if (signal && w.greens > kStarvedGreens) {
            w.told_starved = true;
            fault_lane(Check::starved, w, t,
                       "through " + std::to_string(w.greens) + " greens of its movement");
        } else if (!signal && w.way && w.room && stood > kWayS) {
            w.told_starved = true;
            fault_lane(Check::starved, w, t, "it has the way and its exit had room all the while");
        }
    }
    green_watch_.clear();
    for (std::size_t i = 0; i < lane_watch_.size(); ++i)
        if (lane_watch_[i].green_from >= 0) green_watch_.push_back(i);
}

// Once the run is over: no vehicle that gave way was followed through the
// node within kPairS, across its path, by a vehicle it gave way to.
void HourChecks::crossing_pairs() {
    std::vector<AcceptedLag> all = pairs_.lags(s_);
    std::stable_sort(all.begin(), all.end(),
                     [](const AcceptedLag& a, const AcceptedLag& b) { return a.t < b.t; });
    f_[Check::pairs].examined = pairs_.considered;
    for (const AcceptedLag& a : all) {
        if (a.lag >= kPairS || a.opposing_kmh <= kMovingKmh) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "trip %d from link %d into %d was followed %.1f s later by trip %d from "
                      "link %d into %d at %.1f km/h, across its path",
                      a.car, a.from, a.to, static_cast<double>(a.lag), a.opposing, a.opposing_from,
                      a.opposing_to, static_cast<double>(a.opposing_kmh));
        fault_at(Check::pairs, static_cast<int>(std::lround(a.t * 10.0f)), text);
    }
}

} // namespace velm::hour
