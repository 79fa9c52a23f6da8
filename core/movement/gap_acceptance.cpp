// Gap acceptance at the end of a link: the head vehicle of a lane may enter the
// junction only when no vehicle of an opposing approach that it must give way
// to arrives within the driver's required gap. Right of way follows from the
// control at both approaches, the geometry of the two movements and, between
// equal approaches, who has waited longer (between stop signs, who stopped
// first, the junction cleared between crossing movements). Where two streams
// join one lane away from signals, a head that has given way zips in. An
// approach on red counts only when its red ends with the clearance its signal
// shows: its vehicles are on their way once that clearance has run.
#include "core/movement/gap_acceptance.h"
#include "core/base/random.h"
#include "core/control/intersection_control.h"
#include "core/control/plan_writer.h"
#include "core/control/signal_indications.h"
#include "core/movement/car_following.h"
#include "core/movement/stop_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

constexpr float kPerExtraLane = 0.5f;      // s per opposing lane beyond the first
constexpr float kRightTurnGap = -0.5f;     // s for the own right turn
constexpr float kLeftTurnGap = 0.5f;       // s for the own left turn
constexpr float kMinGap = 0.1f;            // s
constexpr float kBothWaitingOver = 1.0f;   // s both heads must have waited to compare waits
constexpr float kSpillbackPatience = 5.0f; // s after which a spill-back-held opponent is passed
constexpr int   kRingLinks = 8;            // links of the longest ring an exit comes round
constexpr int   kRingFront = 32;           // links looked at from one step of the way round

// Whether the vehicles of link `exit` come round to link `way` over at most
// kRingLinks links, none with control at its end: `way` and `exit` are links
// of a ring. Each step looks at no more than kRingFront links: a ring in a
// network that branches wider may go unseen.
bool comes_round(const Sim& s, int exit, int way) {
    int front[kRingFront], next[kRingFront];
    int n = 0;
    front[n++] = exit;
    for (int depth = 1; depth <= kRingLinks && n > 0; ++depth) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const int l = front[i];
            if (s.opsgap.stopsign(l) != kNoControl) continue;
            for (int k = 1, out = std::min(s.graph1.nlinot(l), kMaxNodeLinks); k <= out; ++k) {
                const int d = s.graph1.linot(l, k);
                if (d == way) return true;
                if (link_known(d) && m < kRingFront) next[m++] = d;
            }
        }
        std::copy(next, next + m, front);
        n = m;
    }
    return false;
}

// The time (s) from which an opposing vehicle may reach its stop line: a whole
// gap after the vehicle's expected arrival, and in any case not within the
// critical lag of the latest moment it may begin its turn.
float clear_after(const Own& v, float gap) {
    return std::max(v.arrival + gap, v.arrival_late + v.g1);
}

// The gaps vehicle v needs against the vehicles of opposing link o.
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
    // Bound for another exit that holds all it can, it crosses no sooner than
    // that exit takes it: once one of its vehicles has left it.
    if (onext != v.next && s.link2.ntqu(onext) >= s.link2.amaxq(onext))
        arrival = std::max(arrival, v.tr + full_link_opens_in(s, onext, v.t10));
    // Held by spill-back behind a last vehicle of its exit lane that creeps
    // on, it crosses no sooner than that vehicle has opened the entry space
    // and it has covered its way.
    const bool spilled = s.vehplot.splbck(q) > 0;
    if (spilled) arrival = std::max(arrival, v.tr + creeping_room_opens_in(s, o, q));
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
    // On a ring, a head entering at a sign is let in only where it leaves
    // the last place of the ring link ahead to the ring (opslfac): the ring
    // keeps the room it stands for.
    const auto leaves_place = [&] {
        return !is_sign(s.opsgap.stopsign(o)) ||
               leaves_room_behind(s, q, weight(s.vehicle.pcu(pcar))) ||
               !comes_round(s, v.next, v.nl);
    };
    if (r.s_veh < r.s_ops)
        return p.merging && zips(r.s_ops) && (zip_ok || waits_for_room(s, v.vid)) &&
                       leaves_place() && lets_in(s, v, o, pcar, q) &&
                       !crosses_another_stream(s, o, onext)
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
    // A head held by spill-back is passed once the own vehicle has waited
    // kSpillbackPatience, while the last vehicle of its exit lane stands
    // there; one whose exit's last vehicle moves, or may change any tick to
    // the lane beside it that it wishes, is timed above (passed, it set off
    // as that vehicle moved on and crossed 1.8 s behind a left turner that
    // took the clearance; or as that vehicle changed lanes behind one
    // entering the lane beside it, 1.9 s behind a turner).
    if (spilled && v.waited >= kSpillbackPatience && exit_tail_stays(s, q)) return -1;

    int d = by_ranks(s, v, p, r, in_turn);
    if (d == 1 && p.merging && zips(r.s_veh) && !in_turn &&
        (zip_ok || r.s_veh <= r.s_ops || waits_for_room(s, q)) &&
        joins_in_front(s, v, o, q, arrival, gaps) && !crosses_another_stream(s, v.nl, v.next))
        d = 0;
    return d;
}

// Whether, at a sign, a vehicle of a ring link that feeds the own vehicle's
// next link is bound there too: that link is the next ring link, and the
// ring link, without control, has the way over the sign.
bool ring_feeds_exit(const Sim& s, const Own& v) {
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int o = s.link1.opslin(v.nl, k);
        if (!link_known(o) || o == v.nl || s.opsgap.stopsign(o) != kNoControl ||
            !comes_round(s, v.next, o))
            continue;
        const int base = s.link2.nbqu(o);
        for (int i = 1, n = s.link2.ntqu(o); i <= n; ++i) {
            const int pcar = s.vehicle.big(base + i);
            if (pcar < 1 || pcar > kMaxTrips) continue;
            const int q = s.vehindx.vehid(pcar);
            if (q >= 1 && q <= kMaxVehicleSlots && s.vehicle.nxtlnk(q, 1) == v.next) return true;
        }
    }
    return false;
}

// Whether the vehicles of link o look at those of link l.
bool looks_at(const Sim& s, int o, int l) {
    for (int k = 1; k <= kOpposingLinks; ++k)
        if (s.link1.opslin(o, k) == l) return true;
    return false;
}

// The stop code that holds opposing vehicle q (trip pcar) of link o, shown
// shq. It is the one q's last decision left: where o has turned green for
// q's movement since (the first tick of a green, before q decides again), the
// red it read holds q no longer. Taken at its word, a head standing at its
// line on that tick was held by its red, and the vehicles queued behind it
// with it: a truck turned across them on the first tick of their green, 4.6 s
// before the second of them crossed its path.
int code_now(Sim& s, int o, int q, int pcar, const Shows& shq) {
    const int code = s.oddat.vsigstp(q, 1);
    const int ind = s.link3.signal(o, 1);
    const int next = s.vehicle.nxtlnk(q, 1);
    if (code <= 0 || ind < 1 || ind > kPhaseSlots || shq.from > 0.0f || !link_known(next))
        return code;
    float rel = 0.0f;
    crelang2(s, s.graph1.ang(o), s.graph1.ang(next), rel);
    return carries(shq.moves, shq.classes, rel, s.oddat.vtyp(pcar)) ? holds_on_green(code) : code;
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
// that turn too; `joiner` raised to the weight of a vehicle bound for the
// lane the own vehicle aims at when one says yield to it (at a signal only a
// vehicle heavier than a car: the own vehicle waits at its line for a car).
bool opposing_link(Sim& s, const Own& v, int o, const Shows& sh, int& merge, bool& firm,
                   float& joiner) {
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
    bool        lets_us[kMaxLinkLanes + 1] = {}; // ... and lets the own vehicle go first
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
    const auto way_round = [&](int j) {
        for (const int k : {j - 1, j + 1})
            if (k >= 1 && k <= lanes && !lets_us[k]) return true;
        return false;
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
        // point runs on, whatever its stop code says. An advisory of its
        // intersection's distributed control to stop there holds it as a
        // red does, its stop code 0 notwithstanding: it crosses no sooner
        // than the next decision may serve it and it has set off from where
        // it stands then.
        Shows       shq = shows_for(s, o, q, pcar, sh);
        const int   code = code_now(s, o, q, pcar, shq);
        const float advised = divc_stop_left(s, pcar, o, v.t10);
        const bool  held =
            (code > 0 && stops_before_line(s.vehplot.spd(q, 1), len - s.vehplot.dis(q, 1))) ||
            advised >= 0.0f;
        shq.from = std::max(shq.from, advised);
        float soonest = soonest_arrival(s, o, q, v.tr, shq);
        // Advised a speed below its own, it slows to it and gains none until
        // the next decision.
        const float capped = divc_capped_left(s, pcar, o, v.t10);
        if (capped >= 0.0f)
            soonest =
                std::max(soonest, capped_arrival(s, o, q, v.tr, s.divc.divcspd(pcar, 1), capped));
        // A head standing for room crosses its line no sooner than the room
        // opens, nor than it covers its way to the line from standstill (it
        // may roll up to the line meanwhile). Against it a vehicle whose own
        // exit has room may go; the vehicles queued behind it wait for it as
        // for one held at its line, and none of them comes before it. Bound
        // for a link that holds all it can, it stands as long as that link
        // takes none, whatever room its lane has (timed as free to go, such
        // a head shielded nobody behind it, and a permitted left turn was
        // refused through whole greens for a through vehicle third in the
        // opposing lane). Held by spill-back, it is timed from when its
        // exit's creeping last vehicle has made the room where its own
        // decision holds it at its line too (else the vehicles coming up
        // behind it had a turner that had set off refused again, crawling
        // over its line 1.9 s ahead of another); one free to go is timed by
        // its room alone, which opens with any move of its exit's queue,
        // often sooner than that creeping vehicle says (taken as that late,
        // turners went 1.7 to 2 s ahead of such heads).
        float     for_room = 0.0f;
        const int onext = s.vehicle.nxtlnk(q, 1);
        if (first && v.exit_free) {
            for_room = stands_for_room(s, o, q, v.t10, v.vid);
            if (held && s.vehplot.splbck(q) > 0)
                for_room = std::max(for_room, creeping_room_opens_in(s, o, q));
            if (s.vehplot.spd(q, 1) <= kStandingKmh && link_known(onext) && onext != v.next &&
                s.link2.ntqu(onext) >= s.link2.amaxq(onext))
                for_room = std::max(for_room, full_link_opens_in(s, onext, v.t10));
        }
        soonest = std::max(soonest, v.tr + for_room);
        // Behind a head held at its line, only a vehicle that may still
        // change lanes can go round it, into a lane beside whose head does
        // not wait for the own vehicle.
        const bool  round = behind[j] && may_change_lanes(s, o, q) && way_round(j);
        const float arrival = first || round ? soonest : std::max(soonest, latest[j]);
        seen[j] = true;
        // On the last amber, one held only by its own refused gap (an
        // oncoming left turner waiting at its line) does not stop for the
        // amber: it goes once its gap comes, as the own vehicle does. Of two
        // such heads that give way to each other, the one that came first
        // goes (the earlier waiting clock, on a tie the lower trip) and the
        // other takes it as coming: each taking the other as coming, neither
        // went on the amber, and a saturated grid's permitted turns got none
        // of their clearance. One that has the way over the own vehicle is
        // held by something else and comes once that has passed: taken as
        // stopping, a through vehicle refused a gap for a moment as its
        // amber began was crossed 1.4 s ahead by a left turner.
        const auto came_after = [&] {
            if (!looks_at(s, o, v.nl) || !link_known(onext)) return false;
            const PairRanks r = pair_ranks(s, v, o, shq, pcar, q, onext);
            int             con = 0, opp_pri = 0;
            ops_ang(s, 0.0f, s.graph1.ang(o), s.graph1.ang(onext), s.graph1.ang(v.nl),
                    s.graph1.ang(v.next), con, opp_pri);
            if (r.s_ops < r.s_veh || (r.s_ops == r.s_veh && opp_pri > 0)) return false;
            Pair turns;
            turns.pcar = pcar;
            turns.own_w = static_cast<float>(s.vehicle.wait(v.vid, 1));
            turns.opp_w = static_cast<float>(s.vehicle.wait(q, 1));
            return turns.first_come(v) == 0;
        };
        const bool stops_for_amber =
            last_amber && held && (code != kStopGapRefused || came_after());
        if (stops_for_amber || (!first && !held && arrival >= horizon)) {
            lane_done(j);
            continue;
        }
        bool      in_turn = false;
        const int d = pair_decision(s, v, o, shq, pcar, q, arrival, gap, merge, in_turn);
        if (first) {
            by_turn[j] = in_turn;
            // Its turn read as ours (first come, first served without
            // control) counts only while its own gap acceptance holds it.
            lets_us[j] = in_turn && d == 0 && s.opsgap.stopsign(v.nl) == kNoControl &&
                         s.vehicle.wait(q, 4) >= v.t10;
        }
        if (d == 1) {
            refused = true;
            if (!in_turn && !by_turn[j]) firm = true;
            const float w = std::fabs(s.vehicle.pcu(pcar));
            if ((s.opsgap.stopsign(v.nl) != kSignalised || w > kCarWeight) &&
                s.vehicle.nxtlnk(q, 1) == v.next && s.oddat.vlan(q, 2) == s.oddat.vlan(v.vid, 2))
                joiner = std::max(joiner, w);
        }
        // Nor does one come before a head that lets the own vehicle go first.
        latest[j] = lets_us[j] ? std::max(arrival, horizon) : arrival;
        // A head waiting for a gap of its own may take one any tick, and the
        // vehicles behind it come after it: they are not held by it. Only a
        // vehicle already waiting at its own line, which goes at once, counts
        // on such a head staying for the moment it needs, and at a signal
        // not even that one where the head creeps on (a permitted turn). A
        // vehicle still on its way reaches the conflict seconds later: a left
        // turner 70 m out counted a through vehicle held behind an oncoming
        // left turner, which then took its gap in the cross stream; the
        // through vehicle set off behind it and crossed 1.9 s after the turn.
        // Away from signals a head waiting for its turn to zip in front of a
        // vehicle waiting at its line still holds the vehicles behind it.
        const bool waits_on_gap = code == kStopGapRefused && advised < 0.0f &&
                                  (v.waited < 0.0f || (s.opsgap.stopsign(v.nl) == kSignalised &&
                                                       s.vehplot.spd(q, 1) > kStandingKmh));
        if (!(held || for_room > 0.0f) || waits_on_gap) continue;
        if (lanes > 1)
            behind[j] = true;
        else
            lane_done(j);
    }
    return refused;
}

// On the last amber of its own movement, a vehicle that reaches its line
// before the green of red link o begins is in the junction as that green
// begins, and o's vehicles wait for it there (crossing_in_junction) as long
// as each of them can still stop short of its line and looks at the own
// link; a protected left turn gives way to nobody, so o's green for one
// counts as before. Only under a plan run as read is that green sure to come
// next: actuation may skip a phase without calls and give the own approach's
// oncoming stream its green back at once. Timed against their green as
// against a stream already moving, a left turner waiting through a green
// that an opposing queue filled to its end got neither that green nor its
// clearance: the next phase's first vehicles, starting 4 m short of their
// line, were 1.7 s from its path while it asked its whole gap beyond its own
// way to the line, and the interior links of a diamond served half their
// left turners.
bool ends_in_junction(const Sim& s, const Own& v, int o, const Shows& sh) {
    if (s.opsgap.stopsign(v.nl) != kSignalised || s.link3.signal(v.nl, 1) != kIndicationAmberLast ||
        s.link3.signal(o, 1) != kIndicationRed || sh.moves == kProtectedLeft ||
        plan_writer(s, std::abs(s.link3.tsignal(v.nl))) != PlanWriter::fixed ||
        !(v.arrival_late < v.tr + sh.from))
        return false;
    // Only o's vehicles that look at the own link see it there.
    if (!looks_at(s, o, v.nl)) return false;
    const float len = s.link4.llength(o) * kMetresPerKm;
    for (int j = 1, lanes = std::min(std::abs(s.link1.nulans(o)), kMaxLinkLanes); j <= lanes; ++j) {
        const int lan = s.lanexch.lannum(o, j);
        const int car = lan >= 1 && lan <= kMaxLanes ? s.link2.fvehlan(lan) : 0;
        const int q = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (q >= 1 && q <= kMaxVehicleSlots &&
            !stops_before_line(s.vehplot.spd(q, 1), len - s.vehplot.dis(q, 1)))
            return false;
    }
    return true;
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

void opslfac(Sim& s, int car, int nl, int& flag, float tr, float wttim, int& merge, float& joiner) {
    flag = 0;
    joiner = 0.0f;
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
    // Without control, a head that gave way until the last tick (a refusal
    // holds to the tick after it) lets a vehicle that went in front of it
    // against its way (by turn, or let in) cross its path before it sets
    // off: that one left its link but is still in the junction, within the
    // own critical lag (one standing there longer is its exit's queue). One
    // with the way over the head was timed by its gap, and one that has the
    // way and was not held runs on.
    const bool gave_way = s.opsgap.stopsign(nl) == kNoControl && wait(vid, 4) >= tick;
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
            if (gave_way && crossing_in_junction(s, v, o, false, true)) refused = true;
            if (s.link2.ntqu(o) <= 0) continue;
            // A red whose green follows the own one counts once that green
            // may begin before a turn begun now is clear of it.
            if (!opposing_shows(s, o, tick, sh) &&
                !(signalised && next_green_shows(s, o, tick, sh) &&
                  v.tr + sh.from < clear_after(v, required_gap(s, v, o).crossing)))
                continue;
            if (ends_in_junction(s, v, o, sh)) continue;
            if (opposing_link(s, v, o, sh, merge, firm, joiner)) refused = true;
        }
    }

    // Entering a ring at a sign, the last place of the ring link ahead is
    // left to the vehicles coming round, and so is the place that opens in
    // a full one. Taking it, entries filled every ring link with vehicles
    // bound round the ring while an exit's queue held the ring; each ring
    // link's first vehicle stood for the full ring link ahead, and the ring
    // stood for good, its exits empty. Held only by car following while the
    // ring link was full, an entering vehicle set off as the ring moved and
    // braked at 9.5 m/s2 for the ring vehicle that took the place.
    if (!refused && is_sign(s.opsgap.stopsign(nl)) && link_known(v.next) &&
        !leaves_room_behind(s, vid, weight(s.vehicle.pcu(car))) && ring_feeds_exit(s, v))
        refused = firm = true;

    // A refusal holds the vehicle until the next tick. One that is free to
    // go, or held only by turns, is no longer held by a stream with the way
    // over it, whatever held it in the last tick: read as still held, a
    // head that had come first was passed in the tick it set off, by a
    // truck that crossed its path.
    if (refused) {
        flag = 1;
        wait(vid, 4) = tick + 1;
        wait(vid, 5) = firm ? tick + 1 : 0;
    } else if (tick < wait(vid, 4)) {
        flag = 1;
    } else {
        wait(vid, 5) = 0;
    }
}

} // namespace velm
