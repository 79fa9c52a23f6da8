// The lane-decision pass: detector counts, lane leaders (next link's tail,
// the lane's own end, vehicles already placed, lane changes in progress), the
// headway and leader data handed to car following, and bad lane numbers.
#include "core/control/signal_indications.h"
#include "core/model/stop_codes.h"
#include "core/movement/car_following.h"
#include "core/movement/lane_decisions.h"
#include "movement/corridor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velm::testing_movement {
namespace {
namespace VELM_UNITY_ID {

// A tick at which a vehicle more than 100 m from the end evaluates only its
// own lane and (for trips 1..5) neither refreshes its look-ahead nor its
// target lane.
constexpr int kQuietTick = 3;

// Link 1: `lanes` lanes, 300 m, free speed 100; link 2: `next_lanes` lanes,
// free speed 50. With `crossing`, link 1 runs east into link 2 and ends at
// a stop sign, across the path of link 3 running south into link 4.
struct Pass : Corridor {
    explicit Pass(int lanes = 1, int next_lanes = 1, bool crossing = false) {
        road(1, lanes, 0.3f, 100.0f, 60.0f, 140.0f, 2000.0f);
        road(2, next_lanes, 0.5f, 50.0f, 30.0f, 140.0f, 2000.0f);
        if (crossing) {
            road(3, 1, 0.3f, 50.0f, 30.0f, 140.0f, 2000.0f);
            road(4, 1, 0.3f, 50.0f, 30.0f, 140.0f, 2000.0f);
        }
        calibrate();
        if (!crossing) return;
        const float heading[] = {0.0f, 0.0f, 0.0f, 270.0f, 270.0f}; // east, east, south, south
        for (int l = 1; l <= 4; ++l) {
            s.graph1.ang(l) = heading[l];
            s.link3.signal(l, 1) = kIndicationNoSignal; // every movement may go
            s.link3.signal(l, 2) = 111;
            s.link3.signal(l, 3) = 11111;
        }
        s.opsgap.stopsign(1) = kStopSign;
        s.link1.opslin(1, 1) = 3;
        s.link1.opsgap(1, 1) = 400; // a critical gap of 4 s
    }
    // Trip car heads link 3, at 50 km/h 0.5 s from its line at tick `tick`,
    // bound for link 4: trip 1's gap is refused.
    void crossing_head(int car, int tick) {
        const int q = add(car, 3, 1, 293.0f, 50.0f);
        s.link2.fvehlan(lane_no(3, 1)) = car;
        s.vehicle.nxtlnk(q, 1) = 4;
        s.oddat.vlan(q, 2) = 1;
        s.vehicle.dept(car) = static_cast<float>(tick) / 10.0f + 0.5f;
        s.vehplot.accmod(q, 3) = 2.0f;
    }
    int vehicle(int car, int lane, float pos, float speed) {
        const int vid = add(car, 1, lane, pos, speed);
        s.vehicle.dept(car) = 100.0f; // far from the link end in time
        return vid;
    }
    void run(int tick = kQuietTick) {
        t10 = tick;
        s.control.t10 = tick;
        lanpos(s, -1, tick);
        vehpos5(s, tick);
    }
    float hdwy(int car) const { return s.vehplot.hdwy(vid(car), 1); }
    // Trip 2 heads link 1 at pos m and kmh, due at its line `due` s on,
    // turning right at a signal into link 2 (link 1 runs north here), which
    // ends in a car 100 m in; trip 30 heads link 3, running east straight on
    // into the same lane of link 2 (crossing_head). Returns trip 2's slot.
    int turns_into_joiners_lane(float pos, float kmh, float due) {
        s.graph1.ang(1) = 90.0f;
        s.graph1.ang(3) = 0.0f;
        s.opsgap.stopsign(1) = kSignalised;
        const int v = vehicle(2, 1, pos, kmh);
        bound_for_lane1(v);
        s.vehicle.dept(2) = static_cast<float>(kQuietTick) / 10.0f + due;
        link2_tail(100, 20);
        crossing_head(30, kQuietTick);
        s.vehicle.nxtlnk(vid(30), 1) = 2;
        return v;
    }
    // Vehicle v is bound for lane 1 of link 2.
    void bound_for_lane1(int v) {
        s.vehicle.nxtlnk(v, 1) = 2;
        s.vehicle.nxtlnk(v, 2) = 1;
        s.oddat.vlan(v, 2) = 1;
    }
    // Where the braking bound holds a head behind link 2's tail t m into it:
    // the transfer lets it in once that tail is a jam spacing and a metre of
    // entry space on, in whole metres (9 m for 1000/140 m), and it stands a
    // jam spacing (1000/140 m) behind.
    static float held_behind(float t) { return 300.0f + t + 1000.0f / 140.0f - 9.0f; }
    // The last vehicle of link 2's lane 1: a car `at` m into it at kmh.
    void link2_tail(int at, int kmh) {
        const int nlan = lane_no(2, 1);
        s.lanexch.lstveh(nlan, 2) = at;
        s.lanexch.lstveh(nlan, 4) = kmh;
        s.lanexch.lstveh(nlan, 6) = 10;
    }
    // Trips 1 and 2, the heads of link 1's two lanes, take their first
    // connection; each lane of link 2 ends in a car 30 m in at 20 km/h, and a
    // car has left each lane of link 1.
    void tails_30m_in() {
        for (int k = 1; k <= 2; ++k) {
            s.vehicle.nxtlnk(vid(k), 2) = 1;
            const int nlan = lane_no(2, k);
            s.lanexch.lstveh(nlan, 2) = 30;
            s.lanexch.lstveh(nlan, 4) = 20;
            s.lanexch.lstveh(nlan, 6) = 10;
            s.lanexch.lstveh(lane_no(1, k), 5) = 10;
        }
    }
    // Two lane heads of link 1 bound for link 2, aiming at the given lanes of
    // it; link 2's lane 1 has 70 m more room than its lane 2, and lane 2 of
    // link 1 may aim at either.
    void bound_for_link2(int a, int lane_a, int b, int lane_b) {
        for (const int v : {a, b}) {
            s.vehicle.nxtlnk(v, 1) = 2;
            s.vehicle.nxtlnk(v, 2) = 1;
        }
        s.oddat.vlan(a, 2) = lane_a;
        s.oddat.vlan(b, 2) = lane_b;
        s.lanexch.nxtlan(lane_no(1, 2), 1, 1) = 2;
        s.lanexch.nxtlan(lane_no(1, 2), 1, 2) = 1;
        s.lanexch.lstveh(lane_no(2, 1), 2) = 100;
        s.lanexch.lstveh(lane_no(2, 2), 2) = 30;
    }
};

TEST(LanePass, DetectorCountsNearTheEnd) {
    Pass      r;
    const int lane = r.lane_no(2, 1);
    r.s.lnkvdet.lnkdet(lane, 3) = 4; // left from an earlier tick on an empty link
    r.s.lnkvdet.lnndet(lane) = 9;
    const int near = r.lane_no(1, 1);
    r.vehicle(1, 1, 250.0f, 30.0f);
    r.s.oddat.vtyp(1) = 2;
    r.run(kQuietTick);
    EXPECT_EQ(r.s.lnkvdet.lnkdet(lane, 3), 0);
    EXPECT_EQ(r.s.lnkvdet.lnndet(lane), 9); // rebuilt on whole seconds only
    EXPECT_EQ(r.s.lnkvdet.lnkdet(near, 2), 1);
    r.run(10);
    EXPECT_EQ(r.s.lnkvdet.lnndet(lane), 0);
    EXPECT_EQ(r.s.lnkvdet.lnndet(near), 1);
}

// Link 1 is 300 m long: a vehicle a metre on each side of kNearEnd (100 m).
TEST(LanePass, CountedForTheActuatedCallsOnlyNearTheEnd) {
    const struct {
        float from_end; // m
        int   calls;
    } rows[] = {{99.0f, 1}, {101.0f, 0}};
    for (const auto [from_end, calls] : rows) {
        Pass r;
        r.vehicle(1, 1, 300.0f - from_end, 30.0f);
        r.s.oddat.vtyp(1) = 2;
        r.run(kQuietTick);
        EXPECT_EQ(r.s.lnkvdet.lnkdet(r.lane_no(1, 1), 2), calls) << from_end << " m from the end";
    }
}

TEST(LanePass, LaneHeadFollowsTheStretchedTailOfTheNextLink) {
    struct Case {
        int   tail;   // m, last vehicle of the next link's target lane
        float speed;  // km/h of the head
        int   splbck; // held by spill-back
    };
    const Case cases[] = {{30, 40.0f, 0}, {5, 0.0f, 1}, {5, 40.0f, 0}, {30, 0.0f, 0}};
    for (const Case& c : cases) {
        Pass      r;
        const int vid = r.vehicle(1, 1, 100.0f, c.speed);
        r.bound_for_lane1(vid);
        r.link2_tail(c.tail, 20);
        r.run();
        SCOPED_TRACE(c.tail);
        // The link transfer asks for a metre beyond a jam spacing behind the
        // tail: the tail is seen that metre nearer. Link 2 is half as fast:
        // what remains of it is seen twice as far.
        const float tail = static_cast<float>(c.tail) - 1.0f;
        EXPECT_FLOAT_EQ(r.hdwy(1), 300.0f + 2.0f * tail - 100.0f);
        // Not stretched, and held where the transfer lets it in.
        EXPECT_NEAR(r.s.vehplot.pre_spd(vid, 1), Pass::held_behind(tail + 1.0f), 1e-3f);
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(vid, 2), 20.0f);
        EXPECT_EQ(r.s.vehplot.splbck(vid), c.splbck);
        EXPECT_EQ(r.s.link2.fvehlan(r.lane_no(1, 1)), 1);
    }
}

// The place of link 2's last vehicle is kept in whole metres, so a tail
// moving on would seem to stand and then jump a metre; the bound follows it
// where it is, trip 3 at `at` m of lane 1, moving at 20 km/h, while it is the
// vehicle those whole metres are of.
TEST(LanePass, TheBoundFollowsTheNextLanesTailWhereItIs) {
    const struct {
        float at;
        int   whole; // m, as kept for the lane
        float seen;  // m, where the bound takes it
    } rows[] = {{30.0f, 30, 30.0f}, {30.6f, 30, 30.6f}, {31.6f, 30, 30.0f}};
    for (const auto& row : rows) {
        Pass      r;
        const int vid = r.vehicle(1, 1, 100.0f, 40.0f);
        r.bound_for_lane1(vid);
        r.add(3, 2, 1, row.at, 20.0f);
        r.link2_tail(row.whole, 20);
        r.run();
        EXPECT_NEAR(r.s.vehplot.pre_spd(vid, 1), Pass::held_behind(row.seen), 1e-3f) << row.at;
        // What stands there is the tail itself: the emergency spacing is
        // kept from it, not from where the entry space lets the head in.
        EXPECT_NEAR(r.s.vehplot.pre_spd(vid, 5), Pass::held_behind(row.seen) - 100.0f, 1e-3f);
        EXPECT_NEAR(r.s.vehplot.pre_spd(vid, 6), 300.0f + row.seen - 100.0f, 1e-3f) << row.at;
    }
}

// Two lanes feeding one: the heads of both lanes of link 1 may be bound for
// one lane of link 2, and the one nearer the node enters it first. The other
// follows it up to the node, not the tail beyond it (30 m into link 2, a
// metre nearer for its entry space and seen twice as far: 358 m from link
// 1's start).
TEST(LanePass, HeadsBoundForOneLaneOfTheNextLinkEnterItInTurn) {
    struct Case {
        const char* what;
        float       pos1, pos2;   // m, heads of lanes 1 (trip 1) and 2 (trip 2)
        int         next1, lane1; // trip 1's next link and its lane there
        float       hdwy1, hdwy2; // m, the headways handed to car following
        // m, the gap the braking bound judges trip 2 by: the tail of the
        // lane it aims at, where the transfer lets it in; or, 10 m behind the other
        // head, the node (130 m ahead), whose stop behind it binds less than
        // keeping clear of it.
        float safety2;
    };
    const Case cases[] = {
        {"lane 1's head is nearer", 180.0f, 170.0f, 2, 1, 178.0f, 10.0f, 130.0f},
        {"lane 2's head is nearer", 180.0f, 185.0f, 2, 1, 5.0f, 173.0f,
         Pass::held_behind(30.0f) - 185.0f},
        {"bound for another lane", 180.0f, 170.0f, 2, 2, 178.0f, 188.0f,
         Pass::held_behind(30.0f) - 170.0f},
        {"trip 1 ends here", 180.0f, 170.0f, kTripEndsHere, 0, 820.0f, 188.0f,
         Pass::held_behind(30.0f) - 170.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass r(2, 2);
        // Placed front first, as the sorted list holds them.
        int a = 0, b = 0;
        if (c.pos2 > c.pos1) b = r.vehicle(2, 2, c.pos2, 30.0f);
        a = r.vehicle(1, 1, c.pos1, 40.0f);
        if (b == 0) b = r.vehicle(2, 2, c.pos2, 30.0f);
        r.s.vehicle.nxtlnk(a, 1) = c.next1;
        r.s.oddat.vlan(a, 2) = c.lane1;
        r.s.vehicle.nxtlnk(b, 1) = 2;
        r.s.oddat.vlan(b, 2) = 1;
        r.tails_30m_in();
        r.run();
        EXPECT_FLOAT_EQ(r.hdwy(1), c.hdwy1);
        EXPECT_FLOAT_EQ(r.hdwy(2), c.hdwy2);
        // The follower is handed the leader's own position and speed.
        if (c.hdwy2 < 20.0f) {
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 1), c.pos1);
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 2), 40.0f);
        }
        if (c.hdwy1 < 20.0f) {
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(a, 2), 30.0f);
        }
        EXPECT_NEAR(r.s.vehplot.pre_spd(b, 5), c.safety2, 1e-3f);
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 4), c.safety2 == 130.0f ? 0.0f : 20.0f);
    }
}

// Two lane heads of link 1 bound for different lanes of link 2: trip 1 in
// lane 1 at 180 m, trip 2 in lane 2 at 170 m, both tails 30 m into link 2.
// Where link 2 has room for one vehicle more, trip 1 takes that place, and
// trip 2 brakes for the node as for a full link (a standing wall a jam
// spacing past the line), not for the tail of its lane; with room for two,
// or trip 1 ending its trip here, it follows that tail. (Two heads abreast
// that came up to the last place together: the second stopped dead at its
// line when the first went in.)
TEST(LanePass, TheLastPlaceOfTheNextLinkIsTheHeadAheadsToTake) {
    struct Case {
        const char* what;
        int         room; // vehicles link 2 stores (none on it)
        int         next1;
        float       safety2, lead2; // the gap the braking bound judges trip 2 by, its speed
    };
    const float node = 300.0f + 1000.0f / 140.0f - 170.0f;
    const Case  cases[] = {
         {"room for one", 1, 2, node, 0.0f},
         {"room for two", 2, 2, Pass::held_behind(30.0f) - 170.0f, 20.0f},
         {"room for one, trip 1 ends here", 1, kTripEndsHere, Pass::held_behind(30.0f) - 170.0f,
          20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass      r(2, 2);
        const int a = r.vehicle(1, 1, 180.0f, 40.0f);
        const int b = r.vehicle(2, 2, 170.0f, 30.0f);
        r.s.vehicle.nxtlnk(a, 1) = c.next1;
        r.s.oddat.vlan(a, 2) = c.next1 == 2 ? 1 : 0;
        r.s.vehicle.nxtlnk(b, 1) = 2;
        r.s.oddat.vlan(b, 2) = 2;
        r.s.link2.amaxq(2) = c.room;
        r.tails_30m_in();
        r.run();
        EXPECT_NEAR(r.s.vehplot.pre_spd(b, 5), c.safety2, 1e-3f);
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 4), c.lead2);
    }
}

// A head in its last second does not switch to a lane of the next link that
// another lane's head, ahead of it, is bound for, when it could neither keep
// clear of that head nor stop short of the node braking at 0.8 g: trip 2 in
// lane 2 aims at lane 2 of link 2, whose lane 1 has 70 m more room; trip 1 in
// lane 1, a metre ahead of it, is bound for that lane 1. Both at 40 km/h.
TEST(LanePass, ALateHeadKeepsOutOfALaneAnotherHeadIsBoundFor) {
    for (const float pos2 : {294.0f, 150.0f}) {
        Pass      r(2, 2);
        const int a = r.vehicle(1, 1, pos2 + 1.0f, 40.0f);
        const int b = r.vehicle(2, 2, pos2, 40.0f);
        r.bound_for_link2(a, 1, b, 2);
        r.s.vehicle.dept(2) = 0.8f; // within a second of the link end
        r.run();
        EXPECT_EQ(r.s.oddat.vlan(b, 2), pos2 > 290.0f ? 2 : 1) << pos2;
    }
}

// Nor does it switch to a lane another lane's head, behind it, is bound for
// when that head could neither keep clear of it nor stop short of the node
// braking at 0.8 g: trip 1 in lane 2 aims at lane 2 of link 2, whose lane 1
// has 70 m more room; trip 2 in lane 1, 0.3 m behind it at 40 km/h, is bound
// for that lane 1. Far from the node trip 2 would stop short of it, and trip
// 1 switches; standing, trip 2 lets it go first anyway.
TEST(LanePass, ALateHeadKeepsOutOfALaneAHeadBehindIsBoundFor) {
    struct Case {
        float pos1;   // m, trip 1; trip 2 is 0.3 m behind
        float speed2; // km/h, trip 2
        int   lane1;  // the lane of link 2 trip 1 aims at after the pass
    };
    const Case cases[] = {{298.0f, 40.0f, 2}, {150.0f, 40.0f, 1}, {298.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos1);
        Pass      r(2, 2);
        const int a = r.vehicle(1, 2, c.pos1, 30.0f);
        const int b = r.vehicle(2, 1, c.pos1 - 0.3f, c.speed2);
        r.bound_for_link2(a, 2, b, 1);
        r.s.vehicle.dept(1) = 0.8f; // within a second of the link end
        r.run();
        EXPECT_EQ(r.s.oddat.vlan(a, 2), c.lane1);
    }
}

// What ends the gap and can be run into is handed to the braking bound of
// the speed update with its own speed: a vehicle placed ahead (while the
// leader speed handed on with its position is the free speed), the next
// link's tail (where the transfer lets the vehicle in behind it, not
// stretched for the slower next link), or the standing
// leader at a stop line the vehicle must stop at.
TEST(LanePass, WhatEndsTheGapIsHandedOnWithItsOwnSpeed) {
    struct Case {
        const char* what;
        bool        placed; // a vehicle at 200 m in lane 1 at 35 km/h
        bool        red;    // the signal at link 1's end shows red
        float       gap, speed;
    } const cases[] = {
        {"a vehicle placed ahead", true, false, 50.0f, 35.0f},
        {"the next link's tail", false, false, Pass::held_behind(30.0f) - 150.0f, 20.0f},
        {"a stop line on red", false, true, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Pass r;
        if (c.placed) r.vehicle(1, 1, 200.0f, 35.0f);
        const int vid = r.vehicle(2, 1, 150.0f, 40.0f);
        r.bound_for_lane1(vid);
        r.link2_tail(30, 20);
        if (c.red) {
            r.s.link3.tsignal(1) = 1;
            r.s.link3.signal(1, 1) = kIndicationRed;
        }
        r.run();
        if (c.red) { // standing just past the line
            EXPECT_GT(r.s.vehplot.pre_spd(vid, 5), 300.0f - 150.0f) << c.what;
            EXPECT_LT(r.s.vehplot.pre_spd(vid, 5), 300.0f - 150.0f + 5.0f) << c.what;
        } else {
            EXPECT_NEAR(r.s.vehplot.pre_spd(vid, 5), c.gap, 1e-3f) << c.what;
        }
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(vid, 4), c.speed) << c.what;
    }
}

// A head held at its stop sign by a refused gap, which may end any tick,
// sees a standing leader just past the line, but no further on than the
// tail across the node: a truck of pcu 2 standing or crawling 2 m into link
// 2, read over its weight from where the transfer lets the head in behind
// it. Following the line alone, a head ran up to it and stopped dead the
// tick the refusal ended.
TEST(LanePass, AHeadHeldByARefusedGapKeepsBehindTheTailAcrossTheNode) {
    struct Case {
        const char* what;
        int         tail, kmh, tenths; // link 2's last vehicle: m into it, speed, pcu in tenths
        bool        line;              // the line binds more
    } const cases[] = {
        {"a car far on", 30, 20, 10, true},
        {"a truck standing 2 m in", 2, 0, 20, false},
        {"a truck crawling 2 m in", 2, 1, 20, false},
    };
    for (const Case& c : cases) {
        Pass      r(1, 1, true);
        const int vid = r.vehicle(2, 1, 150.0f, 40.0f);
        r.bound_for_lane1(vid);
        r.s.vehicle.dept(2) = static_cast<float>(kQuietTick) / 10.0f + 5.0f;
        r.s.vehicle.wait(vid, 1) = 0; // its full stop made long ago
        r.link2_tail(c.tail, c.kmh);
        r.s.lanexch.lstveh(r.lane_no(2, 1), 6) = c.tenths;
        r.crossing_head(30, kQuietTick);
        r.run();
        ASSERT_EQ(r.s.oddat.vsigstp(vid, 3), kStopGapRefused) << c.what; // its gap refused
        const float gap = r.s.vehplot.pre_spd(vid, 5);
        if (c.line) {
            EXPECT_GT(gap, 300.0f - 150.0f) << c.what;
            EXPECT_LT(gap, 300.0f - 150.0f + 5.0f) << c.what;
        } else {
            const float weight = static_cast<float>(c.tenths) / 10.0f;
            EXPECT_NEAR(gap, (Pass::held_behind(static_cast<float>(c.tail)) - 150.0f) / weight,
                        1e-3f)
                << c.what;
        }
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(vid, 4), 0.0f) << c.what;
    }
}

// Trip 2 heads link 1 at 150 m, turning right into link 2 (link 1 runs
// north here), and gives way to trip 30, the head of link 3 running east
// straight on into the same lane of link 2 ahead of it, at a signal. Behind
// a car it waits at its line; behind a truck where it can stop behind it
// once the truck has entered, read over the truck's weight (a standstill
// spacing behind where it enters, twice over). It waited at its line for a
// truck too, and stopped dead the tick the truck entered.
TEST(LanePass, AHeadGivingWayToATruckJoiningItsLaneWaitsWhereItCanFollowIt) {
    const auto stands = [](float pcu) {
        Pass      r(1, 1, true);
        const int vid = r.turns_into_joiners_lane(150.0f, 40.0f, 5.0f);
        r.s.vehicle.wait(vid, 1) = 0;
        r.s.vehicle.pcu(30) = pcu;
        r.run();
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 3), kStopGapRefused) << "pcu " << pcu;
        return r.s.vehplot.pre_spd(vid, 5);
    };
    const float jam = 1000.0f / 140.0f; // m, link 1's jam spacing
    EXPECT_GT(stands(1.0f), 300.0f - 150.0f - jam) << "at its line behind a car";
    EXPECT_LT(stands(2.0f), 300.0f - 150.0f - 2.0f * jam) << "behind a truck";
}

// Trip 1 heads link 1, free to pass its line, bound for link 2, where trip
// 3, a truck of weight 2, has just entered from another approach: 0.3 m in
// at 13 km/h. A head that can no longer keep even the spacing of a moment
// behind it (kEmergencyJams jam spacings, over its weight) braking at the
// bound, but can still stop at its own line, gives way there: their paths
// meet only at the node. Reading the truck as its leader, a car released
// 6.4 m short at 6.5 km/h as such a truck entered stood dead; one creeping
// at 0.8 km/h was released 3 m behind a car that had entered so, nearer
// than the spacing of a moment, and crept on closer. One further
// back follows the truck, and so does one that can no longer stop at its
// line.
TEST(LanePass, AHeadThatCannotKeepBehindATailJustInGivesWayAtItsLine) {
    const struct {
        const char* what;
        float       pos, kmh; // trip 1
        float       tail;     // m, trip 3 into link 2
        float       tail_kmh;
        int         tenths; // trip 3's weight in tenths
        bool        gives_way;
    } cases[] = {
        {"6.4 m short at 6.5 km/h", 293.6f, 6.5f, 0.3f, 13.0f, 20, true},
        {"0.3 m short at 0.8 km/h behind a car 2.7 m in", 299.7f, 0.8f, 2.7f, 20.0f, 10, true},
        {"30 m short at 30 km/h", 270.0f, 30.0f, 0.3f, 13.0f, 20, false},
        {"2 m short at 25 km/h", 298.0f, 25.0f, 0.3f, 13.0f, 20, false},
    };
    for (const auto& c : cases) {
        Pass      r;
        const int vid = r.vehicle(1, 1, c.pos, c.kmh);
        r.bound_for_lane1(vid);
        r.add(3, 2, 1, c.tail, c.tail_kmh);
        r.s.vehicle.pcu(3) = static_cast<float>(c.tenths) / 10.0f;
        r.link2_tail(static_cast<int>(c.tail), static_cast<int>(c.tail_kmh));
        r.s.lanexch.lstveh(r.lane_no(2, 1), 6) = c.tenths;
        r.run();
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 3), c.gives_way ? kStopGapRefused : 0) << c.what;
        const float gap = r.s.vehplot.pre_spd(vid, 5);
        const float lead = r.s.vehplot.pre_spd(vid, 4);
        if (c.gives_way) {
            const float standstill = 1000.0f / 140.0f;
            EXPECT_GE(safe_speed(gap - standstill, lead, kHardestBraking),
                      c.kmh - kHardestStep - 1e-3f)
                << c.what << ": it stops braking no harder than the bound";
        } else {
            EXPECT_NEAR(gap, (Pass::held_behind(c.tail) - c.pos) / 2.0f, 1e-3f) << c.what;
        }
    }
}

// Trip 2 on link 1, turning right into link 2, and trip 30, the head of
// link 3 running straight on into the same lane of link 2. Where trip 30 will
// enter first, trip 2 follows it from where it is now, as it will read it
// once in: its distance from the node counted from trip 2's, held back by the
// entry space as the tail across the node is (Pass::held_behind), at its
// speed. It enters first where it can no longer stop short of its line, or
// where it is due first at the speeds they have, its own decision lets it
// go and trip 2 can keep its braking bound behind it; head of its lane or
// not. A car refused too near to stop for an on-ramp vehicle met it only once
// in its lane, 21 m ahead at 37 km/h less, and lost 12.9 km/h in a tick; one
// that changed into the merge lane behind a vehicle leaving it met it there
// too, 12.2 m/s2, having seen it only as a head. Else trip 2 follows what is
// ahead of it: link 2's tail 100 m in, or trip 1 at 290 m.
TEST(LanePass, AVehicleFollowsInAJoinerThatWillEnterItsLaneFirst) {
    const struct {
        const char* what;
        bool        behind;        // trip 1 heads the lane at 290 m, 95 km/h
        float       pos, kmh, due; // trip 2
        float       joiner_to_line, joiner_kmh;
        int         joiner_code;
        bool        follows;
    } cases[] = {
        {"a head refused too near to stop, the joiner 7 m short", false, 263.5f, 95.0f, 1.4f, 7.0f,
         50.0f, 0, true},
        {"a head, the joiner 43 m short", false, 263.5f, 95.0f, 1.4f, 43.0f, 50.0f, 0, false},
        {"behind the head, the joiner due first", true, 240.0f, 95.0f, 2.3f, 20.0f, 50.0f, 0, true},
        {"behind the head, the joiner due first but refused", true, 240.0f, 95.0f, 2.3f, 20.0f,
         50.0f, kStopGapRefused, false},
        {"behind the head, the joiner due later", true, 200.0f, 60.0f, 6.0f, 20.0f, 10.0f, 0,
         false},
        {"behind the head, too near to keep its bound behind the joiner", true, 278.0f, 60.0f, 1.3f,
         20.0f, 55.0f, 0, false},
    };
    for (const auto& c : cases) {
        Pass r(1, 1, true);
        if (c.behind) r.bound_for_lane1(r.vehicle(1, 1, 290.0f, 95.0f));
        const int vid = r.turns_into_joiners_lane(c.pos, c.kmh, c.due);
        const int q = r.vid(30);
        r.s.vehplot.dis(q, 1) = 300.0f - c.joiner_to_line;
        r.s.vehplot.spd(q, 1) = c.joiner_kmh;
        r.s.oddat.vsigstp(q, 1) = c.joiner_code;
        r.s.vehicle.dept(30) =
            static_cast<float>(kQuietTick) / 10.0f + c.joiner_to_line / (c.joiner_kmh / 3.6f);
        r.s.graph1.nlinin(2) = 2; // links 1 and 3 feed link 2
        r.s.graph1.linin(2, 1) = 1;
        r.s.graph1.linin(2, 2) = 3;
        r.run();
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 3), 0) << c.what << ": not held at its line";
        const float gap = r.s.vehplot.pre_spd(vid, 5);
        if (c.follows) {
            EXPECT_NEAR(gap, Pass::held_behind(-c.joiner_to_line) - c.pos, 1e-3f) << c.what;
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(vid, 4), c.joiner_kmh) << c.what;
        } else {
            EXPECT_NEAR(gap, (c.behind ? 290.0f : Pass::held_behind(100.0f)) - c.pos, 1e-3f)
                << c.what;
        }
    }
}

// Two lanes feeding one, both heads bound for link 2's lane: trip 1 heads
// lane 2 at 190 m, trip 2 heads lane 1 behind it; both more than 100 m from
// the node, so neither changes lanes in this pass. Where lane 2 ends before
// the node for trip 1 (it must change lanes to get there), trip 2 sees it a
// jam spacing times its weight further back, leaving it the room to change
// in ahead; once level with that room, trip 2 leaves trip 1 to change in
// behind it and follows the tail across the node (30 m into link 2).
TEST(LanePass, AHeadThatMustChangeLanesIsSeenTheRoomOfTheChangeFurtherBack) {
    struct Case {
        const char* what;
        bool        walled; // lane 2 does not lead to link 2's lane
        float       pcu1;   // trip 1's weight
        float       pos2;   // m, trip 2
        float       jams;   // jam spacings behind trip 1 where trip 2 sees it; -1 the tail
    } const cases[] = {
        {"lane 2 leads on", false, 1.0f, 170.0f, 0.0f},
        {"lane 2 ends", true, 1.0f, 170.0f, 1.0f},
        {"lane 2 ends, a truck of weight 2", true, 2.0f, 170.0f, 2.0f},
        {"lane 2 ends, trip 2 level with the room", true, 1.0f, 185.0f, -1.0f},
        {"lane 2 leads on, trip 2 as far on", false, 1.0f, 185.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass      r(2, 1);
        const int a = r.vehicle(1, 2, 190.0f, 40.0f);
        const int b = r.vehicle(2, 1, c.pos2, 40.0f);
        r.s.vehicle.pcu(1) = c.pcu1;
        for (const int v : {a, b}) r.bound_for_lane1(v);
        if (c.walled) r.s.lanexch.lanshf(r.lane_no(1, 2), 1) = -1;
        r.link2_tail(30, 20);
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(a, 1), 2);
        const float jam = r.s.link5.minhd(1, 1);
        if (c.jams < 0.0f) {
            EXPECT_GT(r.s.vehplot.pre_spd(b, 1), 300.0f);
        } else {
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 1), 190.0f - c.jams * jam);
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 2), 40.0f);
        }
    }
}

// Trip 2 at 195 m follows trip 1, 90 m ahead at 90 km/h, which leaves the
// link at the node; trip 2 is bound for lane 1 of link 2. What stands across
// the node in that lane is ahead of it too: where it binds more than its
// leader, the braking bound judges trip 2 by it (the gap handed on, pre_spd
// 5, with the speed of what ends it, pre_spd 4). The tail of link 2's lane
// is let in behind once a jam spacing and the metre of entry space are past
// it, in whole metres; a full link 2 is a wall at the node (a standstill
// spacing past it), unless its tail, read over its weight, binds more: a
// truck standing 8 m in holds trip 2 further back than the node, and that is
// the bound it keeps when a place opens by the count (held at the node
// alone, a car crept up to its line behind such a truck and stopped dead
// when a vehicle left the link).
TEST(LanePass, AVehicleBehindALeaderThatLeavesBrakesForWhatStandsAcrossTheNode) {
    struct Case {
        const char* what;
        int         bound;       // trip 2's next link (its trip ends here otherwise)
        int         tail, kmh;   // link 2's last vehicle: m into it, speed
        bool        full;        // link 2 holds all it can
        float       gap;         // m; 0: behind the tail across the node; -1: the node
        int         lead;        // km/h of what ends the gap
        int         tenths = 10; // the tail's weight, tenths of a pcu
    } const cases[] = {
        {"a queue back to the node", 2, 2, 0, false, 0.0f, 0},
        {"the tail far on, moving", 2, 200, 50, false, 90.0f, 90},
        {"link 2 full", 2, 200, 50, true, -1.0f, 0},
        {"link 2 full, a truck standing 8 m in", 2, 8, 0, true, 0.0f, 0, 20},
        {"its trip ends here too", kTripEndsHere, 2, 0, false, 90.0f, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass r;
        r.vehicle(1, 1, 285.0f, 90.0f);
        const int b = r.vehicle(2, 1, 195.0f, 90.0f);
        r.bound_for_lane1(b);
        r.s.vehicle.nxtlnk(b, 1) = c.bound;
        if (c.full) { // room for two, both taken
            r.s.link2.amaxq(2) = 2;
            r.add(3, 2, 1, 210.0f, 50.0f);
            r.add(4, 2, 1, 200.0f, 50.0f);
        }
        r.link2_tail(c.tail, c.kmh);
        r.s.lanexch.lstveh(r.lane_no(2, 1), 6) = c.tenths;
        r.run();
        const float jam = r.s.link5.minhd(1, 1), jam2 = r.s.link5.minhd(2, 1);
        const float tail = static_cast<float>(c.tail);
        float       gap = c.gap;
        if (c.gap == 0.0f)
            gap = (std::min(300.0f + tail - 1.0f, 300.0f + jam + tail - std::ceil(jam2 + 1.0f)) -
                   195.0f) /
                  (static_cast<float>(c.tenths) / 10.0f);
        if (c.gap < 0.0f) gap = 300.0f + jam - 195.0f;
        EXPECT_NEAR(r.s.vehplot.pre_spd(b, 5), gap, 1e-3f);
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 4), static_cast<float>(c.lead));
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 1), 285.0f) << "the leader is still its leader";
    }
}

// The look across the node behind a leader is skipped only where it could
// not bind: over a grid of places of trip 2 on link 1 (keeping its whole
// standstill spacing, or at every other place the less it keeps just after a
// lane change), gaps to its leader and leader speeds, for tails of link 2 at
// a whole metre and past it, standing and moving, of a half, one and two
// pcu, link 2 full or not, and link 2 of one lane or of two (the other's tail
// far on, bound for neither; a jam spacing of 20 m, so that a vehicle near
// the node can be past where it is held back), every skip, by the lane's own
// test or by the link's gate, is a case where the look itself finds nothing
// that binds more than the leader. Each kind of case occurs, so the grid
// reaches the edge of both bounds.
TEST(LanePass, TheLookAcrossTheNodeIsSkippedOnlyWhereItCannotBind) {
    struct Tail {
        int   whole;    // m into link 2, as the transfer keeps it
        float fraction; // m past that where the tail stands
        int   kmh, tenths;
        bool  full;
        int   lanes; // of link 2
    };
    std::vector<Tail> tails;
    for (const int whole : {0, 2, 40})
        for (const float fraction : {0.0f, 0.7f})
            for (const int kmh : {0, 50, 100})
                for (const int tenths : {5, 10, 20})
                    for (const bool full : {false, true})
                        for (const int lanes : {1, 2})
                            tails.push_back({whole, fraction, kmh, tenths, full, lanes});
    int skipped = 0, gated = 0, binding = 0;
    for (const Tail& t : tails) {
        Pass      r(1, t.lanes);
        const int b = r.vehicle(2, 1, 0.0f, 90.0f);
        r.add(9, 2, 1, static_cast<float>(t.whole) + t.fraction, static_cast<float>(t.kmh));
        if (t.full) r.s.link2.amaxq(2) = 1;
        const int nlan = r.lane_no(2, 1);
        r.link2_tail(t.whole, t.kmh);
        r.s.lanexch.lstveh(nlan, 6) = t.tenths;
        if (t.lanes == 2) { // a car 200 m into lane 2 at 50 km/h; a 20-m jam spacing
            r.s.link5.minhd(2, 1) = 20.0f;
            const int other = r.lane_no(2, 2);
            r.s.lanexch.lstveh(other, 2) = 200;
            r.s.lanexch.lstveh(other, 4) = 50;
            r.s.lanexch.lstveh(other, 6) = 10;
        }
        LanePass p;
        p.nl = 1;
        p.len = 300.0f;
        p.jdhead = r.s.link5.minhd(1, 1);
        p.ldest = 2;
        p.vid = b;
        p.gate = across_gate(r.s, p, 2);
        std::vector<float> places; // across link 1, and the last metres before its end
        for (float at = 0.0f; at < 300.0f; at += 9.7f) places.push_back(at);
        places.insert(places.end(), {295.5f, 297.5f, 299.5f});
        bool changed = false; // every other place, trip 2 has just changed lanes
        for (const float at : places) {
            changed = !changed;
            p.dnew = at;
            r.s.vehindx.lanechan(b) = changed ? 0.5f : 1.0f;
            const float      standstill = own_standstill(r.s, b, p.jdhead);
            const AcrossNode a = across_node(r.s, p, nlan);
            const float      across =
                safe_speed((a.at - at) / a.pcu - standstill, a.lead, kHardestBraking);
            for (const float lead : {0.0f, 60.0f, 120.0f})
                for (float gap = 1.0f; gap < 450.0f; gap += 0.23f) {
                    const float own = stopping_reach(gap - standstill, lead, kHardestBraking);
                    const bool binds = across < safe_speed(gap - standstill, lead, kHardestBraking);
                    const bool skip =
                        across_cannot_bind(p, tail_bound(r.s, p.ldest, nlan), standstill, own);
                    const bool gate = across_gate_clears(p, gap, lead);
                    skipped += skip ? 1 : 0;
                    gated += gate ? 1 : 0;
                    binding += binds ? 1 : 0;
                    if ((skip || gate) && binds) {
                        ADD_FAILURE() << "skipped a look that binds (" << (gate ? "gate" : "lane")
                                      << "): tail " << t.whole << " + " << t.fraction << " m at "
                                      << t.kmh << " km/h, " << t.tenths << " tenths pcu, full "
                                      << t.full << ", " << t.lanes << " lanes; trip 2 at " << at
                                      << " m (lane-change factor " << r.s.vehindx.lanechan(b)
                                      << "), leader " << gap << " m on at " << lead << " km/h";
                        return;
                    }
                }
        }
    }
    EXPECT_GT(skipped, 0);
    EXPECT_GT(gated, 0);
    EXPECT_GT(binding, 0);
}

// Two lane heads bound for link 2's one lane close to the node: trip 1 in
// lane 2 at 290 m, slow; trip 2 in lane 1 at 280 m. Where trip 2 could no
// longer give way to trip 1 (stop short of the node, or keep behind it the
// spacing a lane change leaves) while trip 1 can still stop before the
// node, trip 2 goes first, following the tail across the node, and trip 1
// waits for it at its line (300 m, standing there). Otherwise the one ahead
// enters first and the other follows it.
TEST(LanePass, OfTwoHeadsBoundForOneLaneOneThatCannotGiveWayGoesFirst) {
    struct Case {
        const char* what;
        float       pos1, kmh1; // trip 1
        float       kmh2;       // trip 2
        bool        first2;     // trip 2 goes first
    } const cases[] = {
        {"trip 2 too fast to give way", 290.0f, 10.0f, 60.0f, true},
        {"trip 2 can still stop short of the node", 290.0f, 10.0f, 30.0f, false},
        {"trip 1 could no longer stop before the node either", 297.0f, 30.0f, 60.0f, false},
        // 4 m out, closer than it would stand, but crawling: it can still
        // stop before the node and give way there.
        {"trip 1 crept past where it would stand", 296.0f, 5.0f, 60.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass      r(2, 1);
        const int a = r.vehicle(1, 2, c.pos1, c.kmh1);
        const int b = r.vehicle(2, 1, 280.0f, c.kmh2);
        for (const int v : {a, b}) r.bound_for_lane1(v);
        r.link2_tail(30, 20);
        for (int k = 1; k <= 2; ++k) r.s.lanexch.lstveh(r.lane_no(1, k), 5) = 10;
        // Each knows who follows it in the lanes beside it, as every tick.
        lanpos(r.s, -1, kQuietTick);
        vehpos2b(r.s, kQuietTick);
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(a, 1), 2);
        ASSERT_EQ(r.s.oddat.vlan(b, 1), 1);
        if (c.first2) {
            EXPECT_GT(r.s.vehplot.pre_spd(b, 1), 300.0f) << "trip 2 follows the tail";
            // Trip 1 waits at its line: its standing leader no further than
            // a standstill spacing past it, and at the line where it can
            // still stop that far short of it.
            const float leader = r.s.vehplot.pre_spd(a, 1);
            if (c.pos1 < 292.0f) {
                EXPECT_FLOAT_EQ(leader, 300.0f) << "trip 1 waits at its line";
            } else {
                EXPECT_GT(leader, 300.0f);
                EXPECT_LE(leader, 300.0f + r.s.link5.minhd(1, 1)) << "trip 1 waits at its line";
            }
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(a, 2), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 1), c.pos1) << "trip 2 follows trip 1";
            EXPECT_GT(r.s.vehplot.pre_spd(a, 1), 300.0f) << "trip 1 follows the tail";
        }
    }
}

TEST(LanePass, TripEndingHereFollowsTheLanesOwnEndRecord) {
    Pass      r;
    const int vid = r.vehicle(1, 1, 100.0f, 40.0f);
    const int lan = r.lane_no(1, 1);
    r.s.lanexch.lstveh(lan, 1) = 280;
    r.s.lanexch.lstveh(lan, 3) = 30;
    r.s.lanexch.lstveh(lan, 5) = 20; // the last vehicle out weighed 2 cars
    r.run();
    EXPECT_FLOAT_EQ(r.hdwy(1), (280.0f - 100.0f) / 2.0f);
    EXPECT_FLOAT_EQ(r.s.vehplot.hdwy(vid, 3), 180.0f);
    EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(vid, 2), 30.0f);
}

TEST(LanePass, FollowersSeeThePlacedVehicleAndAtLeastOneMetre) {
    Pass r;
    r.vehicle(1, 1, 200.0f, 40.0f);
    const int b = r.vehicle(2, 1, 150.0f, 40.0f);
    const int c = r.vehicle(3, 1, 149.6f, 40.0f);
    r.s.vehicle.pcu(2) = 2.0f;
    r.run();
    EXPECT_FLOAT_EQ(r.hdwy(2), 50.0f);
    EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 1), 200.0f);
    // A placed leader hands on the free speed as its speed (reset for every
    // vehicle's evaluation before the leader search).
    EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(b, 2), 100.0f);
    // 0.4 m behind a vehicle of weight 2: 0.2 m, raised to 1 m.
    EXPECT_FLOAT_EQ(r.hdwy(3), 1.0f);
    EXPECT_NEAR(r.s.vehplot.hdwy(c, 3), 0.4f, 1e-4f);
    EXPECT_EQ(r.s.link2.fvehlan(r.lane_no(1, 1)), 1);
}

TEST(LanePass, VehicleChangingLanesHoldsBothLanes) {
    // Trip 1 moves from lane 1 to lane 2 with r ticks of its change left;
    // trip 2 follows in lane 1 and sees it up to three jam spacings ahead of
    // its position as the change completes.
    for (const int left : {20, 10, 1, 0}) {
        Pass      r(2);
        const int a = r.vehicle(1, 2, 150.0f, 40.0f);
        r.vehicle(2, 1, 100.0f, 40.0f);
        r.s.vehindx.lnchtm(a, 1) = kQuietTick + left;
        r.s.vehindx.lnchtm(a, 3) = 1;
        r.run();
        const float jam = r.s.link5.minhd(1, 1);
        SCOPED_TRACE(left);
        if (left >= 1) {
            const float x1 = 1.0f - static_cast<float>(left) / 20.0f;
            EXPECT_NEAR(r.hdwy(2), 150.0f + (1.0f + 2.0f * x1) * jam - 100.0f, 1e-3f);
        } else {
            EXPECT_GT(r.hdwy(2), 1000.0f); // lane 1 is free up to its end record
        }
        EXPECT_EQ(r.s.link2.fvehlan(r.lane_no(1, 2)), 1);
        EXPECT_EQ(r.s.link2.fvehlan(r.lane_no(1, 1)), 2);
    }
}

// Trip 2 changes from lane 1 to lane 2 at 150 m, 40 km/h, `left` ticks of
// its 20 left. Trip 3 leads it in lane 2 at 158 m at 60 km/h; trip 1, in
// lane 1 at 160 m, is seen up to a jam spacing further on the further the
// change has gone. The braking bound is handed whichever of the two it must
// brake for more: trip 1 where it crawls, though it is seen beyond trip 3;
// trip 3 where trip 1 is as fast.
TEST(LanePass, AChangerBrakesForTheLeaderOfEitherLaneItMustBrakeForMore) {
    const struct {
        int   left;
        float kmh1; // trip 1
        bool  slow_binds;
    } cases[] = {{15, 10.0f, true}, {5, 10.0f, true}, {15, 60.0f, false}, {5, 60.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " ticks left, trip 1 at " << c.kmh1);
        Pass r(2);
        r.vehicle(1, 1, 160.0f, c.kmh1);
        r.vehicle(3, 2, 158.0f, 60.0f);
        const int a = r.vehicle(2, 2, 150.0f, 40.0f);
        r.s.vehindx.lnchtm(a, 1) = kQuietTick + c.left;
        r.s.vehindx.lnchtm(a, 3) = 1;
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(a, 1), 2);
        const float room = (1.0f - static_cast<float>(c.left) / 20.0f) * r.s.link5.minhd(1, 1);
        if (c.slow_binds) {
            EXPECT_NEAR(r.s.vehplot.pre_spd(a, 5), 10.0f + room, 1e-3f);
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(a, 4), c.kmh1);
        } else {
            EXPECT_NEAR(r.s.vehplot.pre_spd(a, 5), 8.0f, 1e-3f);
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(a, 4), 60.0f);
        }
    }
}

// Trip 3 follows trip 2 in lane 1 while trip 2 changes out of it into lane
// 2; trip 1, a heavy vehicle of pcu 2, crawls further on in lane 1. Trip 3
// faces trip 1 once trip 2 has gone, and keeps clear of it already: the
// braking bound is handed the gap to trip 1 (over its weight) and its speed,
// where that binds more than trip 2.
TEST(LanePass, AFollowerKeepsClearOfWhatALeaderChangingOutOfItsLaneUncovers) {
    const struct {
        const char* what;
        float       kmh1; // trip 1
        bool        binds;
    } cases[] = {
        {"trip 1 crawls", 5.0f, true},
        {"trip 1 as fast as trip 2", 60.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pass r(2);
        r.vehicle(1, 1, 200.0f, c.kmh1);
        r.s.vehicle.pcu(1) = 2.0f;
        const int a = r.vehicle(2, 2, 170.0f, 60.0f);
        r.s.vehindx.lnchtm(a, 1) = kQuietTick + 2;
        r.s.vehindx.lnchtm(a, 3) = 1;
        const int f = r.vehicle(3, 1, 150.0f, 60.0f);
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(f, 1), 1);
        if (c.binds) {
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(f, 5), (200.0f - 150.0f) / 2.0f);
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(f, 4), 5.0f);
        } else {
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(f, 5), 20.0f);
            EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(f, 4), 60.0f);
        }
    }
}

// Trip 3 at 100 m is half-way through a change from lane 2 into lane 1,
// behind trip 2, a car at 130 m in lane 1 at 40 km/h; trip 1, a truck of
// weight 2, stands in lane 2, the lane it leaves, half a jam spacing further on by now
// than where it is. The nearer of the two is the one whose gap reads less
// over its weight: the truck (at 145 m it reads 22.5 m and more, the car 30
// m), so it is the leader, standing, from now on, not once the car has gone
// on past it, when the gap read would halve in one tick. The braking bound
// reads each over its own weight and judges by the one that binds more: it
// read the nearer in metres over the weight of the leader followed, the car
// standing at 15 m behind the truck at 145 m, the truck at 170 m 73.6 m on
// behind the car.
TEST(LanePass, AChangerReadsWhatIsAheadInTheLaneItLeavesOverItsWeight) {
    struct Case {
        const char* what;
        float       truck; // m, the standing vehicle of weight 2 in lane 2
        bool        reads_truck;
    } const cases[] = {
        {"a truck 45 m on reads nearer than a car 30 m on", 145.0f, true},
        {"a truck 70 m on reads further", 170.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass r(2);
        r.vehicle(1, 2, c.truck, 0.0f);
        r.s.vehicle.pcu(1) = 2.0f;
        r.vehicle(2, 1, 130.0f, 40.0f);
        const int v = r.vehicle(3, 1, 100.0f, 40.0f);
        r.s.vehindx.lnchtm(v, 1) = kQuietTick + 10;
        r.s.vehindx.lnchtm(v, 3) = 2;
        r.run();
        // The leader handed to car following (where it is seen), and the
        // gap and speed the braking bound judges by.
        const float seen = c.truck + 0.5f * r.s.link5.minhd(1, 1);
        EXPECT_NEAR(r.s.vehplot.pre_spd(v, 1), c.reads_truck ? seen : 130.0f, 1e-3f);
        const float standstill = own_standstill(r.s, v, r.s.link5.minhd(1, 1));
        const float truck = safe_speed((seen - 100.0f) / 2.0f - standstill, 0.0f, kHardestBraking);
        const float car = safe_speed(30.0f - standstill, 40.0f, kHardestBraking);
        EXPECT_NEAR(safe_speed(r.s.vehplot.pre_spd(v, 5) - standstill, r.s.vehplot.pre_spd(v, 4),
                               kHardestBraking),
                    std::min(truck, car), 1e-3f);
    }
}

// Trip 4 is half-way through a change from lane 3 into lane 2 at 150 m, 57
// km/h; ahead in lane 3, the lane it leaves, trip 1 runs at 90 km/h. In lane
// 2 trip 3 is changing out into lane 1 at 50 km/h, 22 m ahead, and beyond it
// trip 2 stands, near enough to bind more than trip 3 or not. Whichever
// lane's leader it follows, the gap and speed the braking bound is handed
// keep it behind every vehicle ahead in the lane it enters: trip 3 at its
// own speed (not trip 1's), and trip 2, which trip 3 uncovers.
TEST(LanePass, AChangerKeepsClearOfEveryVehicleAheadInTheLaneItEnters) {
    for (const float standing : {182.0f, 200.0f}) { // m, trip 2
        SCOPED_TRACE(standing);
        Pass r(3);
        r.vehicle(2, 2, standing, 0.0f);
        r.vehicle(1, 3, 176.0f, 90.0f);
        const int leaver = r.vehicle(3, 1, 172.0f, 50.0f);
        r.s.vehindx.lnchtm(leaver, 1) = kQuietTick + 15;
        r.s.vehindx.lnchtm(leaver, 3) = 2;
        const int a = r.vehicle(4, 2, 150.0f, 57.0f);
        r.s.vehindx.lnchtm(a, 1) = kQuietTick + 10;
        r.s.vehindx.lnchtm(a, 3) = 3;
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(a, 1), 2);
        const float standstill = own_standstill(r.s, a, r.s.link5.minhd(1, 1));
        const float handed = safe_speed(r.s.vehplot.pre_spd(a, 5) - standstill,
                                        r.s.vehplot.pre_spd(a, 4), kHardestBraking);
        EXPECT_LE(handed, safe_speed(22.0f - standstill, 50.0f, kHardestBraking) + 1e-3f)
            << "behind trip 3";
        EXPECT_LE(handed, safe_speed(standing - 150.0f - standstill, 0.0f, kHardestBraking) + 1e-3f)
            << "behind trip 2";
    }
}

// Trip 4, a truck of weight 2, is half-way through a change from lane 2
// into lane 3 at 40 m, 36 km/h. Ahead in lane 2, the lane it leaves, trip 3
// changes out into lane 1 at 60 m, 22 km/h, and beyond it trip 2, a truck,
// stands; in lane 3 trip 1, a car, stands further on. The braking bound it
// is handed keeps it behind each of them, each read over its own weight:
// the standing truck that trip 3 uncovers in the lane it leaves too (it
// followed trip 3 alone, sped up toward that truck and braked at 11.7 m/s2
// when trip 3 had gone), and the car it enters behind at its distance, not
// read over the weight of a truck followed in the other lane.
TEST(LanePass, AChangerKeepsClearOfWhatALeaverUncoversInTheLaneItLeaves) {
    const struct {
        const char* what;
        float       truck; // m, trip 2 standing in lane 2
        float       car;   // m, trip 1 standing in lane 3
    } cases[] = {{"the truck in lane 2 binds", 75.0f, 88.0f},
                 {"the car in lane 3 binds", 100.0f, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pass r(3);
        r.vehicle(1, 3, c.car, 0.0f);
        r.vehicle(2, 2, c.truck, 0.0f);
        r.s.vehicle.pcu(2) = 2.0f;
        const int leaver = r.vehicle(3, 1, 60.0f, 22.0f);
        r.s.vehindx.lnchtm(leaver, 1) = kQuietTick + 15;
        r.s.vehindx.lnchtm(leaver, 3) = 2;
        const int a = r.vehicle(4, 3, 40.0f, 36.0f);
        r.s.vehicle.pcu(4) = 2.0f;
        r.s.vehindx.lnchtm(a, 1) = kQuietTick + 10;
        r.s.vehindx.lnchtm(a, 3) = 2;
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(a, 1), 3);
        const float jam = r.s.link5.minhd(1, 1);
        const float standstill = own_standstill(r.s, a, jam);
        const float handed = safe_speed(r.s.vehplot.pre_spd(a, 5) - standstill,
                                        r.s.vehplot.pre_spd(a, 4), kHardestBraking);
        // What is ahead in the lane it leaves counts up to a jam spacing
        // further on by the end of the change: half of one now.
        const float truck_gap = (c.truck + 0.5f * jam - 40.0f) / 2.0f;
        const float car_gap = c.car - 40.0f;
        const float bound = std::min(safe_speed(truck_gap - standstill, 0.0f, kHardestBraking),
                                     safe_speed(car_gap - standstill, 0.0f, kHardestBraking));
        EXPECT_NEAR(handed, bound, 0.05f) << "handed " << r.s.vehplot.pre_spd(a, 5) << " m at "
                                          << r.s.vehplot.pre_spd(a, 4) << " km/h";
    }
}

// Trip 1 at 150 m of lane 2, which does not lead to the lane of link 2 it
// is bound for, stands at its wall before the node; past the wall the lane
// ends at link 2's tail (30 m in), a car, a truck of weight 2 or the tenth
// of a car an empty lane's record counts as. The wall is read as it stands,
// whatever the weight of what is past it, by the braking bound and by the
// headway car following is handed.
TEST(LanePass, AWallIsReadAsItStandsNotOverTheWeightPastIt) {
    float first_gap = -1.0f;               // m, the gap read behind a car
    for (const int weight : {10, 20, 1}) { // tenths of a car, link 2's tail
        SCOPED_TRACE(weight);
        Pass      r(2, 1);
        const int v = r.vehicle(1, 2, 150.0f, 40.0f);
        r.bound_for_lane1(v);
        r.s.lanexch.lanshf(r.lane_no(1, 2), 1) = -1;
        r.link2_tail(30, 20);
        r.s.lanexch.lstveh(r.lane_no(2, 1), 6) = weight;
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(v, 1), 2);
        EXPECT_FLOAT_EQ(r.s.vehplot.pre_spd(v, 4), 0.0f); // the wall stands
        EXPECT_LT(r.s.vehplot.pre_spd(v, 5), 300.0f - 150.0f);
        if (first_gap < 0.0f) first_gap = r.s.vehplot.pre_spd(v, 5);
        EXPECT_NEAR(r.s.vehplot.pre_spd(v, 5), first_gap, 1e-3f);
        EXPECT_NEAR(r.hdwy(1), first_gap, 1e-3f);
    }
}

// The same wall with the head of lane 1, bound for the same lane of link 2,
// just past it: a truck of weight 2 or a car pulling away, or a truck
// standing. The braking bound reads the wall as it stands; never the head's
// gap over its weight as a standing wall (a car crawling to the end of an
// acceleration lane read a truck at 46 km/h 10 m ahead as standing 5 m ahead
// and stopped in one tick), and no looser than the wall where the head stands.
TEST(LanePass, AWallAndAHeadPastItAreEachReadAsTheyAre) {
    struct Case {
        const char* what;
        float       pcu, kmh; // the head of lane 1
    };
    const Case cases[] = {
        {"a truck pulling away", 2.0f, 45.0f},
        {"a car pulling away", 1.0f, 45.0f},
        {"a standing truck", 2.0f, 0.0f},
    };
    float wall_gap = -1.0f; // m, the wall read with nothing past it
    {
        Pass      r(2, 1);
        const int v = r.vehicle(1, 2, 150.0f, 10.0f);
        r.bound_for_lane1(v);
        r.s.lanexch.lanshf(r.lane_no(1, 2), 1) = -1;
        r.link2_tail(30, 20);
        r.run();
        wall_gap = r.s.vehplot.pre_spd(v, 5);
        ASSERT_GT(wall_gap, 1.0f);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass        r(2, 1);
        const float head_at = 150.0f + wall_gap + 0.5f;
        const int   h = r.vehicle(2, 1, head_at, c.kmh);
        r.s.vehicle.pcu(2) = c.pcu;
        r.bound_for_lane1(h);
        const int v = r.vehicle(1, 2, 150.0f, 10.0f);
        r.bound_for_lane1(v);
        r.s.lanexch.lanshf(r.lane_no(1, 2), 1) = -1;
        r.link2_tail(30, 20);
        r.run();
        ASSERT_EQ(r.s.oddat.vlan(v, 1), 2);
        const float lead = r.s.vehplot.pre_spd(v, 4), gap = r.s.vehplot.pre_spd(v, 5);
        EXPECT_FLOAT_EQ(lead, 0.0f);
        if (c.kmh > 0.0f)
            EXPECT_NEAR(gap, wall_gap, 1e-3f);
        else
            EXPECT_LE(gap, wall_gap);
    }
}

TEST(LanePass, StandingLeaderJustPastTheStopLine) {
    LanePass p;
    p.len = 500.0f;
    p.frespd = 50.0f;
    p.spd = 25.0f;
    EXPECT_FLOAT_EQ(stop_line_leader(p, 7.0f), 501.75f);
    p.spd = 0.0f;
    EXPECT_FLOAT_EQ(stop_line_leader(p, 7.0f), 503.5f);
}

TEST(LanePass, BadLaneNumbersAreReportedAndCounted) {
    Pass      r;
    const int a = r.vehicle(1, 1, 100.0f, 40.0f);
    r.s.vehicle.nxtlnk(a, 1) = 2;
    r.s.oddat.vlan(a, 2) = 3; // link 2 has one lane
    const int b = r.vehicle(2, 1, 50.0f, 40.0f);
    r.s.oddat.vlan(b, 1) = 0; // no such lane on link 1
    r.run();
    const auto log = lines_of(r.log());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("vehpos5b", 0), 0u) << log[0];
    EXPECT_NE(log[1].find("lane 1 used"), std::string::npos) << log[1];
    EXPECT_EQ(r.s.errcount.numerr, 2);
    EXPECT_EQ(r.s.oddat.vlan(b, 1), 1);
    // The first vehicle falls back on its own lane's end record.
    EXPECT_GT(r.hdwy(1), 200.0f);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::testing_movement
