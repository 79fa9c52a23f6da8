#pragma once
// "No passing, no overlap" in every lane, read where it can fail: just before
// the sort step, when each link's vehicle list still has the order of the
// previous tick (front first) and the positions are this tick's. Walking a
// list front first, a vehicle's position must not rise above the one met
// before it in its lane, and the front-to-front spacing behind that vehicle
// must be at least half the link's jam spacing times its |pcu| (the tightest
// spacing car following and the lane-change rules allow is 0.875 of it).
// Across a node the same spacing holds between the first vehicle of a lane
// and the last vehicle of the lane it aims at on its next link: the rest of
// its own link plus how far that vehicle has gone.
// Shared by the car-following properties, the sample scenarios and the
// whole-hour checks.
#include "core/model/sim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace velm {

inline constexpr float kLeastSpacingShare = 0.5f; // of jam spacing x |pcu of the leader|

// The least front-to-front spacing (m) behind trip `leader` on link l.
inline float least_spacing(const Sim& s, int l, int leader) {
    return kLeastSpacingShare * s.link5.minhd(l, 1) * std::fabs(s.vehicle.pcu(leader));
}

// "trip <car> on link <l> lane <lane>", the start of every fault text.
inline std::string trip_on_lane(int car, int l, int lane) {
    return "trip " + std::to_string(car) + " on link " + std::to_string(l) + " lane " +
           std::to_string(lane);
}

// Calls fault(text) for each pass or overlap found on the links' lists.
template <class Fault> void check_lane_order(const Sim& s, Fault&& fault) {
    const auto& v = s.vehicle;
    const auto& p = s.vehplot;
    for (int l = 1; l <= s.link2.mlnum; ++l) {
        const int n = s.link2.ntqu(l);
        if (n < 2) continue;
        float ahead_pos[kMaxLinkLanes + 1];
        int   ahead_car[kMaxLinkLanes + 1] = {};
        for (int i = 1; i <= n; ++i) {
            const int car = v.big(s.link2.nbqu(l) + i);
            if (car < 1 || car > kMaxTrips) continue;
            const int vid = s.vehindx.vehid(car);
            if (vid < 1 || vid > kMaxVehicles) continue;
            const int lane = s.oddat.vlan(vid, 1);
            if (lane < 1 || lane > kMaxLinkLanes) continue;
            const float d = p.dis(vid, 1);
            const int   a = ahead_car[lane];
            if (a > 0) {
                // The text is built only for a fault: this runs for every
                // vehicle of every tick.
                const float gap = ahead_pos[lane] - d;
                const float least = least_spacing(s, l, a);
                if (gap < 0.0f)
                    fault(trip_on_lane(car, l, lane) + " at " + std::to_string(d) +
                          " m passed trip " + std::to_string(a) + " at " +
                          std::to_string(ahead_pos[lane]) + " m");
                else if (gap < least)
                    fault(trip_on_lane(car, l, lane) + " is " + std::to_string(gap) +
                          " m behind trip " + std::to_string(a) + ", spacing below " +
                          std::to_string(least) + " m");
            }
            ahead_car[lane] = car;
            ahead_pos[lane] = d;
        }
    }
}

// The first and the last vehicle of every network lane, by position: what
// the check across nodes compares. Kept between ticks for its storage.
struct LaneEnds {
    std::vector<int>   first_car, last_car; // trip; 0 = lane empty
    std::vector<float> first_pos, last_pos; // m from the link start
};

// Calls fault(text) for each first vehicle of a lane that is closer to the
// last vehicle of its target lane on its next link than the least spacing
// of its own link (or has that vehicle behind it).
template <class Fault> void check_spacing_across_nodes(const Sim& s, LaneEnds& e, Fault&& fault) {
    const auto& v = s.vehicle;
    const auto& p = s.vehplot;
    const auto& lannum = s.lanexch.lannum;
    const int   lanes = s.link2.fvehlan.hi(); // network lanes
    e.first_car.assign(static_cast<std::size_t>(lanes) + 1, 0);
    e.last_car.assign(static_cast<std::size_t>(lanes) + 1, 0);
    e.first_pos.assign(static_cast<std::size_t>(lanes) + 1, 0.0f);
    e.last_pos.assign(static_cast<std::size_t>(lanes) + 1, 0.0f);
    const auto network_lane = [&](int l, int lane) {
        const int nlanes = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
        if (lane < 1 || lane > nlanes) return 0;
        const int ln = lannum(l, lane);
        return ln >= 1 && ln <= lanes ? ln : 0;
    };
    for (int l = 1; l <= s.link2.mlnum; ++l) {
        for (int i = 1, n = s.link2.ntqu(l); i <= n; ++i) {
            const int car = v.big(s.link2.nbqu(l) + i);
            if (car < 1 || car > kMaxTrips) continue;
            const int vid = s.vehindx.vehid(car);
            if (vid < 1 || vid > kMaxVehicles) continue;
            const int ln = network_lane(l, s.oddat.vlan(vid, 1));
            if (ln == 0) continue;
            const auto  at = static_cast<std::size_t>(ln);
            const float d = p.dis(vid, 1);
            if (e.first_car[at] == 0 || d > e.first_pos[at]) {
                e.first_car[at] = car;
                e.first_pos[at] = d;
            }
            if (e.last_car[at] == 0 || d < e.last_pos[at]) {
                e.last_car[at] = car;
                e.last_pos[at] = d;
            }
        }
    }
    for (int l = 1; l <= s.link2.mlnum; ++l) {
        if (s.link2.ntqu(l) < 1) continue;
        const float length = 1000.0f * s.link4.llength(l);
        for (int lane = 1; lane <= std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes); ++lane) {
            const int ln = network_lane(l, lane);
            if (ln == 0) continue;
            const int car = e.first_car[static_cast<std::size_t>(ln)];
            if (car == 0) continue;
            const int vid = s.vehindx.vehid(car);
            const int next = v.nxtlnk(vid, 1);
            if (next < 1 || next > s.link2.mlnum) continue;
            const int to = network_lane(next, s.oddat.vlan(vid, 2));
            if (to == 0) continue;
            const int leader = e.last_car[static_cast<std::size_t>(to)];
            if (leader == 0) continue;
            const float gap = length - e.first_pos[static_cast<std::size_t>(ln)] +
                              e.last_pos[static_cast<std::size_t>(to)];
            const float least = least_spacing(s, l, leader);
            if (gap < least)
                fault(trip_on_lane(car, l, lane) + " is " + std::to_string(gap) +
                      " m behind trip " + std::to_string(leader) + " on link " +
                      std::to_string(next) + " lane " + std::to_string(s.oddat.vlan(vid, 2)) +
                      ", spacing below " + std::to_string(least) + " m");
        }
    }
}

} // namespace velm
