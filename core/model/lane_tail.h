#pragma once
// The last vehicles of one lane of a link, read from the link's vehicle list.
#include "core/model/sim.h"

namespace velm {

// The slot of the nth vehicle from the back in lane r of link l (the last
// where nth is 1, the one in front of it where 2); 0 where the lane holds
// fewer.
inline int last_in_lane(const Sim& s, int l, int r, int nth = 1) {
    for (int i = s.link2.ntqu(l), base = s.link2.nbqu(l); i >= 1; --i) {
        const int car = s.vehicle.big(base + i);
        const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (vid >= 1 && vid <= kMaxVehicleSlots && s.oddat.vlan(vid, 1) == r && --nth == 0)
            return vid;
    }
    return 0;
}

} // namespace velm
