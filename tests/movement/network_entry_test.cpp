// Network entry: due trips enter the best lane of their first link when it has
// room, else wait at their origin with their counters; the departure list is
// compacted to the trips still to enter.
#include "corridor_fixture.h"
#include "entry_fixture.h"

#include "core/movement/network_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::lines_of;
using testing_movement::Road;
using testing_movement::Traffic;

// Zone 1 feeds link 1 (lanes as asked, jam 7 m, 40 m at capacity, free-flow
// time 12.5 s), which leads to link 2 and on to zone 3.
struct Origin : Traffic {
    explicit Origin(int lanes = 2) {
        road({.l = 1, .from = 1, .to = 2, .lanes = lanes, .fretim = 12.5f, .cap = 40.0f});
        road({.l = 2, .from = 2, .to = 3});
        connect(1, 2);
        spilback(s);
    }
    void tick(int t10) { enternet(s, t10 / 10, t10); }
    int  lane_of(int car) const { return s.oddat.vlan(vid(car), 1); }
    void space(int k, int m) {
        s.lanexch.lstveh(lane_no(1, k), 2) = m;
        spilback(s);
    }
};

TEST(Enternet, TwoTripsForOneLinkInOneTickShareOutItsLanes) {
    Origin two(2);
    two.space(1, 200);
    two.space(2, 120);
    two.trip(1, 1, 3, 100.0f, {1, 2});
    two.trip(2, 1, 3, 100.0f, {1, 2});
    two.tick(1000);
    EXPECT_EQ(two.lane_of(1), 1) << "the first takes the lane with more space";
    EXPECT_EQ(two.lane_of(2), 2) << "its entry leaves lane 1 with no space";
    EXPECT_EQ(two.trips(1), (std::vector<int>{1, 2}));
    EXPECT_EQ(two.s.link2.obsmaxq(1), 2) << "the most observed grows with every entry";
    EXPECT_EQ(two.s.lanexch.lstveh(two.lane_no(1, 1), 2), 0);

    Origin one(1);
    one.trip(1, 1, 3, 100.0f, {1, 2});
    one.trip(2, 1, 3, 100.0f, {1, 2});
    one.tick(1000);
    EXPECT_EQ(one.trips(1), (std::vector<int>{1}));
    EXPECT_EQ(one.s.vehicle.strtrp(2, 2), -1.0f) << "the second waits at its origin";
    EXPECT_EQ(one.s.set1.totin, 1);
}

// Jam spacing 7 m and 40 m at capacity: a lane needs 0.8 x 40 + 0.2 x 7 = 33.4 m,
// counted as car following reads the spacing to the lane's last vehicle:
// the gap over that vehicle's weight (a car's at the least).
TEST(Enternet, BestLaneNeedsItsEntrySpaceAndClosedLanesOfferNone) {
    struct Case {
        const char*      name;
        std::vector<int> space;             // last vehicle of lanes 1, 2, m
        std::vector<int> closed;            // lanpro of lanes 1, 2 for class 1
        int              lane;              // 0 = deferred
        std::vector<int> weight = {10, 10}; // tenths of a car, last vehicle of lanes 1, 2
        float            pcu = 1.0f;        // of the trip
    };
    const std::vector<Case> cases = {
        {"33 m is too little", {33, 20}, {0, 0}, 0},
        {"34 m is enough", {20, 34}, {0, 0}, 2},
        {"ties keep the lower lane", {90, 90}, {0, 0}, 1},
        {"a closed lane counts 0 m", {500, 60}, {2, 0}, 2},
        {"every lane closed", {500, 500}, {1, 9}, 0},
        {"40 m behind a heavy vehicle of pcu 2 reads 20 m", {40, 20}, {0, 0}, 0, {20, 10}},
        {"60 m behind a heavy vehicle reads less than 34 m behind a car",
         {60, 34},
         {0, 0},
         2,
         {20, 10}},
        {"a lighter last vehicle gives no more room than a car", {30, 20}, {0, 0}, 0, {5, 1}},
        {"a heavy vehicle enters 34 m behind a car", {20, 34}, {0, 0}, 2, {10, 10}, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Origin r(2);
        for (int k = 1; k <= 2; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            r.s.link4.lanpro(r.lane_no(1, k), 1) = c.closed[i];
            r.s.lanexch.lstveh(r.lane_no(1, k), 6) = c.weight[i];
            r.space(k, c.space[i]);
        }
        r.trip(4, 1, 3, 50.0f, {1, 2});
        r.s.vehicle.pcu(4) = c.pcu;
        r.tick(500);
        if (c.lane == 0) {
            EXPECT_EQ(r.s.link2.ntqu(1), 0);
            EXPECT_EQ(r.s.vehicle.strtrp(4, 2), -1.0f);
        } else {
            ASSERT_EQ(r.s.link2.ntqu(1), 1);
            EXPECT_EQ(r.lane_of(4), c.lane);
        }
    }
}

TEST(Enternet, LinkFullOrWithoutEntrySpaceDefersWhateverTheLanes) {
    Origin full(2);
    full.s.link2.amaxq(1) = 0;
    full.trip(1, 1, 3, 10.0f, {1, 2});
    full.tick(100);
    EXPECT_EQ(full.s.vehicle.strtrp(1, 2), -1.0f);

    Origin blocked(2);
    blocked.s.link2.cmaxq(1) = -1;
    blocked.trip(1, 1, 3, 10.0f, {1, 2});
    blocked.tick(100);
    EXPECT_EQ(blocked.s.vehicle.strtrp(1, 2), -1.0f);
}

TEST(Enternet, ExpectedExitFromScheduleOnTimeAndFromTheWholeSecondAfterWaiting) {
    Origin r(1);
    r.trip(1, 1, 3, 100.0f, {1, 2});
    r.tick(1000);
    EXPECT_FLOAT_EQ(r.s.vehicle.dept(1), 112.5f);
    EXPECT_FLOAT_EQ(r.s.vehicle.arrt(1), 100.0f);
    EXPECT_FLOAT_EQ(r.s.vehicle.strtrp(1, 2), 100.0f);

    Origin w(1);
    w.space(1, 10);
    w.trip(1, 1, 3, 100.0f, {1, 2});
    w.tick(1000);
    ASSERT_EQ(w.s.vehicle.strtrp(1, 2), -1.0f);
    w.space(1, 100);
    w.tick(1037);
    EXPECT_FLOAT_EQ(w.s.vehicle.dept(1), 116.0f) << "trunc(12.5 + 103.7)";
    EXPECT_FLOAT_EQ(w.s.vehicle.strtrp(1, 2), 103.7f);
}

TEST(Enternet, CountersMoveOnTheFirstFailureAndOnEntryOnly) {
    Origin r(1);
    r.space(1, 10);
    r.trip(1, 1, 3, 20.0f, {1, 2});
    struct Expect {
        int   t10;
        int   space; // m before the tick; -1 unchanged
        int   tdep, totin, tenr, ntinv, maxpark;
        float state;
    };
    const std::vector<Expect> ticks = {
        {199, -1, 0, 0, 0, 0, 0, -2.0f}, // not due yet
        {200, -1, 1, 1, 0, 1, 1, -1.0f}, // due on the tick of its departure, no room
        {201, -1, 1, 1, 0, 1, 1, -1.0f}, // later failures change nothing
        {250, -1, 1, 1, 0, 1, 1, -1.0f}, {251, 80, 1, 0, 1, 0, 1, 25.1f}, // enters
        {252, -1, 1, 0, 1, 0, 1, 25.1f},
    };
    for (const auto& e : ticks) {
        SCOPED_TRACE("t10 " + std::to_string(e.t10));
        if (e.space >= 0) r.space(1, e.space);
        r.tick(e.t10);
        EXPECT_EQ(r.s.set1.tdep, e.tdep);
        EXPECT_EQ(r.s.set1.totin, e.totin);
        EXPECT_EQ(r.s.set1.tenr, e.tenr);
        EXPECT_EQ(r.s.invisible.ntinv(1), e.ntinv);
        EXPECT_EQ(r.s.invisible.maxpark(1), e.maxpark);
        EXPECT_FLOAT_EQ(r.s.vehicle.strtrp(1, 2), e.state);
    }
    EXPECT_EQ(r.s.invisible.tmaxpark(1), 20);
    EXPECT_EQ(r.s.nodes.dptrs(1, 3, 1), 1);
    EXPECT_EQ(r.trips(1), (std::vector<int>{1}));
}

TEST(Enternet, EntryStartsTheVehicleStateOnItsFirstLink) {
    Origin r(2);
    r.space(1, 60);
    r.space(2, 150);
    r.s.delay.linspd(1, 1) = 25.0f; // below the 40 km/h at capacity
    r.s.tolplaz.curtol(1, 2) = 1.25f;
    r.s.tolplaz.vehtol(6, 2) = 0.5f;
    r.trip(6, 1, 3, 30.0f, {1, 2}, 2);
    r.tick(300);
    const int vid = r.vid(6);
    ASSERT_GT(vid, 0);
    const auto& p = r.s.vehplot;
    EXPECT_EQ(r.s.oddat.vlan(vid, 1), 2);
    EXPECT_FLOAT_EQ(p.hdwy(vid, 1), 150.0f);
    EXPECT_FLOAT_EQ(p.hdwy(vid, 2), 10000.0f);
    EXPECT_FLOAT_EQ(p.dis(vid, 1), 0.0f);
    EXPECT_FLOAT_EQ(p.dis(vid, 3), -1000.0f);
    EXPECT_FLOAT_EQ(p.spd(vid, 1), 40.0f);
    EXPECT_FLOAT_EQ(p.spd(vid, 4), 40.0f);
    EXPECT_FLOAT_EQ(p.spd(vid, 3), 72.0f);
    EXPECT_FLOAT_EQ(p.accmod(vid, 3), 1.0f);
    EXPECT_EQ(r.s.vehicle.wait(vid, 1), kNotWaiting);
    EXPECT_EQ(r.s.vehicle.wait(vid, 2), 30);
    EXPECT_EQ(r.s.vehindx.lnchtm(vid, 1), -10);
    EXPECT_EQ(r.s.vehindx.lnchtm(vid, 2), 350);
    EXPECT_EQ(r.s.vehindx.lnchtm(vid, 4), 50);
    EXPECT_EQ(r.s.denhis.entden(vid), 1);
    EXPECT_EQ(r.s.lanexch.lstveh(r.lane_no(1, 2), 2), 0);
    EXPECT_EQ(r.s.lanexch.lstveh(r.lane_no(1, 1), 2), 60);
    EXPECT_FLOAT_EQ(r.s.tolplaz.vehtol(6, 1), 1.25f);
    EXPECT_FLOAT_EQ(r.s.tolplaz.vehtol(6, 2), 1.75f);
    // The link's toll sums take the toll when the vehicle leaves the link.
    EXPECT_EQ(r.s.link1.detper(1, 3, 2), 0);
    EXPECT_EQ(r.s.link1.detper(1, 6, 2), 0);
    EXPECT_FLOAT_EQ(r.s.link1.outflw(1, 1), 90.0f);
    EXPECT_FLOAT_EQ(r.s.oddat.totvtn(2, 2), 1.0f);
    EXPECT_EQ(r.s.vehicle.nxtlnk(vid, 1), 2);
    EXPECT_EQ(r.s.oddat.vlan(vid, 2), 1) << "link 2 has a single lane";
}

// A new vehicle enters at the speed of its link's traffic (100 km/h here),
// but no faster than lets it stop a jam spacing (7 m) behind the lane's
// last vehicle braking at the hardest braking (0.8 g), as that vehicle
// could, at the spacing car following will read (the gap over that
// vehicle's weight): a queue reaching back to the origin is met slowing.
TEST(Enternet, ANewVehicleEntersNoFasterThanStopsItBehindTheLanesLastVehicle) {
    struct Case {
        const char* name;
        int         space, last_kmh; // m to the lane's last vehicle, its speed
        bool        capped;
        int         weight = 10; // tenths of a car, the lane's last vehicle
    } const cases[] = {
        {"150 m to a standing vehicle", 150, 0, false},
        {"40 m to a standing vehicle", 40, 0, true},
        {"40 m to one moving at 100 km/h", 40, 100, false},
        {"80 m to a standing heavy vehicle of pcu 2, read as 40 m", 80, 0, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Origin r(1);
        r.s.delay.linspd(1, 1) = 100.0f;
        r.s.lanexch.lstveh(r.lane_no(1, 1), 4) = c.last_kmh;
        r.s.lanexch.lstveh(r.lane_no(1, 1), 6) = c.weight;
        r.space(1, c.space);
        r.trip(6, 1, 3, 30.0f, {1, 2});
        r.tick(300);
        const int vid = r.vid(6);
        ASSERT_GT(vid, 0);
        const float u = r.s.vehplot.spd(vid, 1);
        EXPECT_FLOAT_EQ(r.s.vehplot.spd(vid, 4), u);
        if (!c.capped) {
            EXPECT_FLOAT_EQ(u, 100.0f);
            continue;
        }
        const float room =
            static_cast<float>(c.space) * 10.0f / static_cast<float>(c.weight) - 7.0f;
        const float v = u / 3.6f, w = (u + 0.1f) / 3.6f;
        EXPECT_LE(v * 0.1f + v * v / (2.0f * 7.8448f), room + 0.01f);
        EXPECT_GT(w * 0.1f + w * w / (2.0f * 7.8448f), room);
    }
}

// A vehicle still changing out of a lane holds it until its change ends, and
// its followers there keep clear of it: a new vehicle reads its spacing to
// the lane from it (over its weight), not from the lane's last vehicle. Lane
// 2's last vehicle stands 150 m in; the changer, now in lane 1 (its last
// vehicle too), stands `at` m in.
TEST(Enternet, AVehicleChangingOutOfALaneHoldsItForEntry) {
    struct Case {
        const char* name;
        float       at;     // m, the changer
        int         weight; // tenths of a car, the changer
        int         ends;   // ticks until its change ends
        int         lane1;  // m to lane 1's last vehicle
        int         lane;   // 0 = deferred
        bool        capped; // its speed kept to stopping behind the changer
    } const cases[] = {
        {"a car changing out 20 m in", 20.0f, 10, 5, 20, 0, false},
        {"a car whose change has ended", 20.0f, 10, 0, 20, 2, false},
        {"a heavy vehicle changing out 60 m in reads 30 m", 60.0f, 20, 5, 60, 0, false},
        {"a car changing out 50 m in, met slowing", 50.0f, 10, 5, 40, 2, true},
        // The changer has just come into lane 1, whose record (taken before
        // it did) still reads 150 m: it holds lane 1 too.
        {"a car come into lane 1 20 m in after its record", 20.0f, 10, 5, 150, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Origin r(2);
        r.s.delay.linspd(1, 1) = 100.0f;
        r.trip(1, 1, 3, 10.0f, {1, 2});
        const int changer = r.on_link(1, 1, c.at, 20.0f);
        r.s.vehicle.pcu(1) = static_cast<float>(c.weight) / 10.0f;
        r.s.vehindx.lnchtm(changer, 1) = 300 + c.ends;
        r.s.vehindx.lnchtm(changer, 3) = 2;
        r.s.lanexch.lstveh(r.lane_no(1, 1), 6) = c.weight;
        r.s.lanexch.lstveh(r.lane_no(1, 2), 4) = 100;
        r.space(1, c.lane1);
        r.space(2, 150);
        r.trip(6, 1, 3, 30.0f, {1, 2});
        r.tick(300);
        if (c.lane == 0) {
            EXPECT_EQ(r.s.vehicle.strtrp(6, 2), -1.0f);
            continue;
        }
        ASSERT_GT(r.vid(6), 0);
        EXPECT_EQ(r.lane_of(6), c.lane);
        const float u = r.s.vehplot.spd(r.vid(6), 1);
        if (!c.capped) {
            EXPECT_FLOAT_EQ(u, 100.0f);
            continue;
        }
        const float room = c.at - 7.0f, v = u / 3.6f, w = (u + 0.1f) / 3.6f;
        EXPECT_LE(v * 0.1f + v * v / (2.0f * 7.8448f), room + 0.01f);
        EXPECT_GT(w * 0.1f + w * w / (2.0f * 7.8448f), room);
    }
}

// A new vehicle changes no lane over the first quarter of its link, and
// never beyond kNoChangeMaxM (50 m): links whose quarter is 10 m on each side
// of it.
TEST(Enternet, NoLaneChangeOverTheFirstQuarterOfTheLinkAtMost) {
    const struct {
        int quarter, kept; // m
    } rows[] = {{40, 40}, {60, 50}};
    for (const auto [quarter, kept] : rows) {
        Traffic r;
        r.road({.l = 1, .from = 1, .to = 2, .km = 4.0f * static_cast<float>(quarter) / 1000.0f});
        r.road({.l = 2, .from = 2, .to = 3});
        r.connect(1, 2);
        spilback(r.s);
        r.trip(1, 1, 3, 10.0f, {1, 2});
        enternet(r.s, 100, 1000);
        ASSERT_GT(r.vid(1), 0);
        EXPECT_EQ(r.s.vehindx.lnchtm(r.vid(1), 4), kept) << quarter;
    }
}

// A slot freed by one trip and handed to the next: the lane-change state of
// the old trip (walled off, weaving, a wish timer running, held by spill-back,
// low speed caps, a wall just ahead) must not reach the new one.
struct TwoLaneEntry : testing_movement::TrafficOn<testing_movement::Corridor> {
    TwoLaneEntry() {
        Corridor::road(1, 2, 0.3f, 60.0f, 40.0f, 120.0f, 1800.0f);
        Corridor::road(2, 2, 0.3f, 60.0f, 40.0f, 120.0f, 1800.0f);
        ends(1, 1, 2);
        ends(2, 2, 3);
        calibrate();
        connect(1, 2);
        spilback(s);
    }
};

TEST(Enternet, AReusedSlotStartsWithTheLaneChangeStateOfANewVehicle) {
    TwoLaneEntry r;
    r.trip(1, 1, 3, 1.0f, {1, 2});
    r.trip(2, 1, 3, 1.1f, {1, 2});
    for (int k = 0; k < 10; ++k) r.step([&] { enternet(r.s, r.t10 / 10, r.t10); });
    const int old_vid = r.vid(1);
    ASSERT_GT(old_vid, 0);
    auto& carwal = r.s.vehicle.carwal;
    carwal(old_vid, cw::kWallFactor) = 0.3f;
    carwal(old_vid, cw::kWeavingFactor) = 0.6f;
    carwal(old_vid, cw::kChangeWaited) = 2.5f; // s of a needed change not made
    carwal(old_vid, cw::kWishedLane) = 2.0f;
    for (int k : {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap})
        carwal(old_vid, k) = 5.0f;
    for (int k : {cw::kSoftWallKm, cw::kHardWallKm, cw::kNextSoftWallKm, cw::kNextHardWallKm})
        carwal(old_vid, k) = 0.02f;
    r.s.vehplot.splbck(old_vid) = 1;
    r.finish(1, 1);
    resetvid(r.s);

    // Trip 2 enters in the slot trip 1 left; its first decision follows.
    r.step([&] { enternet(r.s, r.t10 / 10, r.t10); });
    const int vid = r.vid(2);
    ASSERT_EQ(vid, old_vid) << "the slot is reused";
    ASSERT_EQ(r.trips(1), (std::vector<int>{2}));
    // As entry leaves it (the decision has since rewritten 1, 2, 4..6 and 8..12).
    EXPECT_FLOAT_EQ(carwal(vid, cw::kChangeWaited), 0.0f) << "no wish timer";
    EXPECT_FLOAT_EQ(carwal(vid, cw::kWishedLane), 0.0f) << "no lane wished";
    EXPECT_EQ(r.s.vehplot.splbck(vid), 0);
    // Unwalled, unweaving and without a wish, the spacing factor stays whole.
    EXPECT_FLOAT_EQ(r.s.vehindx.lanechan(vid), 1.0f);
    EXPECT_FLOAT_EQ(carwal(vid, cw::kWallFactor), 1.0f);
    EXPECT_FLOAT_EQ(carwal(vid, cw::kWeavingFactor), 1.0f);
}

TEST(Enternet, EntrySetsTheLaneChangeStateItsFirstDecisionReads) {
    Origin    r(2);
    const int vid0 = [&] {
        int vid = 0, flag = 0;
        setvid(r.s, 5, vid, flag);
        return vid;
    }();
    auto& carwal = r.s.vehicle.carwal;
    for (int k = 1; k <= kCarwalColumns; ++k) carwal(vid0, k) = -3.0f; // whatever the slot held
    r.s.vehplot.splbck(vid0) = 1;
    r.s.vehplot.held(vid0) = 1;
    r.trip(5, 1, 3, 10.0f, {1, 2});
    r.tick(100);
    ASSERT_EQ(r.vid(5), vid0);
    const float              vf = r.s.link1.spdvol(1, 7);
    const std::vector<float> expected = {1, 1, 0, vf, vf, vf, 0, 9999, 9999, 9999, 9999, vf};
    for (int k = 1; k <= kCarwalColumns; ++k)
        EXPECT_FLOAT_EQ(carwal(vid0, k), expected[static_cast<std::size_t>(k - 1)])
            << "carwal " << k;
    EXPECT_EQ(r.s.vehplot.splbck(vid0), 0);
    EXPECT_EQ(r.s.vehplot.held(vid0), 0);
}

// A link's toll: the last toll and the probe toll are the link's, the total
// adds it up; a free link after a tolled one sets both back to zero. The
// link's toll sums wait for the vehicle to leave the link. A trip that never
// paid a toll keeps zero entries (they are then left unwritten).
TEST(ChargeLinkToll, LastAndProbeTollFollowTheLinkAndTheTotalAddsUp) {
    Origin o;
    struct Case {
        float toll, last, total, probe;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 0.0f},
                          {1.25f, 1.25f, 1.25f, 1.25f},
                          {0.0f, 0.0f, 1.25f, 0.0f},
                          {0.5f, 0.5f, 1.75f, 0.5f},
                          {0.0f, 0.0f, 1.75f, 0.0f}};
    for (const Case& c : cases) {
        o.s.tolplaz.curtol(2, 1) = c.toll;
        charge_link_toll(o.s, 9, 2, 1);
        EXPECT_FLOAT_EQ(o.s.tolplaz.vehtol(9, 1), c.last) << c.toll;
        EXPECT_FLOAT_EQ(o.s.tolplaz.vehtol(9, 2), c.total) << c.toll;
        EXPECT_FLOAT_EQ(o.s.tolplaz.vehtol(9, 3), c.probe) << c.toll;
        EXPECT_EQ(o.s.link1.detper(2, 3, 1), 0) << c.toll;
        EXPECT_EQ(o.s.link1.detper(2, 6, 1), 0) << c.toll;
    }
}

TEST(Enternet, StopsAtTheFirstTripNotYetDue) {
    Origin r(2);
    r.trip(1, 1, 3, 10.0f, {1, 2});
    r.trip(2, 1, 3, 10.1f, {1, 2});
    r.trip(3, 1, 3, 10.0f, {1, 2}); // out of order: behind a trip not yet due
    r.tick(100);
    EXPECT_EQ(r.trips(1), (std::vector<int>{1}));
    EXPECT_EQ(r.vid(3), 0) << "never looked at";
    r.s.vehplot.dis(r.vid(1), 1) = 100.0f; // trip 1 has moved on
    r.space(1, 100);
    r.space(2, 100);
    r.tick(101);
    EXPECT_EQ(r.trips(1), (std::vector<int>{1, 2, 3}));
}

TEST(Enternet, TripsThatCannotBeRoutedAreAbandonedCountedAndFreed) {
    Origin r(1);
    r.s.graph1.macrzon(3) = -7;
    r.space(1, 10);
    r.trip(1, 1, 3, 10.0f, {});     // no path at all
    r.trip(2, 1, 411, 10.0f, {1});  // destination beyond the zones
    r.trip(3, 1, 3, 10.0f, {1, 2}); // defers, then loses its path
    r.tick(100);
    EXPECT_EQ(r.s.set1.tabnd, 2);
    EXPECT_EQ(r.s.set1.tdep, 3);
    EXPECT_EQ(r.s.set1.totin, 1);
    for (int car : {1, 2}) {
        EXPECT_EQ(r.vid(car), 0) << "slot released";
        EXPECT_FLOAT_EQ(r.s.vehicle.strtrp(car, 1), -1.0f);
        EXPECT_FLOAT_EQ(r.s.vehicle.strtrp(car, 2), 604800.0f);
    }
    const auto lines = lines_of(r.log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "-t:   10car:    1 orig:    1 micro:     3 macro:    7 vt:    1 nl:    0");
    EXPECT_NE(lines[1].find("Has invalid Micro-Dest"), std::string::npos);
    EXPECT_NE(lines[1].find("411"), std::string::npos);

    r.s.vehtre.tre_ind(3, 1) = 0;
    r.tick(101);
    EXPECT_EQ(r.s.set1.tabnd, 3);
    EXPECT_EQ(r.s.set1.totin, 0);
    EXPECT_EQ(r.s.invisible.ntinv(1), 0);
    EXPECT_EQ(r.s.set1.tdep, r.s.set1.tenr + r.s.set1.totin + r.s.set1.tabnd);
    EXPECT_EQ(r.s.vehindx.tvehid, 0);
}

TEST(Enternet, NoSlotLeftEndsTheStepAtOnce) {
    Origin r(2);
    r.trip(1, 1, 3, 10.0f, {1, 2});
    r.trip(2, 1, 3, 10.0f, {1, 2});
    r.s.vehindx.mvehid = kMaxVehicleSlots - 1;
    r.tick(100);
    EXPECT_EQ(r.trips(1), (std::vector<int>{1}));
    EXPECT_EQ(r.s.errcount.errt1, 1);
    EXPECT_FLOAT_EQ(r.s.vehicle.strtrp(2, 2), -2.0f) << "the second trip was not tried";
}

TEST(Enternet, DropsADepartureListEntryThatNamesNoTrip) {
    Origin r(2);
    r.trip(1, 1, 3, 10.0f, {1, 2});
    r.trip(2, 1, 3, 10.0f, {1, 2});
    r.s.vehicle.deplist(1) = 0;
    r.tick(100);
    EXPECT_EQ(r.trips(1), (std::vector<int>{2}));
    EXPECT_EQ(r.s.set2.nondept, 1);
    EXPECT_NE(r.log().find("departure-list entry"), std::string::npos);
}

TEST(Decdept, KeepsTheTripsStillToEnterInOrder) {
    Origin r(1);
    r.space(1, 10);
    for (int car = 1; car <= 5; ++car) r.trip(car, 1, 3, 10.0f, {1, 2});
    r.s.vehicle.strtrp(2, 2) = 12.0f;     // entered
    r.s.vehicle.strtrp(4, 2) = 604800.0f; // abandoned
    r.s.vehicle.strtrp(5, 2) = -1.0f;     // waiting
    int nondept = r.s.set2.nondept;
    decdept(r.s, 30, nondept, kMaxTrips);
    EXPECT_EQ(nondept, 3);
    std::vector<int> list;
    for (int i = 1; i <= 6; ++i) list.push_back(r.s.vehicle.deplist(i));
    EXPECT_EQ(list, (std::vector<int>{1, 3, 5, 0, 0, 0}));
    EXPECT_TRUE(r.log().empty());
}

TEST(Decdept, DropsATripNumberBeyondTheTableWithALogLine) {
    Origin r(1);
    r.trip(1, 1, 3, 10.0f, {1, 2});
    r.trip(2, 1, 3, 10.0f, {1, 2});
    r.s.vehicle.deplist(1) = 700;
    int nondept = 2;
    decdept(r.s, 60, nondept, 600);
    EXPECT_EQ(nondept, 1);
    EXPECT_EQ(r.s.vehicle.deplist(1), 2);
    EXPECT_EQ(r.s.vehicle.deplist(2), 0);
    EXPECT_EQ(lines_of(r.log()).at(0),
              " vehicle list corrupted at t=     60     1     2   700     0.0");
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
