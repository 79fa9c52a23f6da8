// Lane choice and lane changing through the lane-decision pass: one lane per
// change, the stay margin, inertia, the timers after a change, restricted
// lanes, incidents and lane-bias rules.
#include "core/movement/car_following.h"
#include "core/movement/lane_choice.h"
#include "core/movement/lane_decisions.h"
#include "movement/corridor_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velm::testing_movement {
namespace {
namespace VELM_UNITY_ID {

constexpr int kAllLanesTick = 100; // every lane is evaluated on this tick

// Link 1: `lanes` lanes, 1 km, free speed 100, capacity speed 60 km/h. The
// subject is trip 10 in lane `lane` at 500 m and 60 km/h; leaders are placed
// first and never change lanes themselves.
struct Choice : Corridor {
    int subject = 0;
    explicit Choice(int lanes = 3) {
        road(1, lanes, 1.0f, 100.0f, 60.0f, 140.0f, 2000.0f);
        calibrate();
    }
    void leader(int car, int lane, float pos, float speed) {
        const int vid = add(car, 1, lane, pos, speed);
        s.vehicle.dept(car) = 100.0f;
        s.vehindx.lnchtm(vid, 2) = 1000000; // held in their lanes
        s.vehindx.lnchtm(vid, 4) = 100000;
    }
    void me(int lane, float pos = 500.0f, float speed = 60.0f) {
        subject = add(10, 1, lane, pos, speed);
        s.vehicle.dept(10) = 100.0f;
        // No wall and no weaving from the tick before.
        s.vehicle.carwal(subject, cw::kWallFactor) = s.vehicle.carwal(subject, cw::kWeavingFactor) =
            1.0f;
    }
    void tick(int t) { decide(t); }
    int  lane() const { return s.oddat.vlan(subject, 1); }
};

TEST(LaneChoice, InertiaIsCappedAndWeightedByPcu) {
    Choice r;
    struct Case {
        float spd, pcu, bonus;
    };
    for (const Case c : {Case{0, 1, 5}, Case{20, 1, 9}, Case{25, 1, 10}, Case{80, 1, 10},
                         Case{80, 4, 20}, Case{0, -4, 10}})
        EXPECT_FLOAT_EQ(lane_inertia(r.s, c.spd, c.pcu), c.bonus) << c.spd << " " << c.pcu;
}

TEST(LaneChoice, OneLaneLinkOrOneCandidateNeverChanges) {
    Choice one(1);
    one.leader(1, 1, 510.0f, 0.0f);
    one.me(1);
    one.tick(kAllLanesTick);
    EXPECT_EQ(one.lane(), 1);
    // Far from the end between the 5-tick steps only the own lane is looked at.
    Choice r;
    r.leader(1, 1, 510.0f, 0.0f);
    r.me(1);
    r.tick(kAllLanesTick + 3);
    EXPECT_EQ(r.lane(), 1);
    r.tick(kAllLanesTick + 5);
    EXPECT_EQ(r.lane(), 2);
}

TEST(LaneChoice, BestLaneTwoAwayIsApproachedOneLaneAtATime) {
    struct Case {
        float lead1, lead2; // leaders' positions in lanes 1 and 2 (lane 3 is free)
        int   lane;         // lane after the tick
    };
    const Case cases[] = {
        // Lane 3 best, lane 2 not much worse than the blocked lane 1: move to 2.
        {510.0f, 520.0f, 2},
        // Lane 3 best, but lane 2 is far worse than lane 1: stay.
        {525.0f, 505.0f, 1},
    };
    for (const Case& c : cases) {
        Choice r;
        r.leader(1, 2, c.lead2, 30.0f);
        r.leader(2, 1, c.lead1, 30.0f);
        r.me(1);
        r.tick(kAllLanesTick);
        SCOPED_TRACE(c.lead1);
        EXPECT_EQ(r.lane(), c.lane);
        if (c.lane != 1) {
            // The change takes the duration (2 s) and halves the spacing factor.
            EXPECT_EQ(r.s.vehindx.lnchtm(r.subject, 1), kAllLanesTick + 20);
            EXPECT_EQ(r.s.vehindx.lnchtm(r.subject, 2), kAllLanesTick);
            EXPECT_EQ(r.s.vehindx.lnchtm(r.subject, 3), 1);
            EXPECT_FLOAT_EQ(r.s.vehindx.lanechan(r.subject), 0.5f);
        } else {
            EXPECT_EQ(r.s.vehindx.lnchtm(r.subject, 1), -10);
            EXPECT_FLOAT_EQ(r.s.vehindx.lanechan(r.subject), 1.0f);
        }
    }
}

TEST(LaneChoice, AfterAnUnneededChangeTheNextWaitsFourDurations) {
    Choice r;
    r.leader(1, 2, 520.0f, 30.0f);
    r.leader(2, 1, 510.0f, 30.0f);
    r.me(1);
    r.tick(kAllLanesTick);
    ASSERT_EQ(r.lane(), 2);
    // Lane 3 stays better than lane 2; it is taken 4 x 20 ticks after the first change.
    int changed_at = 0;
    for (int t = kAllLanesTick + 5; t <= kAllLanesTick + 120 && changed_at == 0; t += 5) {
        r.tick(t);
        if (r.lane() == 3) {
            changed_at = t;
        } else {
            // The spacing factor recovers by 0.005 per evaluation after the change.
            EXPECT_NEAR(r.s.vehindx.lanechan(r.subject),
                        0.5f + 0.005f * static_cast<float>((t - kAllLanesTick) / 5), 1e-5f)
                << t;
        }
    }
    EXPECT_EQ(changed_at, kAllLanesTick + 80);
    EXPECT_FLOAT_EQ(r.s.vehindx.lanechan(r.subject), 0.5f);
}

TEST(LaneChoice, BlockedLaneAheadIsLeftAndNeverChosen) {
    // Lane 1 blocked from 700 m: the subject at 500 m in lane 1 moves left;
    // one in lane 2 does not move into it.
    for (const int start : {1, 2}) {
        Choice    r(2);
        const int g = r.lane_no(1, 1);
        r.s.link1.capred(1, 1, 1) = 1.0f;
        r.s.link1.incdist(g, 1) = 700;
        r.s.link1.incdist(g, 2) = 1000;
        r.s.link1.incdist(r.lane_no(1, 2), 1) = r.s.link1.incdist(r.lane_no(1, 2), 2) = 2000;
        r.me(start);
        r.tick(kAllLanesTick);
        EXPECT_EQ(r.lane(), 2) << start;
    }
}

TEST(LaneChoice, BlockageThatStartsDuringTheRunIsSeenAtTheNextTick) {
    // The same blockage, set only after the subject has driven a tick on the
    // link without one: the pass must not keep the earlier tick's picture.
    Choice    r(2);
    const int g = r.lane_no(1, 1);
    for (const int k : {1, 2})
        r.s.link1.incdist(r.lane_no(1, k), 1) = r.s.link1.incdist(r.lane_no(1, k), 2) = 2000;
    r.me(1);
    r.tick(kAllLanesTick - 50);
    ASSERT_EQ(r.lane(), 1); // nothing to leave lane 1 for yet
    r.s.link1.capred(1, 1, 1) = 1.0f;
    r.s.link1.incdist(g, 1) = 700;
    r.s.link1.incdist(g, 2) = 1000;
    r.tick(kAllLanesTick);
    EXPECT_EQ(r.lane(), 2);
}

TEST(LaneChoice, LaneBiasRuleWithWeightTenRemovesTheLane) {
    // A rule on link 1 for class 1 against lane 2, triggered by link 2 on the
    // path within 1 km: the subject in lane 1 behind a standing car stays.
    for (const float weight : {10.0f, 1.0f}) {
        Choice r(2);
        r.road(2, 1, 0.5f, 100.0f, 60.0f, 140.0f, 2000.0f);
        r.calibrate();
        r.leader(1, 1, 510.0f, 0.0f);
        r.me(1);
        auto& lb = r.s.lanebias;
        lb.nlanebias = 1;
        lb.lanebias(1, 1) = 1;
        lb.lanebias(1, 2) = 2;
        lb.lanebias(1, 3) = 1000;
        lb.bias_lan(1, 2) = 1;
        lb.bias_vt(1, 1) = 1;
        lb.biaswgt(1) = weight;
        // The stored path: link 1 now, link 2 next.
        auto& st = r.s.vehtre;
        st.tre_ind(10, 1) = 1;
        st.tre_ind(10, 2) = 2;
        st.tre_ind(10, 4) = 1;
        st.vehtre(1, 1) = 1;
        st.vehtre(2, 1) = 2;
        r.tick(kAllLanesTick);
        EXPECT_EQ(r.lane(), weight >= 10.0f ? 1 : 2) << weight;
    }
}

// --- the change rules, one condition at a time ---------------------------------

constexpr int   kRuleTick = 1000;     // t = 100 s
constexpr float kBeforeFactor = 0.7f; // spacing factor before the tick

// What the lane-decision pass hands the lane choice for the subject (trip 10,
// lane 2 of 3 at 500 m and 60 km/h, moving): standing leaders 12 m ahead in
// lanes 1 and 2, lane 3 open for 200 m with a forced mover registered 30 m
// ahead at 20 km/h, no walls, no weaving, no incident, nobody behind in
// lane 3, the link ending at two downstream links.
LanePass rule_pass(Choice& r, bool lane3_open) {
    Sim&        s = r.s;
    const auto& sv = s.link1.spdvol;
    LanePass    p;
    p.nl = 1;
    p.len = r.len_m(1);
    p.jdhead = s.link5.minhd(1, 1);
    p.dencap = sv(1, 11);
    p.spdcap = sv(1, 4);
    p.frespd = sv(1, 7);
    p.numlans = 3;
    p.c1 = sv(1, 1);
    p.c2 = sv(1, 2);
    p.c3 = sv(1, 3);
    p.jdkm = p.jdhead / 1000.0f;
    p.weavedur = 10.0f * s.wvedat.wvedat(6);
    p.car = 10;
    p.vid = r.subject;
    p.vt = 1;
    p.vp = 1;
    p.lane1 = 2;
    p.ldest = -1;
    p.dnew = 500.0f;
    p.remdis = p.len - p.dnew;
    p.spd = 60.0f;
    p.tmolink = 2000;
    p.ll1 = p.ll1b = 1;
    p.ll2 = p.ll2b = 3;
    p.fl_blk = 1;
    for (int l = 1; l <= 3; ++l) {
        const bool open = l == 3 && lane3_open;
        p.xgap[l] = p.agap[l] = p.formed[l] = open ? 200.0f : 12.0f;
        p.spre[l] = p.prespd[l] = p.lead[l] = open ? p.frespd : 0.0f;
        p.prepos[l] = p.len + 100.0f; // nobody placed ahead yet
        p.prepcu[l] = p.pcucar[l] = 1.0f;
        p.lanocc[l][1] = p.len + 100.0f;
        p.lanocc[l][2] = p.frespd;
        p.xxx[l][need::kChanges] = 0.0f;   // lane changes still needed
        p.xxx[l][need::kIntoWalls] = 0.0f; // past the soft wall
        p.xxx[l][need::kWeaving] = 1.0f;   // weaving factor
        p.xxx[l][need::kSoftWallAt] = p.len;
        p.xxx[l][need::kWeavingShare] = 1.0f; // entry
        p.incpen[l] = 1.0f;
        p.buspen[l] = 1.0f;
    }
    p.lanocc[3][1] = p.dnew + 30.0f;
    p.lanocc[3][2] = 20.0f;
    return p;
}

// Rules C6 to C11 and the lead gap (stay), A4 (courtesy opening), C13 (shortened change) and
// the spacing factor D, on one three-lane link. Each row flips one condition
// of its base case: "change" (lane 3 is better and nothing forbids the move)
// or "stay" (no lane is better than the current one).
TEST(LaneChangeRules, EachRuleDecidesOnItsOwnCondition) {
    struct Row {
        const char*                             rule;
        bool                                    lane3_open; // the base case
        std::function<void(Choice&, LanePass&)> flip;
        int                                     lane;       // lane chosen
        float                                   lanechan;   // spacing factor after the tick
        int                                     change_end; // lnchtm(vid, 1)
        float                                   gap3;       // gap of lane 3 as scored
    };
    const auto follower = [](Choice& r, float behind) {
        r.add(20, 1, 3, 500.0f - behind, 0.0f); // standing in lane 3
        r.s.vehicle.dstbeh(r.subject, 2) = 20;
    };
    // The subject at 20 km/h 21 m into the link (just past C11's reach),
    // nobody behind it on the link; trip 30 is the head of lane 3 of upstream
    // link 2, `at` m into it (2 m before its end by default) at `speed` km/h
    // (at 60 it needs 30 m), bound for lane `into` of link 1.
    const auto upstream_head = [](Choice& r, LanePass& p, int into, float at = 498.0f,
                                  float speed = 60.0f) {
        p.dnew = 21.0f;
        p.remdis = p.len - p.dnew;
        p.spd = 20.0f;
        r.road(2, 3, 0.5f, 100.0f, 60.0f, 140.0f, 2000.0f);
        r.s.link5.minhd(2, 1) = r.s.link5.minhd(1, 1); // as calibrated
        r.s.graph1.nlinin(1) = 1;
        r.s.graph1.linin(1, 1) = 2;
        const int vid = r.add(30, 2, 3, at, speed);
        r.s.vehicle.nxtlnk(vid, 1) = 1;
        r.s.oddat.vlan(vid, 2) = into;
        r.s.link2.fvehlan(r.lane_no(2, 3)) = 30;
        return vid;
    };
    // The upstream head 31 m behind, the lag it asks at its smoothed 60 km/h,
    // but at `speed` km/h now, the subject at 20 km/h. It will read the
    // subject as the tail across its node, held back by the entry space: 1.9
    // m nearer than it is. At 72 km/h it could then no longer keep clear of it
    // braking no harder than a vehicle can (over the whole 31 m it could).
    const auto speeding_head = [&](Choice& r, LanePass& p, float speed) {
        const int vid = upstream_head(r, p, 3, 490.0f, speed);
        r.s.vehplot.spd(vid, 4) = 60.0f;
        r.s.vehplot.spd(r.subject, 1) = 20.0f;
    };
    // A forced change of the subject crawling at its wall at 5 km/h, waiting
    // for 5 s, with a follower 15 m behind in lane 3 at `speed` km/h that
    // entered the link after it: no lag is asked for, but the follower must
    // be able to stay clear of it braking no harder than a vehicle can.
    const auto crawling_at_wall = [&](Choice& r, float speed) {
        follower(r, 15.0f);
        for (int k = 1; k <= 4; ++k) r.s.vehplot.spd(r.vid(20), k) = speed;
        r.s.vehicle.arrt(20) = r.s.vehicle.arrt(10) + 1.0f;
        r.s.vehicle.carwal(r.subject, cw::kWallFactor) = 0.9f; // wall ahead
        r.s.vehicle.wait(r.subject, 2) = kRuleTick / 10 - 5;
        r.s.vehplot.spd(r.subject, 1) = 5.0f;
    };
    // Lane 3 as scored, but what ends its gap is a vehicle 20 m ahead at
    // `speed` km/h: the subject at 60 km/h must be able to stay clear of it
    // braking no harder than a vehicle can, with the spacing of a change.
    const auto ahead_in_lane3 = [](LanePass& p, float speed) {
        p.formed[3] = 20.0f;
        p.lead[3] = speed;
    };
    // The last vehicle placed in lane 3, `beyond` m past the least lead gap.
    const auto new_leader = [](LanePass& p, float pcu, float beyond) {
        p.prepcu[3] = p.pcucar[3] = pcu;
        p.prepos[3] = p.dnew + 0.875f * p.jdhead * pcu + beyond;
    };
    const int done = kRuleTick + 20; // end of a full-length change (2 s)
    const Row rows[] = {
        {"change base", true, [](Choice&, LanePass&) {}, 3, 0.5f, done, 200.0f},
        {"stay base: +0.005 per tick", false, [](Choice&, LanePass&) {}, 2, 0.705f, -10, 12.0f},
        {"C6 lag gap: follower 5 m behind", true, [&](Choice& r, LanePass&) { follower(r, 5.0f); },
         2, 0.705f, -10, 200.0f},
        {"C6 lag gap across the node: the upstream head enters lane 3 23 m behind", true,
         [&](Choice& r, LanePass& p) { upstream_head(r, p, 3); }, 2, 0.705f, -10, 200.0f},
        {"C6 lag gap across the node: the upstream head enters lane 2", true,
         [&](Choice& r, LanePass& p) { upstream_head(r, p, 2); }, 3, 0.5f, done, 200.0f},
        {"C6 safe lag across the node: the upstream head at 72 km/h", true,
         [&](Choice& r, LanePass& p) { speeding_head(r, p, 72.0f); }, 2, 0.705f, -10, 200.0f},
        {"C6 safe lag across the node: the upstream head at 68 km/h", true,
         [&](Choice& r, LanePass& p) { speeding_head(r, p, 68.0f); }, 3, 0.5f, done, 200.0f},
        {"C6 floor: forced, slow for 5 s, follower 5 m behind entered later", true,
         [&](Choice& r, LanePass&) {
             follower(r, 5.0f);
             r.s.vehicle.arrt(20) = r.s.vehicle.arrt(10) + 1.0f;
             r.s.vehicle.carwal(r.subject, cw::kWallFactor) = 0.9f; // wall ahead
             r.s.vehicle.wait(r.subject, 2) = kRuleTick / 10 - 5;
         },
         2, 0.9f, -10, 200.0f},
        {"C6 safe lag: forced, a follower 15 m behind at 60 km/h", true,
         [&](Choice& r, LanePass&) { crawling_at_wall(r, 60.0f); }, 2, 0.9f, -10, 200.0f},
        {"C6 safe lag: forced, a follower 15 m behind at 15 km/h", true,
         [&](Choice& r, LanePass&) { crawling_at_wall(r, 15.0f); }, 3, 0.5f, kRuleTick + 19,
         200.0f},
        {"lead gap: a standing vehicle 20 m ahead in lane 3", true,
         [&](Choice&, LanePass& p) { ahead_in_lane3(p, 0.0f); }, 2, 0.705f, -10, 200.0f},
        {"lead gap: a vehicle 20 m ahead in lane 3 at 60 km/h", true,
         [&](Choice&, LanePass& p) { ahead_in_lane3(p, 60.0f); }, 3, 0.5f, done, 200.0f},
        // A heavy vehicle (pcu 2) placed ahead in lane 3 this tick: the
        // changer lands no closer than 0.875 jam spacing x 2 behind it.
        {"lead gap just under the floor", true,
         [&](Choice&, LanePass& p) { new_leader(p, 2.0f, -0.05f); }, 2, 0.705f, -10, 200.0f},
        {"lead gap just over the floor", true,
         [&](Choice&, LanePass& p) { new_leader(p, 2.0f, 0.05f); }, 3, 0.5f, done, 200.0f},
        // A truck half-way out of lane 3 left its weight in the lane's
        // tracker; the floor is the placed car's, not the truck's.
        {"lead gap of a car while a truck leaves the lane", true,
         [&](Choice&, LanePass& p) {
             new_leader(p, 1.0f, 0.05f);
             p.pcucar[3] = 3.0f;
         },
         3, 0.5f, done, 200.0f},
        {"C7 lane 3 needs a change", true,
         [](Choice&, LanePass& p) { p.xxx[3][need::kChanges] = 1.0f; }, 2, 0.705f, -10, 200.0f},
        {"C8 lane 3's entry below lane 2's", true,
         [](Choice&, LanePass& p) { p.xxx[3][need::kWeavingShare] = 0.5f; }, 2, 0.705f, -10,
         200.0f},
        {"C9 incident factor in lane 3", true, [](Choice&, LanePass& p) { p.incpen[3] = 0.95f; }, 2,
         0.705f, -10, 200.0f},
        {"C10 within the last 20 m", true, [](Choice&, LanePass& p) { p.remdis = 15.0f; }, 2,
         0.705f, -10, 200.0f},
        {"C11 50 m from the start at 60 km/h", true, [](Choice&, LanePass& p) { p.dnew = 50.0f; },
         2, 0.705f, -10, 200.0f},
        // u = 0.6: the gap shrinks toward the mover's 30 m by 1 - s/vf = 0.4.
        {"A4 courteous driver", true, [](Choice& r, LanePass&) { r.s.oddat.vrnd(10) = 6000; }, 3,
         0.5f, done, 0.4f * 30.0f + 0.6f * 200.0f},
        // Weaving factor 0.5 of the last tick: 2 s x (1 + 0.5) / 2.
        {"C13 weaving shortens the change", true,
         [](Choice& r, LanePass&) { r.s.vehicle.carwal(r.subject, cw::kWeavingFactor) = 0.5f; }, 3,
         0.5f, kRuleTick + 15, 200.0f},
        {"D wall flag: 0.95", false,
         [](Choice& r, LanePass&) { r.s.vehicle.carwal(r.subject, cw::kChangeWaited) = 1.0f; }, 2,
         0.95f, -10, 12.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        Choice r;
        r.me(2);
        Sim&      s = r.s;
        const int vid = r.subject;
        s.control.t10 = kRuleTick;
        s.control.t = kRuleTick / 10;
        s.mxvehspd.mspvh(1) = 1000; // no class speed cap: no keep-right
        s.graph1.nlinot(1) = 2;     // two downstream links
        s.oddat.vrnd(10) = 4000;    // u = 0.4: not courteous
        s.vehicle.wait(vid, 2) = kRuleTick / 10;
        s.vehindx.lanechan(vid) = kBeforeFactor;
        for (const int k :
             {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap})
            s.vehicle.carwal(vid, k) = 100.0f;
        LanePass p = rule_pass(r, row.lane3_open);
        row.flip(r, p);
        lane_choice(s, p, kRuleTick);
        lane_spacing_factor(s, p, kRuleTick);
        EXPECT_EQ(p.lmax, row.lane);
        EXPECT_NEAR(s.vehindx.lanechan(vid), row.lanechan, 1e-5f);
        EXPECT_EQ(s.vehindx.lnchtm(vid, 1), row.change_end);
        EXPECT_NEAR(p.xgap[3], row.gap3, 1e-3f);
    }
}

// In a standing queue every lane scores nothing. A vehicle walled in its lane
// (it must reach lane 3) still wishes the change there and counts its wait for
// it, which is what makes the vehicles of lane 3 let it in; where lane 3 is
// walled as much, nothing draws it there.
TEST(LaneChangeRules, WalledVehicleInAStandingQueueWishesItsChange) {
    for (const float wall3 : {0.0f, 0.5f}) {
        SCOPED_TRACE(wall3);
        Choice r;
        r.me(2, 500.0f, 0.0f);
        Sim&      s = r.s;
        const int vid = r.subject;
        s.control.t10 = kRuleTick;
        s.control.t = kRuleTick / 10;
        s.mxvehspd.mspvh(1) = 1000;
        s.graph1.nlinot(1) = 2;
        s.oddat.vrnd(10) = 4000;
        s.vehicle.carwal(vid, cw::kWallFactor) = 0.5f; // walled from the tick before
        for (const int k :
             {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap})
            s.vehicle.carwal(vid, k) = 100.0f;
        LanePass p = rule_pass(r, false);
        p.spd = 0.0f;
        for (int l = 1; l <= 3; ++l) p.xgap[l] = p.agap[l] = p.formed[l] = 5.0f; // jammed
        p.xxx[1][need::kChanges] = 2.0f;
        p.xxx[1][need::kIntoWalls] = 0.8f;
        p.xxx[2][need::kChanges] = 1.0f;
        p.xxx[2][need::kIntoWalls] = 0.5f;
        p.xxx[3][need::kIntoWalls] = wall3;
        lane_choice(s, p, kRuleTick);
        ASSERT_FLOAT_EQ(p.lanspd[2], 0.0f);
        ASSERT_FLOAT_EQ(p.lanspd[3], 0.0f);
        EXPECT_EQ(static_cast<int>(s.vehicle.carwal(vid, cw::kWishedLane)), wall3 < 0.5f ? 3 : 0);
        EXPECT_EQ(s.vehicle.carwal(vid, cw::kChangeWaited) > 0.0f, wall3 < 0.5f);
    }
}

// Link 1: two lanes, 400 m, no control at its end, free speed 50 km/h, jam
// spacing 1000/140 m; lane 1 leads only into link 3 (its connection 2) and
// lane 2 only into link 2 (its connection 1): a vehicle bound for link 2 in
// lane 1, or for link 3 in lane 2, must change lanes before its hard wall,
// which lies about 311 m in (its driver factor u = 0). Vehicles are stepped
// through the real vehicle step; the trips of lane heads whose `dept` has
// come end at the node.
struct Walls : Corridor {
    static constexpr int kFrom = 10000; // tick the test starts, t = 1000 s
    Walls() {
        road(1, 2, 0.4f, 50.0f, 30.0f, 140.0f, 1800.0f);
        road(2, 1, 0.5f, 50.0f, 30.0f, 140.0f, 1800.0f);
        road(3, 1, 0.5f, 50.0f, 30.0f, 140.0f, 1800.0f);
        calibrate();
        s.graph1.nlinot(1) = 2;
        for (const int j : {1, 2}) {
            s.graph1.linot(1, j) = j + 1;
            s.lanexch.alanot(1, j) = j;
        }
        s.lanexch.lanshf(lane_no(1, 1), 1) = 1;
        s.lanexch.lanshf(lane_no(1, 2), 2) = -1;
        t10 = kFrom;
    }
    float jam() const { return s.link5.minhd(1, 1); }
    // The hard wall of lane 1 for a vehicle bound for link 2.
    float wall() const {
        const float x = s.wvedat.wvedat(1) * jam() * 2.5f;
        return len_m(1) - 0.5f * x;
    }
    // Where the tests put a vehicle waiting at its wall: the least lag gap of
    // a change and a metre short of it.
    float at_wall() const { return wall() - kLeastLagGap * jam() - 1.0f; }
    // Trip car in lane `lane` at pos m, standing, bound for link `to`
    // (connection to - 1), its trip ending past the node in the far future.
    int standing(int car, int lane, float pos, int to) {
        const int vid = add(car, 1, lane, pos, 0.0f);
        s.vehicle.arrt(car) = 900.0f;
        s.vehicle.dept(car) = 100000.0f;
        s.vehicle.nxtlnk(vid, 1) = to;
        s.vehicle.nxtlnk(vid, 2) = to - 1;
        s.vehicle.wait(vid, 2) = kFrom / 10;
        // Its path, which the look-ahead reads again now and then: link `to`.
        auto& ind = s.vehtre.tre_ind;
        ind(car, 1) = ind(car, 2) = car;
        ind(car, 4) = 0;
        s.vehtre.vehtre(car, 1) = to;
        return vid;
    }
    // ... and one of weight pcu that has stood at its wall for `waited` s
    // wishing the other lane, its spacing factor at the least.
    int waiting(int car, int lane, float pos, int to, int waited, float pcu = 1.0f) {
        const int vid = standing(car, lane, pos, to);
        s.vehicle.pcu(car) = pcu;
        s.vehicle.wait(vid, 2) = kFrom / 10 - waited;
        s.vehicle.carwal(vid, cw::kWallFactor) = 0.05f;
        s.vehicle.carwal(vid, cw::kChangeWaited) = 10.0f;
        s.vehicle.carwal(vid, cw::kWishedLane) = static_cast<float>(3 - lane);
        s.vehindx.lanechan(vid) = 0.5f;
        return vid;
    }
    int lane(int car) const { return s.oddat.vlan(vid(car), 1); }
    // A tick in which, every 30 s, the first vehicle of lane 2 leaves at the
    // node (its trip ends there) and the queue behind it moves up a place.
    void step_lane2_leaving() {
        step([this] {
            if (t10 % 300 != 0) return;
            const int head = s.link2.fvehlan(lane_no(1, 2));
            if (head > 0 && pos(head) > len_m(1) - 2.0f * jam()) take_off(head, 1);
        });
    }
};

// Two vehicles abreast at their walls, trip 1 in lane 1 bound for link 2 and
// trip 2 in lane 2 bound for link 3, each needing the other's lane, with a
// queue behind each that needs its own lane. The one ahead moves on the room
// of a change and changes in front of the other, which takes the lane it
// left: within seconds each is in the lane it needs, and the lanes behind
// them move. A heavy vehicle (pcu 2) ahead of a car must be 1.75 jam
// spacings, 12.5 m here, clear of it: its moved wall leaves room for the
// rounding of that sum, and it creeps on to that wall just as far with
// another heavy vehicle standing past it.
TEST(LaneChangesAtWalls, TwoVehiclesThatNeedEachOthersLaneExchange) {
    const struct {
        const char* what;
        float       ahead; // m trip 2 stands ahead of trip 1
        float       pcu1;  // trip 1's weight
        int         ticks; // the exchange is over within
        float       past;  // weight of a vehicle standing past trip 1's wall (0 none)
    } cases[] = {{"exactly abreast", 0.0f, 1.0f, 150, 0.0f},
                 {"trip 2 a metre ahead", 1.0f, 1.0f, 150, 0.0f},
                 {"trip 1 a metre ahead", -1.0f, 1.0f, 150, 0.0f},
                 {"trip 1 a heavy vehicle a metre ahead", -1.0f, 2.0f, 200, 0.0f},
                 {"... and another heavy vehicle past its wall", -1.0f, 2.0f, 200, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walls       r;
        const float at = r.at_wall();
        r.waiting(1, 1, at, 2, 60, c.pcu1);
        r.waiting(2, 2, at + c.ahead, 3, 60);
        if (c.past > 0.0f) {
            r.standing(30, 1, r.wall() + 20.0f, 3);
            r.s.vehicle.pcu(30) = c.past;
        }
        for (int k = 1; k <= 3; ++k) {
            const float behind = static_cast<float>(k) + c.pcu1 - 1.0f;
            r.standing(10 + k, 1, at - behind * r.jam(), 3);
            r.standing(20 + k, 2, at + c.ahead - static_cast<float>(k) * r.jam(), 2);
        }
        int both = -1;
        for (int k = 1; k <= 300 && both < 0; ++k) {
            r.step();
            if (r.lane(1) == 2 && r.lane(2) == 1) both = k;
        }
        ASSERT_GT(both, 0) << "trip 1 in lane " << r.lane(1) << " at " << r.pos(1)
                           << " m, trip 2 in lane " << r.lane(2) << " at " << r.pos(2) << " m";
        EXPECT_LE(both, c.ticks) << "ticks to exchange";
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(r.lane(10 + k), 1);
            EXPECT_EQ(r.lane(20 + k), 2);
        }
    }
}

// Trip 1 drives up lane 1 to its wall, bound for link 2, beside a standing
// queue of lane 2 that came first and does not let it in yet; past the wall
// a vehicle stands in lane 1, a car or a heavy vehicle. Either way trip 1
// stands its own standstill spacing short of the wall: the room to a wall is
// not that of the vehicle beyond it (were it halved for a heavy one, the
// vehicle would stop a spacing early, or stop dead while creeping on).
TEST(LaneChangesAtWalls, TheRoomToAWallIsNotWeighedByTheVehicleBeyondIt) {
    for (const float beyond : {1.0f, 2.0f}) {
        SCOPED_TRACE(beyond);
        Walls     r;
        const int w = r.standing(1, 1, r.wall() - 30.0f, 2);
        r.standing(2, 1, r.wall() + 30.0f, 3);
        r.s.vehicle.pcu(2) = beyond;
        int car = 100;
        for (float pos = r.wall() + 40.0f; pos > r.wall() - 80.0f; pos -= r.jam())
            r.standing(++car, 2, pos, 2);
        for (int k = 1; k <= 300; ++k) r.step();
        ASSERT_EQ(r.lane(1), 1);
        EXPECT_FLOAT_EQ(r.s.vehplot.spd(w, 1), 0.0f);
        EXPECT_NEAR(r.pos(1), r.wall() - own_standstill(r.s, w, r.jam()), 0.5f);
    }
}

// Trip 1 stands at its wall in lane 1, bound for link 2, beside a queue of
// lane 2 at jam spacing that reaches back past it; the queue moves up a
// vehicle every 30 s as its first vehicle's trip ends at the node. A vehicle
// of lane 2 at least a change's room behind trip 1 lets it in once it has
// waited at its wall, whether the queue came on the link before it or after
// it: it changes within two minutes. Trip 1 may be a truck: the one that
// lets it in is the first that reads it nearer, over its weight, than its
// own leader (the first whose leader was past the truck's front stood beside
// the truck, too near to let it in, and the next one followed that one: none
// ever did).
TEST(LaneChangesAtWalls, AVehicleWaitingAtItsWallIsLetIntoTheQueueBesideIt) {
    const struct {
        const char* what;
        float       pcu;        // trip 1
        bool        came_after; // the vehicles of lane 2 behind trip 1 came on the link after it
    } cases[] = {{"a car, the queue came first", 1.0f, false},
                 {"a car, those behind it came after it", 1.0f, true},
                 {"a truck, the queue came first", 2.0f, false},
                 {"a truck, those behind it came after it", 2.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walls       r;
        const float at = r.at_wall();
        const int   w = r.waiting(1, 1, at, 2, 60, c.pcu);
        r.s.vehicle.arrt(1) = 950.0f;
        // Lane 2 is bound for link 2 too, whose last vehicle stands 3 m in:
        // its first vehicle waits at the node until it is let go.
        r.s.lanexch.lstveh(r.lane_no(2, 1), 2) = 3;
        r.s.lanexch.lstveh(r.lane_no(2, 1), 4) = 0;
        int car = 100;
        for (float pos = r.len_m(1) - 10.0f; pos > at - 60.0f; pos -= r.jam()) {
            r.standing(++car, 2, pos, 2);
            if (c.came_after && pos < at) r.s.vehicle.arrt(car) = 960.0f;
        }
        int in = -1;
        for (int k = 1; k <= 1200 && in < 0; ++k) {
            r.step_lane2_leaving();
            if (r.lane(1) == 2) in = k;
        }
        EXPECT_GT(in, 0) << "trip 1 at " << r.pos(1) << " m, lane " << r.lane(1) << ", "
                         << r.s.vehplot.spd(w, 1) << " km/h";
    }
}

// Trip 1 stands in its wall zone in lane 1, 15 m short of its wall, bound
// for link 2; it has waited there a minute for lane 2, which holds a queue
// standing at its standstill spacing from near the node back past it. Trip
// 40 of that queue stands `ahead` m in front of it, too close for its change
// in behind (the least lead of a change, 6.25 m), and a vehicle that came
// after it stands a change's room behind it, letting it in. Trip 1 stays
// where it is (within a metre, as the queue closes up): creeping on toward
// its wall beside the queue as it moved up a little at a time, it kept
// itself short of that lead (5 m on here), and a vehicle so held stood two
// minutes at its wall, the lane behind it held. Once the queue from trip 40
// on has moved up 4 m, trip 1 changes in behind trip 40. Where trip 40
// wishes lane 1 and lane 1 leads to its next link (it is bound for link 3),
// trip 1 creeps on as before: standing, it would keep trip 40 from the lane
// it can use while trip 40 keeps it from its own (on a diamond's interior
// link a left turner so held beside a straight-on vehicle boxed in the turn
// queue locked the diamond). A wish for lane 1 that lane 1 cannot serve
// (trip 40 bound for link 2) holds nothing.
TEST(LaneChangesAtWalls, AVehicleWaitingForALaneKeepsBehindTheRoomOfItsChange) {
    const struct {
        float ahead; // m trip 40 stands ahead of trip 1
        int   to;    // trip 40's next link; it wishes lane 1 where not 0
        bool  wish;
    } cases[] = {{1.0f, 2, false}, {3.0f, 2, false}, {1.0f, 2, true}, {1.0f, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ahead << " m, bound for " << c.to << ", wish " << c.wish);
        Walls       r;
        const float at = r.wall() - 15.0f;
        const int   w = r.waiting(1, 1, at, 2, 60);
        r.s.vehicle.arrt(1) = 950.0f;
        r.s.lanexch.lstveh(r.lane_no(2, 1), 2) = 3;
        r.s.lanexch.lstveh(r.lane_no(2, 1), 4) = 0;
        const float spacing = own_standstill(r.s, w, r.jam());
        int         car = 40;
        for (float pos = at + c.ahead; pos < r.len_m(1) - 10.0f; pos += spacing, ++car)
            r.standing(car, 2, pos, car == 40 ? c.to : 2);
        if (c.wish) r.s.vehicle.carwal(r.vid(40), cw::kWishedLane) = 1.0f;
        r.standing(car, 2, at - r.jam() - 0.5f, 2);
        r.s.vehicle.arrt(car) = 960.0f;
        for (int k = 1; k <= 300; ++k) r.step();
        ASSERT_EQ(r.lane(1), 1);
        if (c.to == 3) {
            EXPECT_GT(r.pos(1) - at, 1.0f) << "trip 1 stood beside trip 40";
            continue;
        }
        EXPECT_LT(r.pos(1) - at, 1.0f) << r.s.vehplot.spd(w, 1) << " km/h";
        for (int k = 40; k < car; ++k)
            if (r.vid(k) > 0) r.s.vehplot.dis(r.vid(k), 1) += 4.0f;
        for (int k = 1; k <= 300 && r.lane(1) == 1; ++k) r.step();
        EXPECT_EQ(r.lane(1), 2) << "trip 1 at " << r.pos(1) << " m, trip 40 at " << r.pos(40);
    }
}

// Trip 1 stands in its wall zone in lane 1, bound for link 2, not yet long
// enough at its wall to be let in; beside it lane 2 holds a queue standing
// at its standstill spacing, trip 40 of it 3 m ahead of trip 1. Trip 1 is
// already as far on as the place it aims for there, a spacing behind trip
// 40: it stands, tick after tick. (Its cap there was nothing, which held
// nothing at standstill: it crept on a hair every other tick, came abreast
// of the vehicle it aimed to follow and stood beside it, each too near the
// other for a change.) Where trip 40 needs lane 1 in turn (bound for link
// 3), trip 1 creeps on, so that trip 40 can change in behind it.
TEST(LaneChangesAtWalls, AVehicleAsFarOnAsThePlaceItAimsForBesideTheLaneItNeedsStands) {
    for (const int to : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "trip 40 bound for link " << to);
        Walls       r;
        const float at = r.wall() - 15.0f;
        const int   w = r.waiting(1, 1, at, 2, 5);
        r.s.lanexch.lstveh(r.lane_no(2, 1), 2) = 3;
        r.s.lanexch.lstveh(r.lane_no(2, 1), 4) = 0;
        const float spacing = own_standstill(r.s, w, r.jam());
        int         car = 40;
        for (float pos = at + 3.0f; pos < r.len_m(1) - 10.0f; pos += spacing, ++car)
            r.standing(car, 2, pos, car == 40 ? to : 2);
        if (to == 3) r.s.vehicle.carwal(r.vid(40), cw::kWishedLane) = 1.0f;
        for (int k = 1; k <= 300; ++k) r.step();
        ASSERT_EQ(r.lane(1), 1);
        if (to == 3)
            EXPECT_GT(r.pos(1) - at, 1.0f) << "trip 1 stood behind trip 40";
        else
            EXPECT_LT(r.pos(1) - at, 0.3f) << "trip 1 crept on beside trip 40";
    }
}

// Lane 2 serves link 3 as well as link 2 here. Trip 1 waits in its wall
// zone in lane 1, bound for link 2, with a queue of lane 1 at its spacing
// behind it; beside it lane 2 holds a queue bound for link 2 standing at its
// spacing from near the node back past it, trip 40 of it bound for link 3
// and wishing lane 1, abreast of trip 1, a metre ahead of it or a metre
// behind it. Lane 2's first vehicle leaves every 30 s, and the queue moves
// up a place. Trip 40 keeps the room of trip 1's change behind the place
// trip 1 aims for, and trip 1 draws up into it and changes in within five
// moves of the queue. (Trip 1 stood beside trip 40, which could not change
// in behind it for the queue of lane 1; trip 40 followed its leader up each
// time the queue moved, trip 1 beside it, and on a grid trip 1 stood beside
// the turn queue for minutes, the lane behind it held.) Where trip 1 stands
// at its hard wall and cannot draw up, trip 40 goes on with the queue, and
// trip 1 changes in behind it.
TEST(LaneChangesAtWalls, AVehicleBesideTheWaitingOneKeepsItTheRoomOfItsChange) {
    const struct {
        float ahead;   // m trip 40 stands ahead of trip 1
        bool  at_wall; // trip 1 stands at its hard wall
    } cases[] = {{0.0f, false}, {1.0f, false}, {-1.0f, false}, {0.0f, true}};
    for (const auto [ahead, at_wall] : cases) {
        SCOPED_TRACE(testing::Message() << "trip 40 " << ahead << " m ahead of trip 1"
                                        << (at_wall ? ", trip 1 at its wall" : ""));
        Walls     r;
        const int w = r.waiting(1, 1, 0.0f, 2, 60);
        r.s.lanexch.lanshf(r.lane_no(1, 2), 2) = 0;
        const float at = at_wall ? r.wall() - own_standstill(r.s, w, r.jam()) : r.wall() - 40.0f;
        r.s.vehplot.dis(w, 1) = at;
        r.s.vehicle.arrt(1) = 950.0f;
        r.s.lanexch.lstveh(r.lane_no(2, 1), 2) = 3;
        r.s.lanexch.lstveh(r.lane_no(2, 1), 4) = 0;
        const float spacing = own_standstill(r.s, w, r.jam());
        int         car = 40;
        for (float pos = at + ahead; pos < r.len_m(1) - 5.0f; pos += spacing, ++car)
            r.standing(car, 2, pos, car == 40 ? 3 : 2);
        r.s.vehicle.carwal(r.vid(40), cw::kWishedLane) = 1.0f;
        for (float pos = at + ahead - spacing; pos > at - 60.0f; pos -= spacing)
            r.standing(++car, 2, pos, 2);
        for (float pos = at - spacing; pos > at - 60.0f; pos -= spacing)
            r.standing(++car, 1, pos, 3);
        int in = -1;
        for (int k = 1; k <= 1500 && in < 0; ++k) {
            r.step_lane2_leaving();
            if (r.lane(1) == 2) in = k;
        }
        EXPECT_GT(in, 0) << "trip 1 at " << r.pos(1) << " m, trip 40 at " << r.pos(40) << " m";
    }
}

// Trip 1 has waited at its wall in lane 1 to come into lane 2; trip 2, in
// lane 2, is level with it (a hair behind), its leader trip 3 two jam spacings
// ahead and moving off. Trip 2 keeps the room of trip 1's change behind the
// place trip 1 aims for: it stands where it is, whether it stands or crawls
// up with its queue. (Crawling at 0.1 to 1 km/h it read as one that could
// not stop where it was, went on with its queue, and trip 1, a left turner
// on a grid beside the turn queue it needed, stood level with it for three
// minutes, the through lane behind it held with its own lane empty ahead.)
// At a walking pace it cannot stand where it is and goes on.
TEST(LaneChangesAtWalls, AVehicleLevelWithTheWaitingOneHoldsWhetherItStandsOrCrawls) {
    for (const auto& [kmh, holds] :
         {std::pair{0.0f, true}, {0.1f, true}, {1.0f, true}, {5.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "trip 2 at " << kmh << " km/h");
        Walls       r;
        const float at = r.at_wall();
        const int   w = r.waiting(1, 1, at, 2, 60);
        r.s.vehindx.lnchtm(w, 2) = 1000000;
        r.s.vehindx.lnchtm(w, 4) = 100000;
        const int lead = r.standing(3, 2, at + 2.0f * r.jam(), 2);
        for (int k = 1; k <= 4; ++k) r.s.vehplot.spd(lead, k) = 5.0f;
        const int f = r.standing(2, 2, at - 0.05f, 2);
        for (int k = 1; k <= 4; ++k) r.s.vehplot.spd(f, k) = kmh;
        r.decide(Walls::kFrom);
        ASSERT_EQ(r.lane(2), 2);
        const float handed = r.s.vehplot.pre_spd(f, 5);
        if (holds)
            EXPECT_LE(handed, own_standstill(r.s, f, r.jam()) + 0.01f) << "it went on";
        else
            EXPECT_GT(handed, 2.0f * r.jam()) << "it was held";
    }
}

// A vehicle that has just crossed a node keeps its wait for a change but no
// longer the lane it wished (that was a lane of the link it left): standing
// in its wall zone, having waited there, it is not held for a change it has
// not yet wished here. (Lane 0 keeps no record of the pass: read as the lane
// beside it, its empty record was a vehicle too close ahead, and it stood.)
TEST(LaneChangesAtWalls, AVehicleWishingNoLaneIsNotHeldForAChange) {
    Walls       r;
    const float at = r.wall() - 15.0f;
    const int   w = r.waiting(1, 1, at, 2, 60);
    r.s.vehicle.carwal(w, cw::kWishedLane) = 0.0f;
    // It does not change lanes in this tick.
    r.s.vehindx.lnchtm(w, 2) = 1000000;
    r.s.vehindx.lnchtm(w, 4) = 100000;
    r.decide(Walls::kFrom);
    ASSERT_EQ(r.lane(1), 1);
    EXPECT_GT(r.s.vehplot.hdwy(w, 1), own_standstill(r.s, w, r.jam()));
}

// Trip 1 has come to its wall in lane 1 and waits there to come into lane
// 2, not yet long enough to be let in; trip 2 came on the link after it and
// creeps up lane 2 behind it at 2 km/h, the lane empty ahead. Trip 2 leaves
// it room for its change, the room of its weight, or, already within that
// room, goes on past it: it does not creep on beside it (behind a truck it
// kept a car's room, which lies beside the truck, and crept there at
// 1 km/h, where the truck could never change in behind it). Nor does a
// courteous driver, standing within that room of a truck that stands at its
// wall itself, stand there to leave it room it can never leave (a car 5.5 m
// behind such a truck stood with it 875 s, its own lane empty ahead): it goes
// on, and the truck changes in behind it.
TEST(LaneChangesAtWalls, OneBehindAVehicleWaitingToComeInLeavesItTheRoomOfItsWeight) {
    const struct {
        const char* what;
        float       pcu;             // trip 1
        float       behind;          // m from trip 2 to trip 1 at the start
        bool        at_wall = false; // trip 1 stands at its wall, and trip 2 behind it
    } cases[] = {{"a car 10 m behind a car", 1.0f, 10.0f},
                 {"a car 10 m behind a truck", 2.0f, 10.0f},
                 {"a car 20 m behind a truck", 2.0f, 20.0f},
                 {"a car standing 5.5 m behind a truck standing at its wall", 2.0f, 5.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walls       r;
        const int   w = r.waiting(1, 1, r.at_wall(), 2, 5, c.pcu);
        const float at = c.at_wall ? r.wall() - own_standstill(r.s, w, r.jam()) : r.at_wall();
        r.s.vehplot.dis(w, 1) = at;
        const int f = r.standing(2, 2, at - c.behind, 2);
        r.s.vehicle.arrt(2) = 960.0f;
        r.s.oddat.vrnd(2) = static_cast<int>(0.9f * kTripRandomScale); // a courteous driver
        if (!c.at_wall)
            for (int k = 1; k <= 4; ++k) r.s.vehplot.spd(f, k) = 2.0f;
        for (int k = 1; k <= 100; ++k) r.step();
        const float gap = at - r.pos(2);
        EXPECT_TRUE(gap < 0.0f || gap >= c.pcu * own_standstill(r.s, f, r.jam()))
            << "trip 2 " << gap << " m behind trip 1 at " << r.s.vehplot.spd(f, 1) << " km/h";
        if (!c.at_wall) continue;
        // ... and the truck changes in behind it.
        for (int k = 1; k <= 300 && r.lane(1) == 1; ++k) r.step();
        EXPECT_EQ(r.lane(1), 2);
    }
}

// Trip 1 has waited at its wall in lane 1 for a minute to come into lane 2;
// trip 2 comes up lane 2 behind it, behind trip 3 standing further on. Trip
// 2 lets it in only where it can then keep behind it as behind a leader of
// its own lane, the gap read for trip 1's weight as car following reads it
// once trip 1 is its leader: 8.6 m behind a truck reads 4.3 m, short of
// where a car stands, and it would stop dead from 4.3 km/h in a tick. Nor
// does letting it in hand trip 2 a looser braking bound than the one it
// had: with a truck standing 4.2 m past trip 1 the truck reads nearer over
// its weight, and trip 2, whether in lane 2 or half-way into it from lane 1,
// keeps behind the truck (it sped up toward it and then lost 10 km/h in a
// tick).
TEST(LaneChangesAtWalls, AVehicleIsLetInOnlyWhereTheOneLettingItInCanKeepBehindIt) {
    const struct {
        const char* what;
        float       pcu;    // trip 1
        float       behind; // m from trip 2 to trip 1
        float       kmh;    // trip 2
        bool        let_in;
        float       past = 20.0f; // m trip 3 stands past trip 1
        float       pcu3 = 1.0f;
        bool        changing = false; // trip 2 is half-way in from lane 1
    } cases[] = {
        {"a car 8.6 m behind a car", 1.0f, 8.6f, 4.3f, true},
        {"a car 8.6 m behind a truck", 2.0f, 8.6f, 4.3f, false},
        {"a standing car 16 m behind a truck", 2.0f, 16.0f, 0.0f, true},
        {"a car at 30 km/h 16 m behind a truck", 2.0f, 16.0f, 30.0f, false},
        {"a car 14 m behind a car short of a truck", 1.0f, 14.1f, 10.0f, true, 4.2f, 2.0f},
        {"... changing in behind it", 1.0f, 14.1f, 10.0f, true, 4.2f, 2.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walls       r;
        const float at = r.at_wall();
        const int   w = r.waiting(1, 1, at, 2, 60, c.pcu);
        // It does not change on its own in this tick: only a let-in moves it.
        r.s.vehindx.lnchtm(w, 2) = 1000000;
        r.s.vehindx.lnchtm(w, 4) = 100000;
        r.standing(3, 2, at + c.past, 2); // trip 2 is not the head of its lane
        r.s.vehicle.pcu(3) = c.pcu3;
        const int f = r.standing(2, 2, at - c.behind, 2);
        for (int k = 1; k <= 4; ++k) r.s.vehplot.spd(f, k) = c.kmh;
        if (c.changing) {
            r.s.vehindx.lnchtm(f, 1) = Walls::kFrom + 10;
            r.s.vehindx.lnchtm(f, 3) = 1;
            r.s.vehindx.lanechan(f) = 0.5f;
        }
        r.decide(Walls::kFrom);
        ASSERT_EQ(r.lane(2), 2);
        EXPECT_EQ(r.s.vehplot.pre_spd(f, 1) == at, c.let_in);
        // Whatever it follows, it can stop behind it braking no harder than
        // the hardest braking.
        EXPECT_TRUE(stops_within(c.kmh, r.s.vehplot.pre_spd(f, 5) - own_standstill(r.s, f, r.jam()),
                                 r.s.vehplot.pre_spd(f, 4), kHardestBraking))
            << "handed " << r.s.vehplot.pre_spd(f, 5) << " m at " << r.s.vehplot.pre_spd(f, 4)
            << " km/h";
        const float standstill = own_standstill(r.s, f, r.jam());
        EXPECT_LE(safe_speed(r.s.vehplot.pre_spd(f, 5) - standstill, r.s.vehplot.pre_spd(f, 4),
                             kHardestBraking),
                  safe_speed((c.past + c.behind) / c.pcu3 - standstill, 0.0f, kHardestBraking) +
                      1e-3f)
            << "behind trip 3";
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::testing_movement
