// Stop-line decisions: the stop code as the sum of its reasons, the amber
// decision, the waiting clocks and the full stop at stop signs and before
// turns on red, and gap acceptance as the last word for a lane head.
#include "movement_fixture.h"

#include "core/control/control.h"
#include "core/control/signal_indications.h"
#include "core/movement/lane_decisions.h"
#include "core/movement/stop_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::MoveRun;

constexpr float kEast = 0.0f;
constexpr float kNorth = 90.0f;
constexpr float kSouth = 270.0f;

// Approach 1 runs east (500 m, one lane) into 2 (straight on, east), 3 (left,
// north) or 4 (right, south); 5 runs south into 4 and may oppose approach 1.
// Signal 1 has a 60 s cycle with offset 10 s: phase 1 green 0..27, amber to
// 30, serving approach 1; phase 2 from 30 to 60.
struct StopRun : MoveRun {
    static constexpr float kLenM = 500.0f;

    StopRun() {
        const float heading[] = {0, kEast, kEast, kNorth, kSouth, kSouth};
        for (int l = 1; l <= 5; ++l) {
            link(l, 1, kLenM / 1000.0f);
            s.graph1.ang(l) = heading[l];
            show(l, 6, 111, 11111);
        }
        s.link1.spdvol(1, 4) = 50.0f;
        s.link1.spdvol(1, 7) = 60.0f;
        auto& sg = s.signal;
        sg.msignal = 1;
        sg.cycle(1) = 60.0f;
        sg.offset(1) = 10.0f;
        sg.phases(1) = 2;
        const float times[3][4] = {{}, {0, 0, 27, 30}, {0, 30, 57, 60}};
        for (int ph = 1; ph <= 2; ++ph)
            for (int k = 1; k <= 3; ++k) sg.phend(1, ph, k) = sg.phstr(1, ph, k) = times[ph][k];
        s.link3.phase(1, 1, 1) = 1;
        s.link3.phase(1, 1, 2) = 111;
        s.link3.phase(1, 1, 3) = 11111;
    }

    void show(int l, int ind, int moves, int lanes) {
        s.link3.signal(l, 1) = ind;
        s.link3.signal(l, 2) = moves;
        s.link3.signal(l, 3) = lanes;
    }

    // Runs the signal from t = 36 s to 38 s: phase 1's green ends at 37 s,
    // and 2 s of its clearance are left.
    void signals_to_amber() {
        for (const int t10 : {360, 370, 380}) {
            s.control.t10 = t10;
            setsignal1(s);
            setsignal2(s);
        }
    }

    // Trip car in lane 1 of link l at pos m and kmh, bound for link next.
    int veh(int car, int l, float pos, float kmh, int next) {
        const int vid = place(car, l, 1, pos);
        s.vehplot.spd(vid, 1) = s.vehplot.spd(vid, 4) = kmh;
        s.vehicle.nxtlnk(vid, 1) = next;
        s.oddat.vlan(vid, 2) = 1;
        s.oddat.vtyp(car) = 1;
        s.vehicle.pcu(car) = 1.0f;
        s.vehicle.wait(vid, 1) = kNotWaiting;
        s.vehicle.dept(car) = 100000.0f; // far from the link end
        return vid;
    }

    // The pass state of trip car on approach 1, as the lane-decision pass
    // hands it over; `placed` vehicles already stand ahead in its lane.
    LanePass pass(int car, int t10, int placed = 0) const {
        LanePass p;
        p.nl = 1;
        p.len = kLenM;
        p.numlans = 1;
        p.spdcap = s.link1.spdvol(1, 4);
        p.frespd = s.link1.spdvol(1, 7);
        p.sig = std::abs(s.link3.tsignal(1));
        p.car = car;
        p.vid = vid(car);
        p.vt = s.oddat.vtyp(car);
        p.lane1 = s.oddat.vlan(p.vid, 1);
        p.vinlan[p.lane1] = placed;
        p.dnew = s.vehplot.dis(p.vid, 1);
        p.remdis = kLenM - p.dnew;
        p.remtim = s.vehicle.dept(car) - static_cast<float>(t10) / 10.0f;
        p.spd = s.vehplot.spd(p.vid, 4);
        p.ldest = s.vehicle.nxtlnk(p.vid, 1);
        p.jdhead = s.link5.minhd(1, 1);
        return p;
    }

    // Stop code and threshold of trip car this tick.
    std::pair<int, int> decide(int car, int t10, int placed = 0) {
        LanePass p = pass(car, t10, placed);
        stop_line_decision(s, p, t10);
        return {p.stopcode, p.stopthr};
    }

    // Puts a head on approach 5 reaching its end in `lead` s (from t10),
    // straight on into 4, opposing approach 1 with a 4 s critical gap.
    void opposing_head(int car, int t10, float lead) {
        s.link1.opslin(1, 1) = 5;
        s.link1.opsgap(1, 1) = 400;
        s.link1.opsgap(1, 2) = 12000;
        veh(car, 5, 480.0f, 50.0f, 4);
        s.link2.fvehlan(lane_no(5, 1)) = car;
        s.vehicle.dept(car) = static_cast<float>(t10) / 10.0f + lead;
    }
};

struct CodeCase {
    const char* name;
    int         ind, moves, lanes; // indication of approach 1
    int         tsignal;           // its control code
    int         control;           // stopsign
    int         next;              // next link
    int         vt;
    int         eco; // eco-driving flag of the class on the link
    int         rmp; // ramp-meter indication
    int         code, thr;
};

TEST(StopLine, TheStopCodeIsTheSumOfItsReasons) {
    const int      s_sig = kSignalised;
    const int      s_stop = kStopSign;
    const CodeCase cases[] = {
        {"red, straight on", 0, 0, 0, 1, s_sig, 2, 1, 0, 0, 100, 0},
        {"red, the trip ends here", 0, 0, 0, 1, s_sig, -1, 1, 0, 0, 10, 0},
        // Eco advice shapes the approach only: the advised class keeps every reason.
        {"red, trip ends, eco-driving class", 0, 0, 0, 1, s_sig, -1, 1, 1, 0, 10, 0},
        {"red, straight on, eco-driving class", 0, 0, 0, 1, s_sig, 2, 1, 1, 0, 100, 0},
        {"red, right turn, turns on red allowed", 0, 0, 0, -1, s_sig, 4, 1, 0, 0, 4000, 1},
        {"red, right turn, no turn on red", 0, 0, 0, 1, s_sig, 4, 1, 0, 0, 100, 0},
        {"green, left turn not in the phase", 1, 11, 11111, 1, s_sig, 3, 1, 0, 0, 20000, 0},
        {"green, left turn in the phase", 1, 111, 11111, 1, s_sig, 3, 1, 0, 0, 0, 0},
        {"green, right turn not in the phase", 1, 110, 11111, 1, s_sig, 4, 1, 0, 0, 10000, 0},
        {"green, right not in the phase, turns on red allowed", 1, 110, 11111, -1, s_sig, 4, 1, 0,
         0, 4000, 1},
        {"green, through not in the phase", 1, 101, 11111, 1, s_sig, 2, 1, 0, 0, 1000, 0},
        {"unknown next link counts as straight on", 1, 101, 11111, 1, s_sig, kNextUnknown, 1, 0, 0,
         1000, 0},
        {"unknown next link is no right turn", 1, 110, 11111, 1, s_sig, kNextUnknown, 1, 0, 0, 0,
         0},
        {"green, class 2 not in the phase", 2, 111, 10111, 1, s_sig, 2, 2, 0, 0, 100000, 0},
        {"green, class 2 not in the phase, eco-driving class", 2, 111, 10111, 1, s_sig, 2, 2, 1, 0,
         100000, 0},
        {"no signal", 6, 111, 11111, 0, 0, 2, 1, 0, 0, 0, 0},
        {"stop sign, no full stop yet", 6, 111, 11111, 10001, s_stop, 2, 1, 0, 0, 3000, 1},
        {"ramp red replaces the red light", 0, 0, 0, 1, s_sig, 2, 1, 0, 2, 1, 0},
        {"ramp red, the stop sign is still owed", 6, 111, 11111, 10001, s_stop, 2, 1, 0, 2, 3001,
         1},
        {"ramp red, the turn on red is still owed", 0, 0, 0, -1, s_sig, 4, 1, 0, 2, 4001, 1},
        {"ramp green", 6, 111, 11111, 0, 0, 2, 1, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        StopRun r;
        r.show(1, c.ind, c.moves, c.lanes);
        r.s.link3.tsignal(1) = c.tsignal;
        r.s.opsgap.stopsign(1) = c.control;
        r.s.rmpmeter.rmpset(1) = c.rmp;
        r.veh(1, 1, 300.0f, 30.0f, c.next);
        r.s.oddat.vtyp(1) = c.vt;
        r.s.ecodrive.eco_flag(1, c.vt) = c.eco;
        const auto [code, thr] = r.decide(1, 1000);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(thr, c.thr) << c.name;
    }
}

TEST(StopLine, AmberStopsOnlyVehiclesThatCannotReachTheLineBeforeItEnds) {
    // The amber begins at t = 37 s (cycle position 27 s, offset 10); at
    // t = 38 s 2 s of it are left. A vehicle goes when it reaches the line
    // with kClearanceSpareS (a second) of the amber in hand, or when it
    // cannot stop braking at 2 m/s2 and reaches the line within the amber;
    // one that would not stops as hard as it must while it can. A vehicle let
    // go is to cross by the amber's end, tick 400.
    // 2 m/s, slow enough to stop where the rows on each side of the
    // clearance in hand put it: whether it waits is the clearance's call.
    constexpr float kSlow = 7.2f;
    // Of the 2 s left it keeps kClearanceSpareS (1 s) in hand within 2 m of
    // its line at 2 m/s: 1.6 m is 0.8 s away, 2.4 m 1.2 s.
    constexpr float inside = 1.6f, outside = 2.4f; // m
    ASSERT_TRUE(stops_before_line(kSlow, inside) && stops_before_line(kSlow, outside));
    struct Case {
        const char* name;
        float       kmh, remdis;
        int         next;
        int         waiting_since; // s, a lane head standing at the line
        int         code, thr;
        int         refused_until = 0; // tick its last refused gap holds it to
        float       gain = 2.0f;       // m/s2 it gains
        bool        moves_up = false;  // let go only to move up to its line
    };
    const Case cases[] = {
        {"30 m at 36 km/h: 3 s away", 36.0f, 30.0f, 2, kNotWaiting, kStopAmber,
         kStopThresholdAmber},
        {"30 m at 72 km/h: 1.5 s away, too fast to stop", 72.0f, 30.0f, 2, kNotWaiting, 0, 0},
        {"15 m at 36 km/h: 1.5 s away, too close to stop", 36.0f, 15.0f, 2, kNotWaiting, 0, 0},
        {"5 m at 36 km/h: 0.5 s away", 36.0f, 5.0f, 2, kNotWaiting, 0, 0},
        {"45 m at 54 km/h: 3 s away, needing 2.5 m/s2 to stop, stops", 54.0f, 45.0f, 2, kNotWaiting,
         kStopAmber, kStopThresholdAmber},
        {"55 m at 108 km/h: 1.83 s away, past stopping at 0.8 g, runs on", 108.0f, 55.0f, 2,
         kNotWaiting, 0, 0},
        {"standing 3 m back counts 1 km/h", 0.0f, 3.0f, 2, kNotWaiting, kStopAmber,
         kStopThresholdAmber},
        {"a right turner stops too", 36.0f, 30.0f, 4, kNotWaiting, kStopAmber, kStopThresholdAmber},
        {"a left turner on its way stops too", 36.0f, 30.0f, 3, kNotWaiting, kStopAmber,
         kStopThresholdAmber},
        {"a left turner waiting for a gap since before the amber takes it", 0.0f, 3.0f, 3, 30, 0,
         0},
        {"... unless it cannot cross before the amber ends (2.45 s at 1 m/s2): it moves up", 0.0f,
         3.0f, 3, 30, 0, 0, 0, 1.0f, true},
        {"... and waits where the link transfer would take it as arrived (1.39 m at 50 km/h)", 0.0f,
         1.0f, 3, 30, kStopAmber, kStopThresholdAmber, 0, 0.5f},
        {"a left turner that came to the line during the amber waits", 0.0f, 3.0f, 3, 38,
         kStopAmber, kStopThresholdAmber},
        // The clearance began at t = 37 s (tick 370).
        {"a right turner refused a gap as the green ended takes it", 0.0f, 3.0f, 4, 30, 0, 0, 370},
        {"so does one going straight on, refused during the clearance", 0.0f, 3.0f, 2, 30, 0, 0,
         380},
        {"a right turner waiting at the line, last refused during the green, stops", 0.0f, 3.0f, 4,
         30, kStopAmber, kStopThresholdAmber, 369},
        {"a right turner refused only since it came to the line in the clearance stops", 0.0f, 3.0f,
         4, 38, kStopAmber, kStopThresholdAmber, 380},
        // On each side of the clearance kept in hand, slow enough to stop.
        {"at 2 m/s reaching the line a fifth of a second inside the clearance in hand", kSlow,
         inside, 2, kNotWaiting, 0, 0},
        {"at 2 m/s reaching it a fifth of a second too late to keep it in hand", kSlow, outside, 2,
         kNotWaiting, kStopAmber, kStopThresholdAmber},
    };
    for (const auto& c : cases) {
        StopRun r;
        r.s.link3.tsignal(1) = 1;
        r.signals_to_amber();
        ASSERT_EQ(r.s.link3.signal(1, 1), 5) << "approach 1 shows its last amber";
        const int vid = r.veh(1, 1, StopRun::kLenM - c.remdis, c.kmh, c.next);
        r.s.vehicle.wait(vid, 1) = c.waiting_since;
        r.s.vehicle.wait(vid, 4) = c.refused_until;
        r.s.vehplot.accmod(vid, 3) = c.gain;
        const auto [code, thr] = r.decide(1, 380);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(thr, c.thr) << c.name;
        // The link transfer reads what the signal said.
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 3), c.code) << c.name;
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 4), c.code == 0 && !c.moves_up ? 400 : 0) << c.name;
    }
}

// A lane head that waited at its line through the end of its green for a gap
// goes in the clearance, while it can still cross before the clearance ends:
// approach 6 (northbound, straight on into 3, across approach 1) runs in
// phase 2, so its red ends with phase 1's clearance at t = 40 s. One that
// reaches its line before then (0.5 m back: 0.7 s) is in the junction as
// that green begins, and approach 6's head, which can stop, waits for it.
// One that gets there later (2 m: 1.4 s) goes only where approach 6's head,
// counted from standstill once its green begins, leaves it 2 s in front of
// it (3 m back: 1.7 s, too late to cross in the clearance's last second: it
// only moves up).
TEST(StopLine, OneThatWaitedThroughTheGreenGoesAheadOfTheNextGreensVehicles) {
    struct Case {
        const char* name;
        int         t10;  // the decision's tick
        float       own;  // m from approach 1's head to its stop line, standing
        float       back; // m from approach 6's head to its stop line, standing
        int         code;
    } const cases[] = {
        {"the clearance ends in 1 s, the next green's head at its line", 390, 0.5f, 1.0f, 0},
        {"the clearance ends in 1 s, 2 m back, the next green's head at its line", 390, 2.0f, 1.0f,
         kStopGapRefused},
        {"the clearance ends in 1 s, the next green's head 40 m back", 390, 0.5f, 40.0f, 0},
        {"the clearance ends in 1 s, too soon to cross from 3 m back: it moves up", 390, 3.0f,
         40.0f, 0},
        {"during the green: that red lasts, its head is not looked at", 200, 3.0f, 4.2f, 0},
    };
    for (const Case& c : cases) {
        StopRun r;
        r.link(6, 1, StopRun::kLenM / 1000.0f);
        r.s.graph1.ang(6) = kNorth;
        r.s.link1.spdvol(6, 7) = 50.0f;
        for (const int l : {1, 6}) {
            r.s.link3.tsignal(l) = 1;
            r.s.opsgap.stopsign(l) = kSignalised;
        }
        r.s.link3.phase(6, 1, 1) = 2;
        r.s.link3.phase(6, 1, 2) = 111;
        r.s.link3.phase(6, 1, 3) = 11111;
        r.s.link1.opslin(1, 1) = 6;
        r.s.link1.opslin(6, 1) = 1;
        r.s.link1.opsgap(1, 1) = 400;
        r.s.link1.opsgap(1, 2) = 12000;
        for (int t10 = c.t10 < 370 ? c.t10 : 360; t10 <= c.t10; t10 += 10) {
            r.s.control.t10 = t10;
            setsignal1(r.s);
            setsignal2(r.s);
        }
        ASSERT_EQ(r.s.link3.signal(6, 1), kIndicationRed) << c.name;
        const int own = r.veh(1, 1, StopRun::kLenM - c.own, 0.0f, 2);
        r.s.vehicle.dept(1) = static_cast<float>(c.t10) / 10.0f;
        r.s.vehicle.wait(own, 1) = 30;     // at its line since t = 30 s
        r.s.vehicle.wait(own, 4) = c.t10;  // refused a gap the tick before
        r.s.vehplot.accmod(own, 3) = 2.0f; // m/s2 it gains
        const int q = r.veh(60, 6, StopRun::kLenM - c.back, 0.0f, 3);
        r.s.link2.fvehlan(r.lane_no(6, 1)) = 60;
        r.s.vehplot.accmod(q, 3) = 2.0f;
        EXPECT_EQ(r.decide(1, c.t10).first, c.code) << c.name;
    }
}

// A left turner that waited at its line for a gap goes on the clearance's gap
// while it reaches its line in time, gaining speed as its engine allows; once
// braking at the bound (0.8 g) can no longer stop it short of its line it
// goes on, even where it now reaches the line later than that gain promised
// (at its free speed it gains no more): stopping it would take a brake no
// car has. One that can still stop there stops. The decisions are taken
// 0.8 s before the clearance ends, at tick 392.
TEST(StopLine, OneThatTookTheClearancesGapIsNotStoppedWhereItCannotStop) {
    struct Case {
        const char* name;
        float       kmh, remdis;
        int         code;
    } const cases[] = {
        {"8.75 m at 49.5 km/h: 0.64 s away, needing 10.8 m/s2 to stop, goes", 49.5f, 8.75f, 0},
        {"20 m at 49.5 km/h: 1.45 s away, needing 4.7 m/s2 to stop, stops", 49.5f, 20.0f,
         kStopAmber},
    };
    for (const Case& c : cases) {
        StopRun r;
        r.s.link3.tsignal(1) = 1;
        r.signals_to_amber();
        r.s.control.t10 = 390;
        setsignal1(r.s);
        setsignal2(r.s);
        ASSERT_EQ(r.s.link3.signal(1, 1), 5) << "approach 1 shows its last amber";
        const int vid = r.veh(1, 1, StopRun::kLenM - c.remdis, c.kmh, 3);
        r.s.vehicle.wait(vid, 1) = 30;  // waiting since t = 30 s
        r.s.vehicle.wait(vid, 4) = 370; // refused as the clearance began
        r.s.vehplot.accmod(vid, 3) = 2.0f;
        EXPECT_EQ(r.decide(1, 392).first, c.code) << c.name;
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 4), c.code == 0 ? 400 : 0) << c.name;
    }
}

// Where approach 1 keeps a slot into the next phase, its indication stays on
// through the clearance, but a movement or class that slot does not carry
// ends with it: those stop as for an amber, the others go on.
TEST(StopLine, AClearanceEndsTheMovementsTheNextPhaseDoesNotCarry) {
    struct Case {
        const char* name;
        int         next, vt;
        int         code;
    };
    const Case cases[] = {
        {"straight on, carried", 2, 1, 0},
        {"a left turn, not carried", 3, 1, kStopAmber},
        {"a right turn, not carried", 4, 1, kStopAmber},
        {"class 2 straight on, not carried", 2, 2, kStopAmber},
    };
    for (const auto& c : cases) {
        StopRun r;
        r.s.link3.tsignal(1) = 1;
        r.s.link3.phase(1, 2, 1) = 2; // phase 2: straight on, class 1
        r.s.link3.phase(1, 2, 2) = 10;
        r.s.link3.phase(1, 2, 3) = 10000;
        r.signals_to_amber();
        ASSERT_EQ(r.s.link3.signal(1, 1), 1) << "phase 1's slot shows on";
        r.veh(1, 1, StopRun::kLenM - 30.0f, 36.0f, c.next);
        r.s.oddat.vtyp(1) = c.vt;
        EXPECT_EQ(r.decide(1, 380).first, c.code) << c.name;
    }
}

// Meter 1 on approach 1 cycles every 4 s from t = 0 with 1.5 s of green.
void cycling_meter(StopRun& r) {
    auto& rm = r.s.rmpmeter;
    rm.nrmpmtr = 1;
    rm.size_meters(1);
    rm.rmploc(1, 1) = 1;
    rm.rmprat(1, kRateInForce) = 900.0f; // below its maximum: it cycles
    rm.rmprat(1, kRateMax) = 1200.0f;
    rm.rmpcyc(1) = 4.0f;
    rm.rmpgrn(1) = 1.5f;
}

// A ramp meter shows no amber: its green releases the lane head that stood
// at it when the green began, and holds a vehicle that would reach it after
// the green and can still stop.
TEST(StopLine, ARampMeterGreenReleasesOnlyWhatReachesItInTime) {
    struct Case {
        const char* name;
        float       kmh, remdis;
        int         waiting_since; // s
        int         code;
    };
    const Case cases[] = {
        {"standing at the meter since before the green", 0.0f, 2.0f, 0, 0},
        {"came to the meter after the green began", 0.0f, 2.0f, 1, kStopRampRed},
        {"40 m back at 36 km/h, can stop", 36.0f, 40.0f, kNotWaiting, kStopRampRed},
        {"15 m back at 36 km/h, 1.5 s away, can stop only harder than 2 m/s2", 36.0f, 15.0f,
         kNotWaiting, kStopRampRed},
        {"4 m back at 36 km/h, 0.4 s away, too close to stop", 36.0f, 4.0f, kNotWaiting, 0},
    };
    for (const auto& c : cases) {
        StopRun r;
        cycling_meter(r);
        setrmpmet(r.s, 10); // 0.5 s of green left
        ASSERT_EQ(r.s.rmpmeter.rmpset(1), kMeterGreen);
        const int vid = r.veh(1, 1, StopRun::kLenM - c.remdis, c.kmh, 2);
        r.s.vehicle.wait(vid, 1) = c.waiting_since;
        EXPECT_EQ(r.decide(1, 10).first, c.code) << c.name;
    }
}

// The meter turns red at t = 1.6 s only once the lane head its green let go
// can stop before it; a head it held back does not keep it green.
TEST(StopLine, ARampMeterKeepsItsGreenWhileTheHeadItReleasedCannotStop) {
    struct Case {
        const char* name;
        float       remdis;
        int         held; // the head's last stop-line decision: the meter's red
        int         shown;
    };
    const Case cases[] = {
        {"released, 5 m before the meter at 30 km/h", 5.0f, 0, kMeterGreen},
        {"released, 60 m before it", 60.0f, 0, kMeterRed},
        {"held back, 5 m before it", 5.0f, kStopRampRed, kMeterRed},
    };
    for (const auto& c : cases) {
        StopRun r;
        cycling_meter(r);
        const int vid = r.veh(1, 1, StopRun::kLenM - c.remdis, 30.0f, 2);
        r.s.link2.fvehlan(r.lane_no(1, 1)) = 1;
        r.s.oddat.vsigstp(vid, 3) = c.held;
        setrmpmet(r.s, 15);
        ASSERT_EQ(r.s.rmpmeter.rmpset(1), kMeterGreen);
        setrmpmet(r.s, 16);
        EXPECT_EQ(r.s.rmpmeter.rmpset(1), c.shown) << c.name;
    }
}

TEST(StopLine, AmberOfASignalWithoutAUsableCycleHoldsNobody) {
    for (const float cycle : {0.0f, -1.0f}) {
        StopRun r;
        r.s.link3.tsignal(1) = 1;
        r.s.signal.sigstat(1, ss::kPhase) = 1;
        r.s.signal.cycle(1) = cycle;
        r.show(1, 5, 111, 11111);
        r.veh(1, 1, 490.0f, 36.0f, 2);
        EXPECT_EQ(r.decide(1, 380).first, 0) << "cycle " << cycle;
    }
}

TEST(StopLine, WaitingThresholdIsTenOrAQuarterOfASlowSpeedAtCapacity) {
    struct Case {
        float spdcap, thr;
    };
    // Both rules give 10 km/h at 40 km/h; 39 km/h is just on the slow side.
    const Case cases[] = {{80.0f, 10.0f}, {41.0f, 10.0f}, {40.0f, 10.0f},
                          {39.0f, 9.75f}, {32.0f, 8.0f},  {20.0f, 5.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(waiting_threshold(c.spdcap), c.thr) << c.spdcap;

    // The clock of the last fast moment follows it.
    StopRun r;
    r.s.link1.spdvol(1, 4) = 32.0f;
    const int vid = r.veh(1, 1, 300.0f, 9.0f, 2);
    r.decide(1, 500);
    EXPECT_EQ(r.s.vehicle.wait(vid, 2), 50);
    r.s.vehplot.spd(vid, 4) = 7.0f;
    r.decide(1, 600);
    EXPECT_EQ(r.s.vehicle.wait(vid, 2), 50);
}

TEST(StopLine, WaitingStartsForASlowLaneHeadAndRedKeepsRestartingIt) {
    struct Case {
        const char* name;
        float       kmh;
        int         placed; // vehicles already placed ahead in its lane
        int         ind;    // indication
        int         tsignal;
        int         next;
        int         since; // waiting start before the tick
        int         after; // ... and after it (t = 60)
    };
    const Case cases[] = {
        {"slow lane head starts", 4.0f, 0, 1, 1, 2, kNotWaiting, 60},
        {"a faster lane head does not", 5.0f, 0, 1, 1, 2, kNotWaiting, kNotWaiting},
        {"a slow follower does not", 0.0f, 1, 1, 1, 2, kNotWaiting, kNotWaiting},
        {"red restarts the clock", 0.0f, 0, 0, 1, 2, 50, 60},
        {"green keeps it", 0.0f, 0, 1, 1, 2, 50, 50},
        {"a turn on red keeps it", 0.0f, 0, 0, -1, 4, 50, 50},
    };
    for (const auto& c : cases) {
        StopRun r;
        r.show(1, c.ind, c.ind == 0 ? 0 : 111, c.ind == 0 ? 0 : 11111);
        r.s.link3.tsignal(1) = c.tsignal;
        const int vid = r.veh(1, 1, 300.0f, c.kmh, c.next);
        r.s.vehicle.wait(vid, 1) = c.since;
        r.decide(1, 600, c.placed);
        EXPECT_EQ(r.s.vehicle.wait(vid, 1), c.after) << c.name;
    }
}

// Runs the lane-decision pass from t10 = first on a standing lane head at a
// stop sign; returns the first tick whose stored stop code is 0 (-1 never).
int first_free_tick(int switch32, int first, int last, std::vector<int>& held_codes) {
    StopRun r;
    r.s.errflg.errchk[32] = switch32;
    r.s.link3.tsignal(1) = kStopSignCode;
    r.s.opsgap.stopsign(1) = kStopSign;
    setsignal2(r.s);
    const int vid = r.veh(1, 1, StopRun::kLenM - 2.0f, 0.0f, kTripEndsHere);
    r.s.vehicle.dept(1) = 0.0f;
    // A one-link path: the look-ahead finds the trip ends here.
    r.s.vehtre.vehtre(1, 1) = 1;
    r.s.vehtre.tre_ind(1, 1) = 1;
    r.s.vehtre.tre_ind(1, 2) = 1;
    r.s.vehtre.tre_ind(1, 4) = 1;
    for (int t10 = first; t10 <= last; ++t10) {
        r.s.control.t10 = t10;
        vehpos5(r.s, t10);
        if (r.s.oddat.vsigstp(vid, 1) == 0) return t10;
        held_codes.push_back(r.s.oddat.vsigstp(vid, 1) * 10 + r.s.oddat.vsigstp(vid, 2));
    }
    return -1;
}

TEST(StopLine, AStopSignHoldsTheLaneHeadForItsStandingTime) {
    // The head stops at t = 10.0 s; its waiting clock counts whole seconds,
    // so a standing time of 3.5 s frees it at t = 14 s.
    struct Case {
        int switch32, free_at;
    };
    const Case cases[] = {{0, 140}, {-2, 140}, {2, 120}, {6, 160}};
    for (const auto& c : cases) {
        std::vector<int> held;
        EXPECT_EQ(first_free_tick(c.switch32, 100, 200, held), c.free_at) << c.switch32;
        for (const int h : held) EXPECT_EQ(h, kStopSignNotStopped * 10 + kStopThresholdFullStop);
    }
}

TEST(StopLine, AfterTheFullStopOnlyARefusedGapHoldsAStopSign) {
    StopRun r;
    r.s.link3.tsignal(1) = kStopSignCode;
    r.s.opsgap.stopsign(1) = kStopSign;
    const int vid = r.veh(1, 1, StopRun::kLenM - 1.0f, 0.0f, 2);
    r.s.vehicle.dept(1) = 0.0f;
    EXPECT_EQ(r.decide(1, 100), std::make_pair(kStopSignNotStopped, kStopThresholdFullStop));
    EXPECT_EQ(r.s.vehicle.wait(vid, 1), 10);
    EXPECT_EQ(r.decide(1, 140), std::make_pair(0, 0));

    // A main-road vehicle on 5 half a second away: the minor road waits.
    r.opposing_head(50, 150, 0.5f);
    EXPECT_EQ(r.decide(1, 150), std::make_pair(kStopGapRefused, 0));
    // While still owing the stop, both reasons add and the gap sets the threshold.
    StopRun f;
    f.s.link3.tsignal(1) = kStopSignCode;
    f.s.opsgap.stopsign(1) = kStopSign;
    f.veh(1, 1, StopRun::kLenM - 1.0f, 0.0f, 2);
    f.s.vehicle.dept(1) = 0.0f;
    f.opposing_head(50, 100, 0.5f);
    EXPECT_EQ(f.decide(1, 100), std::make_pair(kStopSignNotStopped + kStopGapRefused, 0));
    // Not a lane head, or still more than kGapHorizonS (10 s) out: no gap is
    // checked. At t = 10.2 s the opposing head is 0.3 s away.
    EXPECT_EQ(f.decide(1, 101, 1).first, kStopSignNotStopped);
    f.s.vehicle.dept(1) = 30.0f;
    EXPECT_EQ(f.decide(1, 102).first, kStopSignNotStopped);
    // Due 10.1 s and 9.9 s after t = 10.2 s.
    f.s.vehicle.dept(1) = 20.3f;
    EXPECT_EQ(f.decide(1, 102).first, kStopSignNotStopped) << "just beyond the horizon";
    f.s.vehicle.dept(1) = 20.1f;
    EXPECT_EQ(f.decide(1, 102).first, kStopSignNotStopped + kStopGapRefused) << "just within it";
}

// A gap is refused only to a head that can still stop short of its line
// braking no harder than 0.8 g, and the link transfer then keeps it at the
// line whatever its exit time says. A head past that point was judged while
// it could still stop, and goes.
TEST(StopLine, AGapIsRefusedOnlyToAHeadThatCanStillStop) {
    struct Case {
        const char* name;
        float       to_line, speed; // m, km/h
        int         code;           // the stop code, and the transfer's hold
    } const cases[] = {
        {"standing 1 m before the line", 1.0f, 0.0f, kStopGapRefused},
        {"at 20 km/h 10 m before it", 10.0f, 20.0f, kStopGapRefused},
        {"at 30 km/h 5 m before it, still able at 0.8 g", 5.0f, 30.0f, kStopGapRefused},
        {"at 30 km/h 4 m before it, not even at 0.8 g", 4.0f, 30.0f, 0},
        {"at 50 km/h 1 m before it", 1.0f, 50.0f, 0},
    };
    for (const Case& c : cases) {
        StopRun r;
        r.s.opsgap.stopsign(1) = kStopSign;
        const int vid = r.veh(1, 1, StopRun::kLenM - c.to_line, c.speed, 2);
        r.s.vehicle.dept(1) = 0.0f;
        r.s.vehicle.wait(vid, 1) = 0; // its full stop made long ago
        r.opposing_head(50, 150, 0.5f);
        EXPECT_EQ(r.decide(1, 150).first, c.code) << c.name;
        EXPECT_EQ(r.s.oddat.vsigstp(vid, 3), c.code) << c.name;
    }
}

TEST(StopLine, ATurnOnRedStopsFirstThenTakesItsGap) {
    StopRun r;
    r.show(1, 0, 0, 0);
    r.s.link3.tsignal(1) = -1;
    r.s.opsgap.stopsign(1) = kSignalised;
    r.veh(1, 1, StopRun::kLenM - 1.0f, 0.0f, 4);
    r.s.vehicle.dept(1) = 0.0f;
    for (int t10 = 100; t10 < 140; t10 += 5)
        EXPECT_EQ(r.decide(1, t10), std::make_pair(kStopTurnOnRedNotStopped, 1)) << t10;
    EXPECT_EQ(r.decide(1, 140).first, 0);

    // The green stream on 5 merges into the same lane of 4 half a second away.
    r.show(5, 1, 111, 11111);
    r.s.opsgap.stopsign(5) = kSignalised;
    r.opposing_head(50, 150, 0.5f);
    EXPECT_EQ(r.decide(1, 150), std::make_pair(kStopGapRefused, 0));
    // Behind a red ramp meter the gap is still checked.
    r.s.rmpmeter.rmpset(1) = 2;
    EXPECT_EQ(r.decide(1, 150).first, kStopRampRed + kStopGapRefused);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
