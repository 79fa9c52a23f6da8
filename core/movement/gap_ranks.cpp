// Gap acceptance: the right of way within a conflicting pair by the ranks
// of the two controls, then between equals by who stopped or came first or
// by the geometry; and at a merge, the heads that zip in turn.
#include "core/control/line_braking.h"
#include "core/movement/car_following.h"
#include "core/movement/gap_acceptance.h"
#include "core/movement/lane_decisions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

// Control ranks at an approach: the higher must give way to the lower. The
// control types of stopsign (none, signal, yield, stop sign) are ranks 0..3.
constexpr int kRankTurnOnRed = 4;
constexpr int kRankNotAllowed = 5;
constexpr int kUncertainDraw = 5000; // vrnd above: a right turner in lane 1 may go straight

// The downstream link of o that follows connection index k in angle order,
// 0 when k is the last (or not found).
int next_in_angle_order(const Sim& s, int o, int k) {
    const int n = std::min(s.graph1.nlinot(o), kMaxNodeLinks);
    for (int r = 1; r < n; ++r) {
        if (s.lanexch.alanot(o, r) != k) continue;
        const int j = s.lanexch.alanot(o, r + 1);
        return j >= 1 && j <= kMaxNodeLinks ? std::abs(s.graph1.linot(o, j)) : 0;
    }
    return 0;
}

// Whether this junction has held lane head vid: its gap acceptance has
// refused it since it began waiting.
bool held_here(const Sim& s, int vid) {
    const auto& wait = s.vehicle.wait;
    return wait(vid, 4) > kTicksPerSecond * wait(vid, 1);
}

// Whether lane head vid of link l will stand at its line for room: the last
// vehicle of its exit lane creeps on too slowly to open the entry space
// within `lag` s of the head having covered its way to the line (a vehicle
// crossing in front of it then costs it nothing).
bool creeps_for_room(const Sim& s, int vid, int l, float lag) {
    const int lane = exit_lane_of(s, vid);
    if (lane == 0 || !link_known(l) || s.lanexch.cq(lane) >= 1) return false;
    const float opens = tail_opens_entry_in(s, s.vehicle.nxtlnk(vid, 1), lane);
    if (!(opens > 0.0f)) return false;
    const float to_line = s.link4.llength(l) * kMetresPerKm - s.vehplot.dis(vid, 1);
    const float reach = time_to_cover(to_line, s.vehplot.spd(vid, 1),
                                      std::max(s.vehplot.accmod(vid, 3), kLeastGain),
                                      s.link1.spdvol(l, sv::kFreeSpeed));
    return opens > reach + lag;
}

// Whether lane head vid of link l waits at the junction: this junction has
// held it, or a queue from downstream leaves it no room, standing, or
// creeping on too slowly to let it in within `lag` s of its reaching its
// line. One that stood in a queue that moves again waits for nothing and
// keeps its priority; one whose lane does not lead to its exit waits at its
// wall for a lane change, not for the junction: it could not go in a turn.
bool waits_here(const Sim& s, int vid, int l, float lag) {
    const int k = s.oddat.vlan(vid, 1);
    const int c = s.vehicle.nxtlnk(vid, 2);
    if (k >= 1 && k <= kMaxLinkLanes && c >= 1 && c <= kMaxNodeLinks) {
        const int lane = s.lanexch.lannum(l, k);
        if (lane >= 1 && lane <= kMaxLanes && s.lanexch.lanshf(lane, c) != 0) return false;
    }
    return held_here(s, vid) || waits_for_room(s, vid) || creeps_for_room(s, vid, l, lag);
}

// Whether vehicle g, `to_node` m before its link's end, keeps the braking
// bound behind a vehicle of weight w that enters the lane it aims at at the
// node `after` s from now, where car following reads the gap to it over its
// weight: braking no harder than the hardest braking from the next tick on,
// g can then still stop short of it (taken as standing at the node) with
// that gap read over w, down to the emergency spacing its braking bound
// keeps; and, as for a car let in, a standstill spacing short of the node.
// Judged on a car's spacing alone, a main-road head let a truck of pcu 2 in
// 27 m ahead and lost 6 km/h in a tick once it read that truck 13 m off.
bool stops_behind_entering(const Sim& s, int g, float to_node, float w, float after, float jam) {
    if (!stops_short_of_node(s, g, to_node, jam)) return false;
    if (!(w > kCarWeight)) return true;
    const float u = s.vehplot.spd(g, 1) / kKmhPerMps;
    const float braking = std::max(after - kSecondsPerTick, 0.0f);
    float       run = u * std::min(after, kSecondsPerTick);
    float       left = u - kHardestBraking * braking;
    if (left > 0.0f) {
        run += u * braking - 0.5f * kHardestBraking * braking * braking;
    } else {
        run += u * u / (2.0f * kHardestBraking);
        left = 0.0f;
    }
    return stops_within(left * kKmhPerMps, (to_node - run) / w - kEmergencyJams * jam, 0.0f,
                        kHardestBraking);
}

// The weight with which vehicle `behind` will read vehicle `ahead` (trip
// car) once that one has joined the exit in front of it: its own, where both
// aim at the same lane; a car's where `behind` aims at another, as it reads
// `ahead` only if it changes into that lane, and that change's acceptance
// judges the gap then.
float weight_followed(const Sim& s, int car, int ahead, int behind) {
    if (s.oddat.vlan(ahead, 2) != s.oddat.vlan(behind, 2)) return kCarWeight;
    return std::fabs(s.vehicle.pcu(car));
}

// Whether a vehicle has left link l since a lane head began waiting at
// `waiting_from` s (its waiting clock, whole s): one has gone in front of it.
bool gone_since(const Sim& s, int l, float waiting_from) {
    return static_cast<float>(s.link3.otflwt(l, 2)) / kMillisPerSecond >= waiting_from + 1.0f;
}

} // namespace

bool waits_for_room(const Sim& s, int vid) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int r = s.oddat.vlan(vid, 2);
    if (!link_known(next) || r < 1 || r > kMaxLinkLanes) return false;
    const int lane = exit_lane_of(s, vid);
    if (lane > 0 && s.lanexch.cq(lane) < 1 && exit_tail_stands(s, vid)) return true;
    return s.link2.ntqu(next) >= s.link2.amaxq(next);
}

bool crosses_another_stream(Sim& s, int a, int b) {
    const auto& ang = s.graph1.ang;
    const int   rank = s.opsgap.stopsign(a);
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int x = s.link1.opslin(a, k);
        if (!link_known(x) || x == a || s.opsgap.stopsign(x) > rank) continue;
        for (int j = 1, n = std::min(s.graph1.nlinot(x), kMaxNodeLinks); j <= n; ++j) {
            const int y = s.graph1.linot(x, j);
            if (!link_known(y) || y == b) continue;
            int con = 0, pri = 0;
            ops_ang(s, 0.0f, ang(a), ang(b), ang(x), ang(y), con, pri);
            if (con > 1) return true;
        }
    }
    return false;
}

bool meets_one_stream(const Sim& s, int l) {
    int n = 0;
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int x = s.link1.opslin(l, k);
        if (link_known(x) && x != l) ++n;
    }
    return n == 1;
}

bool refused_by_others(const Sim& s, int q, int o, int t10) {
    return s.vehicle.wait(q, 5) >= t10 &&
           stops_before_line(s.vehplot.spd(q, 1),
                             s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1));
}

bool lets_in(const Sim& s, const Own& v, int o, int pcar, int q) {
    const auto& wait = s.vehicle.wait;
    const float q_to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float waiting_from = static_cast<float>(wait(q, 1));
    // A heavy vehicle stands further back from its line: it counts as at
    // its line within one jam spacing of its weight.
    const float at_line = s.link5.minhd(o, 1) * weight(s.vehicle.pcu(pcar));
    if (q_to_line > at_line || waiting_from > v.tr || !held_here(s, q)) return false;
    if (s.oddat.vsigstp(q, 1) != 0 && !gone_since(s, v.nl, waiting_from)) return false;
    const float joins_in =
        time_to_cover(q_to_line, s.vehplot.spd(q, 1), std::max(s.vehplot.accmod(q, 3), kLeastGain),
                      s.link1.spdvol(o, sv::kFreeSpeed));
    return stops_behind_entering(s, v.vid, v.to_line, weight_followed(s, pcar, q, v.vid), joins_in,
                                 s.link5.minhd(v.nl, 1));
}

bool joins_in_front(const Sim& s, const Own& v, int o, int q, float arrival, const Gaps& gap) {
    // The head creeps up to where it waits and never quite gets there. It
    // counts as there with the slack of one waiting at its line, which
    // stands half a jam spacing short of it and counts as there within a
    // whole one.
    if (!(v.waited > 0.0f) || !held_here(s, v.vid)) return false;
    const float reach =
        waits_behind_joiner(s, v.vid, v.nl, v.next) + kLineLeaderPastJams * s.link5.minhd(v.nl, 1);
    if (v.to_line > reach) return false;
    const float in_tick = s.vehplot.spd(q, 1) / kKmhPerMps / static_cast<float>(kTicksPerSecond);
    const float q_to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float joins_in = std::max(v.arrival_late - v.tr - kSecondsPerTick, 0.0f);
    if (!stops_behind_entering(s, q, q_to_line - in_tick, weight_followed(s, v.car, v.vid, q),
                               joins_in, s.link5.minhd(o, 1)))
        return false;
    if (gone_since(s, o, v.waiting_from)) return true;
    const float clear = std::max(v.arrival + gap.merging, v.arrival_late + gap.merging_lag);
    return arrival - v.tr >= gap.merging && !(arrival > v.arrival - gap.merging && arrival < clear);
}

PairRanks pair_ranks(Sim& s, const Own& v, int o, const Shows& sh, int pcar, int q, int onext) {
    const auto& ang = s.graph1.ang;
    PairRanks   r;
    r.s_ops = s.opsgap.stopsign(o);
    r.s_veh = s.opsgap.stopsign(v.nl);
    // The opposing movement, and whether its own indication allows it.
    float rel = 0.0f;
    crelang2(s, ang(o), ang(onext), rel);
    if (!carries(sh.moves, sh.classes, rel, s.oddat.vtyp(pcar))) r.s_ops = kRankNotAllowed;

    // A right turner in the curb lane may still go straight on: a driver who
    // is unsure also counts it as going to the straight link after its own in
    // angle order.
    if (r.s_ops <= kSignalised && s.oddat.vlan(q, 1) == 1 && rel <= kRightBelow && sh.ind > 0) {
        const int alt = next_in_angle_order(s, o, s.vehicle.nxtlnk(q, 2));
        if (link_known(alt)) {
            float ra = 0.0f;
            crelang2(s, ang(o), ang(alt), ra);
            if (ra >= kRightBelow && ra <= kLeftFrom && s.oddat.vrnd(pcar) > kUncertainDraw)
                r.unsure_exit = alt;
        }
    }

    if (s.link3.signal(v.nl, 1) <= 0 && s.link3.tsignal(v.nl) < 0 && v.turn < kRightBelow)
        r.s_veh = kRankTurnOnRed;
    if (sh.ind <= 0 && s.link3.tsignal(o) < 0 && rel < kRightBelow) r.s_ops = kRankTurnOnRed;
    return r;
}

bool zips(int rank) {
    return rank == kNoControl || is_sign(rank);
}

int by_ranks(Sim& s, const Own& v, const Pair& p, const PairRanks& r, bool& in_turn) {
    const auto& vlan = s.oddat.vlan;
    const int   q = p.q;
    // Lanes of a merge count as given only where neither may change.
    const bool lanes_known = p.onext != v.next || vlan(q, 2) == vlan(v.vid, 2);
    const bool opp_left = lanes_known && vlan(q, 2) > vlan(v.vid, 2);
    int        d = p.lag_fails ? 1 : -1;
    if (r.s_veh > r.s_ops) {
        if (r.s_veh == kRankTurnOnRed) {
            if (!opp_left) d = 1;
        } else if (r.s_veh == kSignalised) {
            d = 1;
        } else if (p.merge) {
            d = opp_left ? 0 : 1;
        } else {
            d = 1;
        }
    } else if (r.s_veh == kStopSign) {
        // Between stop signs (an all-way stop) the first to stop goes first,
        // whatever the geometry; one that has not stopped yet must stop
        // before it may go, and is not waited for.
        in_turn = true;
        if (p.opp_w <= v.tr) d = p.own_w <= v.tr ? p.first_come(v) : 1;
    } else if (r.s_veh == kNoControl && p.both_waited && waits_here(s, v.vid, v.nl, v.g1) &&
               waits_here(s, q, p.o, v.g1) &&
               !(p.first_come(v) == 1 && refused_by_others(s, q, p.o, v.t10))) {
        in_turn = true;
        d = p.first_come(v);
    } else if (p.pri <= 0) {
        if (p.merge)
            d = lanes_known && vlan(q, 2) < vlan(v.vid, 2) ? 0 : 1;
        else
            d = 1;
    } else if (p.merging && zips(r.s_veh) && lets_in(s, v, p.o, p.pcar, q) &&
               !crosses_another_stream(s, p.o, p.onext)) {
        d = 1;
        in_turn = true;
    }
    return d;
}

} // namespace velm
