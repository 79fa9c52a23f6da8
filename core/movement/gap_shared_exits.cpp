// Gap acceptance: two signalised heads on a green bound for the exit they
// share take turns while a standing queue fills it, and one that has stood
// through a whole cycle is let in.
#include "core/control/signal_indications.h"
#include "core/movement/car_following.h"
#include "core/movement/gap_acceptance.h"
#include "core/movement/lane_decisions.h"
#include "core/movement/stop_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

// Jam spacings from its start within which the last vehicle of a lane, when
// it stands, makes a queue that reaches back to the node.
constexpr float kQueuedAtStartJams = 2.0f;

// Whether a standing queue reaches back to the start of the lane lane head vid
// aims at (its last vehicle within kQueuedAtStartJams jam spacings of it, no
// faster than its waiting threshold), or its next link is full: unlike the
// room itself, this holds through the moment the queue moves up a space.
bool exit_queued(const Sim& s, int vid) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int r = s.oddat.vlan(vid, 2);
    if (!link_known(next) || r < 1 || r > kMaxLinkLanes) return false;
    if (s.link2.ntqu(next) >= s.link2.amaxq(next)) return true;
    const int lane = exit_lane_of(s, vid);
    if (lane == 0) return false;
    const auto& lstveh = s.lanexch.lstveh;
    return static_cast<float>(lstveh(lane, 2)) < kQueuedAtStartJams * s.link5.minhd(next, 1) &&
           static_cast<float>(lstveh(lane, 4)) <=
               waiting_threshold(s.link1.spdvol(next, sv::kCapacitySpeed));
}

// Whether lane head g can still stop within `room` m, braking its hardest.
bool stops_in_room(const Sim& s, int g, float room) {
    return room >= 0.0f && stops_at_bound(s.vehplot.spd(g, 1), room);
}

// Whether another may enter the exit in front of lane head g, to_node m
// before its node: it stands (it moves off only once car following lets
// it), or can still stop the least spacing a moment allows (kEmergencyJams
// jam spacings) short of the node.
bool leaves_room_at_node(const Sim& s, int g, float to_node, float jam) {
    return !(s.vehplot.spd(g, 1) > 0.0f) || stops_in_room(s, g, to_node - kEmergencyJams * jam);
}

// Whether lane head g of the stream with the way, to_line m before its line
// (of jam spacing jam), lets in a head that has stood through a cycle: it
// can still stop a standstill spacing short of its node, or, giving way
// already (a refusal of the last tick holds it), still stop at its line. A
// let-in once begun is kept while it can be: the head let in has set off
// and crosses in front of it.
bool lets_starved_in(const Sim& s, int g, float to_line, float jam, int t10) {
    return stops_short_of_node(s, g, to_line, jam) ||
           (s.vehicle.wait(g, 4) >= t10 && stops_in_room(s, g, to_line));
}

// Whether lane head vid of signalised link l, to_line m before its line, has
// stood there (no faster than its waiting threshold) through a whole cycle
// of its signal while its movement shows now.
bool starves_at_line(const Sim& s, int vid, int l, float tr, float to_line) {
    const int n = std::abs(s.link3.tsignal(l));
    const int ind = s.link3.signal(l, 1);
    if (n < 1 || n > kMaxSignals || ind <= kIndicationRed || ind > kIndicationAmberLast ||
        to_line > s.link5.minhd(l, 1))
        return false;
    // A signal its plan no longer times (cycle -1) shows its last state: no
    // cycle to have stood through.
    const float cycle = s.signal.cycle(n);
    return cycle > 0.0f && tr - static_cast<float>(s.vehicle.wait(vid, 2)) > cycle;
}

} // namespace

int turns_at_shared_exit(const Sim& s, const Own& v, const Pair& p, bool& in_turn) {
    const int   o = p.o, q = p.q;
    const float q_to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float in_tick = s.vehplot.spd(q, 1) / kKmhPerMps / static_cast<float>(kTicksPerSecond);
    // Two heads at their lines in one green, bound for the exit they share
    // while a standing queue fills it back to the node, go first come, first
    // served: each space that opens would otherwise go to the one with the
    // way, for as long as its queue lasts. Neither passes the other over for
    // being held by that queue: both are. Neither enters in front of the
    // other while that one rolls up within the least spacing of the node:
    // the one whose turn it is not stops at its line first (standing, it
    // leaves the room), unless it can no longer stop short of its line, and
    // then it goes first.
    if (p.both_waited && exit_queued(s, v.vid) && exit_queued(s, q) &&
        !(p.first_come(v) == 1 && refused_by_others(s, q, p.o, v.t10))) {
        in_turn = true;
        if (p.lag_fails) return 1;
        const bool own_room = leaves_room_at_node(s, v.vid, v.to_line, s.link5.minhd(v.nl, 1));
        const bool opp_room = leaves_room_at_node(s, q, q_to_line - in_tick, s.link5.minhd(o, 1));
        if (!opp_room && (own_room || p.first_come(v) == 1)) return 1;
        if (!own_room && !stops_in_room(s, v.vid, v.to_line)) return 0;
        return p.first_come(v);
    }
    // A head that set off from its line (in its turn, or let in) and can no
    // longer stop short of it still goes first when the turns end (the
    // exit's queue moves up a space, or the head let in no longer stands):
    // the other, standing or able to stop, waits for it rather than start
    // into the node in front of it.
    const bool own_late = s.vehplot.spd(v.vid, 1) > 0.0f && !stops_in_room(s, v.vid, v.to_line);
    const bool opp_late = s.vehplot.spd(q, 1) > 0.0f && !stops_in_room(s, q, q_to_line - in_tick);
    if (opp_late && !own_late && p.opp_w <= v.tr) {
        in_turn = true;
        return 1;
    }
    if (own_late && !opp_late && p.own_w <= v.tr) {
        in_turn = true;
        return p.lag_fails ? 1 : 0;
    }
    // A head that has stood at its line through a whole cycle of its signal
    // is let into the exit it shares with a stream that has the way over it:
    // that stream's next vehicle, while it can still stop short of its line,
    // gives way to it, as drivers let in one who has waited through a green.
    // Not while another stream with the way over that head holds it (an
    // oncoming through movement a left turner waits on): it could not take
    // the space, and waiting for it would hold both.
    const bool own_starves = starves_at_line(s, v.vid, v.nl, v.tr, v.to_line);
    const bool opp_starves = starves_at_line(s, q, o, v.tr, q_to_line);
    if (opp_starves && !own_starves && p.pri > 0 && !refused_by_others(s, q, p.o, v.t10) &&
        lets_starved_in(s, v.vid, v.to_line, s.link5.minhd(v.nl, 1), v.t10)) {
        in_turn = true;
        return 1;
    }
    if (own_starves && !opp_starves && p.pri <= 0 &&
        lets_starved_in(s, q, q_to_line - in_tick, s.link5.minhd(o, 1), v.t10)) {
        in_turn = true;
        return p.lag_fails ? 1 : 0;
    }
    return -1;
}

} // namespace velm
