#pragma once
// The last vehicle of one lane of a link, read from the link's vehicle list.
#include "core/model/sim.h"

namespace velm {

// The slot of the last vehicle in lane r of link l (the first of that lane
// from the back of the link's list); 0 where the lane holds none.
inline int last_in_lane(const Sim& s, int l, int r) {
    for (int i = s.link2.ntqu(l), base = s.link2.nbqu(l); i >= 1; --i) {
        const int car = s.vehicle.big(base + i);
        const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (vid >= 1 && vid <= kMaxVehicleSlots && s.oddat.vlan(vid, 1) == r) return vid;
    }
    return 0;
}

} // namespace velm
