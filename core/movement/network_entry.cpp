// Network entry: trips whose departure time has come enter the first link of
// their path, in departure order, when the link can store another vehicle and
// its best lane has room at the upstream end; the others wait at their origin
// and try again every tick. Every 30 s the departure list keeps only the trips
// still to enter.
#include "core/movement/network_entry.h"

#include "core/io/writers.h"
#include "core/movement/car_following.h"
#include "core/movement/movement.h"
#include "core/movement/vehicle_slots.h"
#include "core/routing/routing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velm {

namespace {

constexpr float kDeferred = -1.0f;        // strtrp(car, 2) of a trip waiting at its origin
constexpr float kCapacityShare = 0.8f;    // entry space: this share of the spacing at capacity
constexpr float kJamShare = 0.2f;         // plus this share of the jam spacing
constexpr int   kNoChangeTicks = 50;      // ticks after entry without a lane change
constexpr float kFirstHeadway = 10000.0f; // m, the headway of the last car-following update
constexpr float kNotDrawn = -1000.0f;     // dis(vid, 3) of a vehicle not drawn on this link

bool valid_trip(int car) {
    return car >= 1 && car <= kMaxTrips;
}

// The class's routing method recomputes the path at every entry attempt (a
// walk on unchanged trees is not traced again).
bool recompute_path(const Sim& s, int vt) {
    const int m = s.set1.tremet(vt);
    return (m == 2 || m == 3 || m > 8) && s.set1.trefrq(vt, 1) > 0;
}

// Removes an entry that names no trip from the departure list.
void drop_entry(Sim& s, int t, int pos) {
    auto&     dl = s.vehicle.deplist;
    auto&     n = s.set2.nondept;
    const int last = std::min(n, kMaxTrips);
    wfree(s.units, kUnitRunLog, " enternet: departure-list entry", pos, " holds trip", dl(pos),
          "; dropped at t=", t);
    for (int i = pos; i < last; ++i) dl(i) = dl(i + 1);
    dl(last) = 0;
    n = last - 1;
}

// A trip that cannot be routed gives up at its origin: it leaves every count
// of waiting trips, is counted as abandoned and gives back its slot.
void abandon(Sim& s, int car, int o) {
    auto& st = s.vehicle.strtrp;
    if (st(car, 2) == kNotDeparted) {
        s.set1.tdep += 1; // it became due all the same
    } else if (st(car, 2) == kDeferred) {
        s.set1.totin -= 1;
        if (o >= 1 && o <= kMaxZones) s.invisible.ntinv(o) -= 1;
    }
    st(car, 1) = -1.0f;
    st(car, 2) = static_cast<float>(kNever);
    s.set1.tabnd += 1;
    rstvid(s, car);
}

// What a vehicle entering lane k of link l would follow, as car following
// reads it the next tick: the spacing (m, the gap over the weight of what
// ends it) and that vehicle's speed (km/h).
struct Ahead {
    float room = 0.0f;
    float kmh = 0.0f;
};

// The lane's last vehicle; or a vehicle behind it still changing out of the
// lane, which holds both lanes until its change ends and which the lane's
// followers keep clear of until then; or one behind it in the lane already,
// which changed into it after the lane's record was taken (this tick). The
// vehicles nearest the link's start are the last of its list.
Ahead ahead_in_lane(const Sim& s, int l, int k, int t10) {
    const auto& lx = s.lanexch;
    const int   ln = lx.lannum(l, k);
    const int   last_at = lx.lstveh(ln, 2);
    Ahead a{static_cast<float>(last_at) / weight(static_cast<float>(lx.lstveh(ln, 6)) / 10.0f),
            static_cast<float>(lx.lstveh(ln, 4))};
    const auto& big = s.vehicle.big;
    const auto& lnchtm = s.vehindx.lnchtm;
    const int   base = s.link2.nbqu(l);
    for (int i = s.link2.ntqu(l); i >= 1; --i) {
        const int car = big(base + i);
        const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (vid < 1) continue;
        const float at = s.vehplot.dis(vid, 1);
        if (!(at < static_cast<float>(last_at))) break;
        const bool in_lane = s.oddat.vlan(vid, 1) == k;
        if (!in_lane && (lnchtm(vid, 1) - t10 < 1 || lnchtm(vid, 3) != k)) continue;
        const float room = at / weight(s.vehicle.pcu(car));
        if (room < a.room) a = {room, s.vehplot.spd(vid, 1)};
    }
    return a;
}

// Best lane of link l for class vt: the most free space at the upstream end
// as car following will read it (in ahead), a lane closed to the class
// counting 0 m; ties keep the lower lane. best holds the metres to the
// lane's last vehicle.
void best_lane(const Sim& s, int l, int vt, int t10, int& lane, int& best, Ahead& ahead) {
    lane = -1;
    best = -1;
    ahead = {-1.0f, 0.0f};
    const int lanes = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
    for (int k = 1; k <= lanes; ++k) {
        const int   ln = s.lanexch.lannum(l, k);
        const bool  closed = s.link4.lanpro(ln, vt) > 0;
        const Ahead a = closed ? Ahead{} : ahead_in_lane(s, l, k, t10);
        if (a.room > ahead.room) {
            lane = k;
            best = closed ? 0 : s.lanexch.lstveh(ln, 2);
            ahead = a;
        }
    }
}

void place_on_first_link(Sim& s, int car, int vid, int l, int lane, int best, const Ahead& ahead,
                         int t, int t10, float tm) {
    const int  vt = s.oddat.vtyp(car);
    const int  o = s.vehicle.norig(car);
    const int  d = s.vehicle.ndest(car);
    auto&      v = s.vehicle;
    auto&      st = v.strtrp;
    const bool deferred = st(car, 2) == kDeferred;

    s.nodes.dptrs(o, d, vt) += 1;
    v.arrt(car) = tm;
    s.link2.ntqu(l) += 1;
    s.link2.obsmaxq(l) = std::max(s.link2.obsmaxq(l), s.link2.ntqu(l));
    v.big(s.link2.nbqu(l) + s.link2.ntqu(l)) = car;

    // A trip that waited runs from its real entry, in whole seconds; one on
    // time from its schedule.
    if (deferred)
        v.dept(car) = static_cast<float>(static_cast<int>(s.delay.fretim(l) + tm));
    else
        v.dept(car) += s.delay.fretim(l);

    s.set1.tenr += 1;
    if (deferred) {
        s.set1.totin -= 1;
        s.invisible.ntinv(o) -= 1;
    } else {
        s.set1.tdep += 1;
    }
    st(car, 2) = tm;
    s.oddat.totvtn(vt, 2) += 1.0f;

    auto& p = s.vehplot;
    s.oddat.vlan(vid, 1) = lane;
    p.hdwy(vid, 1) = static_cast<float>(best);
    p.hdwy(vid, 2) = kFirstHeadway;
    p.dis(vid, 1) = 0.0f;
    p.dis(vid, 2) = 0.0f;
    p.dis(vid, 3) = kNotDrawn;
    v.pspd(vid) = 0.0f;
    s.vehindx.lanechan(vid) = 1.0f;
    // It enters at the speed of the link's traffic, at capacity at least, but
    // no faster than lets it stop behind what it follows braking at the
    // hardest braking, as that could, at the spacing car following will read:
    // a queue reaching back to the network's edge, or a heavy vehicle just
    // ahead, is met slowing, not with a drop in the first tick.
    const float jam = s.link5.minhd(l, 1);
    const float speed = std::min(
        std::max(s.delay.linspd(l, 1), s.link1.spdvol(l, sv::kCapacitySpeed)),
        safe_speed(ahead.room - standstill_spacing(jam, 1.0f), ahead.kmh, kHardestBraking));
    p.spd(vid, 1) = speed;
    p.spd(vid, 2) = speed;
    p.spd(vid, 4) = speed;
    p.spd(vid, 3) = s.link1.spdvol(l, sv::kFreeSpeed);

    v.wait(vid, 1) = kNotWaiting;
    v.wait(vid, 2) = t;
    v.wait(vid, 3) = 0;
    v.wait(vid, 4) = 0;
    v.wait(vid, 5) = 0;
    s.vehindx.presig(vid) = 0;
    v.vacc(vid, 1) = 0.0f;
    v.vacc(vid, 2) = 0.0f;
    p.accmod(vid, 1) = 0.0f;
    p.accmod(vid, 2) = 0.0f;
    p.accmod(vid, 3) = 1.0f;
    p.accmod(vid, 4) = 0.0f;
    s.denhis.entden(vid) = s.link2.ntqu(l);
    s.oddat.vsigstp(vid, 1) = 0;
    s.oddat.vsigstp(vid, 2) = 0;
    s.oddat.vsigstp(vid, 3) = 0;
    s.oddat.vsigstp(vid, 4) = 0;
    v.vehdiv(vid) = 0;
    s.lanexch.lstveh(s.lanexch.lannum(l, lane), 2) = 0; // its last vehicle is at the start

    auto& lnchtm = s.vehindx.lnchtm;
    lnchtm(vid, 1) = -10;
    lnchtm(vid, 2) = t10 + kNoChangeTicks;
    lnchtm(vid, 4) =
        std::min(kNoChangeMaxM, static_cast<int>(kMetresPerKm * s.link4.llength(l) / 4.0f));
    for (int k = 1; k <= 10; ++k) p.dis_his(vid, k) = 0;

    // Lane-change state of a new vehicle: no wall, no weaving, no wish, caps
    // at the free speed and no wall found yet. A reused slot still holds the
    // last trip's values, which the first lane decision would read.
    auto&       carwal = v.carwal;
    const float vf = s.link1.spdvol(l, sv::kFreeSpeed);
    carwal(vid, cw::kWallFactor) = carwal(vid, cw::kWeavingFactor) = 1.0f;
    carwal(vid, cw::kChangeWaited) = carwal(vid, cw::kWishedLane) = 0.0f;
    for (const int k : {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap})
        carwal(vid, k) = vf;
    for (const int k : {cw::kSoftWallKm, cw::kHardWallKm, cw::kNextSoftWallKm, cw::kNextHardWallKm})
        carwal(vid, k) = kNoWallFound;
    p.splbck(vid) = 0;
    p.held(vid) = 0;

    charge_link_toll(s, car, l, vt);
    nextlane(s, car, t, v.nxtlnk(vid, 1), l, 3);
    s.busstop.buswait(vid) = kNotWaiting;
    s.link1.outflw(l, 1) += kFlowStep;
    v.vaccel(car, 1) = 0.0f;
    v.vaccel(car, 2) = 0.0f;
}

// One entry attempt of trip car. False when no slot was left: the whole entry
// step ends.
bool try_to_enter(Sim& s, int car, int t, int t10, float tm) {
    int vid = 0;
    int flag = 0;
    setvid(s, car, vid, flag);
    if (flag == 1) return false;

    const int vt = s.oddat.vtyp(car);
    const int o = s.vehicle.norig(car);
    const int d = s.vehicle.ndest(car);
    auto&     st = s.vehicle.strtrp;
    if (d < 1 || d > kMaxZones) {
        wfree(s.units, kUnitRunLog, " At time ;", t, " Car:", car, " from o:", o,
              " Has invalid Micro-Dest ", d);
        abandon(s, car, o);
        return true;
    }
    if (o < 1 || o > kMaxZones || vt < 1 || vt > kClasses) {
        wfree(s.units, kUnitRunLog, " At time ;", t, " Car:", car, " Has invalid origin", o,
              " or class", vt);
        abandon(s, car, o);
        return true;
    }
    if (recompute_path(s, vt)) entry_path(s, car, t);

    const int first = s.vehtre.tre_ind(car, 1);
    const int l = first >= 1 && first <= kMaxPathEntries ? s.vehtre.vehtre(first, 1) : 0;
    s.oddat.curlnk(vid) = l;
    s.vehtre.tre_ind(car, 4) = 1;
    if (l < 1 || l > kMaxLinks) {
        s.units.line(kUnitRunLog, "-t:" + fmt_i(t, 5) + "car:" + fmt_i(car, 5) +
                                      " orig:" + fmt_i(o, 5) + " micro: " + fmt_i(d, 5) +
                                      " macro:" + fmt_i(std::abs(s.graph1.macrzon(d)), 5) +
                                      " vt:" + fmt_i(vt, 5) + " nl:" + fmt_i(l, 5));
        abandon(s, car, o);
        return true;
    }
    new_link(s, car, 2);

    bool  enters = false;
    int   lane = -1;
    int   best = -1;
    Ahead ahead;
    if (s.link2.cmaxq(l) >= 0 && s.link2.ntqu(l) < s.link2.amaxq(l)) {
        best_lane(s, l, vt, t10, lane, best, ahead);
        const float need = kCapacityShare * s.link5.minhd(l, 3) + kJamShare * s.link5.minhd(l, 1);
        enters = lane >= 1 && ahead.room >= need;
    }
    if (enters) {
        place_on_first_link(s, car, vid, l, lane, best, ahead, t, t10, tm);
    } else if (st(car, 2) == kNotDeparted) {
        // The first failed attempt: the trip now waits at its origin.
        st(car, 2) = kDeferred;
        s.set1.tdep += 1;
        s.set1.totin += 1;
        auto& inv = s.invisible;
        inv.ntinv(o) += 1;
        if (inv.ntinv(o) > inv.maxpark(o)) {
            inv.maxpark(o) = inv.ntinv(o);
            inv.tmaxpark(o) = t;
        }
    }
    return true;
}

} // namespace

void charge_link_toll(Sim& s, int car, int l, int vt) {
    const float c = s.tolplaz.curtol(l, vt);
    auto&       tol = s.tolplaz.vehtol;
    // A free link entered by a trip whose last toll was zero changes nothing
    // (the total, never -0, gains +0): the trip's toll entries are not written,
    // so a run without tolls never touches their pages.
    if (is_plus_zero(c) && is_plus_zero(tol(car, 1)) && is_plus_zero(tol(car, 3))) return;
    tol(car, 1) = c;
    tol(car, 2) += c;
    tol(car, 3) = c;
}

void enternet(Sim& s, int t, int t10) {
    const float tm = static_cast<float>(t10) / kTicksPerSecond;
    auto&       st2 = s.set2;
    const auto& dl = s.vehicle.deplist;
    const auto& sched = s.vehicle.strtrp;
    st2.nxtcar = 1;
    while (st2.nxtcar <= std::min(st2.nondept, kMaxTrips)) {
        const int car = dl(st2.nxtcar);
        if (!valid_trip(car)) {
            drop_entry(s, t, st2.nxtcar);
            continue;
        }
        if (sched(car, 1) > tm) break;
        if (sched(car, 2) < 0.0f && !try_to_enter(s, car, t, t10, tm)) return;
        st2.nxtcar += 1;
    }
}

void decdept(Sim& s, int t, int& nondept, int maxtrp) {
    auto&     dl = s.vehicle.deplist;
    const int top = std::min(maxtrp, kMaxTrips);
    int       kept = 0;
    int       i = 1;
    for (; i <= kMaxTrips && dl(i) > 0; ++i) {
        const int car = dl(i);
        if (car > top) {
            std::string line = " vehicle list corrupted at t= " + fmt_i(t, 6) + fmt_i(i, 6) +
                               fmt_i(nondept, 6) + fmt_i(car, 6);
            if (car <= kMaxTrips) line += fmt_f(s.vehicle.strtrp(car, 2), 8, 1);
            s.units.line(kUnitRunLog, line);
            continue; // dropped
        }
        if (s.vehicle.strtrp(car, 2) < 0.0f) {
            ++kept;
            dl(kept) = car;
            if (kept < i) dl(i) = 0;
        }
    }
    // Entries left behind by trips that entered would be read again next time.
    for (int j = kept + 1; j < i; ++j) dl(j) = 0;
    nondept = kept;
}

} // namespace velm
