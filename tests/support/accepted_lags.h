#pragma once
// The lags turners accept at junctions where they give way: every vehicle
// that leaves a link is noted with the time it crossed the stop line; a
// permitted turn (a left turn on a green, or on the clearance that ends it,
// of a slot that also lets the opposing traffic go), and any movement made
// there after its gap acceptance had refused it on that link, is then paired
// with the next crossing, from an opposing link, of a vehicle it had to give
// way to (a crossing path, or the same lane of the same exit, and the right
// of way by control and geometry). The time between the two is the lag it
// accepted; it must not be below the critical lag of its approach (the
// critical gap less 2 s, times |pcu|). Two vehicles bound for the same exit
// conflict only when both take the same lane of it and the opposing vehicle
// already aimed at that lane as the turner crossed: one that picks the
// turner's lane later follows the turner into it, and one that leaves it for
// another lane meets no one; nor does one that stood or gave way to the
// turner as it crossed (one that let it in, or whose turn it was not): it
// follows the turner into that lane. Whatever held a crossing vehicle when the
// turner went (a red, a vehicle held at its line ahead of it) counts for
// nothing: it crossed within the lag all the same; but a turner that crossed
// on the clearance, which could no longer stop short of its line when the
// clearance began, made no choice: it is not paired with the vehicles of an
// opposing link that showed red as it crossed (the observer that knows when
// clearances begin names those links in `committed`).
// Feed it at the steps "vehpos5" (before the lane decisions), "moveveh"
// (before the link transfers) and "enternet" (after them); read the lags when
// the run is over, the run state still there.
#include "core/control/signal_indications.h"
#include "core/model/codes.h"
#include "core/model/mod_opsgap.h"
#include "core/model/sim.h"
#include "core/movement/movement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velm {

struct AcceptedLag {
    int   car = 0, from = 0, to = 0;          // the turner and its movement
    float t = 0.0f;                           // s, when it crossed its stop line
    float lag = 0.0f;                         // s until the opposing vehicle crossed
    float critical = 0.0f;                    // s, the critical lag of its approach
    int   opposing = 0;                       // that vehicle's trip
    int   opposing_from = 0, opposing_to = 0; // and its movement
    float opposing_kmh = 0.0f;                // its speed as it crossed
};

class LagWatch {
  public:
    // For comparisons only: left turns alone, each against every opposing
    // vehicle going straight on into another exit than the turner's, whatever
    // the geometry of the two paths and the right of way say.
    bool any_straight_on = false;
    // For the crossing pairs of the whole-hour checks: every movement from a
    // link end without a signal, and every left turn at a signal on a green
    // or its clearance, protected or permitted, each against the vehicles it
    // had to give way to (at a signal, those that crossed on a green or its
    // clearance).
    bool every_conflict = false;
    // The movements the last call of lags() weighed.
    mutable long considered = 0;
    // (turner trip, opposing link): a turner committed to the clearance and
    // an opposing link on red as it crossed.
    std::set<std::pair<int, int>> committed;

    // Before the lane decisions, as they will see the vehicles: which have
    // been refused a gap on the link they are on (a refusal holds its vehicle
    // to the tick after it).
    void before_decisions(const Sim& s) {
        const int t10 = s.control.t10;
        refused_on_.resize(static_cast<std::size_t>(kMaxTrips) + 1, 0);
        for (int l = 1; l <= s.link2.mlnum; ++l) {
            for (int i = 1, n = s.link2.ntqu(l); i <= n; ++i) {
                const int car = s.vehicle.big(s.link2.nbqu(l) + i);
                const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
                if (vid >= 1 && s.vehicle.wait(vid, 4) >= t10)
                    refused_on_[static_cast<std::size_t>(car)] = l;
            }
        }
    }

    // The lane heads, the only vehicles that may leave their link this tick.
    void before_transfers(const Sim& s) {
        heads_.clear();
        for (int l = 1; l <= s.link2.mlnum; ++l)
            for (int k = 1, n = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes); k <= n; ++k) {
                const int car = s.link2.fvehlan(s.lanexch.lannum(l, k));
                if (car > 0) heads_.push_back({car, l});
            }
    }

    // The heads now on another link crossed their stop line in this tick.
    void after_transfers(const Sim& s) {
        for (const auto& [car, l] : heads_) {
            const int vid = s.vehindx.vehid(car);
            if (vid < 1 || s.oddat.curlnk(vid) == l) continue;
            Crossing c;
            c.t10 = s.control.t10;
            c.car = car;
            c.from = l;
            c.to = s.oddat.curlnk(vid);
            c.lane = s.oddat.vlan(vid, 1);
            c.indication = s.link3.signal(l, 1);
            c.moves = s.link3.signal(l, 2);
            c.pcu = std::fabs(s.vehicle.pcu(car));
            c.kmh = s.vehplot.spd(vid, 1);
            const auto at = static_cast<std::size_t>(car);
            c.gave_way = at < refused_on_.size() && refused_on_[at] == l;
            note_aims(s, c);
            by_link_[l].push_back(c);
        }
    }

    // The lags of the permitted turns, in crossing order per link.
    std::vector<AcceptedLag> lags(Sim& s) const {
        std::vector<AcceptedLag> out;
        const auto&              ang = s.graph1.ang;
        considered = 0;
        for (const auto& [l, list] : by_link_) {
            for (const Crossing& c : list) {
                float turn = 0.0f;
                crelang2(s, ang(c.from), ang(c.to), turn);
                // Left turns (and movements refused a gap) on a green or its
                // clearance that also serves the rest of the approach: a
                // protected left (code 100) yields to no one.
                const bool green = c.indication >= 1 && c.indication <= kIndicationAmberLast;
                if (every_conflict) {
                    if (c.indication != kIndicationNoSignal && !(green && turn > kLeftAbove))
                        continue;
                } else if ((turn <= kLeftAbove && (!c.gave_way || any_straight_on)) || !green ||
                           c.moves <= kProtectedLeft) {
                    continue;
                }
                ++considered;
                AcceptedLag best;
                best.lag = -1.0f;
                for (int k = 1; k <= kOpposingLinks; ++k) {
                    const int  o = s.link1.opslin(c.from, k);
                    const auto it = by_link_.find(o);
                    if (o < 1 || o == c.from || it == by_link_.end() ||
                        committed.contains({c.car, o}))
                        continue;
                    for (const Crossing& d : it->second) {
                        if (d.t10 < c.t10 || !gives_way(s, c, o, d)) continue;
                        if (every_conflict && c.indication != kIndicationNoSignal &&
                            !(d.indication >= 1 && d.indication <= kIndicationAmberLast))
                            continue;
                        const float lag = static_cast<float>(d.t10 - c.t10) / 10.0f;
                        if (best.lag < 0.0f || lag < best.lag) {
                            best.lag = lag;
                            best.opposing = d.car;
                            best.opposing_from = o;
                            best.opposing_to = d.to;
                            best.opposing_kmh = d.kmh;
                        }
                        break; // the first after it on that link
                    }
                }
                if (best.lag < 0.0f) continue;
                best.car = c.car;
                best.from = c.from;
                best.to = c.to;
                best.t = static_cast<float>(c.t10) / 10.0f;
                best.critical = critical_lag(s.link1.opsgap(c.from, 1), c.pcu);
                out.push_back(best);
            }
        }
        return out;
    }

  private:
    // A vehicle on an opposing link as the turner crossed: the lane of the
    // turner's exit it aimed at (0: bound elsewhere).
    struct Aim {
        int  car = 0, lane = 0;
        bool behind = false; // it stood, or its gap acceptance held it for the turner
    };
    struct Crossing {
        int              t10 = 0, car = 0, from = 0, to = 0, lane = 0;
        bool             gave_way = false; // its gap acceptance refused it on this link
        int              indication = 0, moves = 0;
        float            pcu = 1.0f;
        float            kmh = 0.0f; // its speed as it crossed
        std::vector<Aim> aims;       // the vehicles then on its opposing links
    };

    void note_aims(const Sim& s, Crossing& c) const {
        for (int k = 1; k <= kOpposingLinks; ++k) {
            const int o = s.link1.opslin(c.from, k);
            if (o < 1 || o > s.link2.mlnum || o == c.from) continue;
            for (int i = 1, n = s.link2.ntqu(o); i <= n; ++i) {
                const int car = s.vehicle.big(s.link2.nbqu(o) + i);
                const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
                if (vid < 1) continue;
                const bool bound = c.to >= 1 && s.vehicle.nxtlnk(vid, 1) == c.to;
                c.aims.push_back({car, bound ? s.oddat.vlan(vid, 2) : 0,
                                  s.vehplot.spd(vid, 1) <= kStandingKmh ||
                                      s.vehicle.wait(vid, 4) >= s.control.t10});
            }
        }
    }

    static const Aim* aim_of(const Crossing& c, int car) {
        for (const Aim& a : c.aims)
            if (a.car == car) return &a;
        return nullptr;
    }

    // The turner c had to give way to d, which left opposing link o: their
    // paths cross (or they take the same lane of the same exit), and d has
    // the right of way by control or, between equal controls, by geometry.
    bool gives_way(Sim& s, const Crossing& c, int o, const Crossing& d) const {
        const auto& ang = s.graph1.ang;
        int         con = 0, pri = 0;
        ops_ang(s, 0.0f, ang(c.from), ang(c.to), ang(o), ang(d.to), con, pri);
        const Aim* a = aim_of(c, d.car);
        if (any_straight_on) {
            float r = 0.0f;
            crelang2(s, ang(o), ang(d.to), r);
            return d.to != c.to && r >= kRightBelow && r <= kLeftAbove;
        }
        if (con <= 0 || (every_conflict && con == 1)) return false; // joining paths follow
        if (con == 1 && (d.lane != c.lane || (a != nullptr ? a->lane : d.lane) != c.lane ||
                         (a != nullptr && a->behind)))
            return false;
        const int own = s.opsgap.stopsign(c.from);
        const int other = s.opsgap.stopsign(o);
        return own > other || (own == other && pri == 0);
    }

    std::vector<std::pair<int, int>>     heads_;      // trip, link
    std::vector<int>                     refused_on_; // by trip: link of its last refusal, 0 none
    std::map<int, std::vector<Crossing>> by_link_;
};

} // namespace velm
