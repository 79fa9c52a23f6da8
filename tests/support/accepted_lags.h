#pragma once
// The lags turners accept at junctions where they give way: every vehicle
// that leaves a link is noted with the time it crossed the stop line; a left
// turn made on a green that also lets the opposing traffic go (a permitted
// turn) is then paired with the next crossing, from an opposing link, of a
// vehicle it had to give way to (a crossing path, or the same lane of the same
// exit, and the right of way by control and geometry). The time between the
// two is the lag it accepted; it must not be below the critical lag of its
// approach (the critical gap less 2 s, times |pcu|). Two vehicles bound for
// the same exit conflict only when both take the same lane of it and the
// opposing vehicle already aimed at that lane as the turner crossed: one that
// picks the turner's lane later follows the turner into it, and one that
// leaves it for another lane meets no one. A vehicle that waited behind one
// held at its stop line when the turner last decided (on a link of one lane,
// any; where it could go round, a standing one) is not one the turner gave
// way to: it moves off only once the held one has gone, and that one
// typically waits for the turner itself, so no wait of the turner's could
// lengthen the lag.
// Feed it at the steps "vehpos5" (before the lane decisions), "moveveh"
// (before the link transfers) and "enternet" (after them); read the lags when
// the run is over, the run state still there.
#include "core/model/codes.h"
#include "core/model/mod_opsgap.h"
#include "core/model/sim.h"
#include "core/model/stop_codes.h"
#include "core/movement/movement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace velm {

struct AcceptedLag {
    int   car = 0, from = 0, to = 0;          // the turner and its movement
    float t = 0.0f;                           // s, when it crossed its stop line
    float lag = 0.0f;                         // s until the opposing vehicle crossed
    float critical = 0.0f;                    // s, the critical lag of its approach
    int   opposing = 0;                       // that vehicle's trip
    int   opposing_from = 0, opposing_to = 0; // and its movement
};

class LagWatch {
  public:
    // Before the lane decisions, as they will see the vehicles: which wait
    // behind one held at its stop line (the latest run of ticks each did so),
    // and the last tick each could still stop at its line, the last at which
    // a refusal would have held it: it committed to its crossing then.
    void before_decisions(const Sim& s) {
        const int  t10 = s.control.t10;
        const auto trips = static_cast<std::size_t>(kMaxTrips) + 1;
        wait_from_.resize(trips, -1);
        wait_until_.resize(trips, -1);
        stoppable_.resize(trips, -1);
        for (int l = 1; l <= s.link2.mlnum; ++l) {
            const int   lanes = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
            const float len = s.link4.llength(l) * kMetresPerKm;
            bool        held[kMaxLinkLanes + 1] = {};
            for (int i = 1, n = s.link2.ntqu(l); i <= n; ++i) {
                const int car = s.vehicle.big(s.link2.nbqu(l) + i);
                const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
                const int k = vid >= 1 ? s.oddat.vlan(vid, 1) : 0;
                if (k < 1 || k > lanes) continue;
                const auto  at = static_cast<std::size_t>(car);
                const float u = s.vehplot.spd(vid, 1);
                if (stops_before_line(u, len - s.vehplot.dis(vid, 1))) stoppable_[at] = t10;
                if (held[k] && (lanes == 1 || u <= kStandingKmh)) {
                    if (wait_until_[at] != t10 - 1) wait_from_[at] = t10;
                    wait_until_[at] = t10;
                }
                if (s.oddat.vsigstp(vid, 1) > 0) held[k] = true;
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
            const auto at = static_cast<std::size_t>(car);
            c.committed =
                at < stoppable_.size() && stoppable_[at] >= 0 ? stoppable_[at] : c.t10 - 1;
            note_aims(s, c);
            by_link_[l].push_back(c);
        }
    }

    // The lags of the permitted left turns, in crossing order per link.
    std::vector<AcceptedLag> lags(Sim& s) const {
        std::vector<AcceptedLag> out;
        const auto&              ang = s.graph1.ang;
        for (const auto& [l, list] : by_link_) {
            for (const Crossing& c : list) {
                float turn = 0.0f;
                crelang2(s, ang(c.from), ang(c.to), turn);
                // Left turns on a green that also serves the rest of the
                // approach: a protected left (code 100) yields to no one.
                const bool green = c.indication >= 1 && c.indication <= 4;
                if (turn <= kLeftAbove || !green || c.moves <= kProtectedLeft) continue;
                AcceptedLag best;
                best.lag = -1.0f;
                for (int k = 1; k <= kOpposingLinks; ++k) {
                    const int  o = s.link1.opslin(c.from, k);
                    const auto it = by_link_.find(o);
                    if (o < 1 || o == c.from || it == by_link_.end()) continue;
                    for (const Crossing& d : it->second) {
                        if (d.t10 < c.t10 || !gives_way(s, c, o, d)) continue;
                        const float lag = static_cast<float>(d.t10 - c.t10) / 10.0f;
                        if (best.lag < 0.0f || lag < best.lag) {
                            best.lag = lag;
                            best.opposing = d.car;
                            best.opposing_from = o;
                            best.opposing_to = d.to;
                        }
                        break; // the first after it on that link
                    }
                }
                if (best.lag < 0.0f) continue;
                best.car = c.car;
                best.from = c.from;
                best.to = c.to;
                best.t = static_cast<float>(c.t10) / 10.0f;
                best.critical =
                    c.pcu * std::max(0.0f, static_cast<float>(s.link1.opsgap(c.from, 1)) / 100.0f -
                                               kGapBaseCut);
                out.push_back(best);
            }
        }
        return out;
    }

  private:
    // A vehicle on an opposing link as the turner crossed: the lane of the
    // turner's exit it aimed at (0: bound elsewhere), and whether it waited
    // behind a vehicle held at its stop line when the turner committed.
    struct Aim {
        int  car = 0, lane = 0;
        bool waiting = false;
    };
    struct Crossing {
        int              t10 = 0, car = 0, from = 0, to = 0, lane = 0;
        int              committed = 0; // tick of its last decision that could still hold it
        int              indication = 0, moves = 0;
        float            pcu = 1.0f;
        std::vector<Aim> aims; // the vehicles then on its opposing links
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
                const auto at = static_cast<std::size_t>(car);
                const bool waited = at < wait_from_.size() && wait_from_[at] >= 0 &&
                                    wait_from_[at] <= c.committed && c.committed <= wait_until_[at];
                c.aims.push_back({car, bound ? s.oddat.vlan(vid, 2) : 0, waited});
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
    static bool gives_way(Sim& s, const Crossing& c, int o, const Crossing& d) {
        const auto& ang = s.graph1.ang;
        int         con = 0, pri = 0;
        ops_ang(s, 0.0f, ang(c.from), ang(c.to), ang(o), ang(d.to), con, pri);
        const Aim* a = aim_of(c, d.car);
        if (con <= 0 || (a != nullptr && a->waiting)) return false;
        if (con == 1 && (d.lane != c.lane || (a != nullptr ? a->lane : d.lane) != c.lane))
            return false;
        const int own = s.opsgap.stopsign(c.from);
        const int other = s.opsgap.stopsign(o);
        return own > other || (own == other && pri == 0);
    }

    std::vector<std::pair<int, int>> heads_; // trip, link
    // By trip: the first and last tick of its latest wait behind a held
    // vehicle, and the last tick it could still stop at its line (-1 none).
    std::vector<int>                     wait_from_, wait_until_, stoppable_;
    std::map<int, std::vector<Crossing>> by_link_;
};

} // namespace velm
