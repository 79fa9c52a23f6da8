// Car following and the speed update: the inverse speed-spacing relation, the
// acceleration limit, the worked braking cases, and macroscopic properties of
// traffic moved by the real lane pass, speed update and position update.
#include "core/control/signal_indications.h"
#include "core/movement/car_following.h"
#include "core/movement/lane_decisions.h"
#include "movement/corridor_fixture.h"
#include "support/lane_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace velm::testing_movement {
namespace {
namespace VELM_UNITY_ID {

// A link calibrated like the link set-up does: vf 100, vc 80 km/h, kj 120
// veh/km/lane, qc 2000 veh/h/lane. Its relation, worked by hand from the
// three conditions (spacing 1/kj at rest, vc/qc at vc, flow peaking at vc):
// m = (2 vc - vf)/(vf - vc)^2 = 0.15, c2 = 1/(kj (1/vf + m)) = 5/96,
// c1 = m c2 = 1/128 km, c3 = ((vc/qc - c1) - c2/(vf - vc))/vc = 71/192000 h.
struct Calibrated : Corridor {
    Calibrated() {
        road(1, 1, 2.0f, 100.0f, 80.0f, 120.0f, 2000.0f);
        calibrate();
    }
    float c(int k) const { return s.link1.spdvol(1, k); }
    float jam() const { return s.link5.minhd(1, 1) / 1000.0f; }
    float speed_at(float hd) {
        float u = -1.0f;
        fndspd(s, 1, hd, jam(), c(1), c(2), c(3), c(7), u);
        return u;
    }
};

// The one rule every stop decision asks (a stop line, a node, room behind a
// head): braking its hardest this tick, a vehicle at u km/h travels the next
// tick at what is left of its speed and then brakes at the hardest rate; it
// can stop within x m when that takes no more than x. Over a grid of speeds
// and distances, away from the edge where float rounding decides.
TEST(StopsAtBound, AStopIsOneTheVehicleCanMakeOverAGridOfSpeedsAndDistances) {
    const float dt = 1.0f / kTicksPerSecond;
    int         can = 0, cannot = 0;
    for (float u : {0.0f, 2.0f, 10.0f, 30.0f, 50.0f, 80.0f, 120.0f}) {
        const float v = std::max(u - kHardestStep, 0.0f) / kKmhPerMps;
        const float needs = v * dt + v * v / (2.0f * kHardestBraking);
        for (float x : {0.0f, 0.5f, 2.0f, 5.0f, 12.0f, 25.0f, 40.0f, 80.0f}) {
            if (std::fabs(x - needs) < 0.01f) continue;
            const bool expected = needs <= x;
            (expected ? can : cannot)++;
            EXPECT_EQ(stops_at_bound(u, x), expected) << u << " km/h, " << x << " m";
        }
        EXPECT_TRUE(stops_at_bound(u, needs + 0.05f)) << u << " km/h";
        if (needs > 0.05f) {
            EXPECT_FALSE(stops_at_bound(u, needs - 0.05f)) << u << " km/h";
        }
    }
    EXPECT_GT(can, 10);
    EXPECT_GT(cannot, 10);
}

TEST(Fndspd, SpeedAtKnownSpacingsOfTheWorkedLink) {
    Calibrated r;
    ASSERT_NEAR(r.jam(), 1.0f / 120.0f, 1e-6f);
    ASSERT_NE(r.c(3), 0.0f); // the quadratic branch
    // Spacings (m) of the hand-worked relation at 20, 40, 60, 80 and 90 km/h:
    // 1/128 + 5/96/(100 - u) + 71 u/192000 km.
    const struct {
        float metres, kmh;
    } known[] = {{15.859375f, 20.0f},
                 {23.472222f, 40.0f},
                 {31.302083f, 60.0f},
                 {40.0f, 80.0f},
                 {46.302083f, 90.0f}};
    for (const auto& k : known)
        EXPECT_NEAR(r.speed_at(k.metres / 1000.0f), k.kmh, 0.02f) << k.metres;
    // Far beyond the capacity spacing traffic drives close to the free speed.
    EXPECT_GT(r.speed_at(1.0f), 99.0f);
    EXPECT_LT(r.speed_at(1.0f), 100.0f);
}

TEST(Fndspd, FlowPeaksAtCapacityAndSpeedRisesWithSpacing) {
    // The flow u(h)/h of the speeds found never exceeds the saturation flow,
    // and reaches it at the capacity spacing vc/qc = 40 m.
    Calibrated r;
    float      before = 0.0f;
    float      peak = 0.0f, peak_at = 0.0f;
    for (float m = 8.4f; m <= 200.0f; m += 0.2f) {
        const float hd = m / 1000.0f;
        const float u = r.speed_at(hd);
        ASSERT_GT(u, before) << m << " m";
        before = u;
        if (u / hd > peak) {
            peak = u / hd;
            peak_at = m;
        }
    }
    EXPECT_NEAR(peak, 2000.0f, 2.0f);
    EXPECT_NEAR(peak_at, 40.0f, 1.0f);
}

TEST(Fndspd, LinearBranchJamAndJustAboveJam) {
    Sim   s0;
    float u = -1.0f;
    // c3 = 0: h = c1 + c2/(vf - u); at 10 m with c1 5 m, c2 0.2: u = 60.
    fndspd(s0, -1, 0.010f, 0.007f, 0.005f, 0.2f, 0.0f, 100.0f, u);
    EXPECT_NEAR(u, 60.0f, 1e-3f);

    Calibrated  r;
    const float jam = r.jam();
    for (const float hd : {jam, jam - 0.001f, 0.0f})
        EXPECT_EQ(r.speed_at(hd), 0.0f) << "spacing " << hd;
    u = r.speed_at(jam + 0.0001f);
    EXPECT_GT(u, 0.0f);
    EXPECT_LT(u, 5.0f);
}

TEST(MaxAcc, GradeAndStandstill) {
    Corridor   r;
    ForceTable f{};
    float      level = 0.0f, uphill = 0.0f;
    float      v = 50.0f;
    max_acc(r.s, 0, 1, 0.0f, 1, 1, v, 0.0f, level, f);
    EXPECT_NEAR(f[7], f[6] - f[3] - f[4], 1e-3f);
    v = 50.0f;
    max_acc(r.s, 0, 1, 0.0f, 1, 1, v, 0.05f, uphill, f);
    EXPECT_NEAR(level - uphill, 9.8066f * 0.05f, 1e-4f); // the grade force over the mass
    float fast = 0.0f;
    v = 120.0f;
    max_acc(r.s, 0, 1, 0.0f, 1, 1, v, 0.0f, fast, f);
    EXPECT_LT(fast, level); // less power per unit speed, more drag

    // A standing vehicle on a hill too steep to climb is not pushed backwards.
    float steep = -1.0f;
    v = 0.0f;
    max_acc(r.s, 0, 1, 0.0f, 1, 24, v, 0.5f, steep, f);
    EXPECT_EQ(steep, 0.0f);
    EXPECT_EQ(v, 1.0f); // heavy type: a standing vehicle counts as moving at 1 km/h
    float light = -1.0f;
    v = 0.0f;
    max_acc(r.s, 0, 1, 0.0f, 1, 1, v, 0.0f, light, f);
    EXPECT_EQ(v, 0.0f); // a car keeps its speed
    EXPECT_GT(light, 0.0f);

    // A type without mass data does not freeze its vehicles (no division by 0).
    r.s.vehper.vehmass(25) = 0.0f;
    float unknown = 0.0f;
    v = 30.0f;
    max_acc(r.s, 0, 1, 0.0f, 1, 25, v, 0.0f, unknown, f);
    EXPECT_GT(unknown, 0.0f);
    EXPECT_TRUE(std::isfinite(unknown));
}

// One vehicle alone on link 1, set up as the lane pass would leave it, for a
// single speed update.
struct OneVehicle : Corridor {
    int vid = 0;
    // With `next`, link 2 (1 m long, free speed vf, ending at signal 1 when
    // `signalised`) follows link 1 on the vehicle's path.
    OneVehicle(float vf, float pos, float speed, int vp = 1, bool next = false,
               bool signalised = false) {
        road(1, 1, 1.0f, vf, 0.6f * vf, 140.0f, 2000.0f);
        if (next) {
            road(2, 1, 0.001f, vf, 0.6f * vf, 140.0f, 2000.0f);
            s.link3.tsignal(2) = signalised ? 1 : 0; // signal 1 never evaluated: red
        }
        calibrate();
        vid = add(1, 1, 1, pos, speed, 1, vp);
        auto& carwal = s.vehicle.carwal;
        carwal(vid, cw::kWallFactor) = carwal(vid, cw::kWeavingFactor) = 1.0f;
        for (const int k :
             {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap})
            carwal(vid, k) = vf;
        for (const int k :
             {cw::kSoftWallKm, cw::kHardWallKm, cw::kNextSoftWallKm, cw::kNextHardWallKm})
            carwal(vid, k) = 9999.0f;
        s.vehplot.hdwy(vid, 1) = 5000.0f;
        s.vehplot.pre_spd(vid, 2) = vf;
        ahead(5000.0f, vf);
        if (next) s.vehicle.nxtlnk(vid, 1) = 2;
    }
    // What the lane pass found ahead: a vehicle `gap` m ahead at `speed`
    // km/h, the spacing car following keeps to it the same.
    void ahead(float gap, float speed) {
        s.vehplot.hdwy(vid, 1) = gap;
        s.vehplot.pre_spd(vid, 4) = speed;
        s.vehplot.pre_spd(vid, 5) = s.vehplot.pre_spd(vid, 6) = gap;
    }
    void update() {
        s.control.t10 = t10;
        vehpos1(s, t10);
    }
};

TEST(SpeedUpdate, StopLineBrakingWorkedCases) {
    // 50 km/h, a positive stop code 100 m before the line, jam spacing 7 m:
    // tb = 2 (100 - 4.2)/(50/3.6) = 13.8 s, q = -3.62 km/h/s, -0.362 in the tick.
    OneVehicle r(50.0f, 900.0f, 50.0f);
    r.s.link5.minhd(1, 1) = 7.0f;
    r.s.oddat.vsigstp(r.vid, 1) = 100;
    r.update();
    EXPECT_NEAR(r.s.vehplot.spd(r.vid, 1), 50.0f - 0.362f, 0.003f);

    // 20 m before the line the rate needed, tb = 2 (20 - 4.2)/(50/3.6) =
    // 2.275 s, q = -21.98 km/h/s, is beyond -7.2 km/h/s but within the
    // hardest braking (-28.24): the step brakes at that rate. 10 m before it
    // (-59.9 km/h/s) no braking stops it: this step does not brake.
    OneVehicle near(50.0f, 980.0f, 50.0f);
    near.s.link5.minhd(1, 1) = 7.0f;
    near.s.oddat.vsigstp(near.vid, 1) = 100;
    near.update();
    EXPECT_NEAR(near.s.vehplot.spd(near.vid, 1), 50.0f - 2.198f, 0.005f);
    OneVehicle past(50.0f, 990.0f, 50.0f);
    past.s.link5.minhd(1, 1) = 7.0f;
    past.s.oddat.vsigstp(past.vid, 1) = 100;
    past.update();
    EXPECT_GT(past.s.vehplot.spd(past.vid, 1), 49.9f);

    // 50 m before the line standing 0.6 jam spacings short of it needs
    // -7.58 km/h/s, beyond -7.2, but the line itself is reached at -6.94:
    // the step brakes at -7.2 km/h/s (-0.72 in the tick) and stops it there.
    OneVehicle hard(50.0f, 950.0f, 50.0f);
    hard.s.link5.minhd(1, 1) = 7.0f;
    hard.s.oddat.vsigstp(hard.vid, 1) = 100;
    hard.update();
    EXPECT_NEAR(hard.s.vehplot.spd(hard.vid, 1), 50.0f - 0.72f, 0.003f);

    // Whether the line can still be made is judged from the speed the vehicle
    // has, as the stop-line decision judged it: at 10.94 km/h, 2.66 m before
    // the line, -6.25 km/h/s stops it there, though from the 11.9 km/h car
    // following would take it to it could not (-7.4). It brakes at -7.2.
    OneVehicle refused(50.0f, 1000.0f - 2.66f, 10.94f);
    refused.s.link5.minhd(1, 1) = 7.0f;
    refused.s.oddat.vsigstp(refused.vid, 1) = 40;
    refused.update();
    EXPECT_NEAR(refused.s.vehplot.spd(refused.vid, 1), 10.94f - 0.72f, 0.003f);

    // Below the stop code's threshold speed there is no braking either.
    OneVehicle slow(50.0f, 900.0f, 5.0f);
    slow.s.oddat.vsigstp(slow.vid, 1) = 2000000;
    slow.s.oddat.vsigstp(slow.vid, 2) = 10;
    slow.update();
    EXPECT_GT(slow.s.vehplot.spd(slow.vid, 1), 5.0f);
}

// A vehicle let go as the green of its movement ends, 30 m before its line
// at 50 km/h, keeps the speed that crosses the line in time (by the tick
// before its due tick, with a tick in hand): a cap, a lower free speed ahead
// or the next link's red slows it only to that speed; a vehicle not let go
// so slows as it would.
TEST(SpeedUpdate, AVehicleLetGoAsItsGreenEndsKeepsTheSpeedThatCrossesInTime) {
    struct Case {
        const char*                      what;
        std::function<void(OneVehicle&)> plant;
        float                            slowed; // km/h after the tick without a due tick
    } const slowers[] = {
        {"the class capped at 20 km/h", [](OneVehicle& r) { r.s.mxvehspd.mspvh(1) = 20; },
         50.0f - 0.72f},
        {"a 20 km/h link next", [](OneVehicle& r) { r.s.link1.spdvol(2, 7) = 20.0f; },
         50.0f - 0.72f},
        // 31 m to the end of the 1-m next link: -12.96 km/h/s.
        {"the next link red", [](OneVehicle& r) { r.s.link3.signal(2, 1) = 0; }, 50.0f - 1.296f},
    };
    for (const Case& c : slowers) {
        struct Due {
            int   ticks; // from now; 0 not let go so
            float want;  // km/h after the tick
        } const dues[] = {
            {0, c.slowed},
            // 30 m in 1.8 s needs 60 km/h: it keeps what car following allows
            {20, 49.97f},
            {24, std::max(c.slowed, 49.09f)}, // 30 m in 2.2 s needs 49.09 km/h
            {100, c.slowed},                  // 30 m in 9.8 s needs 11 km/h
        };
        for (const Due& d : dues) {
            OneVehicle r(50.0f, 970.0f, 50.0f, 1, true);
            r.s.link3.signal(2, 1) = kIndicationNoSignal;
            r.t10 = 100;
            c.plant(r);
            if (d.ticks > 0) r.s.oddat.vsigstp(r.vid, 4) = r.t10 + d.ticks;
            r.update();
            EXPECT_NEAR(r.s.vehplot.spd(r.vid, 1), d.want, 0.01f) << c.what << ", due " << d.ticks;
        }
    }
}

TEST(SpeedUpdate, RedNextLinkBrakesTowardItsEnd) {
    // Link 2 follows link 1; with link 2 on red, or its ramp meter on red,
    // the vehicle brakes for the end of link 2, 71 m ahead (a rate of about
    // -5.2 km/h per s); with it unsignalised and unmetered it does not.
    struct Case {
        const char* what;
        bool        signalised;
        int         meter;
        bool        brakes;
    };
    const Case cases[] = {{"red signal", true, kMeterOff, true},
                          {"red ramp meter", false, kMeterRed, true},
                          {"green ramp meter", false, kMeterGreen, false},
                          {"neither", false, kMeterOff, false}};
    for (const Case& c : cases) {
        OneVehicle r(50.0f, 930.0f, 50.0f, 1, true, c.signalised);
        r.s.rmpmeter.rmpset(2) = c.meter;
        r.update();
        if (c.brakes) {
            EXPECT_LT(r.s.vehplot.spd(r.vid, 1), 49.6f) << c.what;
        } else {
            EXPECT_GT(r.s.vehplot.spd(r.vid, 1), 49.9f) << c.what;
        }
    }
}

TEST(SpeedUpdate, JamSpacingAndOpposedLaneFactorsStop) {
    struct Case {
        float hdwy, f1, f2;
    };
    const Case cases[] = {{7.0f, 1.0f, 1.0f}, {5.0f, 1.0f, 1.0f}, {500.0f, -0.5f, 1.0f}};
    for (const Case& c : cases) {
        OneVehicle r(50.0f, 100.0f, 0.0f);
        r.s.link5.minhd(1, 1) = 7.0f;
        r.s.vehplot.hdwy(r.vid, 1) = c.hdwy;
        r.s.vehicle.carwal(r.vid, cw::kWallFactor) = c.f1;
        r.s.vehicle.carwal(r.vid, cw::kWeavingFactor) = c.f2;
        r.update();
        EXPECT_EQ(r.s.vehplot.spd(r.vid, 1), 0.0f) << c.hdwy << " " << c.f1;
    }
}

// A cap of nothing holds a standing vehicle where it stands, tick after tick
// (a vehicle beside the lane it needs, already as far on as the place it
// aims for there, crept on past it a hair every other tick); a crawling cap
// lets it move.
TEST(SpeedUpdate, ACapOfNothingHoldsAStandingVehicle) {
    for (const int k : {cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap}) {
        for (const float cap : {0.0f, 5.0f}) {
            OneVehicle r(50.0f, 100.0f, 0.0f);
            float      most = 0.0f;
            for (int tick = 0; tick < 20; ++tick) {
                r.s.vehicle.carwal(r.vid, k) = cap;
                r.update();
                most = std::max(most, r.s.vehplot.spd(r.vid, 1));
            }
            if (cap > 0.0f)
                EXPECT_GT(most, 0.0f) << "cap " << k << " at " << cap;
            else
                EXPECT_EQ(most, 0.0f) << "cap " << k << " at " << cap;
        }
    }
}

TEST(SpeedUpdate, DecelerationRecordFloorKeepsTheSpeedDrop) {
    OneVehicle r(100.0f, 100.0f, 60.0f);
    r.ahead(1.0f, 0.0f); // standing below jam spacing ahead: speed 0 at once
    r.update();
    EXPECT_EQ(r.s.vehplot.spd(r.vid, 1), 0.0f);
    EXPECT_FLOAT_EQ(r.s.vehicle.vacc(r.vid, 1), -7.8448f);
    // The noise term uses the speed after the floored drop, not 0.
    const float floored = 60.0f - 0.36f * 7.8448f;
    EXPECT_NEAR(r.s.vehplot.accmod(r.vid, 4), floored * 7.8448f * 7.8448f / 3.6f, 1e-2f);
    EXPECT_NEAR(r.s.vehicle.vaccel(1, 1), r.s.vehplot.accmod(r.vid, 4), 1e-4f);
    // Stopped this tick: stopped time and a full tick of delay.
    EXPECT_FLOAT_EQ(r.s.vehicle.stpdel(1, 1), 0.1f);
    EXPECT_FLOAT_EQ(r.s.vehicle.stpdel(1, 3), 0.1f);
}

TEST(SpeedUpdate, HeavyVehicleAtStandstillCountsFromOneKmh) {
    for (const int vp : {1, 24}) {
        OneVehicle r(80.0f, 100.0f, 0.0f, vp);
        r.update();
        const float u = r.s.vehplot.spd(r.vid, 1);
        const float s0 = vp == 24 ? 1.0f : 0.0f; // the heavy truck's starting speed
        EXPECT_GT(u, s0) << "type " << vp;
        EXPECT_NEAR(r.s.vehicle.vacc(r.vid, 1), 10.0f * (u - s0) / 3.6f, 1e-4f) << "type " << vp;
    }
}

// The speed the relation gives vehicle r.vid at `gap` m on link 1.
float relation_speed(OneVehicle& r, float gap) {
    const auto& sv = r.s.link1.spdvol;
    float       u = 0.0f;
    fndspd(r.s, 1, gap / 1000.0f, r.s.link5.minhd(1, 1) / 1000.0f, sv(1, 1), sv(1, 2), sv(1, 3),
           sv(1, 7), u);
    return u;
}

// A vehicle never loses more speed in a tick than the hardest braking takes
// (0.8 g, 2.82 km/h a tick) where that keeps it safe behind what is ahead; a
// lowered free speed and a cap are approached at 2 m/s2 (0.72 km/h a tick);
// only what is ahead, too close to stop behind braking that hard, makes it
// brake harder, and then no harder than the relation says. 90 km/h on a link
// of free speed 100 km/h.
TEST(SpeedUpdate, BrakesNoHarderThanAVehicleCanUnlessWhatIsAheadDemandsIt) {
    const float step = 0.36f * 7.8448f;
    struct Case {
        const char*                      what;
        std::function<void(OneVehicle&)> plant;
        float                            want;         // km/h after the tick; -1: see below
        float                            keeps = 0.0f; // ... jam spacings it stops short of
    } const cases[] = {
        {"a leader first seen 25 m ahead, at its speed",
         [](OneVehicle& r) { r.ahead(25.0f, 90.0f); }, 90.0f - step},
        // Too close to stop a jam spacing short of it at 0.8 g: it brakes
        // harder, just enough to keep the emergency spacing (5/8 of one).
        {"a standing vehicle first seen 25 m ahead", [](OneVehicle& r) { r.ahead(25.0f, 0.0f); },
         -1.0f, 0.625f},
        {"the free speed lowered to 80 km/h", [](OneVehicle& r) { r.s.link1.spdvol(1, 7) = 80.0f; },
         90.0f - 0.72f},
        {"the class capped at 60 km/h", [](OneVehicle& r) { r.s.mxvehspd.mspvh(1) = 60; },
         90.0f - 0.72f},
        // The spacing car following keeps is longer than the gap to the
        // standing vehicle (as while a lane change credits the gap): it is
        // no faster than lets it stop behind that vehicle at 0.8 g.
        {"a standing vehicle 48 m ahead, the spacing counted 200 m",
         [](OneVehicle& r) {
             r.ahead(48.0f, 0.0f);
             r.s.vehplot.hdwy(r.vid, 1) = 200.0f;
         },
         -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        OneVehicle r(100.0f, 500.0f, 90.0f);
        c.plant(r);
        r.update();
        const float u = r.s.vehplot.spd(r.vid, 1);
        if (c.want >= 0.0f) {
            EXPECT_NEAR(u, c.want, 0.01f) << c.what;
            continue;
        }
        // Braking at 0.8 g from the next tick it stops behind the standing
        // vehicle the spacing of its row short of it; it slows no more than
        // that takes, nor more than the relation at the gap.
        const float gap = r.s.vehplot.pre_spd(r.vid, 5);
        const float v = u / 3.6f, room = gap - c.keeps * r.s.link5.minhd(1, 1);
        EXPECT_LE(v * 0.1f + v * v / (2.0f * 7.8448f), room + 0.01f) << c.what;
        EXPECT_LT(u, 90.0f - 0.1f) << c.what;
        EXPECT_GT(u, relation_speed(r, gap) + 1.0f) << c.what;
        const float w = (u + 0.1f) / 3.6f; // a little faster would not stop in time
        EXPECT_GT(w * 0.1f + w * w / (2.0f * 7.8448f), room) << c.what;
    }
}

// A lane head 5.7 m before its node at 14 km/h when a vehicle of another
// approach enters the lane it is bound for: the bound holds it 1.9 m further
// back (the entry space the transfer waits for), 3.8 m ahead, too close to
// stop behind at 0.8 g; the vehicle itself stands 5.7 m ahead, and the head
// keeps the emergency spacing from it braking at 0.8 g. Only where what
// stands there is as near as the bound does it stop in the tick.
TEST(SpeedUpdate, TheEmergencySpacingIsKeptFromWhatStandsThereItself) {
    const float step = 0.36f * 7.8448f;
    for (const float apart : {5.7f, 3.8f}) {
        OneVehicle r(50.0f, 994.3f, 14.0f);
        r.ahead(3.8f, 0.0f);
        r.s.vehplot.pre_spd(r.vid, 6) = apart;
        r.update();
        EXPECT_NEAR(r.s.vehplot.spd(r.vid, 1), apart > 5.0f ? 14.0f - step : 0.0f, 0.01f) << apart;
    }
}

// A head held at its link end (refused by the junction, or its next link
// full) goes no further than the end: far from it it drives on as car
// following says; near it it is no faster than stops it there braking at
// the hardest braking (0.8 g) from the next tick; where even that is a
// walking pace (1 km/h) or less, it stands, losing no more speed in the tick
// than that braking takes (2.82 km/h). The hold counts for the tick only.
TEST(SpeedUpdate, AHeldHeadBrakesToItsLinkEndNoHarderThanAVehicleCan) {
    const float step = 0.36f * 7.8448f;
    enum Want { kDrivesOn, kStopsAtTheEnd, kExactly };
    struct Case {
        const char* what;
        float       to_end, kmh; // m before the link end, speed of the last tick
        Want        want;
        float       kmh_after = 0.0f;  // with kExactly
        int         held = kHeldAtEnd; // kHeldForMovingTail: the next lane's tail makes room
    } const cases[] = {
        {"100 m short at 30 km/h", 100.0f, 30.0f, kDrivesOn},
        {"5 m short at 30 km/h", 5.0f, 30.0f, kStopsAtTheEnd},
        {"2 cm short at 2 km/h", 0.02f, 2.0f, kExactly, 0.0f},
        {"at the end at 5 km/h", 0.0f, 5.0f, kExactly, 5.0f - step},
        // Behind a moving tail that has not made whole metres of room yet it
        // brakes at the hardest braking only, and goes on as the room opens.
        {"10 cm short at 15 km/h, the tail moving", 0.1f, 15.0f, kExactly, 15.0f - step,
         kHeldForMovingTail},
        {"10 cm short at 15 km/h", 0.1f, 15.0f, kStopsAtTheEnd, 0.0f},
    };
    for (const Case& c : cases) {
        OneVehicle r(50.0f, 1000.0f - c.to_end, c.kmh);
        r.s.vehplot.held(r.vid) = static_cast<Int8>(c.held);
        r.update();
        const float u = r.s.vehplot.spd(r.vid, 1);
        EXPECT_EQ(r.s.vehplot.held(r.vid), 0) << c.what;
        if (c.want == kDrivesOn) {
            EXPECT_GE(u, c.kmh) << c.what;
        } else if (c.want == kExactly) {
            EXPECT_NEAR(u, c.kmh_after, 1e-3f) << c.what;
        } else {
            const float v = u / 3.6f, w = (u + 0.1f) / 3.6f;
            EXPECT_LE(v * 0.1f + v * v / (2.0f * 7.8448f), c.to_end + 0.01f) << c.what;
            EXPECT_GT(w * 0.1f + w * w / (2.0f * 7.8448f), c.to_end) << c.what;
        }
    }
}

// Closing on a slower leader is by the leader's own speed: 150 m behind a
// vehicle at 30 km/h it brakes early, at the constant rate that matches that
// speed at jam spacing; behind one as fast as itself it does not.
TEST(SpeedUpdate, ClosesOnASlowerLeaderByItsOwnSpeed) {
    for (const float lead : {30.0f, 100.0f}) {
        OneVehicle r(100.0f, 200.0f, 95.0f);
        r.ahead(150.0f, lead);
        r.update();
        const float u = r.s.vehplot.spd(r.vid, 1);
        if (lead < 95.0f) {
            EXPECT_LT(u, 95.0f - 0.3f) << lead;
            EXPECT_GT(u, 95.0f - 1.5f) << lead;
        } else {
            EXPECT_GE(u, 95.0f) << lead;
        }
    }
}

TEST(SpeedUpdate, DispersionUsesTheLinkConstantsForEveryVehicle) {
    // The second vehicle's speed does not depend on whether a vehicle with
    // another driver draw was updated before it on the link.
    auto second_speed = [](bool with_first) {
        Corridor r;
        r.road(1, 1, 1.0f, 100.0f, 60.0f, 140.0f, 2000.0f);
        r.calibrate();
        for (int k = 1; k <= 3; ++k) r.s.link4.pltdsp(1, k) = 0.2f;
        int cars[] = {1, 2};
        for (const int car : cars) {
            if (car == 1 && !with_first) continue;
            const int vid = r.add(car, 1, 1, car == 1 ? 500.0f : 400.0f, 40.0f);
            auto&     carwal = r.s.vehicle.carwal;
            carwal(vid, cw::kWallFactor) = carwal(vid, cw::kWeavingFactor) = 1.0f;
            for (const int k :
                 {cw::kCooperationCap, cw::kNeighbourCap, cw::kWisherCap, cw::kIncidentCap})
                carwal(vid, k) = 100.0f;
            for (const int k :
                 {cw::kSoftWallKm, cw::kHardWallKm, cw::kNextSoftWallKm, cw::kNextHardWallKm})
                carwal(vid, k) = 9999.0f;
            r.s.vehplot.hdwy(vid, 1) = 30.0f;
            r.s.vehplot.pre_spd(vid, 2) = r.s.vehplot.pre_spd(vid, 4) = 100.0f;
            r.s.vehplot.pre_spd(vid, 5) = r.s.vehplot.pre_spd(vid, 6) = 30.0f;
            r.s.oddat.rhead(vid, 2) = car == 1 ? 150 : -80;
        }
        vehpos1(r.s, 1);
        return r.speed(2);
    };
    const float alone = second_speed(false);
    EXPECT_GT(alone, 40.0f);
    EXPECT_EQ(second_speed(true), alone);
}

// --- the thresholds where car following turns, a row on each side ------------------

TEST(Thresholds, ADriverFactorIsKeptWithinItsBounds) {
    // 1 + z p with p = 1: the factor is z + 1, kept within kMinDispersion
    // (0.667) and kMaxDispersion (1.5).
    const struct {
        float f, kept;
    } rows[] = {{0.657f, 0.667f}, {0.677f, 0.677f}, {1.49f, 1.49f}, {1.51f, 1.5f}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(dispersion_factor(1.0f, r.f - 1.0f), r.kept) << r.f;
}

TEST(Thresholds, AStandingVehicleCountsFromOneKmhFromTheHeavyPowerToWeight) {
    // Type 1 given the power that puts it a kg/kW on each side of the heavy
    // types' bound, kHeavyPowerToWeight (60 kg/kW); standing, well below the
    // gear speed.
    const struct { float kg_per_kw, from; } rows[] = {{59.0f, 0.0f}, {61.0f, 1.0f}};
    for (const auto& r : rows) {
        Corridor   c;
        ForceTable f{};
        float      amax = 0.0f, v = 0.0f;
        c.s.vehper.vehkw(1) = c.s.vehper.vehmass(1) / r.kg_per_kw;
        max_acc(c.s, 0, 1, 0.0f, 1, 1, v, 0.0f, amax, f);
        EXPECT_EQ(v, r.from) << r.kg_per_kw << " kg/kW";
    }
}

TEST(Thresholds, StopLineBrakingBeginsAtTheComfortRate) {
    // 50 km/h toward a line (jam spacing 7 m, standing 0.6 of it short) so
    // far that standing there asks q a twentieth on each side of the comfort
    // rate: q = -u / tb with tb = 2 (x - 4.2) / (u / 3.6). The steeper brakes
    // at q in the tick; the gentler is left to car following, which keeps it
    // close to the free speed.
    for (const float share : {1.05f, 0.95f}) {
        const float q = share * kComfortBrakeRate;
        const float x = 4.2f + (-50.0f / q) * (50.0f / 3.6f) / 2.0f;
        OneVehicle  r(50.0f, 1000.0f - x, 50.0f);
        r.s.link5.minhd(1, 1) = 7.0f;
        r.s.oddat.vsigstp(r.vid, 1) = 100;
        r.update();
        const float u = r.s.vehplot.spd(r.vid, 1);
        if (share > 1.0f) {
            EXPECT_NEAR(u, 50.0f + 0.1f * q, 0.003f) << "q = " << q;
        } else {
            EXPECT_GT(u, 50.0f + 0.05f * q) << "q = " << q << ": not half that drop";
        }
    }
}

TEST(Thresholds, ASlowerNextLinkIsAnticipatedFromItsRate) {
    // At 100 km/h toward link 2, free speed 60 km/h, reached in tt s at the
    // free speed: the rate (100 - 60) / tt a twentieth on each side of the
    // anticipation rate. The steeper slows by the rate in the tick; the
    // gentler is left to car following.
    for (const float share : {1.05f, 0.95f}) {
        const float q = share * kAnticipationRate;
        const float tt = 40.0f / q;
        OneVehicle  r(100.0f, 1000.0f - tt * 100.0f / 3.6f, 100.0f, 1, true);
        r.s.link1.spdvol(2, sv::kFreeSpeed) = 60.0f;
        r.update();
        const float u = r.s.vehplot.spd(r.vid, 1);
        if (share > 1.0f) {
            EXPECT_NEAR(u, 100.0f - 0.1f * q, 0.003f) << "q = " << q;
        } else {
            EXPECT_GT(u, 100.0f - 0.05f * q) << "q = " << q << ": not half that drop";
        }
    }
}

// --- macroscopic properties ---------------------------------------------------------

// Runs `ticks` ticks and checks on every tick that no speed is negative and,
// before the sort step, that no vehicle has passed the one ahead in its lane
// or come closer than half a jam spacing to it. `transfer` runs where entry
// and transfer run in the tick, `each` after the tick.
void run_checked(
    Corridor& r, int l, int ticks, const std::function<void()>& each = [] {},
    const std::function<void()>& transfer = [] {}) {
    for (int k = 0; k < ticks; ++k) {
        std::string faults;
        r.step(transfer, [&] {
            check_lane_order(r.s, [&](const std::string& what) { faults += what + "\n"; });
        });
        ASSERT_EQ(faults, "") << "tick " << r.t10;
        for (const int car : r.trips(l)) {
            ASSERT_GE(r.s.vehplot.spd(r.vid(car), 1), 0.0f) << "trip " << car << " tick " << r.t10;
        }
        each();
    }
}

TEST(CarFollowingProperties, LoneCarReachesItsOwnFreeSpeedAndCrossesInFreeFlowTime) {
    struct Case {
        float disp;   // free-speed dispersion of the link
        int   draw;   // driver draw x 100
        int   cap;    // class maximum speed
        float expect; // the driver's own free speed, capped by the class
    };
    const Case cases[] = {
        {0.0f, 0, 1000, 100.0f},
        {0.2f, 100, 1000, 100.0f / 1.2f}, // factor 1 + z p
        {0.0f, 0, 80, 80.0f},
    };
    for (const Case& c : cases) {
        Corridor r;
        r.road(1, 1, 5.0f, 100.0f, 60.0f, 140.0f, 2000.0f);
        r.calibrate();
        r.s.link4.pltdsp(1, 1) = c.disp;
        r.s.mxvehspd.mspvh(1) = c.cap;
        const int vid = r.add(1, 1, 1, 0.0f, 0.0f);
        r.s.oddat.rhead(vid, 2) = c.draw;
        int   reach = 0; // tick at which 4 km are covered
        float cruise = 0.0f;
        run_checked(r, 1, 3000, [&] {
            if (reach == 0 && r.pos(1) >= 4000.0f) {
                reach = r.t10;
                cruise = r.s.vehplot.spd(vid, 4);
            }
        });
        SCOPED_TRACE(c.expect);
        // After 2 km of acceleration the car cruises within 1% of its own free
        // speed (the virtual vehicle at the link end is still far away).
        ASSERT_GT(reach, 0);
        EXPECT_NEAR(cruise, c.expect, 0.01f * c.expect);
        // 4 km take the free-flow time at its own speed plus the time lost in
        // accelerating from rest: at least 1 m/s2 on average up to cruising
        // speed loses at most v/(2 a) = 14 s.
        const float free_time = 3.6f * 4000.0f / c.expect;
        EXPECT_GE(static_cast<float>(reach) / 10.0f, free_time);
        EXPECT_LE(static_cast<float>(reach) / 10.0f, free_time + 14.0f);
    }
}

TEST(CarFollowingProperties, StandingQueueSpacingStaysNearTheJamSpacing) {
    // The link end is blocked (no vehicle leaves): the front vehicle stops at
    // the end and the others queue behind it.
    Corridor r;
    r.road(1, 1, 0.5f, 60.0f, 40.0f, 140.0f, 1800.0f);
    r.calibrate();
    const float jam = r.s.link5.minhd(1, 1);
    for (int car = 1; car <= 20; ++car)
        r.add(car, 1, 1, 400.0f - 15.0f * static_cast<float>(car), 40.0f);
    run_checked(r, 1, 1800);
    const auto trips = r.trips(1);
    for (std::size_t i = 1; i < trips.size(); ++i) {
        const float gap = r.pos(trips[i - 1]) - r.pos(trips[i]);
        EXPECT_GE(gap, 0.875f * jam) << "behind trip " << trips[i - 1];
        EXPECT_LE(gap, 1.05f * jam) << "behind trip " << trips[i - 1];
        EXPECT_LE(r.speed(trips[i]), 1.0f);
    }
}

TEST(CarFollowingProperties, BottleneckDischargesAtMostItsCapacity) {
    // A one-lane link fed at its start whenever its last vehicle has moved one
    // jam spacing on, far above capacity; trips end freely at the link end.
    // The flow past the middle is counted over the last 10 of 20 minutes.
    Corridor r;
    r.road(1, 1, 1.5f, 100.0f, 60.0f, 140.0f, 2000.0f);
    r.calibrate();
    const float          qc = r.s.link1.spdvol(1, 6);
    const float          jam = r.s.link5.minhd(1, 1);
    int                  next = 0;
    int                  passed = 0;
    std::map<int, float> before;
    const auto           feed = [&] {
        r.trip_ends(1);
        const auto  trips = r.trips(1);
        const float tail = trips.empty() ? r.len_m(1) : r.pos(trips.back());
        if (tail >= jam) r.add(++next, 1, 1, 0.0f, 0.0f);
    };
    const auto count = [&] {
        for (const int car : r.trips(1)) {
            const float d = r.pos(car);
            if (r.t10 > 6000 && before.count(car) && before[car] < 750.0f && d >= 750.0f) ++passed;
            before[car] = d;
        }
    };
    run_checked(r, 1, 12000, count, feed);
    const float flow = static_cast<float>(passed) * 6.0f; // veh/h over 600 s
    RecordProperty("measured_flow_veh_h", static_cast<int>(flow));
    std::printf("bottleneck: measured %.0f veh/h, capacity %.0f veh/h\n", flow, qc);
    // The relation's peak flow is qc; a 600-s count may exceed it by one
    // vehicle's share (6 veh/h). A discharge from standstill stays above half
    // of it.
    EXPECT_LE(flow, qc + 6.0f);
    EXPECT_GE(flow, 0.5f * qc);
}

TEST(CarFollowingProperties, TwoRunsInOneProcessMoveIdentically) {
    // Two runs of the same loaded two-lane link, side by side in one process,
    // give bit-identical positions and speeds: no state outside the run.
    auto run = [](Corridor& r) {
        r.road(1, 2, 1.0f, 90.0f, 55.0f, 140.0f, 1900.0f);
        r.calibrate();
        for (int car = 1; car <= 40; ++car)
            r.add(car, 1, 1 + car % 2, 900.0f - 20.0f * static_cast<float>(car), 30.0f);
    };
    Corridor a, b;
    run(a);
    run(b);
    for (int k = 0; k < 1500; ++k) {
        a.step([&] { a.trip_ends(1); });
        b.step([&] { b.trip_ends(1); });
    }
    ASSERT_EQ(a.trips(1), b.trips(1));
    for (const int car : a.trips(1)) {
        EXPECT_EQ(a.pos(car), b.pos(car));
        EXPECT_EQ(a.speed(car), b.speed(car));
    }
    EXPECT_LT(a.trips(1).size(), 40u); // trips did end in between
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::testing_movement
