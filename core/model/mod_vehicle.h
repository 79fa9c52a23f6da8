#pragma once
// Per-trip schedule and statistics, per-vehicle movement state, the link
// vehicle lists and the departure queue. Trip car = 1..560000, network slot
// vid = 1..380000.
#include "core/model/array.h"
#include "core/model/limits.h"

namespace velm {

inline constexpr float kNotDeparted = -2.0f;   // strtrp(car, 2) of a trip not yet departed
inline constexpr float kNoWallFound = 9999.0f; // carwal's walls ahead while none lies ahead
inline constexpr int   kCarwalColumns = 12;    // carwal(vid, 1..12)

// Columns of carwal(vid, k), what the lane decision hands the speed update.
namespace cw {
inline constexpr int kWallFactor = 1;      // 1 short of the lane's soft wall, 0 from its hard wall
inline constexpr int kWeavingFactor = 2;   // the current lane's weaving factor, 1 none
inline constexpr int kChangeWaited = 3;    // s a needed lane change has waited, 0 after a change
inline constexpr int kCooperationCap = 4;  // km/h, the free speed: no cooperation lowers it
inline constexpr int kNeighbourCap = 5;    // km/h the neighbour lanes' speeds allow
inline constexpr int kWisherCap = 6;       // km/h leaving room for a wisher in front
inline constexpr int kWishedLane = 7;      // lane of the needed change not made, 0 none
inline constexpr int kSoftWallKm = 8;      // km to the current lane's soft wall
inline constexpr int kHardWallKm = 9;      // km to the current lane's hard wall
inline constexpr int kNextSoftWallKm = 10; // km to the next link's weaving soft wall
inline constexpr int kNextHardWallKm = 11; // km to the next link's weaving hard wall
inline constexpr int kIncidentCap = 12;    // km/h the incident factor allows
static_assert(kIncidentCap == kCarwalColumns);
} // namespace cw

struct mod_vehicle {
    // --- per trip ----------------------------------------------------------
    Array1<Int16> norig{"norig", kMaxTrips}; // origin zone node
    Array1<Int16> ndest{"ndest", kMaxTrips}; // destination zone node
    // s: scheduled departure, then the expected time of reaching the end of the
    // current link; -1 after arrival; dept(trips + 1) = 0 ends the list.
    Array1<float> dept{"dept", kMaxTrips};
    Array1<float> arrt{"arrt", kMaxTrips}; // s, entry into the current link; at the end arrival
    // (1) scheduled departure, -1 = no first link; (2) -2 not departed, -1
    // waiting at the origin, 604800 abandoned, else the entry time; (3) unused.
    Array2<float>    strtrp{"strtrp", kMaxTrips, 3};
    Array1<float>    pcu{"pcu", kMaxTrips};          // passenger-car equivalents
    RowArray2<float> stpdel{"stpdel", kMaxTrips, 4}; // s: stopped link/trip, delay link/trip
    RowArray2<float> vaccel{"vaccel", kMaxTrips, 2}; // acceleration-noise sums: link, trip
    Array2<float>    envt{"envt", kMaxTrips, 7};     // fuel l, HC CO NOx CO2 PM g, energy kW s
    Array1<int>      deplist{"deplist", kMaxTrips};  // departure queue, trip numbers

    // --- per network slot --------------------------------------------------
    // (1) next link, -99 unknown, -1 trip ends here; (2) its connection index;
    // (3) turn type; (4) link after next, 0 none; (5) its connection index.
    RowArray2<Int16> nxtlnk{"nxtlnk", kMaxVehicles, 5, kInRowBlock};
    Array2<Int8> nxttrn{"nxttrn", kMaxVehicles, 2}; // turn types 0..3 current->next, next->after
    Array2<int>  dstbeh{"dstbeh", kMaxVehicles, 2}; // nearest follower right (1), left (2)
    // s: (1) waiting at the link end since, 999999 none; (2) last time faster
    // than the waiting threshold; (4) gap-acceptance hold, 0.1 s; (5) the same
    // for a refusal other than for another head's turn, 0.1 s.
    RowArray2<int>     wait{"wait", kMaxVehicles, 5, kInRowBlock};
    RowArray2<float>   vacc{"vacc", kMaxVehicles, 2, kInRowBlock}; // m/s2: last step, smoothed
    BlockArray1<float> pspd{"pspd", kMaxVehicles};                 // km/h of the lane chosen last
    Array1<int>        vehdiv{"vehdiv", kMaxVehicles};             // en-route path replacements
    // Lane-decision results for the speed update; the columns are named in
    // namespace cw above.
    RowArray2<float> carwal{"carwal", kMaxVehicles, kCarwalColumns, kInRowBlock};
    // Fuel l, HC CO NOx CO2 PM g, energy kW s on the current link: (k, 2), the
    // third index kept at 2 as the link's share of the trip's totals.
    Array3<float> envir{"envir", 1, kMaxVehicles, 1, 7, 2, 2};

    // --- per link and link lists -------------------------------------------
    Array2<float> laccel{"laccel", kMaxLinks, 2}; // acceleration-noise sums of leaving vehicles
    Array1<int>   big{"big", kVehicleStore};      // link vehicle lists, front first
};

} // namespace velm
