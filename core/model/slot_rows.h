#pragma once
// The hot values of a vehicle slot in two rows: what the speed update and the
// lane decision read and write for one vehicle lies in 216 bytes instead of a
// row or a line in each of seventeen tables. The first row, 32 bytes, holds
// the position, lane and speed that the list passes (sorting, lane heads,
// side followers, position update) read for every vehicle; the second holds
// the rest, in the order the speed update first reads it. The tables keep
// their names, indexes and modules; only where their entries lie is decided
// here.
#include "core/model/array.h"
#include "core/model/limits.h"
#include "core/model/mod_oddat.h"
#include "core/model/mod_vehicle.h"
#include "core/model/mod_vehindx.h"
#include "core/model/mod_vehplot.h"

namespace velm {

struct SlotRows {
    static constexpr int kPlaceWords = 8;
    static constexpr int kWords = 47;

    RowBlock places{"slot places", 1, kMaxVehicles, kPlaceWords};
    RowBlock rows{"slot rows", 1, kMaxVehicles, kWords};

    SlotRows(mod_vehindx& vx, mod_oddat& od, mod_vehicle& veh, mod_vehplot& pl) {
        pl.dis.place(places, 0);
        od.vlan.place(places, 3); // two bytes of word 3
        pl.spd.place(places, 4);
        int        w = 0;
        const auto at = [&w](int n) {
            const int first = w;
            w += n;
            return first;
        };
        pl.hdwy.place(rows, at(3));
        vx.lanechan.place(rows, at(1));
        const int codes = at(2); // driver factors in 16 bits, then the two 8-bit marks
        od.rhead.place(rows, codes);
        pl.held.place(rows, codes + 1, 2);
        pl.splbck.place(rows, codes + 1, 3);
        veh.carwal.place(rows, at(kCarwalColumns));
        pl.accmod.place(rows, at(4));
        pl.pre_spd.place(rows, at(6));
        veh.nxtlnk.place(rows, at(3)); // five 16-bit links and indexes
        od.vsigstp.place(rows, at(4));
        veh.vacc.place(rows, at(2));
        veh.wait.place(rows, at(5));
        vx.lnchtm.place(rows, at(4));
        veh.pspd.place(rows, at(1));
        if (w != kWords) detail::bad_placement("(all)", "slot rows", "words left over");
    }
    SlotRows(const SlotRows&) = delete;
    SlotRows& operator=(const SlotRows&) = delete;
};

} // namespace velm
