// The lane-decision pass of every tick (vehpos5). Links are walked in number
// order and each link's vehicles front first; the vehicles already placed on a
// link are seen by those behind only through the per-lane trackers of the
// pass. For every vehicle: look-ahead refresh, stop-line decision, candidate
// lanes, the leader in each, gap conditioning, lane choice, placement.
#include "core/movement/lane_decisions.h"

#include "core/cooperative/cooperative.h"
#include "core/energy/energy.h"
#include "core/io/writers.h"
#include "core/model/prefetch.h"
#include "core/movement/car_following.h"
#include "core/movement/lane_choice.h"
#include "core/movement/lane_gaps.h"
#include "core/movement/movement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velm {

namespace {

constexpr float kFarAhead = 1000.0f;    // m beyond the link end: no leader seen yet
constexpr float kNoLeader = 1000.0f;    // preveh position when no leader is known
constexpr float kDefaultAccel = 10.0f;  // leader acceleration handed on when none is known
constexpr int   kAllLanesEvery = 50;    // ticks between evaluations of every lane
constexpr int   kOtherLanesEvery = 5;   // ticks between evaluations of other lanes far from the end
constexpr int   kRefreshEvery = 50;     // ticks between look-ahead refreshes far from the end
constexpr int   kHeadRefreshEvery = 10; // ticks between target-lane refreshes of a lane head
// m beyond a jam spacing that the link transfer asks of the last vehicle of
// the lane a vehicle enters (its entry space, counted in whole metres): a
// lane head sees that vehicle this much nearer, so that it stops at the node
// rather than reaching it before the lane has room for it.
constexpr float kEntrySpaceM = 1.0f;
// m a vehicle letting another in keeps past the room of its change (it
// creeps up to where it is to stand within a few centimetres), and m a
// waiting vehicle may stand behind one and still be beside it.
constexpr float kHoldMarginM = 0.5f;
constexpr float kAbreastM = 3.0f;
// m by which a leader's stopping point must fall short of the across-node
// gate: the rounding of summing the same reach two ways is far below it
// while the gate lies within kGateFarthestM m of the link's start; one
// further on is left shut.
constexpr float kGateMarginM = 1.0f;
constexpr float kGateFarthestM = 20000.0f;

// nextlane caller codes of the pass.
constexpr int kLaneAfterNextlink = 4;
constexpr int kLaneRefresh = 5;
constexpr int kLaneNearEnd = 6;
constexpr int kLaneAfterChange = 7;
constexpr int kLookAheadKeepLink = 2; // new_link: refresh without moving on

// The wall factor (its cw::kWallFactor) below which a vehicle's lane is
// walled off for it.
constexpr float kWalledBelow = 0.99f;

int lanes_of(const Sim& s, int l) {
    return std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
}

void start_link(Sim& s, LanePass& p, int nl) {
    const auto& spdvol = s.link1.spdvol;
    p.nl = nl;
    p.len = s.link4.llength(nl) * kMetresPerKm;
    p.jdhead = s.link5.minhd(nl, 1);
    p.dencap = spdvol(nl, sv::kCapacitySpacing);
    p.spdcap = spdvol(nl, sv::kCapacitySpeed);
    p.frespd = spdvol(nl, sv::kFreeSpeed);
    p.numlans = lanes_of(s, nl);
    p.c1 = spdvol(nl, sv::kC1);
    p.c2 = spdvol(nl, sv::kC2);
    p.c3 = spdvol(nl, sv::kC3);
    p.jdkm = p.jdhead / kMetresPerKm;
    p.sig = std::abs(s.link3.tsignal(nl));
    p.merge = s.graph1.nlinot(nl) == 1 ? 1 : 0;
    p.weavedur = kTicksPerSecond * s.wvedat.wvedat(6);
    p.next_checked = 0;
    p.gate.next = 0;
    p.ngates = 0;
    p.blocked = false;
    for (int l = 1; l <= p.numlans; ++l)
        if (std::fabs(s.link1.capred(nl, l, 1)) > 0.0f) p.blocked = true;
    const float far = p.len + kFarAhead;
    for (int l = 1; l <= kMaxLinkLanes; ++l) {
        p.vinlan[l] = 0;
        p.xpos[l][1] = p.xpos[l][2] = p.xat[l] = far;
        p.xspd[l] = p.xnow[l] = p.frespd;
        p.pcucar[l] = 1.0f;
        p.prepos[l] = far;
        p.prepcu[l] = 1.0f;
        p.precar[l] = 0;
        p.lanocc[l][1] = far;
        p.lanocc[l][2] = p.frespd;
        p.forced_pcu[l] = 1.0f;
        p.forced_stands[l] = false;
        p.lanocc[l][3] = 0.0f;
        p.lanocc[l][4] = p.frespd;
        p.lanocc[l][5] = far;
        p.lanocc[l][6] = kDefaultAccel;
        p.desmov_car[l] = 0;
        p.desmov_pos[l] = far;
        p.bound_lane[l] = 0;
        p.beyond_set[l] = false;
    }
    for (int l = 1; l <= p.numlans; ++l) s.link2.fvehlan(s.lanexch.lannum(nl, l)) = 0;
}

// Vehicle g, `to_node` m before its link's end, can still stop before the
// node braking no harder than the hardest braking: a head creeping up to
// its line, past where it would stand, can still give way there.
bool stops_before_node(const Sim& s, int g, float to_node) {
    return stops_at_bound(s.vehplot.spd(g, 1), to_node);
}

// Reports an out-of-range lane that is replaced by lane 1.
void report_lane_one(Sim& s, const LanePass& p, const char* what, int lane) {
    wfree(s.units, kUnitRunLog, what, p.car, p.vid, p.nl, lane);
    s.errcount.numerr += 1;
}

void read_vehicle(Sim& s, LanePass& p, int car, float t) {
    p.car = car;
    p.vid = s.vehindx.vehid(car);
    const int vid = p.vid;
    p.dnew = s.vehplot.dis(vid, 1);
    p.remdis = p.len - p.dnew;
    p.remtim = s.vehicle.dept(car) - t;
    p.tmolink = static_cast<int>(t - s.vehicle.arrt(car));
    p.lane1 = s.oddat.vlan(vid, 1);
    if (p.lane1 < 1 || p.lane1 > p.numlans) {
        report_lane_one(s, p, " vehpos5: current lane out of range, lane 1 used", p.lane1);
        p.lane1 = 1;
    }
    p.spd = s.vehplot.spd(vid, 4);
    p.ldest = s.vehicle.nxtlnk(vid, 1);
    p.vt = s.oddat.vtyp(car);
    p.vp = s.oddat.vehper2(car);
    p.linkot = p.ldest > 0 ? s.vehicle.nxtlnk(vid, 2) : 0;
}

// The head of another lane placed before the vehicle (so not behind it) and
// bound for network lane nlan of the next link, the nearest such; 0 none. A
// head that must still change lanes is left out once the vehicle is level
// with the room it would change into: it changes in behind the vehicle.
int bound_ahead(const LanePass& p, int nlan) {
    int best = 0;
    for (int k = 1; k <= p.numlans; ++k)
        if (p.bound_lane[k] == nlan && !(p.bound_walled[k] && p.bound[k][0] <= p.dnew) &&
            (best == 0 || p.bound[k][0] < p.bound[best][0]))
            best = k;
    return best;
}

// Lane r of the next link has another lane's head bound for it ahead of the
// vehicle, which could no longer give way to it.
bool late_merge(const Sim& s, const LanePass& p, int r) {
    if (p.ldest < 1 || p.ldest > kMaxLinks || r < 1 || r > lanes_of(s, p.ldest)) return false;
    const int m = bound_ahead(p, s.lanexch.lannum(p.ldest, r));
    return m > 0 && cannot_give_way(s, p.vid, p.remdis, p.bound[m][0] - p.dnew, p.bound[m][4],
                                    p.bound[m][3], p.jdhead);
}

// Lane r of the next link is what the head of a neighbouring lane behind the
// vehicle, not yet decided in this pass, is bound for, and that head could no
// longer give way to the vehicle switching to r.
bool cuts_in_behind(const Sim& s, const LanePass& p, int r) {
    if (p.ldest < 1 || p.ldest > kMaxLinks || r < 1 || r > lanes_of(s, p.ldest)) return false;
    const int   base = s.link2.nbqu(p.nl);
    const float w = std::fabs(s.vehicle.pcu(p.car));
    bool        seen[kPassLanes] = {};
    for (int i = p.listed + 1, n = s.link2.ntqu(p.nl); i <= n; ++i) {
        const int g = s.vehindx.vehid(s.vehicle.big(base + i));
        if (g < 1 || g > kMaxVehicles) continue;
        const int k = s.oddat.vlan(g, 1);
        if (k < 1 || k > p.numlans || k == p.lane1 || p.vinlan[k] > 0 || seen[k]) continue;
        seen[k] = true; // the first of its lane behind the vehicle is the lane's head
        const float d = s.vehplot.dis(g, 1);
        if (s.vehicle.nxtlnk(g, 1) == p.ldest && s.oddat.vlan(g, 2) == r &&
            cannot_give_way(s, g, p.len - d, p.dnew - d, s.vehplot.spd(p.vid, 1), w, p.jdhead))
            return true;
    }
    return false;
}

// The look-ahead: next link and target lane, refreshed when unknown,
// periodically far from the end, and for a lane head near the end.
void refresh_lookahead(Sim& s, LanePass& p, int t10, int t) {
    auto&      nxtlnk = s.vehicle.nxtlnk;
    const int  vid = p.vid;
    const int  aimed = s.oddat.vlan(vid, 2);
    const bool head = p.vinlan[p.lane1] == 0;
    if (p.ldest == kNextUnknown || (p.remdis > static_cast<float>(p.numlans - 1) * 100.0f &&
                                    (t10 + p.car) % kRefreshEvery == 0)) {
        // The whole look-ahead is read again from the path, on the current
        // link (on a link of one lane, up to its end).
        new_link(s, p.car, kLookAheadKeepLink);
        nextlane(s, p.car, t, nxtlnk(vid, 1), p.nl, kLaneAfterNextlink);
    } else if (head) {
        if ((t10 + p.car) % kHeadRefreshEvery == 0)
            nextlane(s, p.car, t, p.ldest, p.nl, kLaneRefresh);
        else if (p.remtim <= 1.0f)
            nextlane(s, p.car, t, p.ldest, p.nl, kLaneNearEnd);
    }
    // A head bound on for the same next link does not take another lane of
    // it that a head of a neighbouring lane, ahead of it, is bound for when
    // it could no longer give way to that head (stop short of the node, or
    // keep behind it the spacing a lane change leaves); nor one that a head
    // behind it is bound for when that head could no longer give way to it,
    // on its own link or another approach (a head 3 m short of its node took
    // another lane of its exit in front of another approach's head 7.6 m
    // short at 43 km/h, which braked at 53 m/s2); nor one that another
    // approach's head nearer the node is bound for when it could no longer
    // keep behind that head (one 2 m short at 24 km/h took the lane of a car
    // 1.1 m short at 49 km/h and entered 3.4 m behind it). Whichever refresh
    // made the choice: on a link of one lane the whole look-ahead is read
    // again to its end, and a head 3.2 m short at 36 km/h took the lane of a
    // car 3.7 m short at 47 km/h, which braked at 95 m/s2.
    const int taken = s.oddat.vlan(vid, 2);
    if (head && taken != aimed && aimed >= 1 && nxtlnk(vid, 1) == p.ldest &&
        (late_merge(s, p, taken) || cuts_in_behind(s, p, taken) ||
         cuts_in_across(s, p.car, vid, p.nl, p.ldest, taken, p.remdis)))
        s.oddat.vlan(vid, 2) = aimed;
    p.ldest = nxtlnk(vid, 1);
    p.linkot = p.ldest > 0 ? nxtlnk(vid, 2) : 0;
}

// The candidate lanes the vehicle evaluates this tick, with their defaults.
void candidate_lanes(Sim& s, LanePass& p, int t10) {
    const int n = p.numlans;
    p.ll1b = std::max(1, p.lane1 - 1);
    p.ll2b = std::min(n, p.lane1 + 1);
    if (t10 % kAllLanesEvery == 0) {
        p.ll1 = 1;
        p.ll2 = n;
    } else if (p.remdis >= kNearEnd && t10 % kOtherLanesEvery != 0) {
        p.ll1 = p.ll2 = p.lane1;
    } else if (p.spd > p.spdcap) {
        p.ll1 = p.ll1b;
        p.ll2 = p.ll2b;
    } else {
        p.ll1 = 1;
        p.ll2 = n;
    }
    s.vehicle.pspd(p.vid) = p.frespd;
    p.fl_blk = 0;
    for (int l = p.ll1; l <= p.ll2; ++l) {
        p.preveh[l][1] = kNoLeader;
        p.preveh[l][2] = p.frespd;
        p.preveh[l][3] = 0.0f;
        p.prespd[l] = p.frespd;
        p.preacc[l] = kDefaultAccel;
        p.spre[l] = p.frespd;
        p.xgap[l] = p.agap[l] = p.jdhead; // a lane closed to the class offers no more
        p.formed[l] = p.apart[l] = p.jdhead;
        p.lead[l] = 0.0f;
        p.xxx[l][need::kChanges] = p.xxx[l][need::kShift] = 0.0f;
        p.xxx[l][need::kIntoWalls] = 0.0f;
        p.xxx[l][need::kWeaving] = p.xxx[l][need::kWeavingShare] = 1.0f;
        p.xxx[l][need::kSoftWallAt] = p.len;
        p.incpen[l] = p.buspen[l] = 1.0f;
        p.prohib[l] = 0;
        p.lanspd[l] = 0.0f;
        lane_needs(s, p, l);
    }
}

// The tail of the target lane on the next link, as the leader of a lane head.
// Returns false when the target lane is out of range (reported).
bool next_link_tail(Sim& s, LanePass& p, int& nlan) {
    const int tl = s.oddat.vlan(p.vid, 2);
    if (p.ldest > kMaxLinks || tl < 1 || tl > lanes_of(s, p.ldest)) {
        s.units.line(kUnitRunLog, "vehpos5b" + fmt_i(p.car, 6) + fmt_i(p.vid, 6) + fmt_i(p.nl, 6) +
                                      fmt_i(tl, 6) + fmt_i(p.ldest, 6));
        s.errcount.numerr += 1;
        return false;
    }
    nlan = s.lanexch.lannum(p.ldest, tl);
    if (nlan < 1 || nlan > kMaxLanes) {
        wfree(s.units, kUnitRunLog, " nlnum =", p.car, p.nl, p.ldest, tl, nlan, kMaxLanes);
        s.errcount.numerr += 1;
        return false;
    }
    return true;
}

// The network lane of the next link that the vehicle of pass p is bound for,
// 0 when its next link is not known or the lane is out of range (reported
// only for a lane head, by next_link_tail).
int bound_for(const Sim& s, const LanePass& p) {
    const int tl = s.oddat.vlan(p.vid, 2);
    if (p.ldest < 1 || p.ldest > kMaxLinks || tl < 1 || tl > lanes_of(s, p.ldest)) return 0;
    const int nlan = s.lanexch.lannum(p.ldest, tl);
    return nlan >= 1 && nlan <= kMaxLanes ? nlan : 0;
}

// Where the last vehicle of network lane nlan of link l is, m from the
// link's start: the place lstveh keeps in whole metres, to the fraction
// where that vehicle is still the lane's last one. The list runs front to
// back, so the walk from its back stops at the first vehicle past that
// metre; an empty lane's record lies beyond the link's end.
float tail_position(const Sim& s, int l, int nlan, int whole) {
    if (static_cast<float>(whole) >= s.link4.llength(l) * kMetresPerKm)
        return static_cast<float>(whole);
    const int base = s.link2.nbqu(l);
    const int lanes = lanes_of(s, l);
    for (int i = s.link2.ntqu(l); i >= 1; --i) {
        const int car = s.vehicle.big(base + i);
        if (car < 1 || car > kMaxTrips) continue;
        const int   vid = s.vehindx.vehid(car);
        const float at = s.vehplot.dis(vid, 1);
        if (static_cast<int>(at) > whole) break;
        const int k = s.oddat.vlan(vid, 1);
        if (k < 1 || k > lanes || s.lanexch.lannum(l, k) != nlan) continue;
        return static_cast<int>(at) == whole ? at : static_cast<float>(whole);
    }
    return static_cast<float>(whole);
}

// The next link has room for one vehicle more, and the head of another lane
// placed before the vehicle is bound there too (any lane of it): that one
// takes the last place. Not where the vehicle can no longer stop before the
// node: it is on its way in.
bool last_place_taken(const Sim& s, const LanePass& p) {
    if (s.link2.ntqu(p.ldest) + 1 != s.link2.amaxq(p.ldest) ||
        !stops_before_node(s, p.vid, p.remdis))
        return false;
    const int lanes = lanes_of(s, p.ldest);
    for (int k = 1; k <= p.numlans; ++k) {
        const int b = p.bound_lane[k];
        if (b == 0 || (p.bound_walled[k] && p.bound[k][0] <= p.dnew)) continue;
        for (int j = 1; j <= lanes; ++j)
            if (s.lanexch.lannum(p.ldest, j) == b) return true;
    }
    return false;
}

// The weight (pcu) of the last vehicle of network lane nlan, as lstveh keeps it.
float tail_weight(const Sim& s, int nlan) {
    return static_cast<float>(std::abs(s.lanexch.lstveh(nlan, 6))) / 10.0f;
}

} // namespace

AcrossNode across_node(const Sim& s, const LanePass& p, int nlan) {
    const auto& lstveh = s.lanexch.lstveh;
    AcrossNode  a;
    const float tail = static_cast<float>(lstveh(nlan, 2));
    a.tpos = p.len + next_link_stretch(s, p.nl, p.ldest) * (tail - kEntrySpaceM);
    const float standstill = own_standstill(s, p.vid, p.jdhead);
    const float node = p.len + standstill;
    a.lead = static_cast<float>(lstveh(nlan, 4));
    a.pcu = tail_weight(s, nlan);
    // The transfer counts the entry space in whole metres of the tail's
    // place: the bound follows the tail where it is, so that a tail moving on
    // is seen to move every tick rather than a metre at a time.
    a.exact = tail_position(s, p.ldest, nlan, lstveh(nlan, 2));
    a.at = held_back(p.len, node, entry_space(s, p.ldest), a.exact);
    // A link full by its count holds the vehicle at its node, unless the last
    // vehicle there, read over its weight, holds it shorter: that is the
    // bound it keeps once a place opens by the count. Held at the node
    // alone, a car crept up to its line behind a truck standing 7.5 m into
    // a full ring link, and stopped from 4.6 km/h in one tick (12.7 m/s2)
    // when a vehicle left the ring link.
    if ((s.link2.ntqu(p.ldest) >= s.link2.amaxq(p.ldest) || last_place_taken(s, p)) &&
        node < a.tpos &&
        stopping_reach(node - p.dnew - standstill, 0.0f, kHardestBraking) <=
            stopping_reach((a.at - p.dnew) / a.pcu - standstill, a.lead, kHardestBraking)) {
        a.tpos = a.at = node;
        a.exact = node - p.len;
        a.lead = 0.0f;
        a.pcu = 1.0f;
    }
    return a;
}

TailBound tail_bound(const Sim& s, int next, int nlan) {
    const auto& lstveh = s.lanexch.lstveh;
    TailBound   t;
    t.next = next;
    t.nlan = nlan;
    t.least = static_cast<float>(lstveh(nlan, 2)) - 1.0f;
    t.entry = s.link5.minhd(next, 1) + kEntrySpaceM + 1.0f;
    t.lead = static_cast<float>(lstveh(nlan, 4));
    t.pcu = tail_weight(s, nlan);
    t.full = s.link2.ntqu(next) + 1 >= s.link2.amaxq(next);
    return t;
}

// The test is beyond_leader's, made on a place of the tail no further on than
// where it stands, and exact: it never skips a look that would bind.
// - tail_position returns the whole metre lstveh keeps or a place that
//   truncates to it: never a metre or more short of that metre.
// - The entry space is taken a metre over its jam spacing and metre, never
//   less than their sum rounded up as the transfer counts it.
// - From the tail's place to the reach every step is a rounded sum,
//   difference, minimum, or quotient by the tail's weight (0 or more), and
//   none of them gives less for a place further on; a weight of 0 makes the
//   gap infinite, or undefined, which passes no test here.
// - A full next link makes the node a wall (no lead, weight 1): the smaller
//   of that reach and the tail's covers both; a link with room for two or
//   more is never seen so, whatever the tail (one with room for one is, where
//   a head ahead takes that place, and counts as full here).
// - safe_speed depends on the reach alone, and of two positive reaches the
//   larger never gives the lower speed.
// So a least reach across no shorter than a positive `own` gives no lower
// safe speed than the leader's. A vehicle further from the node than its
// leader's reach, with what stands across no nearer, is decided here; the
// walk over the next link's list is left to the vehicles near enough. (A
// leader bound for the same lane is no such bound: the tail is seen held back
// by the entry space, behind a leader waiting at the node, and at its own
// speed, which may be slower than the leader's.)
bool across_cannot_bind(const LanePass& p, const TailBound& t, float standstill, float own) {
    if (!(own > 0.0f)) return false;
    const float node = p.len + standstill;
    if (t.full && !(stopping_reach(node - p.dnew - standstill, 0.0f, kHardestBraking) >= own))
        return false;
    const float at = held_back(p.len, node, t.entry, t.least);
    return stopping_reach((at - p.dnew) / t.pcu - standstill, t.lead, kHardestBraking) >= own;
}

// The gate is across_cannot_bind's test turned round: in place of the
// vehicle's own next lane and standstill spacing it takes the least over
// every lane of the next link and the least standstill spacing (a lane-change
// factor above 0), so that it reads nothing of the vehicle. Of the two
// reaches the test compares, each is a room plus what a speed covers
// stopping; the gap and the vehicle's standstill spacing and place cancel
// out of the comparison, leaving the leader's stopping point (formed +
// dnew, and its speed's share) against the held-back place of a tail (and
// its speed's share), which is the vehicle's place apart from both. So:
// - a tail of one pcu binds nowhere before its held-back place plus its
//   speed's share;
// - a lighter tail's gap, over a weight below one, is no shorter than the
//   room to its held-back place where that room is positive, that is where
//   the vehicle is behind that place; it is wherever the leader's stopping
//   point lies before that place (a positive own reach puts the vehicle a
//   standstill spacing behind that point), so the bound is the lesser of
//   the place and the place plus the tail's speed's share;
// - a heavier tail (or one of no weight) leaves it to the lane's own test;
// - a full link's node (or that of one with room for one) binds nowhere
//   before the link's end.
// The comparison is made a margin short, for the rounding of the two ways
// of summing; a gate so far on that its figures round by more is left shut
// (a leader's stopping point before it bounds every figure summed). A gap a margin over the jam
// spacing is more than any standstill spacing (a lane-change factor counts 1 at most) and what a
// speed's share can take off (under 4 cm, for a speed just below 0), so
// the vehicle's own reach is positive, as the lane's test asks.
[[gnu::noinline]] AcrossGate across_gate(const Sim& s, const LanePass& p, int next) {
    AcrossGate g;
    g.next = next;
    g.least_gap = p.jdhead + kGateMarginM;
    g.clear_to = -std::numeric_limits<float>::infinity();
    if (next < 1 || next > kMaxLinks) return g;
    const float node = p.len + standstill_spacing(p.jdhead, 0.0f);
    float       clear = std::numeric_limits<float>::infinity();
    for (int k = 1, n = lanes_of(s, next); k <= n; ++k) {
        const int nlan = s.lanexch.lannum(next, k);
        if (nlan < 1 || nlan > kMaxLanes) continue; // no vehicle looks there
        const TailBound t = tail_bound(s, next, nlan);
        const float     at = held_back(p.len, node, t.entry, t.least);
        const float     tail = stopping_reach(at, t.lead, kHardestBraking);
        if (t.pcu == 1.0f)
            clear = std::min(clear, tail);
        else if (t.pcu > 0.0f && t.pcu < 1.0f)
            clear = std::min({clear, tail, at});
        else
            return g;
        if (t.full) clear = std::min(clear, p.len);
    }
    if (clear <= kGateFarthestM) g.clear_to = clear - kGateMarginM;
    return g;
}

bool across_gate_clears(const LanePass& p, float formed, float lead) {
    return formed >= p.gate.least_gap &&
           stopping_reach(formed + p.dnew, lead, kHardestBraking) <= p.gate.clear_to;
}

namespace {

// Behind another lane's head m that merges in front of it at the node, the
// vehicle is safe while it can keep clear of that head, or can still stop a
// standstill spacing short of the node (their paths join only there); when
// that binds more than what it found ahead in lane l, it is what the braking
// bound judges by.
void merge_at_node(const Sim& s, LanePass& p, int l, int m) {
    const float standstill = own_standstill(s, p.vid, p.jdhead);
    const float behind =
        safe_speed(p.bound[m][0] - p.dnew - standstill, p.bound[m][4], kHardestBraking);
    const float short_of_node = safe_speed(p.remdis - standstill, 0.0f, kHardestBraking);
    if (std::max(behind, short_of_node) >=
        safe_speed(p.formed[l] - standstill, p.lead[l], kHardestBraking))
        return;
    if (short_of_node > behind) {
        p.formed[l] = p.remdis;
        p.lead[l] = 0.0f;
    } else {
        p.formed[l] = p.bound[m][0] - p.dnew;
        p.lead[l] = p.bound[m][4];
    }
}

// The braking bound of lane l judges by a second leader, `formed` m of
// spacing ahead at `lead` km/h, where it must brake for that one more.
void bind_tighter(LanePass& p, int l, float formed, float lead, float standstill) {
    if (safe_speed(formed - standstill, lead, kHardestBraking) <
        safe_speed(p.formed[l] - standstill, p.lead[l], kHardestBraking)) {
        p.formed[l] = formed;
        p.lead[l] = lead;
    }
}

// The look across the node in the lane of the next link the vehicle is bound
// for, where the gate could not decide it: kept out of the lane decision's
// own code, which most vehicles pass through without it.
[[gnu::noinline]] void beyond_leader_lane(const Sim& s, LanePass& p, int l) {
    const float standstill = own_standstill(s, p.vid, p.jdhead);
    const float own = stopping_reach(p.formed[l] - standstill, p.lead[l], kHardestBraking);
    // The lane's tail bound, read once in the pass (one read for this next
    // link is of the lane bound_for would find, in range).
    const int tl = s.oddat.vlan(p.vid, 2);
    if (tl < 1 || tl > kMaxLinkLanes) return;
    TailBound& t = p.tails[tl];
    if (t.next != p.ldest) {
        const int bound = bound_for(s, p);
        if (bound == 0) return;
        t = tail_bound(s, p.ldest, bound);
    }
    if (across_cannot_bind(p, t, standstill, own)) return;
    const AcrossNode a = across_node(s, p, t.nlan);
    bind_tighter(p, l, (a.at - p.dnew) / a.pcu, a.lead, standstill);
}

// Behind a vehicle that leaves lane l for another, the vehicle faces what
// was ahead of it there once it has gone, and keeps clear of that too: a
// slow vehicle hidden by one changing out of its way is met slowing, not
// with a drop the tick the change ends.
void behind_leaving(const Sim& s, LanePass& p, int l) {
    bind_tighter(p, l, (p.beyond[l][0] - p.dnew) / p.beyond[l][2], p.beyond[l][1],
                 own_standstill(s, p.vid, p.jdhead));
}

// The gate of next link `next`, read only the first time a vehicle of the
// link is bound there in the pass: where the vehicles bound for different
// links come mixed, each finds its own kept.
[[gnu::noinline]] AcrossGate gate_for(const Sim& s, LanePass& p, int next) {
    for (int k = 0; k < p.ngates; ++k)
        if (p.gates[k].next == next) return p.gates[k];
    const AcrossGate g = across_gate(s, p, next);
    if (p.ngates < kMaxNodeLinks) p.gates[p.ngates++] = g;
    return g;
}

// Behind a leader on its own link, the vehicle may be left by it at the node
// for another link (a diverge): what stands across the node in the lane it is
// bound for is ahead of it too. Where that binds more than its leader (a
// queue from an off-ramp reaching back to the node while the leader goes
// straight on), the braking bound judges by it, so the vehicle slows for it
// in time rather than stopping dead once its leader has gone.
void beyond_leader(const Sim& s, LanePass& p, int l) {
    if (p.ldest < 1) return;
    if (p.gate.next != p.ldest) p.gate = gate_for(s, p, p.ldest);
    if (!across_gate_clears(p, p.formed[l], p.lead[l])) beyond_leader_lane(s, p, l);
}

// The trip of the vehicle of a lane beside lane l that stands beside the
// vehicle, at most kAbreastM behind it, wishing lane l, where the vehicle
// wishes that one's lane in turn and could use it (0 none). It decides after
// the vehicle in the link's pass, so it has not yet registered its wish
// there; a vehicle letting it in that had drawn a little ahead of it as the
// queue moved up lost it, and followed its leader up beside it. Only such a
// one creeps on past the vehicle; behind any other it stands, waiting for it
// to move on, and the vehicle must not wait for it in turn.
int waiting_beside(const Sim& s, const LanePass& p, int l) {
    const int wish = static_cast<int>(s.vehicle.carwal(p.vid, cw::kWishedLane));
    if (std::abs(wish - l) != 1 || !wishes_lane_it_can_use(s, p.nl, p.vid, wish)) return 0;
    for (const int side : {1, 2}) {
        const int f = s.vehicle.dstbeh(p.vid, side);
        const int g = f > 0 && f <= kMaxTrips ? s.vehindx.vehid(f) : 0;
        if (g < 1 || g > kMaxVehicles || s.oddat.curlnk(g) != p.nl ||
            static_cast<int>(s.oddat.vlan(g, 1)) != wish ||
            static_cast<int>(s.vehicle.carwal(g, cw::kWishedLane)) != l ||
            s.vehplot.dis(g, 1) < p.dnew - kAbreastM)
            continue;
        return f;
    }
    return 0;
}

// A vehicle that has waited kLetInS at its wall to come into lane l (its
// wish registered there, its lane walled off, no faster than the waiting
// threshold all that while) is let in by the vehicles of lane l behind it
// that have wished a change less long: one at least the least lag gap of a
// change behind it that can still stop short of it braking no harder than
// the hardest braking stops behind it as behind a leader of its own lane;
// one nearer goes on. Both read the gap for the waiting vehicle's weight, as
// car following reads it once that vehicle is its leader (a car 8.6 m
// behind a truck reads 4.3 m, short of where it stands, and would stop
// dead). Whoever came on the link first, a queue that moves as a block would
// otherwise never leave it the room. The one that lets it in is the first
// behind it so read: the first whose leader is further on than the waiting
// vehicle, or reads further over its weight (held m) than the waiting
// vehicle over its own. Behind a heavy vehicle the first vehicle whose leader
// is past its front stands beside it, too near to let it in, and the next
// one followed that one; so none ever did. Returns the trip it lets in (0
// none), with tpos where it follows.
int let_in_at_wall(Sim& s, LanePass& p, int l, float& tpos, float held) {
    const int w =
        p.desmov_car[l] > 0 && p.desmov_car[l] != p.car ? p.desmov_car[l] : waiting_beside(s, p, l);
    const int g = w > 0 ? s.vehindx.vehid(w) : 0;
    if (g < 1 || g > kMaxVehicles) return 0;
    const auto& carwal = s.vehicle.carwal;
    if (!(carwal(g, cw::kWallFactor) < kWalledBelow) ||
        !(carwal(g, cw::kChangeWaited) > carwal(p.vid, cw::kChangeWaited)))
        return 0;
    if (!waited_at_wall(s, g)) return 0;
    const float at = s.vehplot.dis(g, 1);
    const float behind = at - p.dnew;
    const float weight = std::fabs(s.vehicle.pcu(w));
    if (!(weight > 0.0f)) return 0;
    if (!(at < tpos || behind / weight < held)) return 0;
    const float room = kLeastLagGap * p.jdhead * weight; // the lag of its change
    const float own = own_standstill(s, p.vid, p.jdhead);
    const float u = s.vehplot.spd(p.vid, 1);
    const float lead = s.vehplot.spd(g, 1);
    if (behind >= room && stops_within(u, behind / weight - own, lead, kHardestBraking)) {
        tpos = at;
        p.spre[l] = s.vehplot.spd(g, 4);
        p.lead[l] = lead;
        p.preveh[l][1] = at;
        p.preveh[l][2] = p.spre[l];
        p.preveh[l][3] = 0.0f;
        return w;
    }
    // Beside it, or too near behind it to keep behind it: it keeps that room
    // behind the place the waiting vehicle aims for, a spacing behind its own
    // leader, and behind the waiting vehicle itself, standing where it is
    // when already past there, so that the waiting vehicle can draw up into
    // that place as the leader moves on. Beside a queue standing at its
    // spacing a waiting vehicle stands abreast of one of its vehicles, short
    // of the place it aims for; that one followed its leader up with the
    // waiting vehicle beside it each time the queue moved, and none let it
    // in. It does so for one place of the queue at the most (a waiting
    // vehicle at its hard wall cannot draw up, and one kept from it by its
    // own lane may not): a vehicle that cannot leave it that room, or whose
    // leader has moved on further, goes on as before. One crawling up with
    // its queue stands where it is as a standing one does (read by its
    // reaction tick, which alone carries it past a stop of no length, it
    // went on with its queue, and the waiting vehicle crept up level with it
    // again each time the queue moved).
    const float keep = std::min(p.dnew + held - p.jdhead, at) - room - kHoldMarginM;
    const float ahead = std::max(keep - p.dnew, 0.0f);
    const float one_place = (2.0f + kLeastLagGap * weight) * p.jdhead;
    const bool  stops = u <= kStandingKmh || stops_within(u, ahead, 0.0f, kHardestBraking);
    if (behind < -kAbreastM || !(held < one_place) || !stops) return 0;
    tpos = p.dnew + (ahead + own) * weight;
    p.spre[l] = p.lead[l] = 0.0f;
    p.preveh[l][1] = tpos;
    p.preveh[l][2] = p.preveh[l][3] = 0.0f;
    return w;
}

// The leader a vehicle follows in candidate lane l, where it is found: what
// it is, where it stands and the lane-change bookkeeping the rest of the
// lane's decision needs of it.
struct Leader {
    float tpos = 0.0f;            // where the leader is seen, stretched
    float lstpcu = 1.0f;          // its weight
    float at = 0.0f;              // where the leader is, unstretched
    int   merger = 0;             // another lane's head bound for the lane it aims at, ahead of it
    float entering = 0.0f;        // where a vehicle entering the lane it aims at now is seen
    float across_at = -1.0f;      // where the tail across the node is held back
    float tail_exact = 0.0f;      // m into the next link that tail stands
    bool  across = false;         // the leader is on the next link
    bool  behind_changer = false; // the leader is changing out of lane l
};

// The leader found in lane m of the own link, seen at pos, as the leader of
// candidate lane l.
void follow_lane(LanePass& p, int l, int m, float pos, Leader& f) {
    f.tpos = pos;
    f.lstpcu = p.pcucar[m];
    p.spre[l] = p.xspd[m];
    p.lead[l] = p.xnow[m];
    p.preveh[l][1] = f.tpos;
    p.preveh[l][2] = p.prespd[m];
    p.preveh[l][3] = p.preacc[m];
}

// Nothing ahead in lane l on the own link: the tail of lane nlan of the next
// link across the node, or a head of another lane bound there ahead of it.
void across_leader(Sim& s, LanePass& p, int l, int nlan, Leader& f) {
    const auto&      lstveh = s.lanexch.lstveh;
    const int        vid = p.vid;
    const AcrossNode a = across_node(s, p, nlan);
    f.across = true;
    f.tpos = a.tpos;
    f.entering = p.len - next_link_stretch(s, p.nl, p.ldest) * kEntrySpaceM;
    p.spre[l] = p.lead[l] = a.lead;
    f.lstpcu = a.pcu;
    p.preveh[l][1] = f.at = f.across_at = a.at;
    f.tail_exact = a.exact;
    p.preveh[l][2] = p.spre[l];
    p.preveh[l][3] = 0.0f;
    if (l == p.lane1)
        s.vehplot.splbck(vid) =
            static_cast<float>(lstveh(nlan, 2)) < p.jdhead && p.spd <= kStandingKmh ? 1 : 0;
    // Two lanes feeding one: the head bound there ahead of it enters
    // first, unless the vehicle could no longer give way to it while it
    // can still stop before the node; then the vehicle goes first.
    const int m = bound_ahead(p, nlan);
    if (m > 0 && p.bound[m][0] < f.tpos &&
        !(p.bound_stops[m] && cannot_give_way(s, p.vid, p.remdis, p.bound[m][0] - p.dnew,
                                              p.bound[m][4], p.bound[m][3], p.jdhead))) {
        f.merger = m;
        f.tpos = p.bound[m][0];
        p.spre[l] = p.bound[m][1];
        f.lstpcu = p.bound[m][3];
        p.preveh[l][1] = f.tpos;
        p.preveh[l][2] = p.bound[m][1];
        p.preveh[l][3] = p.bound[m][2];
    }
    // ... and so a head with a neighbouring lane's head behind it, bound
    // for the same lane, that could no longer give way to it waits for
    // that one at its line, where it can still stop before it: one that
    // crept past where it would stand stops at the line itself.
    if (f.merger == 0 && l == p.lane1 && p.len < f.tpos && stops_before_node(s, vid, p.remdis) &&
        cuts_in_behind(s, p, s.oddat.vlan(vid, 2))) {
        f.tpos = stop_leader_within_bound(s, p, p.len);
        p.spre[l] = p.lead[l] = 0.0f;
        f.lstpcu = 1.0f;
        p.preveh[l][1] = f.at = f.tpos;
        p.preveh[l][2] = 0.0f;
        p.preveh[l][3] = 0.0f;
    }
}

// The trip ends here (or the next lane is unusable): the lane's own end.
void lane_end_leader(const Sim& s, LanePass& p, int l, Leader& f) {
    const auto& lstveh = s.lanexch.lstveh;
    const int   lan = s.lanexch.lannum(p.nl, l);
    f.tpos = f.at = static_cast<float>(lstveh(lan, 1));
    p.spre[l] = p.lead[l] = static_cast<float>(lstveh(lan, 3));
    f.lstpcu = static_cast<float>(std::abs(lstveh(lan, 5))) / 10.0f;
    p.preveh[l][1] = f.tpos;
    p.preveh[l][2] = p.spre[l];
    p.preveh[l][3] = 0.0f;
}

// The lane's own leader on the own link.
void own_lane_leader(LanePass& p, int l, Leader& f) {
    follow_lane(p, l, l, l == p.lane1 ? p.xpos[l][1] : p.xpos[l][2], f);
    // Where that leader is: a changer's trackers stand ahead of it.
    f.at = std::min(f.tpos, p.xat[l]);
    f.behind_changer = p.beyond_set[l];
}

// The leader of candidate lane l: on the own link, else across the node,
// else the lane's own end. Filled into f, as made, in place: the decision
// runs for every candidate lane of every vehicle each tick.
void find_leader(Sim& s, LanePass& p, int l, Leader& f) {
    if (p.vinlan[l] != 0) return own_lane_leader(p, l, f);
    int nlan = 0;
    if (p.ldest > 0 && next_link_tail(s, p, nlan)) return across_leader(s, p, l, nlan, f);
    lane_end_leader(s, p, l, f);
}

// Whether a leader `gap` m ahead (read over its weight) at `lead` km/h
// binds the vehicle more than one `other` m ahead at `other_lead` km/h: the
// speed it may keep and still stop behind it braking no harder than the
// hardest braking is the lower.
bool binds_more(const Sim& s, const LanePass& p, float gap, float lead, float other,
                float other_lead) {
    const float standstill = own_standstill(s, p.vid, p.jdhead);
    return safe_speed(gap - standstill, lead, kHardestBraking) <
           safe_speed(other - standstill, other_lead, kHardestBraking);
}

// A vehicle in the middle of a lane change, its change `changing` ticks
// from done, in candidate lane l behind leader f. Out of line: most
// vehicles are not changing.
[[gnu::noinline]] void leaving_leader(const Sim& s, LanePass& p, int l, int changing, Leader& f) {
    const int    vid = p.vid;
    const float& tpos = f.tpos;
    float&       at = f.at;
    const float& lstpcu = f.lstpcu; // the leader's weight, the old lane's once it is followed
    // A vehicle in the middle of a lane change still holds the lane it
    // leaves, less of it the further the change has gone: what is ahead there
    // counts up to a jam spacing further on by its end, whatever is ahead in
    // the lane it enters (its line, a queue across the node). The braking
    // bound judges by whichever of the two it must brake for more, not by
    // the nearer: a slow vehicle of the lane it leaves, just beyond a faster
    // leader of the lane it enters, binds once that leader pulls away.
    const int  oldlane = s.vehindx.lnchtm(vid, 3);
    const bool leaving = oldlane >= 1 && oldlane <= p.numlans && oldlane != l &&
                         p.vinlan[oldlane] > 0 && p.weavedur > 0.0f;
    // Of the two leaders the nearer is the one whose gap over its weight is
    // the smaller, as car following reads them: a heavy vehicle in the lane
    // it leaves ends the gap as soon as that reads less than the gap to a car
    // ahead in the lane it enters, not once its metres are fewer, when the
    // gap read would halve in one tick. Where the leader of the lane it
    // enters is still the nearer in metres, its place is read with the slower
    // of the two speeds, never with the speed of a vehicle further on; and
    // what a vehicle changing out of the lane it enters uncovers there is
    // still ahead of it (a slow vehicle hidden by one leaving its way, met at
    // the speed of a fast one in the other lane, was met at 60 km/h 17 m
    // behind).
    //
    // Each of them is read over its own weight, and the one that binds is
    // kept as a place read over the weight of the leader followed: a car
    // standing in the lane it enters, read over the weight of a heavy
    // vehicle it had followed in the lane it leaves, stood at half its
    // distance, and a truck changing lanes braked at 11.7 m/s2 the tick that
    // reading began. And what a vehicle changing out of the lane it leaves
    // uncovers there is ahead of it too, as in its own lane: behind a car
    // changing away at 22 km/h, the truck sped up toward a truck standing
    // beyond it.
    if (leaving) {
        const float room = (1.0f - static_cast<float>(changing) / p.weavedur) * p.jdhead;
        const float weight = p.pcucar[oldlane];
        if ((p.xpos[oldlane][1] + room - p.dnew) / weight < (tpos - p.dnew) / lstpcu) {
            const float entered = p.lead[l];
            const float entered_gap = (at - p.dnew) / lstpcu;
            follow_lane(p, l, oldlane, p.xpos[oldlane][1] + room, f);
            at = p.dnew + entered_gap * lstpcu;
            p.lead[l] = std::min(p.lead[l], entered);
            f.merger = 0;
        }
        const auto keep_clear = [&](float place, float kmh, float of_weight) {
            const float gap = (place + room - p.dnew) / of_weight;
            if (binds_more(s, p, gap, kmh, (at - p.dnew) / lstpcu, p.lead[l])) {
                at = p.dnew + gap * lstpcu;
                p.lead[l] = kmh;
            }
        };
        keep_clear(p.xat[oldlane], p.xnow[oldlane], weight);
        if (p.beyond_set[oldlane] && p.beyond[oldlane][2] > 0.0f)
            keep_clear(p.beyond[oldlane][0], p.beyond[oldlane][1], p.beyond[oldlane][2]);
    }
}

// For candidate lane l: the leader, the stop code, the gap.
void lane_leader(Sim& s, LanePass& p, int l, int t10) {
    const int vid = p.vid;
    Leader    f;
    find_leader(s, p, l, f);
    float&      tpos = f.tpos;
    float&      lstpcu = f.lstpcu;
    float&      at = f.at;
    int&        merger = f.merger;
    const bool  across = f.across;
    const float entering = f.entering, across_at = f.across_at, tail_exact = f.tail_exact;
    // A lane end record without a weight (no vehicle has left the lane yet)
    // counts like the empty-lane record, a tenth of a car.
    if (!(lstpcu > 0.0f)) lstpcu = 0.1f;

    // A vehicle that must stop sees a standing leader just past the stop line.
    // One giving way to a vehicle that will enter the lane it aims at first
    // waits where it is to follow that vehicle once it has entered: from
    // the line it would have to stop dead the tick that vehicle is its leader.
    // One with the way sees that vehicle's gap over its weight, as it will
    // read it then, and so does one at a signal behind a vehicle heavier
    // than a car (a left turner that crept to 7 m short of its line behind
    // an oncoming right-turning truck stopped at 21 m/s2 the tick the truck
    // entered their exit); one at a sign stops at its line anyway and sets
    // off behind it from there.
    //
    // Nor does it stand further on than the tail across the node, held back
    // by the entry space and read over its weight, where it can still stop
    // behind that: a head held by a refused gap ran up to its line behind a
    // slow truck just past the node and stopped dead the tick the refusal
    // ended.
    const float jam9 = s.link1.spdvol(p.nl, sv::kJamSpacing);
    if (p.stopcode > 0 && (across || tpos > p.len)) {
        float wanted = stop_line_leader(p, jam9);
        if (across && merger == 0) wanted = std::min(wanted, p.dnew + (at - p.dnew) / lstpcu);
        if (across && p.behind_joiner > 0.0f) {
            const float w = is_sign(s.opsgap.stopsign(p.nl)) ? kCarWeight : p.behind_joiner;
            wanted = std::min(wanted, p.dnew + (entering - p.dnew) / weight(w));
        }
        tpos = at = stop_leader_within_bound(s, p, wanted);
        f.behind_changer = false;
        lstpcu = 1.0f;
        p.spre[l] = p.lead[l] = 0.0f;
    }
    // One free to go follows a vehicle of another approach that will join
    // the lane it aims at first from where that one is now, as it will once
    // it has entered, head of its lane or not: a car refused 36 m short at
    // 95 km/h for an on-ramp vehicle 8 m short of the merge at 60 km/h met it
    // in its lane 21 m ahead and lost 12.9 km/h in a tick; one that became
    // the head only as the vehicle ahead changed out of the merge lane, 36 m
    // short, lost 4.4 km/h in a tick.
    if (p.stopcode == 0 && l == p.lane1 && p.joining_kmh >= 0.0f &&
        binds_more(s, p, p.joining_gap, p.joining_kmh, (at - p.dnew) / lstpcu, p.lead[l])) {
        tpos = at = p.dnew + p.joining_gap * lstpcu;
        p.spre[l] = p.lead[l] = p.joining_kmh;
        merger = 0;
    }
    const int changing = s.vehindx.lnchtm(vid, 1) - t10;
    if (changing > 0) leaving_leader(s, p, l, changing, f);
    // Letting a vehicle in holds the vehicle back, never less: the braking
    // bound found so far (the leader over its weight, what is ahead in a lane
    // it is leaving, a vehicle still half in its lane) still holds where it
    // binds more than the waiting vehicle. A car 4 m short of a standing
    // truck reads further than the truck over its weight, and a changer that
    // braked only for the car sped up toward the truck.
    const float held = (at - p.dnew) / lstpcu; // m, over the leader's weight
    const float held_lead = p.lead[l];
    if (const int waiting = l == p.lane1 ? let_in_at_wall(s, p, l, tpos, held) : 0; waiting > 0) {
        at = tpos;
        lstpcu = std::fabs(s.vehicle.pcu(waiting));
        merger = 0;
        if (binds_more(s, p, held, held_lead, (at - p.dnew) / lstpcu, p.lead[l])) {
            at = p.dnew + held * lstpcu;
            p.lead[l] = held_lead;
        }
    }
    s.oddat.vsigstp(vid, 1) = p.stopcode;
    s.oddat.vsigstp(vid, 2) = p.stopthr;

    const float leader = tpos;
    lane_walls_incidents(s, p, l, tpos);
    if (tpos < leader) { // a wall or a blockage stands in front
        // It is read as it stands, not over the weight of a leader past it
        // (the gap to it would halve when a truck became that leader, and
        // read over the tenth of a car an empty lane beyond counts as, the
        // wall stood ten times as far), but where that leader reads nearer,
        // it ends the gap. Kept as a position read over lstpcu.
        const float wall = tpos - p.dnew;
        tpos = p.dnew + std::min(wall, (leader - p.dnew) / lstpcu) * lstpcu;
        // The braking bound is handed whichever binds more, each as it is:
        // the wall standing where it stands, or what it had found so far at
        // that one's own speed. A truck pulling away just past the wall,
        // its gap read over its weight, is no standing wall half as far.
        if (binds_more(s, p, wall, 0.0f, (at - p.dnew) / lstpcu, p.lead[l])) {
            p.lead[l] = 0.0f;
            at = p.dnew + wall * lstpcu;
        }
    }
    p.xgap[l] = (tpos - p.dnew) * p.incpen[l];
    p.agap[l] = p.xgap[l];
    p.xgap[l] /= lstpcu;
    p.formed[l] = (at - p.dnew) / lstpcu;
    if (f.behind_changer) behind_leaving(s, p, l);
    const float formed = p.formed[l];
    if (merger > 0) merge_at_node(s, p, l, merger);
    if (!across) beyond_leader(s, p, l);
    lane_gap_conditioning(s, p, l);
    // Where the tail across the node is still what ends the gap, the vehicle
    // is that tail's distance from it, the entry space not taken off.
    p.apart[l] = p.formed[l];
    if (across && at == across_at && p.formed[l] == formed)
        p.apart[l] = (p.len + tail_exact - p.dnew) / lstpcu;
}

// The head of lane lm notes the lane of the next link it is bound for. A
// head whose lane ends for it at a wall before the node (a lane that does
// not lead on, a dropped lane) must change lanes to get there: the heads of
// the other lanes bound for the same lane see it a jam spacing (times its
// weight) further back, so that one that comes up beside it leaves it the
// room to change in ahead of it, as drivers zip where a lane ends.
void note_bound_lane(const Sim& s, LanePass& p, int lm, float apcu) {
    p.bound_lane[lm] = 0;
    if (p.ldest < 1 || p.ldest > kMaxLinks) return;
    const int tl = s.oddat.vlan(p.vid, 2);
    if (tl < 1 || tl > lanes_of(s, p.ldest)) return;
    p.bound_lane[lm] = s.lanexch.lannum(p.ldest, tl);
    p.bound_walled[lm] = lane_walls(s, p, p.xxx[lm][need::kChanges]).any;
    p.bound[lm][0] = p.bound_walled[lm] ? p.dnew - p.jdhead * apcu : p.dnew;
    p.bound[lm][1] = p.spd;
    p.bound[lm][2] = s.vehplot.accmod(p.vid, 3);
    p.bound[lm][3] = apcu;
    p.bound[lm][4] = s.vehplot.spd(p.vid, 1);
    p.bound_stops[lm] = stops_before_node(s, p.vid, p.len - p.dnew);
}

// The placement: the vehicle takes lane lmax; the trackers of the lanes it
// occupies move back to it.
void place_vehicle(Sim& s, LanePass& p, int t10, int t) {
    const int   vid = p.vid;
    const int   car = p.car;
    auto&       carwal = s.vehicle.carwal;
    const float apcu = std::fabs(s.vehicle.pcu(car));
    int         lm = p.lmax;
    if (lm < 1 || lm > p.numlans) {
        wfree(s.units, kUnitRunLog, "lmax >>> ", p.nl, p.lanspd[p.lane1], lm, s.oddat.vlan(vid, 1),
              lm, p.linkot);
        s.errcount.numerr += 1;
        lm = 1;
        p.lmax = 1;
    }
    s.oddat.vlan(vid, 1) = lm;
    if (lm != p.lane1) {
        nextlane(s, car, t, p.ldest, p.nl, kLaneAfterChange);
        carwal(vid, cw::kChangeWaited) = 0.0f;
        carwal(vid, cw::kWishedLane) = 0.0f;
    }
    int& head = s.link2.fvehlan(s.lanexch.lannum(p.nl, lm));
    if (head == 0) head = car;
    if (p.vinlan[lm] == 0) note_bound_lane(s, p, lm, apcu);
    p.vinlan[lm] += 1;
    p.pcucar[lm] = apcu;
    for (int k = 1; k <= 3; ++k) s.vehplot.pre_spd(vid, k) = p.preveh[lm][k];
    s.vehplot.pre_spd(vid, 4) = p.lead[lm];
    s.vehplot.pre_spd(vid, 5) = p.formed[lm];
    s.vehplot.pre_spd(vid, 6) = std::max(p.formed[lm], p.apart[lm]);

    const int r = s.vehindx.lnchtm(vid, 1) - t10;
    p.beyond_set[lm] = false; // it stands between its followers and what is ahead
    if (r < 1) {
        p.xpos[lm][1] = p.xpos[lm][2] = p.xat[lm] = p.dnew;
        p.xspd[lm] = p.spd;
        p.xnow[lm] = s.vehplot.spd(vid, 1);
        p.lanocc[lm][3] = 0.0f;
        p.lanocc[lm][4] = p.spd;
    } else {
        // Changing lanes: the vehicle holds both lanes until the change ends.
        const float x0 = p.weavedur > 0.0f ? static_cast<float>(r) / p.weavedur : 0.0f;
        const float x1 = 1.0f - x0;
        if (p.dnew < p.xpos[lm][1]) p.xpos[lm][1] = p.xpos[lm][2] = p.dnew;
        p.xat[lm] = std::min(p.xat[lm], p.dnew);
        p.xspd[lm] = p.spd;
        p.xnow[lm] = s.vehplot.spd(vid, 1);
        const int lane0 = s.vehindx.lnchtm(vid, 3);
        if (lane0 >= 1 && lane0 <= p.numlans) {
            p.vinlan[lane0] += 1;
            p.pcucar[lane0] = apcu;
            if (p.dnew < p.xpos[p.lane1][2]) p.xpos[lane0][2] = p.dnew + x0 * p.jdhead;
            if (p.dnew + p.jdhead < p.xpos[lane0][1])
                p.xpos[lane0][1] = p.dnew + (1.0f + 2.0f * x1) * p.jdhead;
            // What was ahead of it there is what its followers in the lane it
            // leaves face once it has gone (the first such, where several
            // leave in turn).
            if (!p.beyond_set[lane0]) {
                p.beyond_set[lane0] = true;
                p.beyond[lane0][0] = p.xat[lane0];
                p.beyond[lane0][1] = p.xnow[lane0];
                p.beyond[lane0][2] = p.prepcu[lane0];
            }
            p.xat[lane0] = std::min(p.xat[lane0], p.dnew);
            p.xspd[lane0] = p.spd;
            p.xnow[lane0] = s.vehplot.spd(vid, 1);
        }
        p.lanocc[lm][3] = x0;
        p.lanocc[lm][4] = p.spd;
    }
    p.prespd[lm] = p.spd;
    p.preacc[lm] = s.vehplot.accmod(vid, 3);
    p.prepos[lm] = p.dnew;
    p.prepcu[lm] = apcu;
    p.precar[lm] = p.car;

    s.vehplot.hdwy(vid, 1) = std::max(1.0f, p.xgap[lm]);
    s.vehplot.hdwy(vid, 3) = p.agap[lm];
    carwal(vid, cw::kWallFactor) = std::max(0.0f, 1.0f - p.xxx[lm][need::kIntoWalls]);
    carwal(vid, cw::kWeavingFactor) = p.xxx[lm][need::kWeaving];
    lane_spacing_factor(s, p, t10);
    carwal(vid, cw::kIncidentCap) = p.incpen[lm] * p.frespd;

    // A needed change not made is registered for the lane wished.
    const int w = static_cast<int>(carwal(vid, cw::kWishedLane));
    if (carwal(vid, cw::kChangeWaited) > kSecondsPerTick && w >= 1 && w <= p.numlans &&
        p.dnew < p.desmov_pos[w] - p.dencap) {
        p.desmov_car[w] = car;
        p.desmov_pos[w] = p.dnew;
    }
}

void decide_vehicle(Sim& s, LanePass& p, int car, int t10, int t, float tr) {
    read_vehicle(s, p, car, tr);
    const int vid = p.vid;
    auto&     carwal = s.vehicle.carwal;
    for (const int k : {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap})
        carwal(vid, k) = p.frespd;
    for (const int k : {cw::kSoftWallKm, cw::kHardWallKm, cw::kNextSoftWallKm, cw::kNextHardWallKm})
        carwal(vid, k) = kNoWallFound;

    if (s.lane_target.lane_tar_enbld == 1 && t10 % kAllLanesEvery == 0) compute_u_bar(s, p.nl, car);
    if (p.remdis < kNearEnd && p.vt >= 1 && p.vt <= kClasses)
        s.lnkvdet.lnkdet(s.lanexch.lannum(p.nl, p.lane1), p.vt) += 1;

    refresh_lookahead(s, p, t10, t);
    p.stopcode = 0;
    p.stopthr = 0;
    stop_line_decision(s, p, t10);
    candidate_lanes(s, p, t10);
    for (int l = p.ll1; l <= p.ll2; ++l) {
        const int lan = s.lanexch.lannum(p.nl, l);
        if (p.vt >= 1 && p.vt <= kClasses && s.link4.lanpro(lan, p.vt) == 1) continue;
        lane_leader(s, p, l, t10);
    }
    p.lmax = p.lane1;
    lane_choice(s, p, t10);
    place_vehicle(s, p, t10, t);
}

} // namespace

float own_standstill(const Sim& s, int g, float jam) {
    const float lc = s.vehindx.lanechan(g);
    return standstill_spacing(jam, lc > 0.0f ? std::min(lc, 1.0f) : 1.0f);
}

float soonest_stand(const Sim& s, const LanePass& p) {
    const float v = std::max(s.vehplot.spd(p.vid, 1) - kHardestStep, 0.0f) / kKmhPerMps;
    const float stopping = v / kTicksPerSecond + v * v / (2.0f * kHardestBraking);
    return p.dnew + own_standstill(s, p.vid, p.jdhead) + stopping;
}

bool stops_short_of_node(const Sim& s, int g, float to_node, float jam) {
    return stops_at_bound(s.vehplot.spd(g, 1), to_node - own_standstill(s, g, jam));
}

namespace {

// Whether g can still stop short of where it would stand behind a vehicle of
// weight w entering at the node: car following reads the gap to it over its
// weight, so a truck's node lies nearer. Read as a car's, a car 12.5 m short
// of the node at 24 km/h let a standing truck in and lost 5.6 km/h in a tick.
bool stops_short_of_entering(const Sim& s, int g, float to_node, float w, float jam) {
    return stops_short_of_node(s, g, to_node / weight(w), jam);
}

} // namespace

bool cannot_stand_behind(const Sim& s, int g, float to_node, float behind, float ahead, float w,
                         float jam) {
    const float u = s.vehplot.spd(g, 1);
    if (!(u > 0.0f) || stops_short_of_entering(s, g, to_node, w, jam)) return false;
    return safe_speed(behind / weight(w) - own_standstill(s, g, jam), ahead, kHardestBraking) <
           u - kHardestStep;
}

bool cannot_give_way(const Sim& s, int g, float to_node, float behind, float ahead, float w,
                     float jam) {
    const float u = s.vehplot.spd(g, 1);
    if (!(u > 0.0f) || stops_short_of_entering(s, g, to_node, w, jam)) return false;
    return behind < kLeastLagGap * jam * w ||
           cannot_stand_behind(s, g, to_node, behind, ahead, w, jam);
}

bool cuts_in_across(const Sim& s, int car, int vid, int l, int next, int r, float remdis) {
    if (next < 1 || next > kMaxLinks || r < 1 || r > lanes_of(s, next)) return false;
    const float w = std::fabs(s.vehicle.pcu(car));
    const float jam = s.link5.minhd(next, 1);
    const float ahead = s.vehplot.spd(vid, 1);
    bool        cuts = false;
    each_joining_head(s, l, next, r, [&](int h, int hv, float to_node) {
        cuts =
            cuts || (to_node > remdis
                         ? cannot_give_way(s, hv, to_node, to_node - remdis, ahead, w, jam)
                         : cannot_give_way(s, vid, remdis, remdis - to_node, s.vehplot.spd(hv, 1),
                                           std::fabs(s.vehicle.pcu(h)), jam));
    });
    return cuts;
}

float entry_space(const Sim& s, int next) {
    return entry_space_behind(s, next, kCarWeight);
}

float entry_space_behind(const Sim& s, int next, float w) {
    return std::ceil(std::max(w, kCarWeight) * s.link5.minhd(next, 1) + kEntrySpaceM);
}

bool lane_takes_one_more(const Sim& s, int next, int lane) {
    if (s.lanexch.cq(lane) < 1) return false;
    const float w = tail_weight(s, lane);
    return !(w > kCarWeight) ||
           static_cast<float>(s.lanexch.lstveh(lane, 2)) >= entry_space_behind(s, next, w);
}

bool lane_keeps_one_more(const Sim& s, int next, int lane, float w) {
    // The free entry space counts from a jam spacing behind the last vehicle:
    // behind a heavier one and its own place, that much more.
    const float more =
        std::max(tail_weight(s, lane), kCarWeight) - kCarWeight + std::max(w, kCarWeight);
    return static_cast<float>(s.lanexch.cq(lane)) >= entry_space_behind(s, next, more);
}

float held_back(float len, float node, float entry, float exact) {
    return std::min(len + exact - kEntrySpaceM, node + exact - entry);
}

float next_link_stretch(const Sim& s, int nl, int next) {
    const float vfn = s.link1.spdvol(next, sv::kFreeSpeed);
    return vfn > 0.0f ? std::max(1.0f, s.link1.spdvol(nl, sv::kFreeSpeed) / vfn) : 1.0f;
}

float waits_behind_joiner(const Sim& s, int g, int nl, int next) {
    return own_standstill(s, g, s.link5.minhd(nl, 1)) +
           next_link_stretch(s, nl, next) * kEntrySpaceM;
}

float stop_line_leader(const LanePass& p, float jam9) {
    const float frac = p.frespd > 0.0f ? 1.0f - p.spd / p.frespd : 1.0f;
    return p.len + kLineLeaderPastJams * jam9 * frac;
}

void note_joining(const Sim& s, LanePass& p) {
    p.joining_kmh = -1.0f;
    const int r = s.oddat.vlan(p.vid, 2);
    if (p.ldest < 1 || p.ldest > kMaxLinks || r < 1 || r > kMaxLinkLanes) return;
    const float u = s.vehplot.spd(p.vid, 1);
    const float standstill = own_standstill(s, p.vid, p.jdhead);
    const float entry = entry_space(s, p.ldest);
    float       nearest = p.remdis;
    each_joining_head(s, p.nl, p.ldest, r, [&](int h, int hv, float to_node) {
        const float kmh = s.vehplot.spd(hv, 1);
        if (to_node >= nearest) return;
        // Where it will stand once in, held back by the entry space as the
        // tail across the node is, over its weight.
        const float gap = (held_back(p.len, p.len + standstill, entry, -to_node) - p.dnew) /
                          weight(std::fabs(s.vehicle.pcu(h)));
        // One that can still stop is followed where it is due first at the
        // speeds they have, its own decision lets it go, and the own vehicle
        // can still keep its braking bound behind it; else it gives way.
        if (stops_at_bound(kmh, to_node) &&
            (s.oddat.vsigstp(hv, 1) != 0 || to_node * u >= p.remdis * kmh ||
             safe_speed(gap - standstill, kmh, kHardestBraking) < u - kHardestStep))
            return;
        nearest = to_node;
        p.joining_gap = gap;
        p.joining_kmh = kmh;
    });
}

bool gives_way_to_tail_just_in(const Sim& s, const LanePass& p) {
    const float u = s.vehplot.spd(p.vid, 1);
    const int   nlan = bound_for(s, p);
    if (!(u > 0.0f) || nlan == 0 || !stops_at_bound(u, p.remdis)) return false;
    const AcrossNode a = across_node(s, p, nlan);
    const float      room = (p.len + a.exact - p.dnew) / a.pcu - kEmergencyJams * p.jdhead;
    return room < 0.0f || !stops_within(u, room, a.lead, kHardestBraking);
}

float stop_leader_within_bound(const Sim& s, const LanePass& p, float wanted) {
    const float past_line = p.len + own_standstill(s, p.vid, p.jdhead);
    return std::max(wanted, std::min(past_line, soonest_stand(s, p)));
}

void vehpos5(Sim& s, int t10) {
    const int   t = t10 / kTicksPerSecond;
    const float tr = static_cast<float>(t10) / kTicksPerSecond;
    const int   ml = std::min(s.link2.mlnum, kMaxLinks);
    auto&       lnkdet = s.lnkvdet.lnkdet;
    LanePass    p;

    // The rows a decision reads, asked for a few vehicles down the list.
    ListPrefetch prefetch;
    const auto&  veh = s.vehicle;
    const auto&  od = s.oddat;
    const auto&  vx = s.vehindx;
    prefetch.trips.add(vx.vehid);
    prefetch.trips.add(veh.dept);
    prefetch.trips.add(veh.arrt);
    prefetch.trips.add(veh.pcu);
    prefetch.trips.add(od.vtyp);
    prefetch.trips.add(od.vehper2);
    prefetch.trips.add(od.vrnd);
    prefetch.slots.add(s.slot_rows.places);
    prefetch.slots.add(s.slot_rows.rows);

    for (int nl = 1; nl <= ml; ++nl) {
        if (!(s.link4.llength(nl) > 0.0f)) continue;
        for (int l = 1, n = lanes_of(s, nl); l <= n; ++l)
            for (int c = 1; c <= kClasses; ++c) lnkdet(s.lanexch.lannum(nl, l), c) = 0;
        const int nv = s.link2.ntqu(nl);
        if (nv <= 0) continue;
        start_link(s, p, nl);
        if (p.numlans < 1) continue;
        const int   base = s.link2.nbqu(nl);
        const auto& big = s.vehicle.big;
        for (int i = 1; i <= nv; ++i) {
            prefetch.ahead(big, vx.vehid, base, i, nv);
            p.listed = i;
            decide_vehicle(s, p, big(base + i), t10, t, tr);
        }
    }
    if (t10 % kTicksPerSecond != 0) return;
    for (int nl = 1; nl <= kMaxLinks; ++nl) {
        if (!(s.link4.llength(nl) > 0.0f)) continue;
        for (int l = 1, n = lanes_of(s, nl); l <= n; ++l) {
            const int lan = s.lanexch.lannum(nl, l);
            int       sum = 0;
            for (int c = 1; c <= kClasses; ++c) sum += lnkdet(lan, c);
            s.lnkvdet.lnndet(lan) = sum;
        }
    }
}

} // namespace velm
