#pragma once
// Observers of a whole run: installed as the run's step probe, they look at
// the tables every tick (or every second) at the step where their fault would
// show, before anything repairs it, and count what they find.
//
// - junctions: every controlled junction (a node with a signal, a stop or
//   yield sign, a ramp meter or distributed intersection control at an
//   approach) passes a vehicle in every whole 5-minute period in which the
//   first vehicle of a lane of one of its approaches stands;
// - min_green, intergreen: each controller's greens last at least their coded
//   minimum, and the green of another phase begins no sooner than the
//   intergreen of the one that ended;
// - red: no vehicle leaves a signalised link whose indication forbids its
//   movement, nor a metered link on red;
// - lane_order, across_nodes: the spacing of the sample scenarios, within
//   links and from the first vehicle of a lane to the last one of the lane it
//   aims at on its next link;
// - occupancy: no detector poll above 100 %;
// - speed: no vehicle faster than its own free speed on its link (with the
//   platoon tolerance on platooning lanes);
// - lag: a permitted turn is not followed through the junction, within the
//   critical lag, by an opposing vehicle it had to give way to (the lags the
//   scenario tests watch, support/accepted_lags.h, which also says which
//   turns and vehicles those are), whatever held that vehicle when the turner
//   went;
// - lane_heads: the first vehicle of a lane of an approach of a controlled
//   junction stands there no longer than three cycles of the approach's
//   signal (a period of the junction check where the approach has none). A
//   turner in a saturated opposing stream goes in the clearance at the end
//   of its green only while the next green's vehicles are still its critical
//   lag away, and may miss a clearance or two; it tells how many stood
//   longer than two cycles.
//
// A check that applies to the sample (judged from its network when the run is
// over, not from what the check saw) and has looked at nothing fails: the
// step it listens to did not come, or it cannot see what it was made for.
//
// Link exits are seen by comparing the lane heads before the link transfers
// with where they are after them; the indications then are the ones the
// transfers saw.
#include "core/control/signal_indications.h"
#include "core/model/codes.h"
#include "core/model/sim.h"
#include "core/model/step_probe.h"
#include "core/movement/car_following.h"
#include "core/movement/detectors.h"
#include "core/movement/movement.h"
#include "core/movement/stop_line.h"
#include "support/accepted_lags.h"
#include "support/lane_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velm::hour {

enum class Check : int {
    junctions,
    min_green,
    intergreen,
    red,
    lane_order,
    across_nodes,
    occupancy,
    speed,
    lag,
    lane_heads,
};
inline constexpr int kChecks = 10;

inline constexpr int   kPeriodS = 300;         // s of a junction-service period
inline constexpr float kTickSlackS = 0.101f;   // s: greens and clearances are seen per tick
inline constexpr int   kFullOccupancy = 10000; // detector scale: occupied throughout
inline constexpr float kSpeedSlackKmh = 0.06f; // km/h: a platoon speed within 0.05 is kept
inline constexpr int   kKeptFaults = 6;        // fault texts kept per check
inline constexpr float kHeadCycles = 3.0f;     // cycles a lane head may stand at a signal
inline constexpr float kTargetCycles = 2.0f;   // ... and beyond which the summary counts it
inline constexpr int   kLeftTurns = 1;         // turncnt row of the left turns
inline constexpr int   kWholeRunCounts = 5;    // turncnt column of the whole run's exits

// What one check saw over the run.
struct Finding {
    long                     examined = 0; // events looked at: greens, exits, polls, ...
    long                     faults = 0;
    bool                     applies = false; // the sample has something for it to look at
    std::vector<std::string> first;           // the first few faults, each with its time
    std::string              summary;         // what it found at worst, when it says
};

struct Findings {
    std::array<Finding, kChecks> by;
    std::size_t                  kept = kKeptFaults; // fault texts kept per check
    Finding&                     operator[](Check c) { return by[static_cast<std::size_t>(c)]; }
    const Finding& operator[](Check c) const { return by[static_cast<std::size_t>(c)]; }
};

// "N faults in M looked at", then the first few faults and what the check
// found at worst.
inline std::string described(const Finding& f) {
    std::string out =
        std::to_string(f.faults) + " faults in " + std::to_string(f.examined) + " looked at";
    for (std::size_t k = 0; k < f.first.size() && k < kKeptFaults; ++k) out += "\n  " + f.first[k];
    if (f.faults > static_cast<long>(kKeptFaults)) out += "\n  ...";
    if (!f.summary.empty()) out += "\n  " + f.summary;
    return out;
}

// What is wrong with what a check saw over a run ("" nothing): it found
// faults, or it looked at nothing where the sample has something for it.
inline std::string verdict(const Finding& f) {
    if (f.faults > 0) return described(f);
    if (f.applies && f.examined == 0)
        return "the check looked at nothing, though the sample has something for it: " +
               described(f);
    return "";
}

class HourChecks final : public StepProbe {
  public:
    HourChecks(Sim& s, Findings& f) : s_(s), f_(f) {}

    void step(std::string_view name) override {
        if (name == "sub_dyn_lnk_spd_ctrl") {
            if (s_.control.t10 > 0) speeds();
        } else if (name == "moveveh") {
            if (!ready_) set_up();
            signals();
            indications();
            if (s_.control.t10 % 10 == 0) {
                waiting();
                standing_heads();
            }
            lane_heads();
            lags_.before_transfers(s_);
        } else if (name == "enternet") {
            exits();
            lags_.after_transfers(s_);
        } else if (name == "srtque") {
            spacing();
        } else if (name == "vehpos5") {
            lags_.before_decisions(s_);
        } else if (name == "det_sum") {
            occupancy();
        }
    }

    // The periods of the junction check, once the run has ended: each whole
    // period with a vehicle waiting must have passed one.
    void finish() {
        accepted_lags();
        for (ApproachLane& a : approach_lanes_) close_standing(a, s_.control.t);
        worst_lane_head();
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

  private:
    struct Junction {
        int               node = 0;
        std::vector<int>  in; // approach links
        std::vector<char> waited;
        std::vector<int>  passed;
    };
    struct Controller {
        int  green = 0;      // phase showing green, 0 none
        int  green_from = 0; // tick its green began
        bool whole = false;  // its green began after the first tick seen
        int  last = 0;       // phase whose green ended last, 0 none
        int  last_end = 0;   // first tick without that green
    };
    struct Head {
        int l, lane, car, vid;
    };
    // A lane of an approach of a controlled junction: its first vehicle
    // standing since second `since` (-1: none standing), the longest such
    // standing so far and its bound when it ended, s.
    struct ApproachLane {
        int   l = 0, lane = 0, node = 0;
        int   car = 0, since = -1;
        int   longest = 0, longest_car = 0, longest_from = 0;
        float longest_bound = 0.0f;
        int   over_target = 0; // standings longer than kTargetCycles cycles
    };
    struct Exit {
        int   l, lane, car, next;
        float turn; // relative angle, 180 straight on
    };

    Sim&      s_;
    Findings& f_;
    bool      ready_ = false;
    int       first_tick_ = 0;

    std::vector<int>          junction_of_node_; // index into junctions_, -1 none
    std::vector<Junction>     junctions_;
    std::vector<Controller>   controllers_;
    std::vector<ApproachLane> approach_lanes_;
    std::vector<Head>         heads_;
    std::vector<Exit>         exits_;
    LagWatch                  lags_;
    // Per link: the indication, movement and class codes and the meter state
    // last seen, and the tick since which they have been shown.
    struct Shown {
        int  ind = 0, moves = 0, classes = 0, meter = 0, since = 0;
        bool operator==(const Shown& o) const {
            return ind == o.ind && moves == o.moves && classes == o.classes && meter == o.meter;
        }
    };
    std::vector<Shown> shown_;
    LaneTails          tails_;

    static std::string time_text(int t10) {
        char t[32];
        std::snprintf(t, sizeof t, "t=%d.%d s: ", t10 / 10, t10 % 10);
        return t;
    }
    void fault(Check c, int second, const std::string& what) { fault_at(c, second * 10, what); }
    void fault_at(Check c, int t10, const std::string& what) {
        Finding& f = f_[c];
        ++f.faults;
        if (f.first.size() < f_.kept) f.first.push_back(time_text(t10) + what);
    }

    bool link_ok(int l) const {
        return l >= 1 && l <= s_.link2.mlnum && s_.link4.llength(l) > 0.0f;
    }
    int  lanes(int l) const { return std::min(std::abs(s_.link1.nulans(l)), kMaxLinkLanes); }
    bool signalised(int l) const {
        const int n = std::abs(s_.link3.tsignal(l));
        return n >= 1 && n <= kLastSignalCode;
    }
    bool  metered(int l) const { return s_.rmpmeter.rmpset(l) != kMeterOff; }
    float turn(int from, int to) const {
        float r = kStraightOn;
        if (link_ok(to)) crelang2(s_, s_.graph1.ang(from), s_.graph1.ang(to), r);
        return r;
    }

    void set_up() {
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
        // Every approach of a controlled junction, controlled or not.
        for (int l = 1; l <= s_.link2.mlnum; ++l) {
            if (!link_ok(l)) continue;
            const int node = s_.link1.tonode(l);
            if (node < 1 || node >= static_cast<int>(junction_of_node_.size())) continue;
            const int j = junction_of_node_[static_cast<std::size_t>(node)];
            if (j < 0) continue;
            junctions_[static_cast<std::size_t>(j)].in.push_back(l);
            for (int k = 1; k <= lanes(l); ++k) {
                ApproachLane a;
                a.l = l;
                a.lane = k;
                a.node = node;
                approach_lanes_.push_back(a);
            }
        }
        controllers_.assign(static_cast<std::size_t>(kMaxSignals) + 1, Controller{});
    }

    // Each controller's state this tick, as the vehicle step will see it.
    void signals() {
        const auto& sg = s_.signal;
        const int   t10 = s_.control.t10;
        for (int n = 1, ms = std::min(sg.msignal, kMaxSignals); n <= ms; ++n) {
            if (sg.cycle(n) < 0.0f) continue; // not coded in the plan in force
            const int   p = sg.sigstat(n, 1);
            const int   g = sg.sigstat(n, 2) == kSignalGreen && p >= 1 && p <= sg.phases(n) ? p : 0;
            Controller& c = controllers_[static_cast<std::size_t>(n)];
            if (g == c.green) continue;
            if (c.green != 0) {
                if (c.whole) {
                    ++f_[Check::min_green].examined;
                    const float lasted = static_cast<float>(t10 - c.green_from) / 10.0f;
                    const float least = sg.mingrn(n, c.green, 1);
                    if (lasted + kTickSlackS < least)
                        fault_at(Check::min_green, t10,
                                 "signal " + std::to_string(n) + " phase " +
                                     std::to_string(c.green) + " green for " +
                                     std::to_string(lasted) + " s, minimum " +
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
                                     std::to_string(c.last) + ", intergreen " +
                                     std::to_string(least) + " s");
                }
                c.green_from = t10;
                c.whole = t10 > first_tick_;
            }
            c.green = g;
        }
    }

    // How long each link end has shown what it shows now, for the fault texts.
    void indications() {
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
    void waiting() {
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
    void lane_heads() {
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
    void exits() {
        const int t10 = s_.control.t10;
        exits_.clear();
        for (const Head& h : heads_) {
            const int now = s_.oddat.curlnk(h.vid);
            if (now == h.l) continue;
            const int next = link_ok(now) ? now : kTripEndsHere;
            exits_.push_back({h.l, h.lane, h.car, next, turn(h.l, next)});
        }
        for (const Exit& e : exits_) {
            passed(e);
            stop_line(e, t10);
        }
    }

    void passed(const Exit& e) {
        const int node = s_.link1.tonode(e.l);
        if (node < 1 || node >= static_cast<int>(junction_of_node_.size())) return;
        const int j = junction_of_node_[static_cast<std::size_t>(node)];
        if (j < 0) return;
        Junction&         n = junctions_[static_cast<std::size_t>(j)];
        const std::size_t period = static_cast<std::size_t>(s_.control.t / kPeriodS);
        if (period < n.passed.size()) ++n.passed[period];
    }

    // What the indication at the stop line said of the movement just made.
    void stop_line(const Exit& e, int t10) {
        const auto who = [&] {
            return trip_on_lane(e.car, e.l, e.lane) + (e.next > 0
                                                           ? " into link " + std::to_string(e.next)
                                                           : std::string(" (trip end)"));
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
        // line within that tick, as the change did: no fault either way.
        const bool changed_now = shown_[static_cast<std::size_t>(e.l)].since == t10;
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
    void accepted_lags() {
        std::vector<AcceptedLag> all = lags_.lags(s_);
        std::stable_sort(all.begin(), all.end(),
                         [](const AcceptedLag& a, const AcceptedLag& b) { return a.t < b.t; });
        for (const AcceptedLag& a : all) {
            ++f_[Check::lag].examined;
            if (a.lag < a.critical)
                fault_at(Check::lag, static_cast<int>(std::lround(a.t * 10.0f)),
                         "trip " + std::to_string(a.car) + " turned from link " +
                             std::to_string(a.from) + " into " + std::to_string(a.to) + " " +
                             std::to_string(a.lag) + " s before trip " +
                             std::to_string(a.opposing) + " crossed from link " +
                             std::to_string(a.opposing_from) + " into " +
                             std::to_string(a.opposing_to) + ", critical lag " +
                             std::to_string(a.critical) + " s");
        }
    }

    // The cycle the signal at the end of link l runs now, s (0: none).
    float signal_cycle(int l) const {
        const int n = std::abs(s_.link3.tsignal(l));
        return signalised(l) && n <= kMaxSignals ? std::max(s_.signal.cycle(n), 0.0f) : 0.0f;
    }

    // Once a second: the first vehicle of each approach lane, and since when
    // it stands there.
    void standing_heads() {
        const int t = s_.control.t;
        for (ApproachLane& a : approach_lanes_) {
            const int  car = s_.link2.fvehlan(s_.lanexch.lannum(a.l, a.lane));
            const int  vid = car >= 1 ? s_.vehindx.vehid(car) : 0;
            const bool stands = vid >= 1 && s_.vehplot.spd(vid, 1) <= kStandingKmh;
            if (a.since >= 0 && (!stands || car != a.car)) close_standing(a, t);
            if (stands && a.since < 0) {
                a.car = car;
                a.since = t;
            }
        }
    }

    void close_standing(ApproachLane& a, int t) {
        if (a.since < 0) return;
        const int   stood = t - a.since;
        const float cycle = signal_cycle(a.l);
        const float bound = cycle > 0.0f ? kHeadCycles * cycle : static_cast<float>(kPeriodS);
        ++f_[Check::lane_heads].examined;
        if (stood > a.longest) {
            a.longest = stood;
            a.longest_car = a.car;
            a.longest_from = a.since;
            a.longest_bound = bound;
        }
        if (cycle > 0.0f && static_cast<float>(stood) > kTargetCycles * cycle) ++a.over_target;
        if (static_cast<float>(stood) > bound)
            fault(Check::lane_heads, a.since,
                  trip_on_lane(a.car, a.l, a.lane) + " stood first in its lane at node " +
                      std::to_string(a.node) + " for " + std::to_string(stood) + " s, bound " +
                      std::to_string(static_cast<int>(bound)) + " s");
        a.since = -1;
    }

    // The approach lane whose first vehicle stood longest, and how many
    // stood longer than kTargetCycles cycles of their signal.
    void worst_lane_head() {
        const ApproachLane* worst = nullptr;
        int                 over = 0;
        for (const ApproachLane& a : approach_lanes_) {
            over += a.over_target;
            if (worst == nullptr || a.longest > worst->longest) worst = &a;
        }
        if (worst == nullptr || worst->longest == 0) return;
        f_[Check::lane_heads].summary =
            "longest: link " + std::to_string(worst->l) + " lane " + std::to_string(worst->lane) +
            " (node " + std::to_string(worst->node) + "), trip " +
            std::to_string(worst->longest_car) + " from t=" + std::to_string(worst->longest_from) +
            " s for " + std::to_string(worst->longest) + " s, bound " +
            std::to_string(static_cast<int>(worst->longest_bound)) + " s; " + std::to_string(over) +
            " stood longer than two cycles of their signal";
    }

    // What each check has to look at in this sample, from its network and
    // the exits the run counted itself: a check that applies and looked at
    // nothing did not see what it was made for.
    void what_applies() {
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
        bool controlled = false, lefts = false, stopped = false;
        for (int l = 1; l <= s_.link2.mlnum; ++l) {
            if (!link_ok(l) || exits(l, kAllDirections) == 0) continue;
            controlled = controlled || s_.link3.tsignal(l) != 0;
            stopped = stopped || signalised(l) || metered(l);
            if (!signalised(l) || s_.link1.opslin(l, 1) < 1 || exits(l, kLeftTurns) == 0) continue;
            for (int k = 1; k <= kPhaseSlots; ++k)
                lefts = lefts || std::abs(s_.link3.phase(l, k, 2)) > kProtectedLeft;
        }
        bool stations = false;
        for (int d = 1; d <= s_.detloc.mdetloc; ++d) stations = stations || station_active(s_, d);
        const bool trips = s_.set2.tdemand > 0;
        f_[Check::junctions].applies = controlled;
        f_[Check::lane_heads].applies = controlled;
        f_[Check::min_green].applies = signals;
        f_[Check::intergreen].applies = phases;
        f_[Check::red].applies = stopped;
        f_[Check::lane_order].applies = trips;
        f_[Check::across_nodes].applies = trips;
        f_[Check::occupancy].applies = stations;
        f_[Check::speed].applies = trips;
        f_[Check::lag].applies = lefts;
    }

    // Every vehicle behind a leader in its lane, and every first vehicle of a
    // lane behind the tail of the lane it aims at on its next link.
    void spacing() {
        const int            t10 = s_.control.t10;
        const LaneOrderLooks looks = check_lane_order(
            s_, tails_, [&](const std::string& what) { fault_at(Check::lane_order, t10, what); },
            [&](const std::string& what) { fault_at(Check::across_nodes, t10, what); });
        f_[Check::lane_order].examined += looks.within;
        f_[Check::across_nodes].examined += looks.across;
    }

    // The polls closed this second.
    void occupancy() {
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

    // The speeds the last tick's update left.
    void speeds() {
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
                float limit = uf / dispersion_factor(
                                       spread, static_cast<float>(s_.oddat.rhead(vid, 2)) / 100.0f);
                if (platooned && lane >= 1 && lane <= kPlatoonLanes &&
                    pl.platooning_on_lanes_flag(l, lane) == 1)
                    limit *= 1.0f + pl.epsilon_factor;
                const float u = p.spd(vid, 1);
                if (u > limit + kSpeedSlackKmh)
                    fault_at(Check::speed, t10,
                             trip_on_lane(car, l, lane) + " at " + std::to_string(u) +
                                 " km/h, its free speed " + std::to_string(limit) + " km/h");
            }
        }
    }
};

} // namespace velm::hour
