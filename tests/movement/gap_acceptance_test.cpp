// Gap acceptance against opposing approaches: the conflict geometry of two
// movements, the required gap and how it shrinks with waiting, control ranks,
// the first-come rule between equal approaches, and which opposing heads count.
#include "core/control/control.h"
#include "core/model/stop_codes.h"
#include "core/movement/gap_acceptance.h"
#include "movement_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::MoveRun;

// Headings, degrees counterclockwise from east.
constexpr float kEast = 0.0f;
constexpr float kNorth = 90.0f;
constexpr float kWest = 180.0f;
constexpr float kSouth = 270.0f;

struct AngCase {
    const char* name;
    float       veh_in, veh_ot, ops_in, ops_ot;
    int         con, pri;
};

TEST(OpsAng, ClassifiesMergesCrossingsAndPriority) {
    // The vehicle travels east; the opposing approaches arrive from the
    // south (heading north), the north (heading south) or the east (heading west).
    const AngCase cases[] = {
        {"straight vs straight from the right", kEast, kEast, kNorth, kNorth, 2, 0},
        {"straight vs straight from the left", kEast, kEast, kSouth, kSouth, 3, 1},
        {"straight vs oncoming straight", kEast, kEast, kWest, kWest, -11, 1},
        {"straight vs oncoming left turner", kEast, kEast, kWest, kSouth, 3, 1},
        {"left turn vs oncoming straight", kEast, kNorth, kWest, kWest, 2, 0},
        {"right turn vs oncoming left into the same exit", kEast, kSouth, kWest, kSouth, 1, 1},
        {"right turn vs straight from the left into the same exit", kEast, kSouth, kSouth, kSouth,
         1, 1},
        {"straight vs right turner from the left", kEast, kEast, kSouth, kWest, -11, 1},
    };
    MoveRun r;
    for (const auto& c : cases) {
        int con = 99, pri = 99;
        ops_ang(r.s, 0.0f, c.veh_in, c.veh_ot, c.ops_in, c.ops_ot, con, pri);
        EXPECT_EQ(con, c.con) << c.name;
        EXPECT_EQ(pri, c.pri) << c.name;
    }
}

// A junction: the own approach 1 runs east into exit 2 (east), 6 (north) or
// 4 (south); opposing approach 3 runs north into exit 8 (north), approach 5
// runs south into 4 (south) and approach 7 runs west into 9 (west). Every link
// end is unsignalised unless a test says otherwise; approach 1 has a critical
// gap of 4 s that shrinks to nothing over 120 s of waiting. Every link's free
// speed is 50 km/h, and opposing vehicles gain at most 2 m/s2.
struct Junction : MoveRun {
    static constexpr float kLenKm = 0.5f;
    static constexpr float kLenM = 500.0f;
    static constexpr float kFreeKmh = 50.0f;

    Junction() {
        const float heading[] = {0,      kEast,  kEast, kNorth, kSouth,
                                 kSouth, kNorth, kWest, kNorth, kWest};
        for (int l = 1; l <= 9; ++l) {
            link(l, 1, kLenKm);
            s.graph1.ang(l) = heading[l];
            s.link1.spdvol(l, 7) = kFreeKmh;
            show(l, 6, 111, 11111);
        }
        s.link1.opsgap(1, 1) = 400;
        s.link1.opsgap(1, 2) = 12000;
        s.link1.opslin(1, 1) = 3;
    }

    // Approach l looks at approach o's vehicles, with the gaps of approach 1.
    void looks_at(int l, int o) {
        s.link1.opslin(l, 1) = o;
        s.link1.opsgap(l, 1) = s.link1.opsgap(1, 1);
        s.link1.opsgap(l, 2) = s.link1.opsgap(1, 2);
    }

    void show(int l, int ind, int moves, int lanes) {
        s.link3.signal(l, 1) = ind;
        s.link3.signal(l, 2) = moves;
        s.link3.signal(l, 3) = lanes;
    }

    // Where a vehicle at the free speed is `secs` s from its stop line: the
    // link transfer lets it go a tick's travel short of the line.
    static float at(float secs) { return kLenM - kFreeKmh / 3.6f * (secs + 0.1f); }

    // Trip car at the head of lane `lane` of link l at pos m, speed kmh,
    // with its exit time `arrival` s, bound for link next (target lane 1).
    int head(int car, int l, int lane, float pos, float kmh, float arrival, int next) {
        const int vid = behind(car, l, lane, pos, kmh, arrival, next);
        s.link2.fvehlan(lane_no(l, lane)) = car;
        return vid;
    }
    // The same at the back of link l's list, behind its lane's head.
    int behind(int car, int l, int lane, float pos, float kmh, float arrival, int next) {
        const int vid = place(car, l, lane, pos);
        s.vehplot.spd(vid, 1) = s.vehplot.spd(vid, 4) = kmh;
        s.vehicle.dept(car) = arrival;
        s.vehicle.nxtlnk(vid, 1) = next;
        s.oddat.vlan(vid, 2) = 1;
        s.oddat.vtyp(car) = 1;
        s.vehicle.pcu(car) = 1.0f;
        s.vehicle.wait(vid, 1) = kNotWaiting;
        s.vehplot.accmod(vid, 3) = 2.0f;
        return vid;
    }

    // The own vehicle, trip 1, standing at the stop line of approach 1.
    int own(int next = 2, int since = kNotWaiting) {
        const int vid = head(1, 1, 1, kLenM, 0.0f, 0.0f, next);
        s.vehicle.wait(vid, 1) = since;
        return vid;
    }

    // Every approach ends and every exit starts at node 10; trip 40, the
    // last to leave approach `from`, left it at `left_s` s and is now d m
    // into exit `exit`.
    void last_out(int from, int exit, float d, float left_s) {
        for (const int l : {1, 3, 5, 7}) s.link1.tonode(l) = 10;
        for (const int l : {2, 4, 6, 8, 9}) s.link1.frnode(l) = 10;
        place(40, exit, 1, d);
        s.vehicle.pcu(40) = 1.0f;
        const int lane = lane_no(from, 1);
        s.link3.lotfl(lane, 3) = 40;
        s.link3.lotfl(lane, 1) = static_cast<int>(std::lround(left_s * 1000.0f));
    }

    // Approaches 1 and 7 signalised, both showing every movement, and 1
    // looking at 7.
    void both_green() {
        for (const int l : {1, 7}) {
            s.opsgap.stopsign(l) = kSignalised;
            show(l, 1, 111, 11111);
        }
        s.link1.opslin(1, 1) = 7;
    }

    // Trip 70 standing at approach 7's line, bound straight on into lane 1
    // of 9 (or either lane, with `either`).
    int oncoming_into_9(float tr, bool either = false) {
        const int q = head(70, 7, 1, kLenM - 0.5f, 0.0f, tr, 9);
        s.vehicle.nxtlnk(q, 2) = 1; // its connection into 9
        s.lanexch.nxtlan(lane_no(7, 1), 1, 1) = 1;
        s.lanexch.nxtlan(lane_no(7, 1), 1, 2) = either ? 2 : 1;
        return q;
    }

    // Approaches 1 and 7 on green; trip 1 stands at approach 1's line, not
    // waiting yet, to turn left into 6, which has room: it needs 3.5 s.
    void left_turner_on_green() {
        both_green();
        s.link1.opsgap(1, 1) = 500;
        own(6);
        s.lanexch.cq(lane_no(6, 1)) = 50;
    }

    // Trip 90, the last vehicle of lane 1 of exit 9, a car `at` m in at
    // `kmh`, gaining 2 m/s2; the lane has no entry space.
    int exit_9_tail(int at, int kmh) {
        const int exit = lane_no(9, 1);
        s.lanexch.cq(exit) = 0;
        s.lanexch.lstveh(exit, 2) = at;
        s.lanexch.lstveh(exit, 4) = kmh;
        s.lanexch.lstveh(exit, 6) = 10;
        const int tail = place(90, 9, 1, static_cast<float>(at));
        s.vehicle.pcu(90) = 1.0f;
        s.vehplot.spd(tail, 1) = static_cast<float>(kmh);
        s.vehplot.accmod(tail, 3) = 2.0f;
        return tail;
    }

    // Signal 1 on a 60-s cycle: phase 1 green from 0 to 20 s, clearance to
    // 25 s; phase 2 green from 25 to 55 s, clearance to 60 s.
    void two_phases() {
        auto& sg = s.signal;
        sg.msignal = 1;
        sg.cycle(1) = 60.0f;
        sg.phases(1) = 2;
        const float times[3][4] = {{}, {0, 0, 20, 25}, {0, 25, 55, 60}};
        for (int ph = 1; ph <= 2; ++ph) {
            for (int k = 1; k <= 3; ++k) sg.phend(1, ph, k) = sg.phstr(1, ph, k) = times[ph][k];
            sg.intgrn(1, ph) = 5.0f;
        }
    }

    // Signal 1 as two_phases() but offset 12 s, phase 1 green 12 to 32 s of
    // the run with 2 s of clearance: approach 1 runs in phase 1, approach 7
    // (looked at by 1) in `cross_phase` (3: none that follows), every
    // movement in each.
    void late_window(int cross_phase) {
        two_phases();
        s.signal.offset(1) = 12.0f;
        s.signal.intgrn(1, 1) = 2.0f;
        s.signal.phend(1, 1, 3) = s.signal.phend(1, 2, 1) = 22.0f;
        for (const int l : {1, 7}) {
            s.opsgap.stopsign(l) = kSignalised;
            s.link3.tsignal(l) = 1;
            s.link3.phase(l, 1, 2) = 111;
            s.link3.phase(l, 1, 3) = 11111;
        }
        s.link3.phase(1, 1, 1) = 1;
        s.link3.phase(7, 1, 1) = cross_phase;
        s.link1.opslin(1, 1) = 7;
        s.link1.opslin(7, 1) = 1;
    }

    // Runs signal 1 from tick 100 up to tick t10.
    void signals_to(int t10) {
        for (int t = 100; t <= t10; ++t) {
            s.control.t10 = t;
            setsignal1(s);
            setsignal2(s);
        }
    }

    int decide(int car, float tr) {
        int merge = 0;
        return decide(car, tr, merge);
    }
    int decide(int car, float tr, int& merge) {
        float joiner = 0.0f;
        return decide(car, tr, merge, joiner);
    }
    int decide(int car, float tr, int& merge, float& joiner) {
        int flag = -1;
        opslfac(s, car, curlnk_of(car), flag, tr, static_cast<float>(s.vehicle.wait(vid(car), 1)),
                merge, joiner);
        return flag;
    }
    int curlnk_of(int car) const { return s.oddat.curlnk(vid(car)); }
};

struct GapCase {
    const char* name;
    float       pcu;
    int         opposing_lanes;
    float       waited; // s; negative: not waiting
    float       lead;   // s until the opposing head reaches its stop line
    int         flag;
};

TEST(Opslfac, RequiredGapShrinksWithWaitingButNeverBelowTheCriticalLag) {
    // Critical gap 4 s, shrinking over 120 s: a car going straight needs 2 s
    // against one opposing lane (the critical lag, the gap less 2 s) however
    // long it waits. A second opposing lane adds 0.5 s, which waiting takes
    // back (2 s after 24 s) but no more; a weight of 2 doubles the base.
    const GapCase cases[] = {
        {"fresh, just short", 1, 1, -1, 1.95f, 1},
        {"fresh, just enough", 1, 1, -1, 2.05f, 0},
        {"60 s, still short", 1, 1, 60, 1.95f, 1},
        {"150 s, still short", 1, 1, 150, 1.95f, 1},
        {"150 s, enough", 1, 1, 150, 2.05f, 0},
        {"two lanes, short", 1, 2, -1, 2.45f, 1},
        {"two lanes, enough", 1, 2, -1, 2.55f, 0},
        {"two lanes, 24 s, short", 1, 2, 24, 1.95f, 1},
        {"two lanes, 24 s, enough", 1, 2, 24, 2.05f, 0},
        {"two lanes, 60 s, the critical lag holds", 1, 2, 60, 1.95f, 1},
        {"pcu 2, short", 2, 1, -1, 3.95f, 1},
        {"pcu 2, enough", 2, 1, -1, 4.05f, 0},
    };
    for (const auto& c : cases) {
        Junction    j;
        const float tr = 500.0f;
        j.s.link1.nulans(3) = c.opposing_lanes;
        j.s.opsgap.stopsign(1) = kStopSign;
        const int since = c.waited < 0 ? kNotWaiting : static_cast<int>(tr - c.waited);
        j.own(2, since);
        j.s.vehicle.pcu(1) = c.pcu;
        j.head(30, 3, 1, Junction::at(c.lead), 50.0f, tr + c.lead, 8);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

struct RankCase {
    const char* name;
    int         own_control; // stopsign of approach 1
    int         opp_control; // stopsign of approach 3
    int         opp_ind;     // indication of approach 3
    int         opp_moves;   // its movement code
    int         opp_lanes;   // its lane (class) code
    int         flag;
};

TEST(Opslfac, ControlRanksDecideWhoGivesWay) {
    // The opposing head crosses the own path 1 s before the own vehicle could
    // clear it.
    const RankCase cases[] = {
        {"stop sign vs uncontrolled", kStopSign, kNoControl, 6, 111, 11111, 1},
        {"yield vs uncontrolled", kYieldSign, kNoControl, 6, 111, 11111, 1},
        {"signal vs uncontrolled", kSignalised, kNoControl, 6, 111, 11111, 1},
        {"uncontrolled vs stop sign: the other gives way", kNoControl, kStopSign, 6, 111, 11111, 0},
        {"opposing straight movement not allowed", kStopSign, kSignalised, 1, 101, 11111, 0},
        {"opposing class not allowed", kStopSign, kSignalised, 1, 111, 1111, 0},
        {"opposing approach on red is not looked at", kStopSign, kSignalised, 0, 0, 0, 0},
        {"opposing head running its last amber", kStopSign, kSignalised, 5, 111, 11111, 1},
        {"opposing green", kStopSign, kSignalised, 1, 111, 11111, 1},
    };
    for (const auto& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = c.own_control;
        j.s.opsgap.stopsign(3) = c.opp_control;
        j.show(3, c.opp_ind, c.opp_moves, c.opp_lanes);
        j.own();
        j.head(30, 3, 1, Junction::at(1.0f), 50.0f, 101.0f, 8);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, OnTheLastAmberOnlyVehiclesThatStillPassCount) {
    // Approach 3 shows its last amber: its head, 1.2 s from its stop line,
    // stops for it (or runs it); the vehicle behind it would cross 1.5 s from
    // now. The own stop-sign approach needs 2 s. A head told to stop that is
    // past the point where it still can, runs on all the same; one held only
    // by a gap it was refused does not stop for the amber: it goes once its
    // gap comes (two oncoming left turners, each taking the other as
    // stopping, went together on the first tick of their amber). A
    // signalised head never gives way to the stop sign, so it comes whoever
    // came first.
    struct Case {
        const char* name;
        int         code;      // the head's stop code
        float       kmh, back; // its speed and distance to its stop line
        int         flag;
        bool        looks = false; // approach 3 looks at approach 1
        int         own_since = kNotWaiting, head_since = kNotWaiting; // waiting clocks, s
    } const cases[] = {
        {"a head that stops for it", 2000000, 20.0f, 1.2f * 20.0f / 3.6f + 2.0f, 0},
        {"a head that runs it", 0, 20.0f, 1.2f * 20.0f / 3.6f + 2.0f, 1},
        {"a head told to stop too close to its line to", 2000000, 50.0f, 1.2f * 50.0f / 3.6f, 1},
        {"a head held only by its own refused gap", kStopGapRefused, 20.0f,
         1.2f * 20.0f / 3.6f + 2.0f, 1},
        {"such a head looking at the own vehicle, which came first", kStopGapRefused, 0.0f, 0.5f, 1,
         true, 90, 95},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.opsgap.stopsign(3) = kSignalised;
        j.show(3, 5, 111, 11111);
        j.own(2, c.own_since);
        if (c.looks) j.s.link1.opslin(3, 1) = 1;
        const int h = j.head(30, 3, 1, Junction::kLenM - c.back, c.kmh, 101.2f, 8);
        j.s.oddat.vsigstp(h, 1) = c.code;
        j.s.vehicle.wait(h, 1) = c.head_since;
        j.behind(31, 3, 1, Junction::at(1.5f), 50.0f, 101.5f, 8);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

// Approaches 1 and 7 on one signal, both on their last amber, 1 looking at
// 7. Trip 1 stands at its line to turn left into 6. Trip 70, the head of
// approach 7, creeps up to its line held only by a gap it was refused, and
// trip 71 stands behind it bound straight on across trip 1's path. Where
// trip 70 turns left into 4 (clear of trip 1), of the two the one that came
// first (the earlier waiting clock, on a tie the lower trip) goes: the
// other takes it as coming, and it takes the other as stopping for the
// amber with the lane behind it. One that does not look at the own approach
// does not see it, and comes. Trip 70 bound straight on into 9 has the way
// over the turner: whatever holds it for the moment, it does not wait for
// the turner and comes, whoever came first (taken as stopping, a through
// vehicle refused a gap a moment as its amber began was crossed 1.4 s ahead).
TEST(Opslfac, OnTheLastAmberOfTwoHeadsHeldByTheirGapsTheFirstComeGoes) {
    struct Case {
        const char* name;
        int         next;      // trip 70's exit: 4 (left) or 9 (straight on)
        int         own_since; // waiting clocks, s
        int         head_since;
        bool        looks; // approach 7 looks at approach 1
        int         flag;
    } const cases[] = {
        {"the other turning left, the own vehicle came first", 4, 90, 95, true, 0},
        {"the other turning left, the own vehicle came later", 4, 95, 90, true, 1},
        {"the two came together: the lower trip goes", 4, 90, 90, true, 0},
        {"the other came later but does not look at the own approach", 4, 90, 95, false, 1},
        {"the other bound straight on came later", 9, 90, 95, true, 1},
    };
    for (const Case& c : cases) {
        Junction j;
        j.both_green();
        j.show(1, kIndicationAmberLast, 111, 11111);
        j.show(7, kIndicationAmberLast, 111, 11111);
        if (c.looks) j.s.link1.opslin(7, 1) = 1;
        j.own(6, c.own_since);
        const int h = j.head(70, 7, 1, Junction::kLenM - 1.0f, 3.0f, 101.0f, c.next);
        j.s.oddat.vsigstp(h, 1) = kStopGapRefused;
        j.s.vehicle.wait(h, 1) = c.head_since;
        j.behind(71, 7, 1, Junction::kLenM - 8.0f, 15.0f, 102.0f, 9);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, EqualApproachesTheLongerWaiterGoesAndTiesGoToTheLowerTrip) {
    struct Case {
        const char* name;
        int         wait_a, wait_b; // s since trips 7 (approach 1) and 5 (approach 3) wait
        int         flag_a, flag_b;
    };
    const Case cases[] = {
        {"trip 7 waited longer", 90, 95, 0, 1},
        {"trip 5 waited longer", 95, 90, 1, 0},
        {"same second: the lower trip number goes", 93, 93, 1, 0},
    };
    for (const auto& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.opsgap.stopsign(3) = kStopSign;
        j.looks_at(3, 1);
        const int a = j.head(7, 1, 1, Junction::kLenM - 1.0f, 0.0f, 99.0f, 2);
        const int b = j.head(5, 3, 1, Junction::kLenM - 2.0f, 0.0f, 99.0f, 8);
        j.s.vehicle.wait(a, 1) = c.wait_a;
        j.s.vehicle.wait(b, 1) = c.wait_b;
        EXPECT_EQ(j.decide(7, 100.0f), c.flag_a) << c.name;
        EXPECT_EQ(j.decide(5, 100.0f), c.flag_b) << c.name;
    }
}

TEST(Opslfac, OpposingVehiclesCountAtTheSoonestTheyMayReachTheirLine) {
    // The own stop-sign approach needs 2 s. An opposing vehicle gains up to
    // 2 m/s2 toward the 50-km/h free speed, whatever its exit time (kept
    // here at 10 s) says, and the link transfer lets it go a tick's travel
    // (1.39 m at the free speed) short of its line. From standing, x m take
    // sqrt(x) s.
    struct Case {
        const char* name;
        float       back, kmh; // m before the stop line, speed
        int         flag;
    };
    const Case cases[] = {
        {"standing at its line", 0.5f, 0.0f, 1},
        {"standing 5.0 m back: 1.9 s", 1.39f + 1.9f * 1.9f, 0.0f, 1},
        {"standing 5.8 m back: 2.1 s", 1.39f + 2.1f * 2.1f, 0.0f, 0},
        // 2.4 s at 30 km/h, 1.8 s gaining speed.
        {"at 30 km/h 20 m back", 20.0f, 30.0f, 1},
        {"at the free speed 30 m back: 2.06 s", 30.0f, 50.0f, 0},
        {"standing 50 m back", 50.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.own();
        j.head(30, 3, 1, Junction::kLenM - c.back, c.kmh, 110.0f, 8);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

// The own stop-sign approach needs 2 s; the opposing head, 20 m back at
// 30 km/h, reaches its line in 1.8 s, bound for link 8, another exit than
// the own vehicle's. Link 8 holding all it can takes it only once a vehicle
// has left it: at once where its head (trip 80) moves, or stands at its
// line with nothing holding it; not while a red holds that head.
TEST(Opslfac, AnOpposingVehicleBoundForAFullExitComesOnceThatExitCanTakeIt) {
    struct Case {
        const char* name;
        bool        full;
        float       head_kmh; // trip 80, 1 m short of link 8's end
        bool        red;      // a red holds trip 80
        int         flag;
    } const cases[] = {
        {"its exit has room", false, 0.0f, false, 1},
        {"its exit full, the exit's head moving", true, 20.0f, false, 1},
        {"its exit full, the exit's head free to go", true, 0.0f, false, 1},
        {"its exit full, the exit's head held by a red", true, 0.0f, true, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.own();
        j.head(30, 3, 1, Junction::kLenM - 20.0f, 30.0f, 110.0f, 8);
        const int h = j.head(80, 8, 1, Junction::kLenM - 1.0f, c.head_kmh, 110.0f, 0);
        if (c.red) {
            j.s.opsgap.stopsign(8) = kSignalised;
            j.s.link3.tsignal(8) = 1;
            j.show(8, kIndicationRed, 0, 0);
            j.s.oddat.vsigstp(h, 1) = kStopRedNoTurn;
        }
        if (c.full) j.s.link2.amaxq(8) = j.s.link2.ntqu(8);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

// An opposing vehicle held by its red, its green `from` s away (link of 7-m
// jam spacing: it stands 4.2 m short of its line; it gains 2 m/s2 toward
// 50 km/h; the link transfer lets it go 1.39 m short of the line). One still
// rolling when its green comes goes on from where its braking has brought
// it, not from standing: at 7.2 km/h 5 m short it brakes at once, at 2 m/s2
// (standing 4.2 m short would ask 2.5), and at a green 0.3 s on it is 4.49 m
// short at 5 km/h, 1.2 s from its line; from standing 4.2 m short it would
// take 1.95 s. One that stands before its green sets off from standing; one
// far off is timed gaining speed from where it is; one that can no longer
// stop before its line runs on.
TEST(Opslfac, AVehicleHeldByARedIsTimedFromWhereItIsWhenItsGreenComes) {
    struct Case {
        const char* name;
        float       back, kmh, from; // m before its line, speed, s to its green
        float       arrival;         // s from now
    } const cases[] = {
        {"standing 4.2 m short", 4.2f, 0.0f, 1.0f, 1.0f + 1.947f},
        {"rolling 5 m short, its green in 0.3 s", 5.0f, 7.2f, 0.3f, 0.3f + 1.195f},
        {"rolling 5 m short, its green in 1.5 s", 5.0f, 7.2f, 1.5f, 1.5f + 1.947f},
        {"at 50 km/h 100 m back, its green in 4 s", 100.0f, 50.0f, 4.0f, 98.61f / (50.0f / 3.6f)},
        {"at 50 km/h 10 m back, its green in 4 s", 10.0f, 50.0f, 4.0f, 8.61f / (50.0f / 3.6f)},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.link5.minhd(3, 1) = 7.0f;
        const int q = j.head(30, 3, 1, Junction::kLenM - c.back, c.kmh, 110.0f, 8);
        Shows     sh;
        sh.from = c.from;
        EXPECT_NEAR(soonest_arrival(j.s, 3, q, 100.0f, sh) - 100.0f, c.arrival, 0.02f) << c.name;
    }
}

TEST(Opslfac, TheLeadIsMeasuredFromTheOwnArrivalToo) {
    // A stop-sign approach needs 2 s in front of the opposing head (2.5 s
    // against two opposing lanes). A vehicle still on its way turns when it
    // reaches its stop line, not now: an opposing head arriving 1 s after it
    // is too close, one passing well before it has cleared. One standing short
    // of its line needs the time to get there (4 m at 2 m/s2: 2 s), and no
    // opposing head may reach its line within the critical lag (2 s) after that.
    struct Case {
        const char* name;
        float       to_line, kmh; // m before the stop line, speed
        int         lanes;        // opposing lanes
        float       opposing;     // s from now to its stop line
        int         flag;
    };
    const float at40 = 40.0f / 3.6f; // m/s
    const Case  cases[] = {
         {"standing at the line, 2.05 s", 0.0f, 0.0f, 1, 2.05f, 0},
         {"standing at the line, 1.95 s", 0.0f, 0.0f, 1, 1.95f, 1},
         {"3 s away, opposing 1 s after it", 3.0f * at40, 40.0f, 1, 4.0f, 1},
         {"3 s away, opposing 2.05 s after it", 3.0f * at40, 40.0f, 1, 5.05f, 0},
         {"8 s away, opposing 4 s before it", 8.0f * at40, 40.0f, 1, 4.0f, 0},
         {"standing 4 m short, opposing at 3.95 s", 4.0f, 0.0f, 1, 3.95f, 1},
         {"standing 4 m short, opposing at 4.05 s", 4.0f, 0.0f, 1, 4.05f, 0},
         {"standing 4 m short, two lanes, at 3.95 s", 4.0f, 0.0f, 2, 3.95f, 1},
         {"standing 4 m short, two lanes, at 4.05 s", 4.0f, 0.0f, 2, 4.05f, 0},
    };
    for (const auto& c : cases) {
        Junction    j;
        const float tr = 100.0f;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.link1.nulans(3) = c.lanes;
        const int vid = j.own();
        j.s.vehplot.dis(vid, 1) = Junction::kLenM - c.to_line;
        j.s.vehplot.spd(vid, 1) = j.s.vehplot.spd(vid, 4) = c.kmh;
        j.s.vehplot.accmod(vid, 3) = 2.0f;
        // Its expected exit time, as the position update sets it (at the
        // speed at capacity, 0 here, when slower).
        j.s.vehicle.dept(1) = c.kmh > 0.0f ? tr + c.to_line / (c.kmh / 3.6f) : tr;
        j.head(30, 3, 1, Junction::at(c.opposing), 50.0f, tr + c.opposing, 8);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

TEST(Opslfac, AVehicleBehindAHeadThatDoesNotCrossCountsUnlessItWaitsForTheHead) {
    // Approach 5 (southbound, uncontrolled): its head turns right into 9,
    // clear of the own straight path; the vehicle behind it goes straight
    // into 4 and crosses it 1.5 s from now. The own stop-sign approach needs
    // 2 s. Behind a head held at its line, a vehicle waits on a link of one
    // lane; on a link of two it may change lanes and go round the head, unless
    // it stands queued behind it. A head held by a gap of its own may take
    // one any tick: only an own vehicle already waiting at its line counts on
    // it staying, and at a signal not even that one where the head creeps on
    // (a permitted turn); away from signals a head waiting for its turn to
    // zip holds the vehicles behind it against one that waits.
    struct Case {
        const char* name;
        int         lanes;     // of approach 5
        int         head_code; // stop code of the head
        float       pos, kmh;  // the vehicle behind
        int         flag;
        float       head_kmh = 0.0f;
        bool        signal = false;     // the own approach has a signal (green, all moves)
        bool        own_waiting = true; // the own vehicle has waited at its line for 1 s
    };
    const float next_to = Junction::kLenM - 8.0f; // standing right behind the head
    const Case  cases[] = {
         {"behind a head turning away", 1, 0, Junction::at(1.5f), 50.0f, 1},
         {"behind a head held at its line", 1, 40, Junction::at(1.5f), 50.0f, 0},
         {"behind a head held by its gap, the own vehicle on its way", 1, 40, Junction::at(1.5f),
          50.0f, 1, 0.0f, false, false},
         {"behind a head held by a red, the own vehicle on its way", 1, 100, Junction::at(1.5f),
          50.0f, 0, 0.0f, false, false},
         {"behind a head creeping on to a gap, at a signal", 1, 40, Junction::at(1.5f), 50.0f, 1,
          3.0f, true},
         {"behind a head creeping on to a gap, at a sign", 1, 40, Junction::at(1.5f), 50.0f, 0,
          3.0f},
         {"behind a head creeping on to a red, at a signal", 1, 100, Junction::at(1.5f), 50.0f, 0,
          3.0f, true},
         {"two lanes: behind a head held at its line", 2, 40, Junction::at(1.5f), 50.0f, 1},
         {"two lanes: standing queued behind the held head", 2, 40, next_to, 0.0f, 0},
         {"standing 30 m back", 1, 0, Junction::kLenM - 30.0f, 0.0f, 0},
         {"a whole gap away", 1, 0, Junction::at(2.05f), 50.0f, 0},
    };
    const float tr = 100.0f;
    for (const auto& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = c.signal ? kSignalised : kStopSign;
        if (c.signal) j.show(1, 1, 111, 11111);
        j.s.link1.opslin(1, 1) = 5;
        j.link(5, c.lanes, Junction::kLenKm);
        j.s.link1.spdvol(5, 7) = Junction::kFreeKmh;
        j.own(2, c.own_waiting ? static_cast<int>(tr) - 1 : kNotWaiting);
        const int h = j.head(50, 5, 1, Junction::kLenM - 1.0f, c.head_kmh, tr, 9);
        j.s.oddat.vsigstp(h, 1) = c.head_code;
        j.behind(51, 5, 1, c.pos, c.kmh, tr + 10.0f, 4);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

TEST(Opslfac, OnTheFirstTickOfItsGreenAHeadIsHeldOnlyByWhatThatGreenLeaves) {
    // Approaches 1 and 7 turn green together. The own vehicle turns left
    // across 7's straight stream; 7's head, standing at its line, turns left
    // too (clear of the own path), and the vehicle queued 7 m behind it goes
    // straight on. The head has not decided since its green came: its stop
    // code is the one it stood with. Its red or barred turn holds it no
    // longer, nor the vehicle behind it; a refused gap (against the own
    // vehicle waiting at its line) or the amber still do.
    struct Case {
        const char* name;
        int         head_code;
        int         flag;
    } const cases[] = {
        {"its red", kStopRedNoTurn, 1},
        {"its left turn barred", kStopLeftBarred, 1},
        {"its red and a gap it was refused", kStopRedNoTurn + kStopGapRefused, 0},
        {"the amber", kStopAmber, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        j.both_green();
        j.own(6, 99);
        const int h = j.head(70, 7, 1, Junction::kLenM - 0.5f, 0.0f, 100.0f, 4);
        j.s.oddat.vsigstp(h, 1) = c.head_code;
        j.behind(71, 7, 1, Junction::kLenM - 7.5f, 0.0f, 110.0f, 9);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, ProtectedLeftNeverYields) {
    Junction j;
    j.s.opsgap.stopsign(1) = kSignalised;
    j.show(1, 1, 100, 11111);
    j.own(6);
    j.head(30, 3, 1, Junction::at(0.2f), 50.0f, 100.2f, 8);
    j.s.vehicle.wait(j.vid(1), 4) = 1001; // even a hold from an earlier refusal
    EXPECT_EQ(j.decide(1, 100.0f), 0);
}

TEST(Opslfac, ARefusalHoldsUntilTheNextTick) {
    Junction j;
    j.s.opsgap.stopsign(1) = kStopSign;
    const int vid = j.own();
    j.head(30, 3, 1, Junction::at(1.0f), 50.0f, 101.0f, 8);
    EXPECT_EQ(j.decide(1, 100.0f), 1);
    EXPECT_EQ(j.s.vehicle.wait(vid, 4), 1001);
    j.s.link2.ntqu(3) = 0; // the opposing head is gone
    EXPECT_EQ(j.decide(1, 100.0f), 1) << "held for the rest of the tick";
    EXPECT_EQ(j.decide(1, 100.1f), 0);
}

TEST(Opslfac, MergeConflictSetsTheMergeFlagAndBothTargetTheSameLane) {
    // Own right turn east -> south, the head of approach 5 goes straight south
    // into the same exit and the same target lane: the own vehicle gives way
    // to a vehicle joining the lane it aims at, and reads it by the weight it
    // will follow; at a signal only a truck's, behind a car it waits at its
    // line.
    const struct {
        int   control;
        float pcu, joiner;
    } joins[] = {{kYieldSign, 2.0f, 2.0f},
                 {kYieldSign, 1.0f, 1.0f},
                 {kSignalised, 2.0f, 2.0f},
                 {kSignalised, 1.0f, 0.0f}};
    for (const auto& c : joins) {
        Junction j;
        j.s.opsgap.stopsign(1) = c.control;
        j.s.link1.opslin(1, 1) = 5;
        j.own(4);
        j.head(50, 5, 1, Junction::at(0.5f), 50.0f, 100.5f, 4);
        j.s.vehicle.pcu(50) = c.pcu;
        int   merge = 0;
        float joiner = 0.5f; // whatever it was before
        EXPECT_EQ(j.decide(1, 100.0f, merge, joiner), 1) << c.control << ", pcu " << c.pcu;
        EXPECT_EQ(merge, 1) << c.control << ", pcu " << c.pcu;
        EXPECT_EQ(joiner, c.joiner) << c.control << ", pcu " << c.pcu;
    }
    int merge = 0;

    // Into different target lanes of the same exit they do not conflict.
    Junction k;
    k.s.opsgap.stopsign(1) = kYieldSign;
    k.s.link1.opslin(1, 1) = 5;
    k.own(4);
    const int q = k.head(50, 5, 1, Junction::at(0.5f), 50.0f, 100.5f, 4);
    k.s.oddat.vlan(q, 2) = 2;
    merge = 0;
    float joiner = 1.0f;
    EXPECT_EQ(k.decide(1, 100.0f, merge, joiner), 0);
    EXPECT_EQ(merge, 0);
    EXPECT_EQ(joiner, 0.0f);

    // On an approach of two lanes, one bound for the other lane of the exit
    // may still change lanes and take ours, up to the last 20 m of its link
    // (where a vehicle keeps its lane): 25 m back it is a conflict (it
    // arrives 1.7 s from now), 15 m back it is not.
    for (const float back : {25.0f, 15.0f}) {
        Junction m;
        m.s.opsgap.stopsign(1) = kYieldSign;
        m.s.link1.opslin(1, 1) = 5;
        m.link(5, 2, Junction::kLenKm);
        m.s.link1.spdvol(5, 7) = Junction::kFreeKmh;
        m.own(4);
        const int o = m.head(50, 5, 2, Junction::kLenM - back, 50.0f, 110.0f, 4);
        m.s.oddat.vlan(o, 2) = 2;
        merge = 0;
        joiner = 1.0f;
        EXPECT_EQ(m.decide(1, 100.0f, merge, joiner), back > 20.0f ? 1 : 0) << back << " m back";
        EXPECT_EQ(merge, back > 20.0f ? 1 : 0) << back << " m back";
        EXPECT_EQ(joiner, 0.0f) << "bound for the other lane, " << back << " m back";
    }
}

// The own vehicle, trip 1, goes straight east into 2 from the stop line of
// approach 1 (uncontrolled), waiting since `since` s; trip 30, approach 3's
// head, comes from its right (heading north) at 50 km/h and turns right into
// the same lane of 2: a merge the own vehicle gives way at.
struct MergeCase {
    const char* name;
    int         since;    // s; kNotWaiting: not waiting
    float       last_out; // s, the last exit from approach 3
    float       lead;     // s until trip 30 reaches its stop line
    int         exit;     // where trip 30 goes: 2 joins the own lane, 8 crosses its path
    int         flag;
    float       back = 0.0f; // m the own vehicle stands before its line
    float       pcu = 1.0f;  // the own vehicle's weight
};

TEST(Opslfac, AtAMergeAHeadThatHasWaitedZipsInWhereTheOtherCanStillStop) {
    // Critical gap 4 s over 120 s of waiting: 2 s fresh. At 50 km/h a vehicle
    // stops in 12.3 m at the hardest braking: 1.5 s away (22 m) it can still
    // stop short of its line and let the own vehicle in, 0.6 s away (9.7 m)
    // not. Giving way to a vehicle joining its lane, it waits a standstill
    // spacing (7 m) behind the metre of entry space where it will see that
    // vehicle, 8 m before its line, and counts as there within half a jam
    // spacing more: 11.5 m. A truck of pcu 2 zips in only where the other
    // can still stop with the gap read over the truck's weight, as it will
    // follow it: 22 m off it would read 11 m.
    const float     tr = 500.0f;
    const MergeCase cases[] = {
        {"fresh", kNotWaiting, 490.0f, 1.5f, 2, 1},
        {"waiting, one of them went since: its turn", 470, 490.0f, 1.5f, 2, 0},
        {"its turn, but the next one too close to stop", 470, 490.0f, 0.6f, 2, 1},
        {"waited 30 s, none went since: 1.5 s needed", 470, 460.0f, 1.45f, 2, 1},
        {"waited 60 s, none went since: 1 s is enough", 440, 430.0f, 1.5f, 2, 0},
        {"the same across its path: the critical lag holds", 440, 490.0f, 1.5f, 8, 1},
        {"its turn, creeping up behind the joiner", 470, 490.0f, 1.5f, 2, 0, 11.0f},
        {"its turn, further back than it waits", 470, 490.0f, 1.5f, 2, 1, 12.0f},
        {"its turn, a truck the other could not stop behind", 470, 490.0f, 1.5f, 2, 1, 0.0f, 2.0f},
        {"its turn, a truck the other can stop behind", 470, 490.0f, 3.5f, 2, 0, 0.0f, 2.0f},
    };
    for (const MergeCase& c : cases) {
        Junction j;
        j.s.link1.opsgap(1, 1) = 400;
        const int vid = j.own(2, c.since);
        j.s.vehicle.pcu(1) = c.pcu;
        j.s.vehplot.dis(vid, 1) = Junction::kLenM - c.back;
        j.s.link3.otflwt(3, 2) = static_cast<int>(c.last_out * 1000.0f);
        j.head(30, 3, 1, Junction::at(c.lead), 50.0f, tr + c.lead, c.exit);
        if (c.since != kNotWaiting) j.s.vehicle.wait(vid, 4) = c.since * 10 + 5; // refused since
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

TEST(Opslfac, AtAMergeThePriorityStreamLetsInAHeadWhoseTurnHasCome) {
    // Trip 30 heads approach 3 (from the south, turning right into 2) with
    // priority over approach 1; trip 1 stands at approach 1's line, bound for
    // the same lane of 2, and has been refused there. Once one of approach 3
    // has gone since trip 1 began waiting, or trip 1's own decision lets it
    // go, trip 30 lets it in, as long as it can still stop short of its line
    // with the gap read over trip 1's weight, as it will follow it: at 50
    // km/h it stops in 12.3 m, so 20 m off it lets a car in, a truck of pcu
    // 2 (10 m read) only from 40 m.
    struct Case {
        const char* name;
        float       last_out;      // s, the last exit from approach 3
        int         code;          // trip 1's stop code
        float       back;          // m trip 1 stands before its line
        int         refused;       // wait(., 4) of trip 1: its last refusal, ticks
        float       opp_back, kmh; // trip 30: m before its line, speed
        int         flag;
        float       pcu = 1.0f; // trip 1's weight
    } const cases[] = {
        {"one of them went since it waits", 495.0f, 40, 2.0f, 4995, 1.0f, 0.0f, 1},
        {"its decision lets it go", 480.0f, 0, 2.0f, 4995, 1.0f, 0.0f, 1},
        {"none went since, still refused", 480.0f, 40, 2.0f, 4995, 1.0f, 0.0f, 0},
        {"it stands 20 m back", 495.0f, 40, 20.0f, 4995, 1.0f, 0.0f, 0},
        {"it was never refused", 495.0f, 0, 2.0f, 0, 1.0f, 0.0f, 0},
        {"too close to its line to stop", 495.0f, 40, 2.0f, 4995, 5.0f, 50.0f, 0},
        {"a car 20 m ahead at 50 km/h", 495.0f, 40, 2.0f, 4995, 20.0f, 50.0f, 1},
        {"a truck 20 m ahead at 50 km/h", 495.0f, 40, 2.0f, 4995, 20.0f, 50.0f, 0, 2.0f},
        {"a truck 40 m ahead at 50 km/h", 495.0f, 40, 2.0f, 4995, 40.0f, 50.0f, 1, 2.0f},
    };
    for (const Case& c : cases) {
        Junction j;
        j.looks_at(3, 1);
        const int q = j.own(2, 490);
        j.s.vehicle.pcu(1) = c.pcu;
        j.s.vehplot.dis(q, 1) = Junction::kLenM - c.back;
        j.s.vehicle.wait(q, 4) = c.refused;
        j.s.oddat.vsigstp(q, 1) = c.code;
        j.s.link3.otflwt(3, 2) = static_cast<int>(c.last_out * 1000.0f);
        j.head(30, 3, 1, Junction::kLenM - c.opp_back, c.kmh, 500.0f, 2);
        EXPECT_EQ(j.decide(30, 500.0f), c.flag) << c.name;
    }
}

// A ring: exit 2 leads back round to approach 3 (neither with control at
// its end), or, with `via_sign`, round through link 9, which ends at a yield
// sign; or, without `round`, not back at all.
void ring(Junction& j, bool round, bool via_sign = false) {
    if (!round) return;
    j.s.graph1.nlinot(2) = 1;
    j.s.graph1.linot(2, 1) = via_sign ? 9 : 3;
    if (!via_sign) return;
    j.s.opsgap.stopsign(9) = kYieldSign;
    j.s.graph1.nlinot(9) = 1;
    j.s.graph1.linot(9, 1) = 3;
}

// Trip 1 stands at approach 1's line (a sign), entering a ring: bound for the
// one lane of exit 2 (jam spacing 7 m), the ring link after approach 3, on
// which trip 30 comes round 250 m from its line, far beyond any gap. Where
// trip 30 is bound for exit 2 too, the last place of that exit is left to
// it: trip 1 goes only where, once it stands behind the last vehicle there,
// the entry space for one more is left behind it (8 m of free entry space
// now for a car, 15 m for a truck of pcu 2) and the exit holds a place more
// by its count. Without that rule entries took the last place of each ring link
// in turn, until every ring link's first vehicle stood for the full ring
// link ahead and the ring stood for good. Where the exit has no place at
// all it waits at its line too, not set off by car following as the ring
// moves; off a ring (a side street joining a main road) it takes the last
// place. And trip 30, first at its
// line, lets trip 1 in (a zip, one of approach 3 having gone since trip 1
// began to wait) only where trip 1 leaves that place: otherwise each would
// stand for the other.
TEST(Opslfac, EnteringARingAtASignTheLastPlaceOfTheRingLinkIsLeftToTheRing) {
    struct Case {
        const char* name;
        int         control; // approach 1's
        int         space;   // m of free entry space of exit 2's lane
        int         exit;    // trip 30's
        int         flag;    // trip 1's
        float       pcu = 1.0f;
        bool        last_by_count = false;
        bool        round = true, via_sign = false;
    } const cases[] = {
        {"room for two", kYieldSign, 50, 2, 0},
        {"the last place", kYieldSign, 7, 2, 1},
        {"room for one more car behind it", kYieldSign, 8, 2, 0},
        {"the last place, at a stop sign", kStopSign, 7, 2, 1},
        {"the last place, the ring vehicle bound off the ring", kYieldSign, 7, 8, 0},
        {"the last place, without control", kNoControl, 7, 2, 0},
        {"no place", kYieldSign, 0, 2, 1},
        {"a truck with room for a car behind it", kYieldSign, 8, 2, 1, 2.0f},
        {"a truck with room for a truck behind it", kYieldSign, 15, 2, 0, 2.0f},
        {"the last place by the exit's count", kYieldSign, 50, 2, 1, 1.0f, true},
        {"the last place off a ring", kYieldSign, 7, 2, 0, 1.0f, false, false},
        {"the last place, the way round through a sign", kYieldSign, 7, 2, 0, 1.0f, false, true,
         true},
    };
    for (const Case& c : cases) {
        Junction j;
        ring(j, c.round, c.via_sign);
        j.s.opsgap.stopsign(1) = c.control;
        const int own = j.own(2);
        j.s.vehicle.pcu(1) = c.pcu;
        j.s.lanexch.cq(j.lane_no(2, 1)) = c.space;
        if (c.last_by_count) j.s.link2.ntqu(2) = j.s.link2.amaxq(2) - 1;
        j.head(30, 3, 1, Junction::kLenM - 250.0f, 50.0f, 118.0f, c.exit);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
        EXPECT_EQ(j.s.vehicle.wait(own, 4) > 1000, c.flag == 1) << c.name << ": refused, held";
    }

    for (const bool round : {true, false}) {
        for (const int space : {50, 7, 0}) {
            Junction j;
            ring(j, round);
            j.s.opsgap.stopsign(1) = kYieldSign;
            j.looks_at(3, 1);
            const int q = j.own(2, 490);
            j.s.vehicle.wait(q, 4) = 4995;
            j.s.oddat.vsigstp(q, 1) = 40;
            j.s.link3.otflwt(3, 2) = 495000;
            j.s.lanexch.cq(j.lane_no(2, 1)) = space;
            j.head(30, 3, 1, Junction::kLenM - 1.0f, 0.0f, 500.0f, 2);
            EXPECT_EQ(j.decide(30, 500.0f), space == 50 || !round ? 1 : 0)
                << space << " m of entry space" << (round ? ", a ring" : "");
        }
    }
}

TEST(Opslfac, BetweenStopSignsTheFirstToStopGoesFirstAndTheJunctionClearsBetween) {
    // Both approaches 1 and 3 (from the own right) have stop signs; trip 1
    // stopped at its line at 99 s. Trip 30 on approach 3 crosses its path.
    struct Case {
        const char* name;
        int         opp_since;     // s trip 30 began waiting; kNotWaiting not
        float       opp_back, kmh; // m before its line, speed
        int         flag;
    } const cases[] = {
        {"the other stopped first", 98, 1.0f, 0.0f, 1},
        {"the other stopped later, though from the right", 100, 1.0f, 0.0f, 0},
        {"the other has not stopped yet", kNotWaiting, 20.0f, 30.0f, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.opsgap.stopsign(3) = kStopSign;
        j.own(2, 99);
        const int q = j.head(30, 3, 1, Junction::kLenM - c.opp_back, c.kmh, 101.0f, 8);
        j.s.vehicle.wait(q, 1) = c.opp_since;
        j.s.oddat.vsigstp(q, 1) = c.opp_since == kNotWaiting ? kStopSignNotStopped : 0;
        EXPECT_EQ(j.decide(1, 100.5f), c.flag) << c.name;
    }

    // Trip 40, the last to leave approach 3 or 7 (from the east, heading
    // west), is now d m into its exit: 8 (north) crosses the own path until
    // it is 10 m and its own 7 m in; 9 (west, straight on from 7) does not.
    struct Gone {
        const char* name;
        int         from, exit;
        float       d;
        int         flag;
    } const gone[] = {
        {"across the path, in the junction", 3, 8, 12.0f, 1},
        {"across the path, cleared", 3, 8, 18.0f, 0},
        {"the opposing through movement", 7, 9, 5.0f, 0},
    };
    for (const Gone& g : gone) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.opsgap.stopsign(g.from) = kStopSign;
        j.s.link1.opslin(1, 1) = g.from;
        j.own(2, 90);
        j.last_out(g.from, g.exit, g.d, 99.0f);
        EXPECT_EQ(j.decide(1, 100.0f), g.flag) << g.name;
    }
}

TEST(Opslfac, FirstComeFirstServedCountsOnlyHeadsThatWaitAtTheJunction) {
    // Uncontrolled approaches: trip 1 goes straight east, trip 30 comes from
    // its left (approach 5, heading south) straight across it, so trip 1 has
    // the priority. Both have waited, trip 30 longer. Only where this
    // junction refused trip 1 too, or a queue on its exit leaves it no room,
    // standing or creeping on too slowly to let it in within its critical
    // lag (2 s), does the longer wait win; one that stood in a queue that
    // moves again keeps its priority. Nor does trip 30 win it where its lane
    // does not lead to its exit (it stands at its wall, bound for another
    // lane): it cannot go in its turn. Given the turn there, a main street's
    // heads gave way to a vehicle at its wall that waited for the lane of a
    // left turner which gave way to those heads, and the junction stood.
    struct Case {
        const char* name;
        int         refused;     // wait(., 4) of trip 1, ticks
        int         room, speed; // entry space (m) of its lane of exit 2, its last vehicle's km/h
        int         in;          // m its last vehicle is in (8 m of entry space asked)
        int         flag;
        int         shift = 0; // lanes trip 30 must still change to take its exit
    } const cases[] = {
        {"refused here since it waits", 995, 50, 50, 57, 1},
        {"refused here, the other at its wall", 995, 50, 50, 57, 0, 1},
        {"no room, the exit's queue standing", 0, 0, 0, 2, 1},
        {"no room, the exit's queue creeping on 6 m short", 0, 0, 2, 2, 1},
        {"no room, the exit's queue creeping on 2 m short", 0, 0, 5, 6, 0},
        {"no room for a moment in a moving stream", 0, 0, 30, 0, 0},
        {"room, never refused here", 0, 50, 50, 57, 0},
    };
    for (const Case& c : cases) {
        Junction  j;
        const int lane = j.lane_no(2, 1);
        j.s.lanexch.cq(lane) = c.room;
        j.s.lanexch.lstveh(lane, 4) = c.speed;
        j.s.lanexch.lstveh(lane, 2) = c.in;
        j.s.link1.opslin(1, 1) = 5;
        j.looks_at(5, 1);
        const int own = j.own(2, 90);
        j.s.vehicle.wait(own, 4) = c.refused;
        const int q = j.head(30, 5, 1, Junction::kLenM - 1.0f, 0.0f, 100.0f, 4);
        j.s.vehicle.wait(q, 1) = 80;
        j.s.vehicle.wait(q, 4) = 996;
        j.s.vehicle.nxtlnk(q, 2) = 1;
        j.s.lanexch.lanshf(j.lane_no(5, 1), 1) = c.shift;
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, WithoutControlAHeadThatGaveWayWaitsTillTheOtherHasCrossedItsPath) {
    // Uncontrolled approaches: trip 1 stands at its line, straight on east
    // (exit 2) or turning left (exit 6, north). Trip 40, the last to leave
    // approach 7 (from the east, heading west), went first: it is now d m
    // into its exit, 4 (south, a left turn across the own straight path) or
    // 9 (west, straight on, across the own left turn). Trip 1 gave way in
    // the last tick (a refusal holds to the tick after it) or was never
    // refused: one that has the way and was not held is not stopped by a
    // vehicle that took its gap in front of it. Only one that went against
    // the own way is waited for (one with the way over it was timed by its
    // gap), and only within the own critical lag (2 s) of leaving: one
    // standing there longer is its exit's queue.
    struct Case {
        const char* name;
        int         own_exit, exit;
        float       d, left_s; // m into its exit, s when it left
        int         refused;   // wait(., 4) of trip 1, ticks
        int         flag;
    } const cases[] = {
        {"gave way, the other still across its path", 2, 4, 12.0f, 99.5f, 1000, 1},
        {"gave way, the other has cleared its path", 2, 4, 18.0f, 99.5f, 1000, 0},
        {"gave way, the other went straight on", 2, 9, 5.0f, 99.5f, 1000, 0},
        {"gave way, the other stands in its exit's queue", 2, 4, 12.0f, 97.5f, 1000, 0},
        {"turning left, the other had the way over it", 6, 9, 5.0f, 99.5f, 1000, 0},
        {"never held here", 2, 4, 12.0f, 99.5f, 0, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.link1.opslin(1, 1) = 7;
        const int own = j.own(c.own_exit, 90);
        j.s.vehicle.wait(own, 4) = c.refused;
        j.last_out(7, c.exit, c.d, c.left_s);
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, FirstComeOvertakesAHeadOnlyWhileAStreamWithTheWayHoldsIt) {
    // As above, on a main street of two lanes: trip 30 (approach 5) came
    // first, but when it looks it is refused by one more vehicle of approach
    // 1. Queued behind trip 1, that vehicle comes only after trip 1, whose
    // turn against trip 30 went by who came first: trip 1 still lets trip 30
    // go first. In the other lane, not waiting, it is a stream with the way
    // over trip 30, which may never leave it a gap: trip 1 then goes; but not
    // once trip 30 has set off on its turn and can no longer stop short of
    // its line (taken as refused, it ran on across trip 1's path, which
    // crossed 1.7 s behind it). Trip 30 was held so in the last tick: that
    // counts no longer once its own decision in this tick leaves it free to
    // go, or refused only by the vehicle behind trip 1.
    struct Case {
        const char* name;
        int         lane; // of approach 1, of the other vehicle
        float       pos, kmh;
        int         flag;         // trip 1's
        float       q_kmh = 0.0f; // trip 30's, 1 m short of its line
        int         q_flag = 1;   // trip 30's
    } const cases[] = {
        {"creeping up behind trip 1", 1, Junction::kLenM - 8.0f, 5.0f, 1},
        {"coming in the other lane", 2, Junction::at(1.5f), 50.0f, 0},
        {"coming in the other lane, trip 30 running onto its line", 2, Junction::at(1.5f), 50.0f, 1,
         16.0f},
        {"coming in the other lane, trip 30 creeping to its line", 2, Junction::at(1.5f), 50.0f, 0,
         2.0f},
        {"far off in the other lane, trip 30 refused by it in the last tick", 2,
         Junction::at(12.0f), 50.0f, 1, 0.0f, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        j.link(1, 2, Junction::kLenKm);
        j.s.link1.opslin(1, 1) = 5;
        j.looks_at(5, 1);
        const int own = j.own(2, 90);
        j.s.vehicle.wait(own, 4) = 995;
        j.behind(31, 1, c.lane, c.pos, c.kmh, 101.5f, 2);
        if (c.lane != 1) j.s.link2.fvehlan(j.lane_no(1, c.lane)) = 31;
        const int q = j.head(30, 5, 1, Junction::kLenM - 1.0f, c.q_kmh, 100.0f, 4);
        j.s.vehicle.wait(q, 1) = 80;
        j.s.vehicle.wait(q, 4) = 996;
        j.s.vehicle.wait(q, 5) = 1000;
        EXPECT_EQ(j.decide(30, 100.0f), c.q_flag) << c.name << ": trip 30's decision";
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, AHeadThatLetsTheOwnVehicleGoFirstHoldsTheVehiclesBehindIt) {
    // As above, on a main street of two lanes: trip 30 (approach 5) came
    // first, and trip 1, refused by its own gap acceptance, lets it go first.
    // Trip 31 comes up behind trip 1 soon enough to refuse trip 30, but it
    // comes only after trip 1, so after trip 30, unless it can still change
    // into a lane beside whose head does not let trip 30 go first too. A
    // head whose refusal has lapsed (it may go any tick) holds nobody.
    struct Case {
        const char* name;
        int         held;   // wait(., 4) of trip 1, ticks
        float       pos;    // of trip 31, m (the last 20 m keep their lane)
        bool        beside; // trip 32 heads lane 2 and lets trip 30 go first too
        int         flag;   // trip 30's
    } const cases[] = {
        {"trip 31 can change lanes no more", 1001, Junction::kLenM - 8.0f, false, 0},
        {"the head beside lets trip 30 go first too", 1001, Junction::kLenM - 25.0f, true, 0},
        {"trip 31 may go round by the empty lane", 1001, Junction::kLenM - 25.0f, false, 1},
        {"trip 1's refusal has lapsed", 995, Junction::kLenM - 8.0f, false, 1},
    };
    for (const Case& c : cases) {
        Junction j;
        j.link(1, 2, Junction::kLenKm);
        j.s.link1.opslin(1, 1) = 5;
        j.looks_at(5, 1);
        const auto waits = [&](int vid) {
            j.s.vehicle.wait(vid, 1) = 90;
            j.s.vehicle.wait(vid, 4) = c.held;
            j.s.oddat.vsigstp(vid, 1) = kStopGapRefused;
        };
        waits(j.own(2));
        if (c.beside) waits(j.head(32, 1, 2, Junction::kLenM, 0.0f, 100.0f, 2));
        j.behind(31, 1, 1, c.pos, 40.0f, 100.0f, 2);
        const int q = j.head(30, 5, 1, Junction::kLenM - 1.0f, 0.0f, 100.0f, 4);
        j.s.vehicle.wait(q, 1) = 80;
        EXPECT_EQ(j.decide(30, 100.0f), c.flag) << c.name;
    }
}

TEST(Opslfac, ARefusalByOneOpposingHeadIsNotUndoneByAnother) {
    // Approach 3 (uncontrolled) arrives too soon; approach 5 is a stop sign
    // whose head has waited less than the own vehicle. Against 5 alone the
    // own vehicle would go; against both it must still yield to 3.
    Junction j;
    j.s.opsgap.stopsign(1) = kStopSign;
    j.s.opsgap.stopsign(5) = kStopSign;
    j.s.link1.opslin(1, 1) = 3;
    j.s.link1.opslin(1, 2) = 5;
    j.own(2, 80);
    j.head(30, 3, 1, Junction::at(0.5f), 50.0f, 100.5f, 8);
    const int q = j.head(50, 5, 1, Junction::kLenM - 1.0f, 0.0f, 99.0f, 4);
    j.s.vehicle.wait(q, 1) = 95;
    EXPECT_EQ(j.decide(1, 100.0f), 1);

    j.s.link1.opslin(1, 1) = 0;
    j.s.vehicle.wait(j.vid(1), 4) = 0;
    EXPECT_EQ(j.decide(1, 100.0f), 0) << "against the stop-sign head alone it goes first";
}

TEST(Opslfac, AnUnsureDriverCountsACurbLaneRightTurnerAsGoingStraight) {
    // The curb-lane head of approach 5 (heading south) turns right into 9
    // (west), which does not cross the own straight path; the link after 9 in
    // angle order is 4 (straight on, south), which does. Only an opposing
    // driver whose draw is above one half is taken to go straight.
    for (const int draw : {4000, 6000}) {
        Junction j;
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.link1.opslin(1, 1) = 5;
        j.s.graph1.nlinot(5) = 2;
        j.s.graph1.linot(5, 1) = 4;
        j.s.graph1.linot(5, 2) = 9;
        j.s.lanexch.alanot(5, 1) = 2; // the right turn into 9 ranks first
        j.s.lanexch.alanot(5, 2) = 1; // then straight on into 4
        j.own();
        const int q = j.head(50, 5, 1, Junction::at(0.5f), 50.0f, 100.5f, 9);
        j.s.vehicle.nxtlnk(q, 2) = 2; // 9 is the second downstream link of 5
        j.s.oddat.vrnd(50) = draw;
        EXPECT_EQ(j.decide(1, 100.0f), draw > 5000 ? 1 : 0) << "draw " << draw;
    }
}

TEST(Opslfac, AnUnsureDriverStillCountsTheOpposingVehiclesOwnPath) {
    // Approach 10 comes in heading south-west; its head bears 45 degrees right
    // into 9 (west), across the own left turn into 6 (north). The link after 9
    // in angle order is 4 (south), clear of that turn. Whatever the opposing
    // driver's draw makes the own driver guess, the path it takes counts.
    for (const int draw : {4000, 6000}) {
        Junction j;
        j.link(10, 1, Junction::kLenKm);
        j.s.graph1.ang(10) = 225.0f;
        j.s.link1.spdvol(10, 7) = Junction::kFreeKmh;
        j.show(10, 6, 111, 11111);
        j.s.opsgap.stopsign(1) = kStopSign;
        j.s.link1.opslin(1, 1) = 10;
        j.s.graph1.nlinot(10) = 2;
        j.s.graph1.linot(10, 1) = 9;
        j.s.graph1.linot(10, 2) = 4;
        j.s.lanexch.alanot(10, 1) = 1; // the right turn into 9 ranks first
        j.s.lanexch.alanot(10, 2) = 2; // then straight on into 4
        j.own(6);
        const int q = j.head(50, 10, 1, Junction::at(0.5f), 50.0f, 100.5f, 9);
        j.s.vehicle.nxtlnk(q, 2) = 1;
        j.s.oddat.vrnd(50) = draw;
        EXPECT_EQ(j.decide(1, 100.0f), 1) << "draw " << draw;
    }
}

// A side-road left turner, trip 1 on approach 1 (yield sign, east into 6,
// north), joins the main-road stream of approach 3 (northbound,
// uncontrolled, straight on into 6), whose head trip 30 comes at 50 km/h
// 1.5 s from its line, still able to stop. Trip 1 stands at its line, has
// waited since 470 s, refused since, and one of approach 3 has left since:
// its turn to zip in has come. Exit 6 stands queued back to the node, so the
// zip is not ruled out by the streams meeting there. Across the turner's
// path runs approach 5 (southbound into 4) where named.
TEST(Opslfac, ATurnerThatMustStillCrossAnotherStreamIsNotZippedIn) {
    struct Case {
        const char* name;
        int         far;        // control of approach 5; -1: not named
        int         main, side; // trip 30's flag, trip 1's
    } const cases[] = {
        {"it only joins the northbound stream", -1, 1, 0},
        {"it must still cross the southbound stream", kNoControl, 0, 1},
        {"across a stop-sign approach it has the way over", kStopSign, 1, 0},
    };
    const float tr = 500.0f;
    for (const Case& c : cases) {
        for (const int car : {30, 1}) {
            Junction j;
            j.s.opsgap.stopsign(1) = kYieldSign;
            j.looks_at(3, 1);
            if (c.far >= 0) {
                j.s.link1.opslin(1, 2) = 5;
                j.s.opsgap.stopsign(5) = c.far;
                j.s.graph1.nlinot(5) = 1;
                j.s.graph1.linot(5, 1) = 4;
            }
            const int exit = j.lane_no(6, 1);
            j.s.lanexch.cq(exit) = 0;
            j.s.lanexch.lstveh(exit, 4) = 0;
            const int own = j.own(6, 470);
            j.s.vehicle.wait(own, 4) = 470 * 10 + 5;
            j.s.link3.otflwt(3, 2) = 490000;
            j.head(30, 3, 1, Junction::at(1.5f), 50.0f, tr + 1.5f, 6);
            EXPECT_EQ(j.decide(car, tr), car == 30 ? c.main : c.side)
                << c.name << ", trip " << car << " decides";
        }
    }
}

// A two-way stop: trip 1 on side-road approach 1 (stop sign) turns right,
// east into 4 (south), joining the main-road stream of approach 5
// (southbound, uncontrolled, straight on into 4) and crossing nothing else.
// Trip 1 stands at its line, has waited since 470 s, refused since; trip 50,
// approach 5's head, stands at its line too, and one of approach 5 has left
// since trip 1 began waiting. Where approach 5 meets approach 1 alone (a
// merge) they zip. Where other streams meet at the node (the side roads
// name both main-road approaches, the main road both side roads), trip 50
// lets trip 1 in, and trip 1 joins in front of it, only while trip 50 queues
// for room in exit 4 itself: a main road that lets a side road in at every
// turn would wait on every stop sign.
TEST(Opslfac, WhereOtherStreamsMeetTheMainRoadLetsInAJoinerOnlyWhileItQueuesForRoom) {
    struct Case {
        const char* name;
        bool        crossroads;
        int         room, last_kmh; // entry space (m) of exit 4's lane, its last vehicle's km/h
        bool        full;           // exit 4 holds all it can
        int         main, side;     // trip 50's flag, trip 1's
    } const cases[] = {
        {"a merge, the exit flowing", false, 50, 50, false, 1, 0},
        {"a two-way stop, the exit flowing", true, 50, 50, false, 0, 1},
        {"a two-way stop, the exit's queue standing at its entry", true, 0, 0, false, 1, 0},
        {"a two-way stop, no room for a moment in a moving stream", true, 0, 30, false, 0, 1},
        {"a two-way stop, the exit full", true, 50, 50, true, 1, 0},
    };
    const float tr = 500.0f;
    for (const Case& c : cases) {
        for (const int car : {50, 1}) {
            Junction j;
            j.s.opsgap.stopsign(1) = kStopSign;
            j.s.link1.opslin(1, 1) = 5;
            j.looks_at(5, 1);
            j.s.graph1.nlinot(5) = 1;
            j.s.graph1.linot(5, 1) = 4;
            if (c.crossroads) {
                j.s.link1.opslin(1, 2) = 3;
                j.s.link1.opslin(5, 2) = 7;
                j.s.graph1.nlinot(3) = 1;
                j.s.graph1.linot(3, 1) = 8;
            }
            const int exit = j.lane_no(4, 1);
            j.s.lanexch.cq(exit) = c.room;
            j.s.lanexch.lstveh(exit, 4) = c.last_kmh;
            if (c.full) j.s.link2.ntqu(4) = j.s.link2.amaxq(4);
            const int own = j.own(4, 470);
            j.s.vehicle.wait(own, 4) = 470 * 10 + 5;
            j.s.link3.otflwt(5, 2) = 495000;
            const int q = j.head(50, 5, 1, Junction::kLenM - 1.0f, 0.0f, tr, 4);
            j.s.vehicle.wait(q, 1) = 495;
            j.s.vehicle.wait(q, 2) = 495;
            EXPECT_EQ(j.decide(car, tr), car == 50 ? c.main : c.side)
                << c.name << ", trip " << car << " decides";
        }
    }
}

// Both approaches signalised and on green: trip 1 (approach 1, straight
// east into 2) and trip 30 (approach 3, northbound, turning right into 2)
// stand at their lines, bound for the one lane of exit 2; trip 30 comes from
// trip 1's right and has the way. While a standing queue fills exit 2 back
// to the node, each space that opens goes to the one that came first;
// otherwise the way decides. Neither enters in front of the other while
// that one rolls up within the least spacing (5/8 of a jam spacing) of the
// node: the one that came later stops at its line first, unless it can no
// longer stop short of it, and then it goes first. Once the queue moves up
// and the way decides again, one that set off in its turn and can no longer
// stop still goes first, as one let in does.
TEST(Opslfac, OnAGreenTwoHeadsBoundForOneQueuedExitGoFirstComeFirstServed) {
    struct Case {
        const char* name;
        float       last_at;        // m into exit 2 of its lane's last vehicle
        int         last_kmh;       // its speed
        bool        full;           // exit 2 holds all it can
        int         since_1;        // s trip 1 waits since
        int         since_30;       // the same of trip 30
        int         f1, f30;        // their flags
        float       back_30 = 1.0f; // m trip 30 is before its line
        float       kmh_30 = 0.0f;  // its speed
        float       back_1 = 0.0f;  // the same of trip 1
        float       kmh_1 = 0.0f;
    } const cases[] = {
        {"queued to the node, trip 1 came first", 5.0f, 0, false, 480, 490, 0, 1},
        {"queued to the node, trip 30 came first", 5.0f, 0, false, 490, 480, 1, 0},
        {"the queue's tail three jam spacings in", 21.0f, 0, false, 480, 490, 1, 0},
        {"the tail at the node still moving", 5.0f, 30, false, 480, 490, 1, 0},
        {"the exit full, trip 1 came first", 50.0f, 30, true, 480, 490, 0, 1},
        {"queued, trip 30 just arrived", 5.0f, 0, false, 480, 500, 1, 0},
        {"queued, trip 1 came first, trip 30 rolling in 0.7 m out at 7 km/h: stops first", 5.0f, 0,
         false, 480, 490, 1, 1, 0.7f, 7.0f},
        {"queued, trip 1 came first, trip 30 0.3 m out at 14 km/h, cannot stop", 5.0f, 0, false,
         480, 490, 1, 0, 0.3f, 14.0f},
        {"queued, trip 30 came first, rolling in 0.7 m out at 7 km/h", 5.0f, 0, false, 490, 480, 1,
         0, 0.7f, 7.0f},
        {"queued, trip 1 came first, trip 30 10 m out at 20 km/h, still stops short", 5.0f, 0,
         false, 480, 490, 0, 1, 10.0f, 20.0f},
        {"the tail moved up, trip 1 set off 0.3 m out at 14 km/h, cannot stop", 21.0f, 0, false,
         480, 490, 0, 1, 1.0f, 0.0f, 0.3f, 14.0f},
        {"the tail moved up, trip 1 set off 1.5 m out at 14 km/h, still stops", 21.0f, 0, false,
         480, 490, 1, 0, 1.0f, 0.0f, 1.5f, 14.0f},
        {"the tail moved up, both set off and cannot stop", 21.0f, 0, false, 480, 490, 1, 0, 0.3f,
         14.0f, 0.3f, 14.0f},
        {"the tail moved up, trip 1 set off 0.3 m out at 14 km/h, trip 30 never stood, 10 m out "
         "at 20 km/h",
         21.0f, 0, false, 480, kNotWaiting, 0, 1, 10.0f, 20.0f, 0.3f, 14.0f},
        {"the tail moved up, trip 1 never stood, 0.3 m out at 14 km/h", 21.0f, 0, false,
         kNotWaiting, 490, 1, 0, 1.0f, 0.0f, 0.3f, 14.0f},
    };
    const float tr = 500.0f;
    for (const Case& c : cases) {
        Junction j;
        for (const int l : {1, 3}) {
            j.s.opsgap.stopsign(l) = kSignalised;
            j.show(l, 1, 111, 11111);
        }
        j.looks_at(3, 1);
        const int exit = j.lane_no(2, 1);
        j.s.lanexch.lstveh(exit, 2) = static_cast<int>(c.last_at);
        j.s.lanexch.lstveh(exit, 4) = c.last_kmh;
        if (c.full) j.s.link2.ntqu(2) = j.s.link2.amaxq(2);
        const int own = j.own(2, c.since_1);
        j.s.vehplot.dis(own, 1) = Junction::kLenM - c.back_1;
        j.s.vehplot.spd(own, 1) = j.s.vehplot.spd(own, 4) = c.kmh_1;
        if (c.kmh_1 > 0.0f) j.s.vehicle.dept(1) = tr + c.back_1 / (c.kmh_1 / 3.6f);
        const float arrival = c.kmh_30 > 0.0f ? tr + c.back_30 / (c.kmh_30 / 3.6f) : tr;
        const int   q = j.head(30, 3, 1, Junction::kLenM - c.back_30, c.kmh_30, arrival, 2);
        j.s.vehicle.wait(q, 1) = c.since_30;
        EXPECT_EQ(j.decide(1, tr), c.f1) << c.name << ", trip 1 decides";
        EXPECT_EQ(j.decide(30, tr), c.f30) << c.name << ", trip 30 decides";
    }
}

// The same two signalised approaches on a green of a 60-s cycle, exit 2
// flowing: trip 1 (without the way) stands at its line; trip 30, the next
// of the stream with the way, comes at 50 km/h. Once trip 1 has stood there
// through a whole cycle, trip 30 lets it in while it can still stop a
// standstill spacing short of its line, and trip 1 goes; not while another
// stream with the way over trip 1 holds it, as trip 1 could not take the
// space. Once trip 30 gives way to it, it keeps giving way while it can
// still stop at its line: the head it let in is on its way.
TEST(Opslfac, AHeadThatStoodAtItsLineThroughACycleIsLetIntoTheExitItShares) {
    struct Case {
        const char* name;
        int         stood;    // s trip 1 has stood (no faster than its waiting threshold)
        float       back_1;   // m trip 1 stands before its line
        float       lead_30;  // s until trip 30 reaches its line (0: standing there)
        int         stood_30; // s trip 30 has stood; 0 moving
        int         f1, f30;
        float       cycle = 60.0f;      // s; -1 a signal its plan no longer times
        float       kmh_30 = 50.0f;     // trip 30's speed
        bool        giving_way = false; // a refusal of the last tick holds trip 30
        bool        held_1 = false;     // trip 1 refused in this tick by a stream with the way
    } const cases[] = {
        {"stood 70 s", 70, 0.0f, 1.5f, 0, 0, 1},
        {"stood 70 s, held by another stream with the way", 70, 0.0f, 1.5f, 0, 0, 0, 60.0f, 50.0f,
         false, true},
        {"stood 70 s at a signal no plan times", 70, 0.0f, 1.5f, 0, 1, 0, -1.0f},
        {"stood 50 s", 50, 0.0f, 1.5f, 0, 1, 0},
        {"stood 70 s, trip 30 too close to stop", 70, 0.0f, 0.6f, 0, 1, 0},
        {"stood 70 s, trip 30 too close to stop, giving way", 70, 0.0f, 0.6f, 0, 1, 0, 60.0f, 50.0f,
         true},
        {"stood 70 s, trip 30 slowing 6 m before its line", 70, 0.0f, 1.0f, 0, 1, 0, 60.0f, 20.0f},
        {"stood 70 s, trip 30 slowing 6 m before its line, giving way", 70, 0.0f, 1.0f, 0, 0, 1,
         60.0f, 20.0f, true},
        {"stood 70 s a jam spacing and more back", 70, 8.0f, 1.5f, 0, 1, 0},
        {"both stood 70 s at their lines", 70, 0.0f, 0.0f, 70, 1, 0},
    };
    const float tr = 500.0f;
    for (const Case& c : cases) {
        Junction j;
        j.s.signal.cycle(1) = c.cycle;
        for (const int l : {1, 3}) {
            j.s.opsgap.stopsign(l) = kSignalised;
            j.s.link3.tsignal(l) = 1;
            j.show(l, 1, 111, 11111);
        }
        j.looks_at(3, 1);
        const int exit = j.lane_no(2, 1);
        j.s.lanexch.cq(exit) = 50;
        j.s.lanexch.lstveh(exit, 2) = 100;
        j.s.lanexch.lstveh(exit, 4) = 50;
        const int own = j.own(2, static_cast<int>(tr) - c.stood);
        j.s.vehplot.dis(own, 1) = Junction::kLenM - c.back_1;
        j.s.vehicle.wait(own, 2) = static_cast<int>(tr) - c.stood;
        const float back_30 = c.kmh_30 / 3.6f * (c.lead_30 + 0.1f);
        const int   q = c.lead_30 > 0.0f
                            ? j.head(30, 3, 1, Junction::kLenM - back_30, c.kmh_30, tr + c.lead_30, 2)
                            : j.head(30, 3, 1, Junction::kLenM - 1.0f, 0.0f, tr, 2);
        j.s.vehicle.wait(q, 2) = static_cast<int>(tr) - c.stood_30;
        if (c.stood_30 > 0) j.s.vehicle.wait(q, 1) = static_cast<int>(tr) - c.stood_30;
        if (c.giving_way) j.s.vehicle.wait(q, 4) = static_cast<int>(tr * 10.0f);
        EXPECT_EQ(j.decide(1, tr), c.f1) << c.name << ", trip 1 decides";
        // As trip 1's own decision would have left it, refused by that stream.
        if (c.held_1) j.s.vehicle.wait(own, 5) = static_cast<int>(tr * kTicksPerSecond) + 1;
        EXPECT_EQ(j.decide(30, tr), c.f30) << c.name << ", trip 30 decides";
    }
}

// Signal 1 runs a 60-s cycle: phase 1 (green 0 to 20 s, clearance to 25 s)
// protects approach 1's left turns; phase 2 (25 to 55 s, clearance to 60 s)
// serves approach 1 as permitted turns and the oncoming approach 7
// (westbound, straight on into 9). Trip 1 stands at approach 1's line to
// turn left into 6 (north); trip 70 stands at approach 7's line. Through its
// protected green trip 1 goes whatever the oncoming stream; from the
// clearance that ends its protection it turns as a permitted turner does:
// only where trip 70, setting off once the clearance has run, leaves it its
// gap. Where approach 7's left turns are protected in phase 1 too, trip 70,
// going straight on, is held only until the clearance has run: it counts
// from then on all the same.
TEST(Opslfac, AProtectedLeftTurnerGivesWayFromTheClearanceThatEndsItsProtection) {
    struct Case {
        const char* name;
        int         t10;        // tick of the decision
        int         next_moves; // approach 1's movement code in phase 2; 0 not served
        int         flag;
        bool        both_protected = false; // approach 7's left turns protected in phase 1
    } const cases[] = {
        {"its protected green", 150, 111, 0},
        {"0.5 s of the clearance left, permitted next", 245, 111, 1},
        {"4.5 s of the clearance left, permitted next", 205, 111, 0},
        {"0.5 s of the clearance left, protected again next", 245, 100, 0},
        {"0.5 s of the clearance left, not served next", 245, 0, 0},
        {"0.5 s left, the oncoming left turns protected too", 245, 111, 1, true},
        {"4.5 s left, the oncoming left turns protected too", 205, 111, 0, true},
    };
    for (const Case& c : cases) {
        Junction j;
        j.two_phases();
        const auto slot = [&](int l, int k, int ph, int moves) {
            j.s.link3.phase(l, k, 1) = ph;
            j.s.link3.phase(l, k, 2) = moves;
            j.s.link3.phase(l, k, 3) = 11111;
        };
        for (const int l : {1, 7}) {
            j.s.opsgap.stopsign(l) = kSignalised;
            j.s.link3.tsignal(l) = 1;
        }
        slot(1, 1, 1, 100);
        if (c.next_moves > 0) slot(1, 2, 2, c.next_moves);
        slot(7, 1, 2, 111);
        if (c.both_protected) slot(7, 2, 1, 100);
        j.s.link1.opslin(1, 1) = 7;
        j.signals_to(c.t10);
        ASSERT_EQ(j.s.link3.signal(1, 2), 100) << c.name << ": the protected slot shows";
        const float tr = static_cast<float>(c.t10) / 10.0f;
        j.own(6, static_cast<int>(tr) - 5);
        j.head(70, 7, 1, Junction::kLenM - 1.0f, 0.0f, tr, 9);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// Signal 1 on a 60-s cycle, offset 12 s, each approach on a phase of its
// own: phase 1 (green 12 to 32 s of the run, 2 s of clearance) serves
// approach 1, phase 2 the oncoming approach 7 (westbound into 9). Trip 1
// stands at approach 1's line to turn left into 6 across approach 7, whose
// first vehicle, trip 70, stands at its red 1 m short of its line: it crosses
// about 0.9 s after its green comes.
// A truck (critical lag 4 s, 4.5 s with the left turn) turning as the green
// ends would have it cross 3.1 s behind; a car needs 2.5 s. Under a plan run
// as read the green ends with its window; an actuated green may end as soon
// as its minimum (10 s) is over.
TEST(Opslfac, ATurnerOnItsGreenCountsTheRedWhoseGreenMayComeBeforeItIsClear) {
    struct Case {
        const char* name;
        int         t10;
        float       pcu;
        bool        actuated;
        int         cross_phase; // the phase serving approach 7 (3: none that follows)
        int         flag;
    } const cases[] = {
        {"truck, 0.2 s of the window left", 318, 2.0f, false, 2, 1},
        {"car, 0.2 s of the window left", 318, 1.0f, false, 2, 0},
        {"truck, 9 s of the window left", 230, 2.0f, false, 2, 0},
        {"truck, actuated, its minimum over", 230, 2.0f, true, 2, 1},
        {"truck, actuated, 7 s of its minimum left", 150, 2.0f, true, 2, 0},
        {"truck, 0.2 s left, the next green not serving it", 318, 2.0f, false, 3, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        j.late_window(c.cross_phase);
        j.s.signal.mingrn(1, 1, 1) = 10.0f;
        if (c.actuated) j.s.lnkvdet.actsig(1) = 1;
        j.signals_to(c.t10);
        ASSERT_EQ(j.s.link3.signal(1, 1), 1) << c.name << ": approach 1 shows green";
        ASSERT_EQ(j.s.link3.signal(7, 1), kIndicationRed) << c.name;
        const float tr = static_cast<float>(c.t10) / 10.0f;
        j.own(6, static_cast<int>(tr) - 1);
        j.s.vehicle.pcu(1) = c.pcu;
        j.head(70, 7, 1, Junction::kLenM - 1.0f, 0.0f, tr, 9);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// The signal of the test above, plan as read: approach 1 shows its last
// amber from 32 to 34 s of the run, then approach 7 its green. Trip 1
// stands at its line to turn left into 6 across approach 7 with 1 s of the
// amber left; approach 7's head, trip 70, stands at its red 1 m short of its
// line and crosses about 0.9 s into its green, 1.9 s from now, short of the
// 2.5 s trip 1 needs. Trip 1 is in the junction before that green begins and
// goes: trip 70, which can still stop, waits for it (the test above). It
// does not go where it reaches its line only after that green begins, nor
// in front of a head too fast to stop short of its line, nor where approach
// 7 does not look at approach 1 (its vehicles would not see it), nor at an
// actuated signal, which may skip approach 7's phase.
TEST(Opslfac, OnItsLastAmberATurnerThatIsInTheJunctionBeforeTheCrossGreenGoes) {
    struct Case {
        const char* name;
        float       own_back;  // m trip 1 stands short of its line
        float       back, kmh; // trip 70's distance to its line and speed
        int         flag;
        bool        seen = true;      // approach 7 looks at approach 1
        bool        actuated = false; // signal 1 actuated
    } const cases[] = {
        {"at its line, the cross head standing at its red", 0.0f, 1.0f, 0.0f, 0},
        {"3 m short of its line: there 1.7 s on", 3.0f, 1.0f, 0.0f, 1},
        {"the cross head too fast to stop", 0.0f, 20.0f, 50.0f, 1},
        {"approach 7 not looking at approach 1", 0.0f, 1.0f, 0.0f, 1, false},
        {"an actuated signal: the next green may be approach 1's again", 0.0f, 1.0f, 0.0f, 1, true,
         true},
    };
    for (const Case& c : cases) {
        Junction j;
        j.late_window(2);
        if (!c.seen) j.s.link1.opslin(7, 1) = 0;
        j.signals_to(330);
        if (c.actuated) j.s.lnkvdet.actsig(1) = 1;
        ASSERT_EQ(j.s.link3.signal(1, 1), kIndicationAmberLast) << c.name;
        ASSERT_EQ(j.s.link3.signal(7, 1), kIndicationRed) << c.name;
        const int v = j.own(6, 20);
        j.s.vehplot.dis(v, 1) = Junction::kLenM - c.own_back;
        j.head(70, 7, 1, Junction::kLenM - c.back, c.kmh, 33.0f, 9);
        EXPECT_EQ(j.decide(1, 33.0f), c.flag) << c.name;
    }
}

// Both approaches signalised: approach 1 (east) has its green and trip 1
// stands at its line to go straight on into 2 (critical lag 2 s). Trip 40,
// the last to leave the oncoming approach 7, turned left into 4 (south)
// across trip 1's path `ago` s before and is now d m into its exit. Where
// approach 7 goes on with a slot that no longer carries that turn (its
// protected left turns are over), trip 1 waits until it has cleared the
// junction, as at an all-way stop, or its critical lag has run: one still
// that close to its line by then stands in its exit's queue. Where approach
// 7 still shows the turn, its gap acceptance has judged it. Where approach 7
// is red, the turner went on its last amber, let go into the junction before
// trip 1's green began: trip 1 waits for it in the same way, and a truck
// (critical lag 5 s on approach 7) for its whole lag, clear of the path or
// not. One that went straight on into 9 crosses nothing.
TEST(Opslfac, AGreenWaitsForATurnerStillCrossingOnTheClearanceOfItsProtection) {
    struct Case {
        const char* name;
        int         ind, moves; // what approach 7 shows now
        int         exit;
        float       d, ago;
        int         flag;
        float       pcu = 1.0f; // the turner's weight (approach 7's critical gap is 4.5 s)
    } const cases[] = {
        {"oncoming straight on only, the turner in the junction", 2, 11, 4, 5.0f, 0.5f, 1},
        {"oncoming straight on only, the turner cleared", 2, 11, 4, 18.0f, 1.5f, 0},
        {"oncoming straight on only, the turner still there after the lag", 2, 11, 4, 5.0f, 2.5f,
         0},
        {"oncoming left turns permitted", 2, 111, 4, 5.0f, 0.5f, 0},
        {"oncoming red, the turner in the junction", 0, 0, 4, 5.0f, 0.5f, 1},
        {"oncoming red, the turner still there after the lag", 0, 0, 4, 5.0f, 2.5f, 0},
        {"oncoming red, a truck clear of the path within its lag", 0, 0, 4, 30.0f, 3.0f, 1, 2.0f},
        {"oncoming red, a truck after its lag", 0, 0, 4, 30.0f, 5.0f, 0, 2.0f},
        {"oncoming straight on only, the last one out went straight on", 2, 11, 9, 5.0f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        Junction j;
        for (const int l : {1, 7}) {
            j.s.opsgap.stopsign(l) = kSignalised;
            j.s.link3.tsignal(l) = 1;
        }
        j.show(1, 1, 111, 11111);
        j.show(7, c.ind, c.moves, 11111);
        j.s.link1.opslin(1, 1) = 7;
        j.s.link1.opsgap(7, 1) = 450;
        j.own(2, 90);
        j.last_out(7, c.exit, c.d, 100.0f - c.ago);
        j.s.vehicle.pcu(40) = c.pcu;
        EXPECT_EQ(j.decide(1, 100.0f), c.flag) << c.name;
    }
}

// Both approaches signalised and on green for every movement: trip 1 stands
// at approach 1's line to turn left into 6 (north), whose lane has room; it
// needs 2.5 s (the critical lag of 2 s and 0.5 s for its left turn). Trip 70,
// the oncoming head, stands at approach 7's line to go straight on into 9,
// whose lane 1 has no entry space: its last vehicle, trip 90, stands `tail`
// m in and must reach 8 m in (a jam spacing and a metre) from standstill at
// 2 m/s2 (8 m: 2.83 s; 3 m: 1.73 s) before trip 70 may cross. A moving tail may make the room any
// tick: trip 70 counts as moving then. Trip 71 stands queued behind it, bound for 6 as well.
// Behind a truck of pcu 2 the room is two jam spacings and a metre (15 m): one standing 8 m
// in leaves a car the entry space, but trip 70 the room to cross only 2.65 s on; nor has
// trip 1's own exit room with such a truck 8 m in.
TEST(Opslfac, AHeadStandingForRoomIsTimedFromWhenItsExitCanHaveRoom) {
    struct Case {
        const char* name;
        float       tail;     // m into exit 9 of its last vehicle
        float       tail_kmh; // its speed
        int         flag;
        bool        own_room = true;    // exit 6 has entry space for trip 1
        bool        other_lane = false; // trip 70 may take lane 2 of 9, with room
        bool        queued = false;     // trip 71 stands behind trip 70
        float       tail_pcu = 1.0f;    // weight of exit 9's last vehicle
        bool        own_truck = false;  // exit 6 ends in a truck 8 m in
    } const cases[] = {
        {"its exit's tail standing at the start", 0.0f, 0.0f, 0},
        {"its exit's tail moving", 0.0f, 5.0f, 1},
        {"its exit's tail standing 5 m in: room in 1.7 s", 5.0f, 0.0f, 1},
        {"the turner's own exit without room", 0.0f, 0.0f, 1, false},
        {"it may take the other lane of its exit, with room", 0.0f, 0.0f, 1, true, true},
        {"a vehicle queued behind it", 0.0f, 0.0f, 0, true, false, true},
        {"its exit's tail a car standing 8 m in: room now", 8.0f, 0.0f, 1},
        {"its exit's tail a truck standing 8 m in", 8.0f, 0.0f, 0, true, false, false, 2.0f},
        {"the turner's own exit behind a truck 8 m in", 0.0f, 0.0f, 1, true, false, false, 1.0f,
         true},
    };
    const float tr = 100.0f;
    for (const Case& c : cases) {
        Junction j;
        j.both_green();
        j.link(9, 2, Junction::kLenKm);
        j.own(6);
        const int own_exit = j.lane_no(6, 1);
        j.s.lanexch.cq(own_exit) = c.own_room ? 50 : 0;
        j.s.lanexch.lstveh(own_exit, 4) = 0;
        if (c.own_truck) {
            j.s.lanexch.cq(own_exit) = 1;
            j.s.lanexch.lstveh(own_exit, 2) = 8;
            j.s.lanexch.lstveh(own_exit, 6) = 20;
        }
        j.oncoming_into_9(tr, c.other_lane);
        j.s.lanexch.cq(j.lane_no(9, 2)) = 50;
        const int exit = j.lane_no(9, 1);
        j.s.lanexch.cq(exit) = c.tail >= 8.0f ? 1 : 0;
        j.s.lanexch.lstveh(exit, 2) = static_cast<int>(c.tail);
        j.s.lanexch.lstveh(exit, 4) = static_cast<int>(c.tail_kmh);
        j.s.lanexch.lstveh(exit, 6) = static_cast<int>(10.0f * c.tail_pcu);
        const int tail = j.place(90, 9, 1, c.tail);
        j.s.vehicle.pcu(90) = c.tail_pcu;
        j.s.vehplot.spd(tail, 1) = c.tail_kmh;
        j.s.vehplot.accmod(tail, 3) = 2.0f;
        if (c.queued) j.behind(71, 7, 1, Junction::kLenM - 8.0f, 0.0f, tr, 6);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// Both approaches signalised and on green: trip 1 stands at approach 1's
// line to turn left into 6, which has room (it needs 3.5 s). Trip 70, the
// oncoming head, stands at its line to turn right into 8, which holds all
// it can (its head, trip 80, 1 m short of its end); trip 71 stands queued
// behind it, bound straight on into 9 across trip 1's path. Trip 70 crosses no sooner than 8
// takes it, and trip 71 not before trip 70: while a red holds 8's head,
// trip 1 goes. (Timed as free to go, the head shielded none behind it: a
// permitted left turn of a grid at twice its demand was refused through
// every green for a through vehicle queued third behind two heads bound for
// a full link.) Where 8 has room, or its head moves, trip 70 may go at once
// and trip 71 follows it.
TEST(Opslfac, AHeadStandingForAFullExitHoldsTheVehiclesQueuedBehindIt) {
    struct Case {
        const char* name;
        bool        full;
        float       exit_head_kmh; // trip 80
        int         flag;
    } const cases[] = {
        {"its exit full, the exit's head held by a red", true, 0.0f, 0},
        {"its exit has room", false, 0.0f, 1},
        {"its exit full, the exit's head moving", true, 20.0f, 1},
    };
    const float tr = 100.0f;
    for (const Case& c : cases) {
        Junction j;
        j.left_turner_on_green();
        j.s.lanexch.cq(j.lane_no(9, 1)) = 50;
        j.head(70, 7, 1, Junction::kLenM - 0.5f, 0.0f, tr, 8);
        j.behind(71, 7, 1, Junction::kLenM - 8.0f, 0.0f, tr, 9);
        const int h = j.head(80, 8, 1, Junction::kLenM - 1.0f, c.exit_head_kmh, tr, 0);
        j.s.opsgap.stopsign(8) = kSignalised;
        j.s.link3.tsignal(8) = 1;
        j.show(8, kIndicationRed, 0, 0);
        j.s.oddat.vsigstp(h, 1) = kStopRedNoTurn;
        if (c.full) j.s.link2.amaxq(8) = j.s.link2.ntqu(8);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// Trip 70, the head of approach 7, stands at its line held by spill-back:
// lane 1 of its exit 9 has no entry space. Trip 1 has waited 10 s, more than
// the patience after which such a head is passed, while its last vehicle
// stands. One whose exit's last vehicle moves is timed: that vehicle opens
// the entry space at its speed (2 m missing at 20 km/h: 0.4 s; 8 m at 5
// km/h: 5.8 s), then trip 70 covers its half metre from standstill. Passed
// regardless, a head crossed 1.8 s behind a left turner that went on the
// clearance, as its exit's tail moved on. Where exit 9 has a second lane
// and its standing tail, 6 m in, may change to it, the head is timed while
// that lane has room for the tail, or the tail wishes it and its last
// vehicle (2 m in) moves on: the room opens as the tail changes lanes, or
// closes up the 2 m it lacks (1.4 s at 2 m/s2). (Passed, a head set off as
// its exit's tail changed lanes behind a vehicle entering the lane beside
// it, and crossed 1.9 s behind a left turner.) It is passed while that
// vehicle stands too, or while the tail wishes no change.
TEST(Opslfac, AHeadHeldBySpillBackIsPassedOnlyWhileItsExitStands) {
    const struct {
        const char* name;
        int         tail, kmh; // exit 9's last vehicle: m in, speed
        int         flag;
        int         wish = 0;        // the lane of 9 it wishes to change to
        int         beside_at = 2;   // m in of the last vehicle of lane 2 of 9 (none: no lane 2)
        int         beside_kmh = -1; // its speed (-1: exit 9 has one lane)
    } cases[] = {
        {"its exit's tail standing", 0, 0, 0},
        {"its exit's tail moving 6 m in", 6, 20, 1},
        {"its exit's tail creeping at the start", 0, 5, 0},
        {"the tail wishing lane 2, whose last vehicle passes it", 6, 0, 1, 2, 2, 30},
        {"the tail wishing lane 2, which has room for it", 6, 0, 1, 2, 20, 0},
        {"the tail wishing lane 2, whose last vehicle stands behind it", 6, 0, 0, 2, 2, 0},
        {"the tail wishing no change, lane 2 moving", 6, 0, 0, 0, 2, 30},
    };
    const float tr = 100.0f;
    for (const auto& c : cases) {
        Junction j;
        j.both_green();
        if (c.beside_kmh >= 0) {
            j.link(9, 2, Junction::kLenKm);
            const int beside = j.lane_no(9, 2);
            j.s.lanexch.cq(beside) = 0;
            j.s.lanexch.lstveh(beside, 2) = c.beside_at;
            j.s.lanexch.lstveh(beside, 4) = c.beside_kmh;
        }
        j.own(6, 90);
        j.s.lanexch.cq(j.lane_no(6, 1)) = 50;
        const int q = j.oncoming_into_9(tr);
        j.s.vehplot.splbck(q) = 1;
        const int tail = j.exit_9_tail(c.tail, c.kmh);
        j.s.vehicle.carwal(tail, cw::kWishedLane) = static_cast<float>(c.wish);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// As above, trip 1 not waiting yet and needing 3.5 s; trip 70, held by
// spill-back, is also refused a gap of its own, and trip 71 comes up behind
// it in its lane, 8 m short of its line at 20 km/h. Where the last vehicle
// of trip 70's exit lane creeps on at the start (8 m short of the entry
// space at 5 km/h: 5.8 s), trip 70 crosses no sooner, whatever gap it gets,
// and trip 71 no sooner than trip 70: trip 1 goes. (Timed from trip 70 as
// free to go, a turner that had set off on a gap was refused again for the
// vehicles behind such a head, braked to a crawl in the junction and
// crossed 1.9 s ahead of the vehicle that had waited for it.) Where that
// last vehicle moves on 6 m in (0.4 s), trip 70 comes at once.
TEST(Opslfac, NoVehicleComesBeforeAHeadHeldBySpillBack) {
    const struct {
        const char* name;
        int         tail, kmh; // exit 9's last vehicle: m in, speed
        int         flag;
    } cases[] = {
        {"its exit's tail creeping at the start", 0, 5, 0},
        {"its exit's tail moving 6 m in", 6, 20, 1},
    };
    const float tr = 100.0f;
    for (const auto& c : cases) {
        Junction j;
        j.left_turner_on_green();
        const int q = j.oncoming_into_9(tr);
        j.s.vehplot.splbck(q) = 1;
        j.s.oddat.vsigstp(q, 1) = kStopGapRefused;
        j.s.vehicle.wait(q, 4) = static_cast<int>(tr * 10.0f) + 1;
        j.behind(71, 7, 1, Junction::kLenM - 8.0f, 20.0f, tr, 9);
        j.exit_9_tail(c.tail, c.kmh);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// As above, with exit 9 a short link on signal 1 (60-s cycle: phase 1 green
// 0 to 20 s, clearance to 25 s; phase 2, which serves 9, green 25 to 55 s,
// clearance to 60 s). Its lane 1 holds a queue from its stop line back: the
// lane's first vehicle stands 4.4 m short of its line, held there by the red
// or waiting for a gap, and `ahead` vehicles stand 7.1 m apart (jam spacing
// 7 m) in front of the tail, trip 90, which stands 6 m in (2 m short of
// room: 1.4 s from standstill). The tail cannot close up those 2 m on the
// queue as it stands: the room opens only as the queue sets off, no sooner
// than the red ahead of it ends, and the start of a standing queue reaches
// its tail in half the time constant of the link's relation (0.4 s here) per
// vehicle at the least. A tail that moves, or has room enough in front where
// the queue stands, may make the room at once; one creeping at walking pace
// still stands. Held by spill-back, and waited on for the turner's patience
// (5 s) while the tail stands, trip 70 is passed all the same, however soon
// the room may open: timed alone, heads that waited for each other's room
// stood for good (a composed sweep lost 16000 trips and four networks
// stood). A first vehicle refused its gap, turning left into 4 across
// the path of trip 60, which stands at the line of approach 5 to turn left
// into trip 1's own lane (no room there: trip 60 moves only once trip 1 has
// gone), sets off only after trip 1: waiting for it, the turner would wait
// for itself. One turning right into 8 crosses nothing of trip 60's. Where
// exit 9 has a second lane and the tail wishes to change to it, the room
// opens as that lane's last vehicle passes the tail (30 km/h, 11 m: 1.3 s)
// and the tail changes lanes, however long the queue in front takes to set
// off; not while that vehicle stands, nor where the tail wishes no change.
// (Timed by its exit's queue alone, 4.7 s, a head standing at its line set
// off 2.3 s after a left turner across it went and crossed 1.8 s behind it:
// its exit's tail could change lanes.) Where the vehicle in front of the
// tail has set off, the tail follows it: the room opens once that one has
// gone the 1.9 m the tail cannot close up on it where it stands (0.1 m
// over the jam spacing), at its speed or gaining as it gains (1.2 km/h:
// 5.7 s; gaining 1.5 m/s2: 1.4 s, the tail's own start), and trip 70 held by
// spill-back is timed so, not passed. (Passed while the tail stood, a head
// 1.3 m short of its line crossed 1.0 s behind a turner: the vehicle in
// front of its exit's tail had set off.)
TEST(Opslfac, AHeadStandingForRoomWaitsForTheQueueOfItsExitToSetOff) {
    struct Case {
        const char* name;
        int         t10;   // tick of the decision: exit 9's signal
        int         ahead; // vehicles standing in front of the tail
        int         flag;
        float       tail_kmh = 0.0f;
        float       leader_kmh = 0.0f; // the vehicle in front of the tail
        float       leader_gap = 7.1f; // m from the tail to it
        float       spacing = 7.1f;    // m between the others
        int         refused_by = 0;    // 1: trip 60 bound for trip 1's lane, 2: bound for 4,
                                       // 3: bound for trip 1's lane, which has room,
                                       // 4: as 1, the first vehicle turning clear of trip 60
        bool  spilled = false;         // trip 70 held by spill-back
        bool  front_for_room = false;  // the exit's first stands for room in its own exit, 4
        float beside_kmh = -1.0f;      // a lane 2 of 9 whose last vehicle is 2 m in (-1: none)
        int   wish = 0;                // the lane of 9 the tail wishes to change to
        float leader_gain = 0.0f;      // m/s2: the vehicle in front of the tail, last step
    } const cases[] = {
        {"the exit's red ends in 4.5 s", 205, 2, 0},
        {"the exit's red ends in 0.5 s", 245, 2, 1},
        {"the exit's red ends after the next green of phase 1", 150, 2, 0},
        {"the exit's green: two vehicles to set off", 300, 2, 1},
        {"the exit's green: six vehicles to set off", 300, 6, 0},
        {"the red ends in 4.5 s, the tail creeping", 205, 2, 0, 0.4f},
        {"the red ends in 4.5 s, the tail moving", 205, 2, 1, 5.0f},
        {"the red ends in 4.5 s, the vehicle in front of the tail moving", 205, 2, 1, 0.0f, 3.0f},
        {"the red ends in 4.5 s, the vehicle in front of the tail creeping", 205, 2, 0, 0.0f, 1.2f},
        {"the red ends in 4.5 s, the vehicle in front of the tail creeping and gaining", 205, 2, 1,
         0.0f, 1.2f, 7.1f, 7.1f, 0, false, false, -1.0f, 0, 1.5f},
        {"the red ends in 4.5 s, room in front of the tail", 205, 2, 1, 0.0f, 0.0f, 10.0f},
        {"as above, trip 70 held by spill-back past the turner's patience", 205, 2, 0, 0.0f, 0.0f,
         10.0f, 7.1f, 0, true},
        {"held by spill-back past the turner's patience, the vehicle in front of the tail moving",
         205, 2, 1, 0.0f, 3.0f, 7.1f, 7.1f, 0, true},
        {"held by spill-back past the turner's patience, the vehicle in front of the tail creeping",
         205, 2, 0, 0.0f, 1.2f, 7.1f, 7.1f, 0, true},
        {"the red ends in 4.5 s, the queue loose enough to close up", 205, 4, 1, 0.0f, 0.0f, 7.6f,
         7.6f},
        {"the exit's green, its first refused by a head waiting for room behind the turner", 300, 2,
         0, 0.0f, 0.0f, 7.1f, 7.1f, 1},
        {"the exit's green, its first refused by a head bound elsewhere", 300, 2, 1, 0.0f, 0.0f,
         7.1f, 7.1f, 2},
        {"the exit's green, its first refused by a head bound for the turner's lane, with room",
         300, 2, 1, 0.0f, 0.0f, 7.1f, 7.1f, 3},
        {"the exit's green, its first turning clear of a head waiting behind the turner", 300, 2, 1,
         0.0f, 0.0f, 7.1f, 7.1f, 4},
        {"the exit's green, its first standing for room in a full exit", 300, 2, 0, 0.0f, 0.0f,
         7.1f, 7.1f, 0, false, true},
        {"six to set off, the tail wishing lane 2, whose last vehicle passes it", 300, 6, 1, 0.0f,
         0.0f, 7.1f, 7.1f, 0, false, false, 30.0f, 2},
        {"six to set off, the tail wishing lane 2, whose last vehicle stands behind it", 300, 6, 0,
         0.0f, 0.0f, 7.1f, 7.1f, 0, false, false, 0.0f, 2},
        {"six to set off, the tail wishing no change, lane 2 moving", 300, 6, 0, 0.0f, 0.0f, 7.1f,
         7.1f, 0, false, false, 30.0f, 0},
    };
    const float tau_s = 0.4f;
    for (const Case& c : cases) {
        Junction j;
        j.both_green();
        const float tail = 6.0f;
        const float first = tail + c.leader_gap + c.spacing * static_cast<float>(c.ahead - 1);
        j.link(9, c.beside_kmh < 0.0f ? 1 : 2, (first + 4.4f) / 1000.0f);
        j.s.link1.spdvol(9, sv::kFreeSpeed) = Junction::kFreeKmh;
        j.s.link1.spdvol(9, sv::kC3) = tau_s / 3600.0f;
        if (c.beside_kmh >= 0.0f) {
            const int beside = j.lane_no(9, 2);
            j.s.lanexch.cq(beside) = 0;
            j.s.lanexch.lstveh(beside, 2) = 2;
            j.s.lanexch.lstveh(beside, 4) = static_cast<int>(c.beside_kmh);
        }
        j.two_phases();
        j.s.opsgap.stopsign(9) = kSignalised;
        j.s.link3.tsignal(9) = 1;
        j.s.link3.phase(9, 1, 1) = 2;
        j.s.link3.phase(9, 1, 2) = 111;
        j.s.link3.phase(9, 1, 3) = 11111;
        j.signals_to(c.t10);
        const float tr = static_cast<float>(c.t10) / 10.0f;
        j.own(6, static_cast<int>(tr) - 5);
        j.s.lanexch.cq(j.lane_no(6, 1)) = 50;
        j.s.vehplot.splbck(j.oncoming_into_9(tr)) = c.spilled ? 1 : 0;
        // Exit 9's lane 1, front first, down to the tail.
        const bool red = j.s.link3.signal(9, 1) == kIndicationRed;
        for (int k = 0; k < c.ahead; ++k) {
            const float at = first - c.spacing * static_cast<float>(k);
            const float kmh = k == c.ahead - 1 ? c.leader_kmh : 0.0f;
            const int   v = j.behind(80 + k, 9, 1, at, kmh, tr + 10.0f, 0);
            if (k == c.ahead - 1) j.s.vehicle.vacc(v, 1) = c.leader_gain;
            if (k == 0) j.s.oddat.vsigstp(v, 1) = red ? kStopRedNoTurn : kStopGapRefused;
            if (k == 0 && c.front_for_room) {
                // Free to go, 4.4 m short of its line behind the last
                // vehicle of exit 4, which stands at its start.
                j.s.oddat.vsigstp(v, 1) = 0;
                j.s.vehicle.nxtlnk(v, 1) = 4;
                j.s.vehicle.nxtlnk(v, 2) = 1;
                j.s.lanexch.nxtlan(j.lane_no(9, 1), 1, 1) = 1;
                j.s.lanexch.nxtlan(j.lane_no(9, 1), 1, 2) = 1;
                const int full = j.lane_no(4, 1);
                j.s.lanexch.cq(full) = 0;
                j.s.lanexch.lstveh(full, 2) = j.s.lanexch.lstveh(full, 4) = 0;
                j.behind(95, 4, 1, 0.0f, 0.0f, tr + 10.0f, 0);
            }
            if (k == 0 && c.refused_by > 0) {
                j.s.vehicle.wait(v, 4) = c.t10 + 1;
                j.s.vehicle.nxtlnk(v, 1) = c.refused_by == 4 ? 8 : 4;
            }
        }
        if (c.refused_by > 0) {
            j.s.link1.opslin(9, 1) = 5;
            j.head(60, 5, 1, Junction::kLenM - 0.5f, 0.0f, tr, c.refused_by == 2 ? 4 : 1);
            j.s.lanexch.cq(j.lane_no(1, 1)) = c.refused_by == 3 ? 50 : 0;
        }
        const int exit = j.lane_no(9, 1);
        j.s.lanexch.cq(exit) = 0;
        j.s.lanexch.lstveh(exit, 2) = static_cast<int>(tail);
        j.s.lanexch.lstveh(exit, 4) = static_cast<int>(c.tail_kmh);
        const int last = j.behind(90, 9, 1, tail, c.tail_kmh, tr + 10.0f, 0);
        j.s.vehicle.carwal(last, cw::kWishedLane) = static_cast<float>(c.wish);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

// Trip 1 turns left from approach 1 into 6 across the path of trip 70,
// standing at the line of the opposing approach 7, bound straight on into 9,
// its stop code 0. Signal 2 of approach 7 runs under distributed control,
// whose last advisory may have told trip 70 to stop at its line: then it
// stands there, as at a red, until the next decision may serve it, and the
// turner, needing 2.5 s, goes where that decision comes late enough. One
// riding the advisory's braking down to its standoff is held too; one too
// fast to stand short of where the link transfer takes it as arrived (0.83 m
// short of its line at 30 km/h at capacity) goes over. Trip 71 behind it in its lane passes it
// only where it may still change lanes. Advised a speed below its own, trip
// 70 gains none until the next decision.
TEST(Opslfac, AnOpposingHeadToldByItsIntersectionToStopIsTimedFromItsNextDecision) {
    struct Case {
        const char* name;
        float       advice;   // km/h, 0: stop
        int         for_link; // the link the advisory is for
        float       next_s;   // s to the next decision
        int         flag;
        float       back = 0.5f, kmh = 0.0f;               // trip 70: m before its line, speed
        bool        controlled = true;                     // signal 2 under distributed control
        bool        queued = false;                        // trip 71 behind trip 70 in its lane
        float       behind_back = 7.0f, behind_kmh = 0.0f; // trip 71: m before the line, speed
        int         lanes = 1;                             // approach 7's
    } const cases[] = {
        {"told to stop, the next decision in 5 s", 0.0f, 7, 5.0f, 0},
        {"told to stop, the next decision in 1 s", 0.0f, 7, 1.0f, 1},
        {"told to stop, a vehicle queued behind it", 0.0f, 7, 5.0f, 0, 0.5f, 0.0f, true, true},
        {"advised 30 km/h", 30.0f, 7, 5.0f, 1},
        {"advised 20 km/h at 30 km/h: it gains no speed", 20.0f, 7, 5.0f, 0, 25.0f, 30.0f},
        {"advised 40 km/h at 30 km/h", 40.0f, 7, 5.0f, 1, 25.0f, 30.0f},
        {"advised 20 km/h at 30 km/h, the next decision in 0.2 s", 20.0f, 7, 0.2f, 1, 25.0f, 30.0f},
        {"told to stop at another link", 0.0f, 3, 5.0f, 1},
        {"told to stop, too fast to stop short of its line", 0.0f, 7, 5.0f, 1, 15.0f, 50.0f},
        {"told to stop, too close to stand short of its line", 0.0f, 7, 5.0f, 1, 5.6f, 16.3f},
        {"told to stop, rolling up to stand short of its line", 0.0f, 7, 5.0f, 0, 12.0f, 16.3f},
        {"told to stop, braking at the bound to its standoff", 0.0f, 7, 5.0f, 0, 12.7f, 21.6f},
        {"told to stop, too fast to stand short of where it is taken as arrived", 0.0f, 7, 5.0f, 1,
         13.2f, 26.1f},
        {"told to stop, one behind it that can no longer change lanes", 0.0f, 7, 5.0f, 0, 0.5f,
         0.0f, true, true, 15.0f, 30.0f, 2},
        {"told to stop, one behind it that may go round it", 0.0f, 7, 5.0f, 1, 0.5f, 0.0f, true,
         true, 30.0f, 50.0f, 2},
        {"told to stop, its signal not under the control", 0.0f, 7, 5.0f, 1, 0.5f, 0.0f, false},
    };
    const float tr = 100.0f;
    const int   n = 2;
    for (const Case& c : cases) {
        Junction j;
        if (c.lanes > 1) j.link(7, c.lanes, Junction::kLenKm);
        for (const int l : {1, 7}) {
            j.s.opsgap.stopsign(l) = kSignalised;
            j.show(l, 1, 111, 11111);
        }
        j.s.link3.tsignal(1) = 1;
        j.s.link3.tsignal(7) = n;
        j.s.link1.opslin(1, 1) = 7;
        j.s.link1.spdvol(7, sv::kCapacitySpeed) = 30.0f;
        j.own(6);
        j.head(70, 7, 1, Junction::kLenM - c.back, c.kmh, tr, 9);
        if (c.queued) j.behind(71, 7, 1, Junction::kLenM - c.behind_back, c.behind_kmh, tr, 9);
        auto& d = j.s.divc;
        d.fmt_divc = 1;
        d.obj_divc = 1;
        d.defined(n) = c.controlled ? 1 : 0;
        d.divctim(n) = tr + c.next_s;
        d.divcspd(70, 1) = c.advice;
        d.divcspd(70, 2) = static_cast<float>(c.for_link);
        EXPECT_EQ(j.decide(1, tr), c.flag) << c.name;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
