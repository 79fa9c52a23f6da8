#pragma once
// "No passing, no overlap" in every lane, read where it can fail: just before
// the sort step, when each link's vehicle list still has the order of the
// previous tick (front first) and the positions are this tick's. Walking a
// list front first, a vehicle's position must not rise above the one met
// before it in its lane, and the front-to-front spacing behind that vehicle
// must be at least half the link's jam spacing times its |pcu| (the tightest
// spacing car following and the lane-change rules allow is 0.875 of it).
// The first vehicle of a lane that goes on to a next link, and is not held at
// its stop line, follows the rear-most vehicle of its target lane there: the
// spacing holds across the node too, with the smaller jam spacing of the two
// links.
// Shared by the car-following properties, the sample scenarios and the
// whole-hour checks (which count the faults within a link and across a node
// apart).
#include "core/model/sim.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace velm {

inline constexpr float kLeastSpacingShare = 0.5f; // of jam spacing x |pcu of the leader|

// "trip <car> on link <l> lane <lane>", the start of every fault text.
inline std::string trip_on_lane(int car, int l, int lane) {
    return "trip " + std::to_string(car) + " on link " + std::to_string(l) + " lane " +
           std::to_string(lane);
}

// The i-th vehicle of link l's list: its trip, slot and lane (1..lanes); false
// when any of them is out of range.
inline bool listed_vehicle(const Sim& s, int l, int i, int lanes, int& car, int& vid, int& lane) {
    car = s.vehicle.big(s.link2.nbqu(l) + i);
    if (car < 1 || car > kMaxTrips) return false;
    vid = s.vehindx.vehid(car);
    if (vid < 1 || vid > kMaxVehicles) return false;
    lane = s.oddat.vlan(vid, 1);
    return lane >= 1 && lane <= lanes;
}

// The rear-most vehicle of every network lane (trip 0: none), found anew for
// each check; kept between checks only to reuse its room.
struct LaneTails {
    std::vector<int>   car;
    std::vector<float> pos;

    void build(const Sim& s) {
        car.assign(static_cast<std::size_t>(kMaxLanes) + 1, 0);
        pos.assign(static_cast<std::size_t>(kMaxLanes) + 1, 0.0f);
        for (int l = 1; l <= s.link2.mlnum; ++l) {
            const int lanes = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
            for (int i = 1, n = s.link2.ntqu(l); i <= n; ++i) {
                int c = 0, vid = 0, k = 0;
                if (!listed_vehicle(s, l, i, lanes, c, vid, k)) continue;
                const int ln = s.lanexch.lannum(l, k);
                if (ln < 1 || ln > kMaxLanes) continue;
                const auto  at = static_cast<std::size_t>(ln);
                const float d = s.vehplot.dis(vid, 1);
                if (car[at] == 0 || d <= pos[at]) {
                    car[at] = c;
                    pos[at] = d;
                }
            }
        }
    }
};

// What one look at the lists judged: pairs of a vehicle and its leader in
// the same lane, and first vehicles of a lane judged against the tail of the
// lane they aim at on their next link.
struct LaneOrderLooks {
    long within = 0;
    long across = 0;
};

// Calls fault(text) for each pass or overlap found on the links' lists and
// across(text) for each found across their downstream nodes.
template <class Fault, class Across>
LaneOrderLooks check_lane_order(const Sim& s, LaneTails& tails, Fault&& fault, Across&& across) {
    LaneOrderLooks looks;
    const auto&    v = s.vehicle;
    const auto&    p = s.vehplot;
    tails.build(s);
    for (int l = 1; l <= s.link2.mlnum; ++l) {
        const int n = s.link2.ntqu(l);
        if (n < 1) continue;
        const float jam = s.link5.minhd(l, 1);
        const float len = s.link4.llength(l) * 1000.0f;
        float       ahead_pos[kMaxLinkLanes + 1] = {};
        int         ahead_car[kMaxLinkLanes + 1] = {};
        for (int i = 1; i <= n; ++i) {
            int car = 0, vid = 0, lane = 0;
            if (!listed_vehicle(s, l, i, kMaxLinkLanes, car, vid, lane)) continue;
            const float d = p.dis(vid, 1);
            // The text is built only for a fault: this runs for every vehicle
            // of every tick.
            const auto  who = [&] { return trip_on_lane(car, l, lane); };
            const int   a = ahead_car[lane];
            const float a_pos = ahead_pos[lane];
            ahead_car[lane] = car;
            ahead_pos[lane] = d;
            if (a > 0) {
                ++looks.within;
                const float gap = a_pos - d;
                const float least = kLeastSpacingShare * jam * std::fabs(v.pcu(a));
                if (gap < 0.0f)
                    fault(who() + " at " + std::to_string(d) + " m passed trip " +
                          std::to_string(a) + " at " + std::to_string(a_pos) + " m");
                else if (gap < least)
                    fault(who() + " is " + std::to_string(gap) + " m behind trip " +
                          std::to_string(a) + ", spacing below " + std::to_string(least) + " m");
                continue;
            }
            // The first of its lane: its leader is the tail of its target lane
            // on the next link, unless it is held at its stop line (a red, a
            // gap refused) or still stands where it was held: a vehicle
            // crossing from another approach may then enter the next link in
            // front of it, and it moves off only once car following lets it.
            if (s.oddat.vsigstp(vid, 1) > 0 || p.spd(vid, 1) <= 0.0f) continue;
            const int next = v.nxtlnk(vid, 1);
            const int tl = s.oddat.vlan(vid, 2);
            if (next < 1 || next > s.link2.mlnum || next == l) continue;
            if (tl < 1 || tl > std::min(std::abs(s.link1.nulans(next)), kMaxLinkLanes)) continue;
            const int ln = s.lanexch.lannum(next, tl);
            if (ln < 1 || ln > kMaxLanes) continue;
            const int lead = tails.car[static_cast<std::size_t>(ln)];
            if (lead == 0 || lead == car) continue;
            ++looks.across;
            const float lead_pos = tails.pos[static_cast<std::size_t>(ln)];
            const float gap = len - d + lead_pos;
            const float least =
                kLeastSpacingShare * std::min(jam, s.link5.minhd(next, 1)) * std::fabs(v.pcu(lead));
            if (gap < least)
                across(who() + " at " + std::to_string(d) + " m is " + std::to_string(gap) +
                       " m behind trip " + std::to_string(lead) + " at " +
                       std::to_string(lead_pos) + " m in lane " + std::to_string(tl) + " of link " +
                       std::to_string(next) + ", spacing below " + std::to_string(least) + " m");
        }
    }
    return looks;
}

// Both kinds of fault to one callback.
template <class Fault> void check_lane_order(const Sim& s, LaneTails& tails, Fault&& fault) {
    check_lane_order(s, tails, fault, fault);
}

// The same with tails of its own, for a single look.
template <class Fault> void check_lane_order(const Sim& s, Fault&& fault) {
    LaneTails tails;
    check_lane_order(s, tails, fault, fault);
}

} // namespace velm
