// Gap acceptance at the end of a link: the head vehicle of a lane may enter the
// junction only when no vehicle of an opposing approach that it must give way
// to arrives within the driver's required gap. Right of way follows from the
// control at both approaches, the geometry of the two movements and, between
// equal approaches, who has waited longer (between stop signs, who stopped
// first, the junction cleared between crossing movements). Where two streams
// join one lane away from signals, a head that has given way zips in. An
// approach on red counts only when its red ends with the clearance its signal
// shows: its vehicles are on their way once that clearance has run.
#include "core/base/random.h"
#include "core/control/signal_clearances.h"
#include "core/control/signal_indications.h"
#include "core/movement/car_following.h"
#include "core/movement/lane_choice.h"
#include "core/movement/movement.h"
#include "core/movement/stop_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

// Control ranks at an approach: the higher must give way to the lower. The
// control types of stopsign (none, signal, yield, stop sign) are ranks 0..3.
constexpr int kRankTurnOnRed = 4;
constexpr int kRankNotAllowed = 5;

constexpr float kLeftFrom = 225.0f;      // relative angles from here (above in the own turn): left
constexpr float kPerExtraLane = 0.5f;    // s per opposing lane beyond the first
constexpr float kRightTurnGap = -0.5f;   // s for the own right turn
constexpr float kLeftTurnGap = 0.5f;     // s for the own left turn
constexpr float kMinGap = 0.1f;          // s
constexpr float kBothWaitingOver = 1.0f; // s both heads must have waited to compare waits
constexpr float kSameWait = 0.09f;       // s: waits this close count as equal
constexpr float kSpillbackPatience = 5.0f; // s after which a spill-back-held opponent is passed
constexpr int   kUncertainDraw = 5000;     // vrnd above: a right turner in lane 1 may go straight
// m of junction a vehicle crosses beyond its stop line before its rear (a jam
// spacing times its pcu further on) has cleared the path of another approach.
constexpr float kJunctionAcrossM = 10.0f;
// Jam spacings from its start within which the last vehicle of a lane, when
// it stands, makes a queue that reaches back to the node.
constexpr float kQueuedAtStartJams = 2.0f;

bool link_known(int l) {
    return l >= 1 && l <= kMaxLinks;
}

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

// What is known of the vehicle deciding, the same for every opposing head.
struct Own {
    int   car = 0, vid = 0, nl = 0;
    int   next = 0;      // its next link
    float turn = 0.0f;   // its relative turn angle
    float g1 = 0.0f;     // base gap, s: the critical lag
    float mwait = 0.0f;  // wait over which the gap shrinks to nothing, s (0 none)
    float waited = 0.0f; // s since it began waiting (negative: not waiting)
    float tr = 0.0f;
    int   t10 = 0;
    float to_line = 0.0f;      // m to its stop line
    float waiting_from = 0.0f; // s, its waiting clock (whole s; far ahead: not waiting)
    // s, when it reaches its own stop line: at the soonest (its expected exit
    // time, tr at the latest) and when it only gains speed as its engine
    // allows from where it is (a standing vehicle needs a while).
    float arrival = 0.0f;
    float arrival_late = 0.0f;
    bool  exit_free = false; // the lane it aims at on its next link has room for it
};

// What an opposing link shows, as far as its vehicles' right to go is
// concerned: its indication with the movement and class codes, from `from`
// s on (0: now). A link on red whose red ends with the clearance its signal
// shows is taken as showing the green that follows, from the end of that
// clearance: its vehicles, held only by that red, may be on their way then.
// A link in such a clearance that keeps a slot into the next phase carries
// the movements of that slot from then on (`later`): a through movement held
// while its left turns are protected goes once the protection ends.
struct Shows {
    int   ind = 0, moves = 0, classes = 0;
    float from = 0.0f;
    int   later_moves = 0, later_classes = 0;
    float later_from = 0.0f;
};

// Whether the movement and class codes moves and classes carry a vehicle of
// class vt turning by rel degrees.
bool carries(int moves, int classes, float rel, int vt) {
    if ((rel >= kLeftFrom && moves <= 99) ||
        (rel >= kRightBelow && rel < kLeftFrom && code_digit(moves, 10) == 0) ||
        (rel < kRightBelow && code_digit(moves, 1) == 0))
        return false;
    return vt < 1 || vt > kClasses || class_digit(classes, vt) != 0;
}

// What link o shows for its vehicle q (trip pcar): what it shows now, or,
// when that does not carry its movement and the slot kept after the
// clearance does, that slot from the clearance's end.
Shows shows_for(Sim& s, int o, int q, int pcar, const Shows& sh) {
    if (sh.later_moves <= 0) return sh;
    const int next = s.vehicle.nxtlnk(q, 1);
    if (!link_known(next)) return sh;
    float rel = 0.0f;
    crelang2(s, s.graph1.ang(o), s.graph1.ang(next), rel);
    const int vt = s.oddat.vtyp(pcar);
    if (carries(sh.moves, sh.classes, rel, vt) ||
        !carries(sh.later_moves, sh.later_classes, rel, vt))
        return sh;
    return {1, sh.later_moves, sh.later_classes, sh.later_from, 0, 0, 0.0f};
}

// What opposing link o shows at tick t10 for the decision; false when it is
// on a red that does not end with its signal's clearance (its vehicles stay
// where they are for longer than it takes to reach their own green).
bool opposing_shows(const Sim& s, int o, int t10, Shows& sh) {
    const auto& signal = s.link3.signal;
    sh = {signal(o, 1), signal(o, 2), signal(o, 3), 0.0f};
    const int n = std::abs(s.link3.tsignal(o));
    int       began = 0;
    if (sh.ind != kIndicationRed) {
        float left = 0.0f;
        if (sh.ind <= kPhaseSlots && n >= 1 && n <= kMaxSignals &&
            clearance_left(s, n, t10, left, began)) {
            kept_after_clearance(s, o, n, sh.later_moves, sh.later_classes);
            sh.later_from = std::max(left, 0.0f);
        }
        return true;
    }
    if (n < 1 || n > kMaxSignals) return false;
    if (!clearance_left(s, n, t10, sh.from, began)) return false;
    kept_after_clearance(s, o, n, sh.moves, sh.classes);
    sh.ind = 1; // a green slot of the phase that follows
    sh.from = std::max(sh.from, 0.0f);
    return sh.moves > 0;
}

// The time (s) from which an opposing vehicle may reach its stop line: a whole
// gap after the vehicle's expected arrival, and in any case not within the
// critical lag of the latest moment it may begin its turn.
float clear_after(const Own& v, float gap) {
    return std::max(v.arrival + gap, v.arrival_late + v.g1);
}

// Seconds to cover d m from speed v km/h, gaining a m/s2 (positive) up to the
// top speed top km/h; at v when that is faster, and without a top when top is
// not positive.
float time_to_cover(float d, float v, float a, float top) {
    if (!(d > 0.0f)) return 0.0f;
    const float v0 = std::max(v, 0.0f) / kKmhPerMps;
    const float v1 = top / kKmhPerMps;
    if (!(v1 > 0.0f)) return (std::sqrt(v0 * v0 + 2.0f * a * d) - v0) / a;
    if (v1 <= v0) return d / v0;
    const float t_gain = (v1 - v0) / a;
    const float d_gain = (v0 + v1) / 2.0f * t_gain;
    if (d <= d_gain) return (std::sqrt(v0 * v0 + 2.0f * a * d) - v0) / a;
    return t_gain + (d - d_gain) / v1;
}

// What vehicle q of link o may reach on its way to its stop line: its
// driver's free speed on the link (km/h) and the least it gains (m/s2).
struct Gains {
    float top = 0.0f, accel = 0.0f;
};
Gains gains(const Sim& s, int o, int q) {
    return {s.link1.spdvol(o, sv::kFreeSpeed) /
                dispersion_factor(s.link4.pltdsp(o, 1),
                                  static_cast<float>(s.oddat.rhead(q, 2)) / 100.0f),
            std::max(s.vehplot.accmod(q, 3), kLeastGain)};
}

// The time (s) vehicle q of opposing link o needs at the soonest to reach its
// stop line from `to_line` m before it at u km/h: gaining speed as its engine
// allows, up to its driver's free speed on the link. The link transfer lets a
// vehicle go once it is within a tick's travel of its line, so that much
// counts as covered. A standing vehicle is no exception: it may move off at
// once.
float time_to_line(const Sim& s, int o, int q, float to_line, float u) {
    const Gains g = gains(s, o, q);
    const float in_tick = std::max(u, g.top) / kKmhPerMps / static_cast<float>(kTicksPerSecond);
    return time_to_cover(std::max(to_line - in_tick, 0.0f), u, g.accel, g.top);
}

// The same from standstill, once it may set off: the tick's travel the link
// transfer allows is that at the speed it can have gained by its line.
float time_from_standstill(const Sim& s, int o, int q, float to_line) {
    const Gains g = gains(s, o, q);
    const float at_line =
        std::min(g.top / kKmhPerMps, std::sqrt(2.0f * g.accel * std::max(to_line, 0.0f)));
    const float in_tick = at_line / static_cast<float>(kTicksPerSecond);
    return time_to_cover(std::max(to_line - in_tick, 0.0f), 0.0f, g.accel, g.top);
}

// The time (s) at which vehicle q of opposing link o may reach its stop line
// at the soonest, from where it is at the speed it has; when its link shows
// a green only from sh.from s on, no sooner than it could from standstill
// then: it is held at its line until that green, at least as far short of
// it as the stop-line braking stops a vehicle, or where it already stands.
float soonest_arrival(const Sim& s, int o, int q, float tr, const Shows& sh) {
    const float u = s.vehplot.spd(q, 1);
    const float to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float now = tr + time_to_line(s, o, q, to_line, u);
    if (!(sh.from > 0.0f)) return now;
    const float held_at =
        u <= kStandingKmh ? to_line : std::min(to_line, kLineStandoff * s.link5.minhd(o, 1));
    return std::max(now, tr + sh.from + time_from_standstill(s, o, q, held_at));
}

// Whether vehicle q of opposing link o may still change lanes before its
// stop line: its link has other lanes and it is short of the last metres in
// which a vehicle keeps its lane.
bool may_change_lanes(const Sim& s, int o, int q) {
    const float len = s.link4.llength(o) * kMetresPerKm;
    return std::abs(s.link1.nulans(o)) > 1 && s.vehplot.dis(q, 1) < len - final_change_zone(len);
}

// The gaps required against the vehicles of an opposing link, s: against
// one that crosses the own path, and against one bound for the lane the own
// vehicle takes (a merge) with the lag behind the own vehicle's latest start
// that goes with it.
struct Gaps {
    float crossing = 0.0f;
    float merging = 0.0f, merging_lag = 0.0f;
};

Gaps required_gap(Sim& s, const Own& v, int o) {
    const int lanes = std::min(std::abs(s.link1.nulans(o)), kMaxLinkLanes);
    float     tturn = 0.0f;
    if (v.turn < kRightBelow)
        tturn = kRightTurnGap;
    else if (v.turn > kLeftFrom)
        tturn = kLeftTurnGap;
    const float full = v.g1 + kPerExtraLane * static_cast<float>(lanes - 1) + tturn;
    float       shrink = 1.0f;
    if (v.waited > 0.0f && v.mwait > 0.0f) shrink = 1.0f - v.waited / v.mwait;
    float g = std::max(full * shrink, kMinGap);
    if (s.opsgap.ogapcov > 0.0f) {
        float pct = static_cast<float>(s.oddat.vrnd(v.car)) / kTripRandomScale;
        float obs = g;
        lognorm(g, s.opsgap.ogapcov, pct, obs);
        g = obs;
    }
    // However long a driver has waited, and however the draw fell, it never
    // turns across the path of an opposing vehicle closer than the critical
    // lag (the base gap): waiting only takes back what lanes and turns added.
    // Where the two join one lane, waiting takes the lag down as well: what
    // it keeps there is that the other can still stop (joins_in_front).
    return {std::max({g, std::min(full, v.g1), 0.0f}), std::max(g, 0.0f),
            std::max(v.g1 * shrink, kMinGap)};
}

// Whether this junction has held lane head vid: its gap acceptance has
// refused it since it began waiting.
bool held_here(const Sim& s, int vid) {
    const auto& wait = s.vehicle.wait;
    return wait(vid, 4) > kTicksPerSecond * wait(vid, 1);
}

// Whether a queue from downstream leaves lane head vid no room: the lane it
// aims at has no entry space, its last vehicle standing, or its next link is
// full.
bool waits_for_room(const Sim& s, int vid) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int r = s.oddat.vlan(vid, 2);
    if (!link_known(next) || r < 1 || r > kMaxLinkLanes) return false;
    const int lane = s.lanexch.lannum(next, r);
    if (lane >= 1 && lane <= kMaxLanes && s.lanexch.cq(lane) < 1 &&
        static_cast<float>(s.lanexch.lstveh(lane, 4)) <= kStandingKmh)
        return true;
    return s.link2.ntqu(next) >= s.link2.amaxq(next);
}

// The slot of the last vehicle in lane r of link l, 0 none.
int last_in_lane(const Sim& s, int l, int r) {
    const int base = s.link2.nbqu(l);
    for (int i = s.link2.ntqu(l); i >= 1; --i) {
        const int car = s.vehicle.big(base + i);
        const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (vid >= 1 && vid <= kMaxVehicleSlots && s.oddat.vlan(vid, 1) == r) return vid;
    }
    return 0;
}

// Seconds from now, at the soonest, before lane r of link next offers the
// entry space the link transfer asks for (its last vehicle a jam spacing and
// a metre in): a standing last vehicle must first cover what is missing from
// standstill, gaining as its engine allows. 0 where the lane has the space or
// its last vehicle moves: the room may open any tick.
float room_opens_in(const Sim& s, int next, int r) {
    const int lane = r >= 1 && r <= kMaxLinkLanes ? s.lanexch.lannum(next, r) : 0;
    if (lane < 1 || lane > kMaxLanes || s.lanexch.cq(lane) >= 1 ||
        static_cast<float>(s.lanexch.lstveh(lane, 4)) > kStandingKmh)
        return 0.0f;
    const int tail = last_in_lane(s, next, r);
    if (tail < 1) return 0.0f;
    // The transfer counts the space in whole metres of the last vehicle's
    // position, rounded down: that position must reach the next whole metre
    // at or beyond a jam spacing and a metre, from up to a metre beyond the
    // one kept.
    const float missing = std::ceil(s.link5.minhd(next, 1) + 1.0f) -
                          static_cast<float>(s.lanexch.lstveh(lane, 2) + 1);
    return time_to_cover(missing, 0.0f, std::max(s.vehplot.accmod(tail, 3), kLeastGain), 0.0f);
}

// Seconds from now, at the soonest, before lane head q of link o, standing
// for room on its next link, may set off: no lane of that link it may take
// at the node offers the space sooner. Of the two its lane continues in
// there, it takes the one that needs fewer lane changes further on, or,
// where they need as many, the one with more room, so that either may be
// taken. 0 when it moves, may still change lanes (its exit lanes may change
// with it), or a lane it may take has the space or a moving last vehicle:
// a head whose exit moves counts as moving.
float stands_for_room(const Sim& s, int o, int q) {
    const int next = s.vehicle.nxtlnk(q, 1);
    const int k = s.oddat.vlan(q, 1);
    const int j = s.vehicle.nxtlnk(q, 2);
    if (s.vehplot.spd(q, 1) > kStandingKmh || !link_known(next) || k < 1 || k > kMaxLinkLanes ||
        j < 1 || j > kMaxNodeLinks || may_change_lanes(s, o, q))
        return 0.0f;
    const int lan = s.lanexch.lannum(o, k);
    if (lan < 1 || lan > kMaxLanes) return 0.0f;
    // A lane its lane does not continue in is never taken.
    const int j2 = s.vehicle.nxtlnk(q, 5);
    int       r[2] = {}, shift[2] = {};
    bool      known[2] = {};
    for (int c = 0; c < 2; ++c) {
        r[c] = s.lanexch.nxtlan(lan, j, c + 1);
        const int ln = r[c] >= 1 && r[c] <= kMaxLinkLanes ? s.lanexch.lannum(next, r[c]) : 0;
        known[c] = ln >= 1 && ln <= kMaxLanes;
        if (known[c] && j2 >= 1 && j2 <= kMaxNodeLinks)
            shift[c] = std::abs(s.lanexch.lanshf(ln, j2));
    }
    if (!known[0] || !known[1])
        return known[0] || known[1] ? room_opens_in(s, next, r[known[0] ? 0 : 1]) : 0.0f;
    if (shift[0] != shift[1]) return room_opens_in(s, next, r[shift[0] < shift[1] ? 0 : 1]);
    return std::min(room_opens_in(s, next, r[0]), room_opens_in(s, next, r[1]));
}

// Whether the lane lane head vid aims at on its next link has entry space for
// it and that link room.
bool has_room(const Sim& s, int vid) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int r = s.oddat.vlan(vid, 2);
    if (!link_known(next) || r < 1 || r > kMaxLinkLanes) return false;
    const int lane = s.lanexch.lannum(next, r);
    return lane >= 1 && lane <= kMaxLanes && s.lanexch.cq(lane) >= 1 &&
           s.link2.ntqu(next) < s.link2.amaxq(next);
}

// Whether a standing queue reaches back to the start of the lane lane head vid
// aims at (its last vehicle within kQueuedAtStartJams jam spacings of it, no
// faster than its waiting threshold), or its next link is full: unlike the
// room itself, this holds through the moment the queue moves up a space.
bool exit_queued(const Sim& s, int vid) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int r = s.oddat.vlan(vid, 2);
    if (!link_known(next) || r < 1 || r > kMaxLinkLanes) return false;
    if (s.link2.ntqu(next) >= s.link2.amaxq(next)) return true;
    const int lane = s.lanexch.lannum(next, r);
    if (lane < 1 || lane > kMaxLanes) return false;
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

// Whether lane head vid waits at the junction: this junction has held it, or
// a queue from downstream leaves it no room. One that stood in a queue that
// moves again waits for nothing and keeps its priority.
bool waits_here(const Sim& s, int vid) {
    return held_here(s, vid) || waits_for_room(s, vid);
}

// Whether the movement from link a into link b crosses, at their node, a
// movement of another approach that it does not have the way over by
// control: a side-road left turner at a crossroads crosses the near
// main-road stream before it joins the far one, and a left turner into a
// side road the lanes of the opposing road going straight on. Such a
// movement does not zip in with the stream it joins: it still has to wait
// for a gap in the other, and a stream that let it in would wait on that
// gap too.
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

// Whether link l meets a single other stream at its node (it names one
// opposing link): a merge, or a roundabout entry and the ring.
bool meets_one_stream(const Sim& s, int l) {
    int n = 0;
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int x = s.link1.opslin(l, k);
        if (link_known(x) && x != l) ++n;
    }
    return n == 1;
}

// Whether lane head q, which came first to a junction without control, is
// held all the same by a stream that has the way over it (not by a head
// that came before it, whose turn ends): its turn cannot be waited for, as
// that stream may never leave it a gap. Its refusal counts in the tick it
// was given and the next (wait column 5 keeps the tick after it).
bool refused_by_others(const Sim& s, int q, int t10) {
    return s.vehicle.wait(q, 5) >= t10;
}

// Whether a vehicle has left link l since a lane head began waiting at
// `waiting_from` s (its waiting clock, whole s): one has gone in front of it.
bool gone_since(const Sim& s, int l, float waiting_from) {
    return static_cast<float>(s.link3.otflwt(l, 2)) / kMillisPerSecond >= waiting_from + 1.0f;
}

// Whether head q of opposing link o, standing at its line to join the lane
// the own vehicle takes, goes in front of it: it has given way here since it
// began waiting, and now its stop code lets it go or its turn has come (a
// vehicle of the own link has gone since it began waiting). The own vehicle
// then lets it in, even where it has the priority, as long as it can still
// stop short of its line: where both streams queue for room on the exit,
// they go one by one.
bool lets_in(const Sim& s, const Own& v, int o, int q) {
    const auto& wait = s.vehicle.wait;
    const float q_to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float waiting_from = static_cast<float>(wait(q, 1));
    if (q_to_line > s.link5.minhd(o, 1) || waiting_from > v.tr || !held_here(s, q)) return false;
    if (s.oddat.vsigstp(q, 1) != 0 && !gone_since(s, v.nl, waiting_from)) return false;
    return stops_short_of_node(s, v.vid, v.to_line, s.link5.minhd(v.nl, 1));
}

// Whether the own vehicle, waiting at a merge where it has given way (at its
// line, or where it waits behind a vehicle joining the lane it aims at),
// joins in front of vehicle q of opposing link o (arriving at `arrival` s,
// bound for the lane it takes) all the same: q can still stop short of its
// line braking no harder than the hardest braking, a tick from now too (it
// lets the own vehicle in, lets_in, as it learns of it), and either the gap
// the wait has shrunk (below the critical lag here) is there, or its turn
// has come: a vehicle of o has gone since it began waiting, as drivers at a
// congested merge zip in turn.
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
    if (!stops_short_of_node(s, q, q_to_line - in_tick, s.link5.minhd(o, 1))) return false;
    if (gone_since(s, o, v.waiting_from)) return true;
    const float clear = std::max(v.arrival + gap.merging, v.arrival_late + gap.merging_lag);
    return arrival - v.tr >= gap.merging && !(arrival > v.arrival - gap.merging && arrival < clear);
}

// The ranks of a pair by control: s_veh the own approach's, s_ops the
// opposing one's, once the opposing indication and the turns on red are
// applied; and the exit an unsure driver also counts a curb-lane right turner
// as bound for (0 none).
struct PairRanks {
    int s_veh = 0, s_ops = 0;
    int unsure_exit = 0;
};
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

// A pair that conflicts: the opposing vehicle pcar (slot q) of link o bound
// for onext, whose path meets the own one (merge: both take one lane of one
// exit) with priority pri (> 0: the own vehicle has the way by geometry);
// whether a lag behind o's last vehicle fails and whether the two merge with
// it met; and the two waiting clocks.
struct Pair {
    int   pcar = 0, q = 0, o = 0, onext = 0;
    bool  merge = false;
    int   pri = 0;
    bool  lag_fails = false, merging = false;
    float own_w = 0.0f, opp_w = 0.0f;
    bool  both_waited = false;
    // The earlier waiting clock goes first; on a tie the lower trip number.
    int first_come(const Own& v) const {
        if (std::fabs(own_w - opp_w) <= kSameWait) return v.car > pcar ? 1 : 0;
        return opp_w < own_w ? 1 : 0;
    }
};

// Two signalised heads on a green bound for the exit they share: the turns
// they take there, whatever their ranks; -1 when no turn decides.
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
        !(p.first_come(v) == 1 && refused_by_others(s, q, v.t10))) {
        in_turn = true;
        if (p.lag_fails) return 1;
        const bool own_room = leaves_room_at_node(s, v.vid, v.to_line, s.link5.minhd(v.nl, 1));
        const bool opp_room = leaves_room_at_node(s, q, q_to_line - in_tick, s.link5.minhd(o, 1));
        if (!opp_room && (own_room || p.first_come(v) == 1)) return 1;
        if (!own_room && !stops_in_room(s, v.vid, v.to_line)) return 0;
        return p.first_come(v);
    }
    // A head that has stood at its line through a whole cycle of its signal
    // is let into the exit it shares with a stream that has the way over it:
    // that stream's next vehicle, while it can still stop short of its line,
    // gives way to it, as drivers let in one who has waited through a green.
    const bool own_starves = starves_at_line(s, v.vid, v.nl, v.tr, v.to_line);
    const bool opp_starves = starves_at_line(s, q, o, v.tr, q_to_line);
    if (opp_starves && !own_starves && p.pri > 0 &&
        stops_short_of_node(s, v.vid, v.to_line, s.link5.minhd(v.nl, 1))) {
        in_turn = true;
        return 1;
    }
    if (own_starves && !opp_starves && p.pri <= 0 &&
        stops_short_of_node(s, q, q_to_line - in_tick, s.link5.minhd(o, 1))) {
        in_turn = true;
        return p.lag_fails ? 1 : 0;
    }
    return -1;
}

// The controls under which drivers zip at a merge: a signal's permitted
// turns and turns on red keep their lags.
bool zips(int rank) {
    return rank == kNoControl || rank == kYieldSign || rank == kStopSign;
}

// The decision of a pair where the own approach does not rank below the
// opposing one and no turn at a shared exit decided: by rank, then between
// equals by who stopped first (stop signs), who came first (no control, both
// waiting at the junction) or the geometry.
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
    } else if (r.s_veh == kNoControl && p.both_waited && waits_here(s, v.vid) && waits_here(s, q) &&
               !(p.first_come(v) == 1 && refused_by_others(s, q, v.t10))) {
        in_turn = true;
        d = p.first_come(v);
    } else if (p.pri <= 0) {
        if (p.merge)
            d = lanes_known && vlan(q, 2) < vlan(v.vid, 2) ? 0 : 1;
        else
            d = 1;
    } else if (p.merging && zips(r.s_veh) && lets_in(s, v, p.o, q) &&
               !crosses_another_stream(s, p.o, p.onext)) {
        d = 1;
        in_turn = true;
    }
    return d;
}

// The decision against vehicle pcar (slot q) of opposing link o, which
// reaches its stop line at `arrival` s, when the vehicle needs `gap` s:
// 1 yield, 0 may go, -1 no decision; `in_turn` set when it was decided by
// turns (who came first, or who zips in), not by priority.
int pair_decision(Sim& s, const Own& v, int o, const Shows& sh, int pcar, int q, float arrival,
                  const Gaps& gaps, int& merge, bool& in_turn) {
    in_turn = false;
    const auto& vlan = s.oddat.vlan;
    const auto& ang = s.graph1.ang;
    const int   onext = s.vehicle.nxtlnk(q, 1);
    if (!link_known(v.next) || !link_known(onext)) return -1;
    if (onext != v.next && s.link2.ntqu(onext) >= s.link2.amaxq(onext)) return -1;
    // Bound for the same exit into another lane of it: no conflict once it
    // keeps its lane, but it may still change lanes and take ours.
    const bool may_meet =
        onext != v.next || vlan(q, 2) == vlan(v.vid, 2) || may_change_lanes(s, o, q);
    if (!may_meet) return -1;
    const PairRanks r = pair_ranks(s, v, o, sh, pcar, q, onext);

    // Conflict in time: a lag behind the last vehicle out of o (none needed
    // unless that exit lies in the future) and the lead before this one, from
    // now and from the moment the vehicle itself reaches its stop line: one
    // still on its way turns no sooner than that.
    Pair p;
    p.pcar = pcar;
    p.q = q;
    p.o = o;
    p.onext = onext;
    p.lag_fails = v.tr - static_cast<float>(s.link3.otflwt(o, 2)) / kMillisPerSecond < 0.0f;
    const float gap = gaps.crossing;
    const bool  lead_fails =
        arrival - v.tr < gap || (arrival > v.arrival - gap && arrival < clear_after(v, gap));
    if (!p.lag_fails && !lead_fails) return -1;

    // The path the opposing vehicle takes always counts; the unsure driver's
    // second guess can only add a conflict.
    int con = 0;
    ops_ang(s, 0.0f, ang(v.nl), ang(v.next), ang(o), ang(onext), con, p.pri);
    if (con <= 0 && r.unsure_exit > 0)
        ops_ang(s, 0.0f, ang(v.nl), ang(v.next), ang(o), ang(r.unsure_exit), con, p.pri);
    if (con == 1) merge = 1;
    if (con <= 0) return -1;
    p.merge = con == 1;
    p.merging = p.merge && !p.lag_fails;
    // At a merge away from signals drivers zip: a head that gives way there
    // and has waited joins in front of the other stream's next vehicle, which
    // lets it in. Only two streams that join with nothing else to cross zip:
    // one that must still cross another stream waits for its gap there, and
    // a stream that let it in would wait on that gap too. Where other streams
    // meet at the node (a two-way stop), the stream with the way by its
    // control lets one in only while it stands in a queue for room itself: it
    // never waits for the sign.
    const bool zip_ok = meets_one_stream(s, v.nl);
    if (r.s_veh < r.s_ops)
        return p.merging && zips(r.s_ops) && (zip_ok || waits_for_room(s, v.vid)) &&
                       lets_in(s, v, o, q) && !crosses_another_stream(s, o, onext)
                   ? 1
                   : -1;
    const auto& wait = s.vehicle.wait;
    p.own_w = static_cast<float>(wait(v.vid, 1));
    p.opp_w = static_cast<float>(wait(q, 1));
    p.both_waited = p.own_w < v.tr - kBothWaitingOver && p.opp_w < v.tr - kBothWaitingOver;
    if (r.s_veh == kSignalised && r.s_ops == kSignalised && onext == v.next) {
        const int d = turns_at_shared_exit(s, v, p, in_turn);
        if (d >= 0) return d;
    }
    if (s.vehplot.splbck(q) > 0 && v.waited >= kSpillbackPatience) return -1;

    int d = by_ranks(s, v, p, r, in_turn);
    if (d == 1 && p.merging && zips(r.s_veh) && !in_turn &&
        (zip_ok || r.s_veh <= r.s_ops || waits_for_room(s, q)) &&
        joins_in_front(s, v, o, q, arrival, gaps) && !crosses_another_stream(s, v.nl, v.next))
        d = 0;
    return d;
}

// The decisions against the vehicles of opposing link o: the head of each
// lane, and behind it every vehicle that may reach the stop line within the
// gap, each at the soonest it may get there and no sooner than the vehicle
// ahead of it. A head that does not cross the own path does not shield the
// vehicle behind it, which may. A vehicle held at its stop line shields the
// vehicles behind it on a link of one lane; where there are others, those
// queued behind it (standing) wait for it, but one still moving may change
// lanes and go round it. A lane is done at its first vehicle arriving a whole
// gap after the own vehicle. True when some decision says yield; `firm` set
// when one says so other than by turns: a vehicle behind a head whose
// decision went by turns comes only after it, so its refusal is part of
// that turn too; `joiner` set when, on an approach without signals, one says
// yield to a vehicle bound for the lane the own vehicle aims at.
bool opposing_link(Sim& s, const Own& v, int o, const Shows& sh, int& merge, bool& firm,
                   bool& joiner) {
    // On its last amber only the vehicles that still pass count: one that
    // stops for it holds the lane behind it.
    const bool  last_amber = sh.ind == kIndicationAmberLast;
    const Gaps  gap = required_gap(s, v, o);
    const float horizon = clear_after(v, gap.crossing);
    const float len = s.link4.llength(o) * kMetresPerKm;
    const int   lanes = std::min(std::abs(s.link1.nulans(o)), kMaxLinkLanes);
    int         head[kMaxLinkLanes + 1] = {};
    bool        done[kMaxLinkLanes + 1] = {};
    bool        seen[kMaxLinkLanes + 1] = {};    // the lane's head was looked at
    bool        behind[kMaxLinkLanes + 1] = {};  // a vehicle held at its line is ahead
    float       latest[kMaxLinkLanes + 1] = {};  // arrival of the vehicle ahead in the lane
    bool        by_turn[kMaxLinkLanes + 1] = {}; // the lane's head was decided by turns
    int         open = 0;
    for (int j = 1; j <= lanes; ++j) {
        const int lan = s.lanexch.lannum(o, j);
        if (lan >= 1 && lan <= kMaxLanes) head[j] = s.link2.fvehlan(lan);
        done[j] = head[j] < 1 || head[j] > kMaxTrips;
        if (!done[j]) ++open;
    }
    const auto lane_done = [&](int j) {
        done[j] = true;
        --open;
    };
    bool      refused = false;
    const int base = s.link2.nbqu(o);
    for (int i = 1, n = s.link2.ntqu(o); i <= n && open > 0; ++i) {
        const int pcar = s.vehicle.big(base + i);
        if (pcar < 1 || pcar > kMaxTrips) continue;
        const int q = s.vehindx.vehid(pcar);
        if (q < 1 || q > kMaxVehicleSlots) continue;
        const int j = s.oddat.vlan(q, 1);
        if (j < 1 || j > lanes || done[j]) continue;
        if (!seen[j] && pcar != head[j]) continue; // not behind the lane's head
        if (behind[j] && s.vehplot.spd(q, 1) <= kStandingKmh) continue; // queued behind it
        const bool first = !seen[j];
        // Held: told to stop at its line and still able to; one past that
        // point runs on, whatever its stop code says.
        const bool held = s.oddat.vsigstp(q, 1) > 0 &&
                          stops_before_line(s.vehplot.spd(q, 1), len - s.vehplot.dis(q, 1));
        const Shows shq = shows_for(s, o, q, pcar, sh);
        float       soonest = soonest_arrival(s, o, q, v.tr, shq);
        // A head standing for room crosses its line no sooner than the room
        // opens, nor than it covers its way to the line from standstill (it
        // may roll up to the line meanwhile). Against it a vehicle whose own
        // exit has room may go; the vehicles queued behind it wait for it as
        // for one held at its line.
        const float for_room = first && v.exit_free ? stands_for_room(s, o, q) : 0.0f;
        soonest = std::max(soonest, v.tr + for_room);
        const float arrival = first || behind[j] ? soonest : std::max(soonest, latest[j]);
        seen[j] = true;
        if ((last_amber && held) || (!first && !held && arrival >= horizon)) {
            lane_done(j);
            continue;
        }
        bool      in_turn = false;
        const int d = pair_decision(s, v, o, shq, pcar, q, arrival, gap, merge, in_turn);
        if (first) by_turn[j] = in_turn;
        if (d == 1) {
            refused = true;
            if (!in_turn && !by_turn[j]) firm = true;
            if (s.opsgap.stopsign(v.nl) != kSignalised && s.vehicle.nxtlnk(q, 1) == v.next &&
                s.oddat.vlan(q, 2) == s.oddat.vlan(v.vid, 2))
                joiner = true;
        }
        latest[j] = arrival;
        // At a signal, an oncoming head that creeps on while it waits for a
        // gap of its own (a permitted turn) may take one any tick: the
        // vehicles behind it are not held by it. Away from signals a head
        // waiting for its turn to zip still holds them.
        const bool waits_on_gap = s.opsgap.stopsign(v.nl) == kSignalised &&
                                  s.oddat.vsigstp(q, 1) == kStopGapRefused &&
                                  s.vehplot.spd(q, 1) > kStandingKmh;
        if (!(held || for_room > 0.0f) || waits_on_gap) continue;
        if (lanes > 1)
            behind[j] = true;
        else
            lane_done(j);
    }
    return refused;
}

// Whether a vehicle that left opposing link o is still in the junction
// across the own path: at an all-way stop the next conflicting vehicle
// starts only once the last one has cleared the junction. Each lane of o
// keeps the trip that left it last; one bound for the own exit is followed,
// not waited for. With `ended_only` (at a signal), only a vehicle that went
// on the clearance of a movement the slot link o shows now does not carry
// counts (o's protected left turns, say, once o goes on straight ahead),
// and only within the own vehicle's critical lag of its leaving: one held up
// in its exit past that is the exit's queue, not a crossing. Where all of
// o's movements end (red), their clearance is the intergreen before the
// conflicting greens.
bool crossing_in_junction(Sim& s, const Own& v, int o, bool ended_only = false) {
    const auto& ang = s.graph1.ang;
    const int   ind = s.link3.signal(o, 1);
    if (ended_only && (ind <= kIndicationRed || ind > kPhaseSlots)) return false;
    const int lanes = std::min(std::abs(s.link1.nulans(o)), kMaxLinkLanes);
    for (int j = 1; j <= lanes; ++j) {
        const int lan = s.lanexch.lannum(o, j);
        const int car = lan >= 1 && lan <= kMaxLanes ? s.link3.lotfl(lan, 3) : 0;
        const int q = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (q < 1 || q > kMaxVehicleSlots) continue;
        const int x = s.oddat.curlnk(q);
        if (!link_known(x) || s.link1.frnode(x) != s.link1.tonode(o)) continue;
        const float rear = kJunctionAcrossM + s.link5.minhd(x, 1) * std::fabs(s.vehicle.pcu(car));
        if (s.vehplot.dis(q, 1) >= rear) continue;
        if (ended_only) {
            const float left_at = static_cast<float>(s.link3.lotfl(lan, 1)) / kMillisPerSecond;
            if (v.tr - left_at >= v.g1) continue;
            float rel = 0.0f;
            crelang2(s, ang(o), ang(x), rel);
            if (carries(s.link3.signal(o, 2), s.link3.signal(o, 3), rel, s.oddat.vtyp(car)))
                continue;
        }
        int con = 0, pri = 0;
        ops_ang(s, 0.0f, ang(v.nl), ang(v.next), ang(o), ang(x), con, pri);
        if (con > 1) return true;
    }
    return false;
}

// Whether the protection of link nl's left turns ends with the clearance its
// signal shows now, the next phase carrying them as permitted turns: a left
// turner that would not be clear of the opposing path before the opposing
// green begins gives way as a permitted turner from the start of that
// clearance, not only from its end.
bool protection_ends(const Sim& s, int nl, int t10) {
    const int n = std::abs(s.link3.tsignal(nl));
    float     left = 0.0f;
    int       began = 0;
    if (!clearance_left(s, n, t10, left, began)) return false;
    int moves = 0, classes = 0;
    kept_after_clearance(s, nl, n, moves, classes);
    return moves > kProtectedLeft;
}

} // namespace

void ops_ang(Sim& s, float /*c*/, float a_veh_in, float a_veh_ot, float a_ops_in, float a_ops_ot,
             int& con, int& pri) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    crelang2(s, a_veh_in, a_veh_ot, a);
    crelang1(s, a_veh_in, a_ops_in, b);
    crelang2(s, a_veh_in, a_ops_ot, c);
    if (c <= 2.0f) c = 360.0f;
    con = 0;
    if (c > b) {
        con = -11;
        if (a > b + 5.0f) {
            con = -12;
            if (a < c - 1.0f) con = 2;
        }
    } else {
        con = -21;
        if (a > c + 5.0f) {
            con = -22;
            if (a < b + 5.0f) con = 3;
        }
    }
    if (std::fabs(c - a) < 5.0f) con = 1;
    pri = a > b + 5.0f ? 0 : 1;
}

void opslfac(Sim& s, int car, int nl, int& flag, float tr, float wttim, int& merge, bool& joiner) {
    flag = 0;
    joiner = false;
    if (!link_known(nl) || car < 1 || car > kMaxTrips) return;
    if (s.link3.signal(nl, 2) == kProtectedLeft &&
        !protection_ends(s, nl, static_cast<int>(std::lround(tr * kTicksPerSecond))))
        return;
    const int vid = s.vehindx.vehid(car);
    if (vid < 1 || vid > kMaxVehicleSlots) return;
    auto& wait = s.vehicle.wait;

    Own v;
    v.car = car;
    v.vid = vid;
    v.nl = nl;
    v.tr = tr;
    v.t10 = static_cast<int>(std::lround(tr * kTicksPerSecond));
    v.waited = tr - wttim;
    v.waiting_from = wttim;
    v.next = s.vehicle.nxtlnk(vid, 1);
    v.turn = 180.0f;
    if (link_known(v.next)) crelang2(s, s.graph1.ang(nl), s.graph1.ang(v.next), v.turn);
    const float g0 = static_cast<float>(s.link1.opsgap(nl, 1)) / 100.0f;
    const int   m2 = s.link1.opsgap(nl, 2);
    v.mwait = m2 > 0 ? static_cast<float>(m2) / 100.0f : 0.0f;
    // A vehicle still under a hold from a refusal needs that much more.
    float hold = static_cast<float>(wait(vid, 4)) / 10.0f - tr;
    if (!(hold > 0.0f)) hold = 0.0f;
    v.g1 = std::fabs(s.vehicle.pcu(car)) * std::max(0.0f, g0 - kGapBaseCut + hold);
    v.arrival = std::max(tr, s.vehicle.dept(car));
    v.to_line = s.link4.llength(nl) * kMetresPerKm - s.vehplot.dis(vid, 1);
    const float accel = std::max(s.vehplot.accmod(vid, 3), kLeastGain);
    v.arrival_late = std::max(v.arrival, tr + time_to_cover(v.to_line, s.vehplot.spd(vid, 1), accel,
                                                            s.link1.spdvol(nl, sv::kFreeSpeed)));
    v.exit_free = has_room(s, vid);

    // A refusal by any opposing head stands: a "may go" against one vehicle
    // says nothing about another. Every head is still looked at, for the
    // merge conflicts it may show.
    const int  tick = v.t10;
    const bool stop_sign = s.opsgap.stopsign(nl) == kStopSign;
    const bool signalised = s.opsgap.stopsign(nl) == kSignalised && s.link3.tsignal(nl) != 0;
    bool       refused = false;
    bool       firm = false; // refused other than for another head's turn
    if (link_known(v.next)) {
        for (int k = 1; k <= kOpposingLinks; ++k) {
            const int o = s.link1.opslin(nl, k);
            Shows     sh;
            if (!link_known(o) || o == nl) continue;
            if (stop_sign && s.opsgap.stopsign(o) == kStopSign && crossing_in_junction(s, v, o))
                refused = true;
            // At a signal, a green waits for a vehicle still crossing its
            // path that went on the clearance of a movement its approach no
            // longer shows.
            if (signalised && s.link3.tsignal(o) != 0 && crossing_in_junction(s, v, o, true))
                refused = true;
            if (s.link2.ntqu(o) <= 0) continue;
            if (!opposing_shows(s, o, tick, sh)) continue;
            if (opposing_link(s, v, o, sh, merge, firm, joiner)) refused = true;
        }
    }

    // A refusal holds the vehicle until the next tick.
    if (refused) {
        flag = 1;
        wait(vid, 4) = tick + 1;
        if (firm) wait(vid, 5) = tick + 1;
    } else if (tick < wait(vid, 4)) {
        flag = 1;
    }
}

} // namespace velm
