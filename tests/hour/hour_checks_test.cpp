// The hour checks themselves, on a one-junction fixture with one fault
// planted at a time: each fault is found by its check, and the sound cases
// next to it are not.
#include "core/control/signal_indications.h"
#include "core/model/codes.h"
#include "hour/hour_checks.h"
#include "support/loop_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velm::hour {
namespace {
namespace VELM_UNITY_ID {

// Node 10 with two opposing approaches, link 1 eastbound and link 3
// westbound, both 300 m and signal 1; exits 2 east, 4 north, 5 west. Trip 1
// heads lane 1 of link 1, trip 2 heads lane 1 of link 3, both standing at
// their stop lines; the indication is green for every movement.
class Junction {
  public:
    Junction() : sim_(std::make_unique<Sim>()), s(*sim_), checks_(s, found) {
        s.set1.simtim10 = 36000;
        s.set2.tdemand = 2;
        s.link2.mlnum = 5;
        const float heading[] = {0, 0, 0, 180, 90, 180};
        const int   to[] = {0, 10, 20, 10, 40, 50};
        for (int l = 1; l <= 5; ++l) {
            s.link4.llength(l) = 0.3f;
            s.link1.nulans(l) = 1;
            s.lanexch.lannum(l, 1) = l;
            s.link1.tonode(l) = to[l];
            s.graph1.ang(l) = heading[l];
            s.link1.spdvol(l, 7) = 50.0f;
            s.link5.minhd(l, 1) = 7.0f;
            s.link1.opsgap(l, 1) = 450;
            s.link3.signal(l, 1) = kIndicationNoSignal;
        }
        s.link1.opslin(1, 1) = 3; // the two approaches oppose each other
        s.link1.opslin(3, 1) = 1;
        for (const int l : {1, 3}) {
            s.link3.tsignal(l) = 1;
            s.link3.signal(l, 1) = 1;
            s.link3.signal(l, 2) = kAllMovements;
            s.link3.signal(l, 3) = kAllLanes;
        }
        s.signal.msignal = 1;
        s.signal.cycle(1) = 60.0f;
        s.signal.phases(1) = 2;
        for (int p = 1; p <= 2; ++p) {
            s.signal.mingrn(1, p, 1) = 5.0f;
            s.signal.intgrn(1, p) = 3.0f;
        }
        place(1, 1, 299.0f);
        place(2, 3, 299.0f);
    }

    // Trip car (in slot car) at position d of lane 1 of link l, standing.
    void place(int car, int l, float d) {
        s.vehindx.vehid(car) = car;
        s.oddat.curlnk(car) = l;
        s.oddat.vlan(car, 1) = 1;
        s.oddat.vtyp(car) = 1;
        s.vehicle.pcu(car) = 1.0f;
        s.vehplot.dis(car, 1) = d;
        s.link2.nbqu(l) = 10 * l;
        s.vehicle.big(10 * l + 1) = car;
        s.link2.ntqu(l) = 1;
        s.link2.fvehlan(l) = car;
    }

    // One tick: the lane heads are read, `transfers` moves trips on (sets
    // curlnk), then the exits are read.
    void tick(int t10, const std::function<void(Sim&)>& transfers = {}) {
        s.control.t10 = t10;
        s.control.t = t10 / 10;
        checks_.step(velm::testing::step::moveveh);
        if (transfers) transfers(s);
        checks_.step(velm::testing::step::enternet);
    }
    // The controller's phase and state from this tick on.
    void show(int phase, int state) {
        s.signal.sigstat(1, ss::kPhase) = phase;
        s.signal.sigstat(1, ss::kState) = state;
    }
    void finish() { checks_.finish(); }
    void step(std::string_view name) { checks_.step(name); }

    std::string faults(Check c) const {
        std::string out;
        for (const auto& f : found[c].first) out += f + "\n";
        return out;
    }

  private:
    std::unique_ptr<Sim> sim_;

  public:
    Sim&     s;
    Findings found;

  private:
    HourChecks checks_;
};

// Moves trip car from the head of its link into link `to` (-1: its trip
// ends), leaving the link empty.
std::function<void(Sim&)> leave(int car, int to) {
    return [car, to](Sim& s) {
        const int from = s.oddat.curlnk(car);
        s.link2.ntqu(from) = 0;
        s.link2.fvehlan(from) = 0;
        s.oddat.curlnk(car) = to;
    };
}

// Trip 1 alone, bound for lane 1 of link 2, where there is entry space and
// room.
void alone_bound_for_link_2(Sim& s) {
    leave(2, 5)(s);
    s.vehicle.nxtlnk(1, 1) = 2;
    s.oddat.vlan(1, 2) = 1;
    s.lanexch.cq(s.lanexch.lannum(2, 1)) = 50;
    s.link2.amaxq(2) = 10;
}

void expect_found(const Junction& j, Check c, const char* fault, const char* what) {
    const std::string found = j.faults(c);
    if (*fault == '\0')
        EXPECT_EQ(found, "") << what;
    else
        EXPECT_NE(found.find(fault), std::string::npos) << what << ": '" << fault << "' not in:\n"
                                                        << found;
}

TEST(HourChecks, CrossingsAreJudgedByTheIndicationForTheirMovement) {
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        int                       to; // link trip 1 leaves into, -1 trip end
        const char*               fault;
    } const cases[] = {
        {"green, straight on", [](Sim&) {}, 2, ""},
        {"red, straight on", [](Sim& s) { s.link3.signal(1, 1) = 0; }, 2, "on red"},
        {"red, trip ends", [](Sim& s) { s.link3.signal(1, 1) = 0; }, -1, "(trip end) crossed"},
        {"red, right turn on red allowed",
         [](Sim& s) {
             s.link3.signal(1, 1) = 0;
             s.link3.tsignal(1) = -1;
             s.graph1.ang(5) = 270; // south: a right turn from eastbound
         },
         5, ""},
        {"red, right turn without turn on red",
         [](Sim& s) {
             s.link3.signal(1, 1) = 0;
             s.graph1.ang(5) = 270;
         },
         5, "on red"},
        {"amber", [](Sim& s) { s.link3.signal(1, 1) = kIndicationAmberLast; }, 2, ""},
        {"green for through only, left turn", [](Sim& s) { s.link3.signal(1, 2) = 10; }, 4,
         "turning left"},
        {"green for left only, straight on", [](Sim& s) { s.link3.signal(1, 2) = 100; }, 2,
         "going straight on"},
        {"green, class not carried", [](Sim& s) { s.link3.signal(1, 3) = 1111; }, 2, "of class 1"},
        {"ramp meter red",
         [](Sim& s) {
             s.link3.tsignal(1) = 0;
             s.rmpmeter.rmpset(1) = kMeterRed;
         },
         2, "ramp meter on red"},
        {"ramp meter green",
         [](Sim& s) {
             s.link3.tsignal(1) = 0;
             s.rmpmeter.rmpset(1) = kMeterGreen;
         },
         2, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        j.tick(0); // green for every movement
        c.plant(j.s);
        j.tick(1); // what the case plants, shown
        j.tick(2, leave(1, c.to));
        expect_found(j, Check::red, c.fault, c.what);
        EXPECT_EQ(j.found[Check::red].examined, 1) << c.what;
        // In the tick the indication changes, the crossing and the change
        // share the same 0.1 s.
        Junction now;
        now.tick(0);
        c.plant(now.s);
        now.tick(1, leave(1, c.to));
        expect_found(now, Check::red, "", c.what);
    }
}

// A red that ends a clearance was announced when the clearance began: trip 1
// crossing in the very tick its red comes on is excused only where it could
// no longer stop short of its line, braking at 0.8 g, when the clearance
// began (phase 1's green ends at tick 10, phase 2's begins at tick 40).
TEST(HourChecks, AVehicleThatCouldStopWhenTheClearanceBeganMustNotCrossOnRed) {
    struct Case {
        const char* what;
        float       pos, kmh; // when the clearance began
        int         crosses;  // tick
        const char* fault;
    } const cases[] = {
        {"50 m back at 50 km/h, crossing in the tick of the red", 250.0f, 50.0f, 40, "on red"},
        {"3 m back at 50 km/h, crossing in the tick of the red", 297.0f, 50.0f, 40, ""},
        {"3 m back at 50 km/h, crossing a tick later", 297.0f, 50.0f, 41, "on red"},
        {"50 m back at 50 km/h, crossing in the clearance", 250.0f, 50.0f, 39, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.vehplot.dis(1, 1) = c.pos;
        j.s.vehplot.spd(1, 1) = c.kmh;
        j.show(1, kSignalGreen);
        int t10 = 0;
        for (; t10 < 10; ++t10) j.tick(t10);
        j.show(1, kSignalIntergreen);
        j.s.link3.signal(1, 1) = kIndicationAmberLast;
        for (; t10 < 40; ++t10) j.tick(t10, t10 == c.crosses ? leave(1, 2) : nullptr);
        j.show(2, kSignalGreen);
        j.s.link3.signal(1, 1) = kIndicationRed;
        for (; t10 <= c.crosses; ++t10) j.tick(t10, t10 == c.crosses ? leave(1, 2) : nullptr);
        expect_found(j, Check::red, c.fault, c.what);
        EXPECT_EQ(j.found[Check::red].examined, 1) << c.what;
    }
}

TEST(HourChecks, PermittedLeftTurnsAreTimedAgainstTheNextOpposingVehicle) {
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        int                       opposing_after; // ticks after the turn; -1 before it
        int                       opposing_to;    // link the opposing trip leaves into
        const char*               fault;
    } const cases[] = {
        {"opposing vehicle 1 s later", [](Sim&) {}, 10, 5, "turned from link 1 into 4 1.0"},
        {"opposing vehicle in the same tick", [](Sim&) {}, 0, 5, "turned from link 1 into 4 0.0"},
        {"opposing vehicle 3 s later", [](Sim&) {}, 30, 5, ""},
        {"opposing vehicle 1 s before", [](Sim&) {}, -1, 5, ""},
        {"opposing vehicle turning left 1 s later", [](Sim&) {}, 10, 2, ""},
        {"a heavy turner needs twice the lag", [](Sim& s) { s.vehicle.pcu(1) = 2.0f; }, 30, 5,
         "critical lag 5.0"},
        {"a protected left", [](Sim& s) { s.link3.signal(1, 2) = kProtectedLeft; }, 10, 5, ""},
        // Trip 2 turns right into link 4, the turner's exit: they conflict
        // when they aim at the same lane of it as the turner crosses.
        {"opposing right turner into the lane it aimed at",
         [](Sim& s) {
             s.vehicle.nxtlnk(2, 1) = 4;
             s.oddat.vlan(2, 2) = 1;
             s.vehplot.spd(2, 1) = 20.0f;
         },
         10, 4, "turned from link 1 into 4 1.0"},
        // Standing as the turner crossed, it let the turner in ahead of it.
        {"opposing right turner into that lane, standing as the turner crossed",
         [](Sim& s) {
             s.vehicle.nxtlnk(2, 1) = 4;
             s.oddat.vlan(2, 2) = 1;
         },
         10, 4, ""},
        {"opposing right turner that picks the turner's lane after it crossed",
         [](Sim& s) {
             s.vehicle.nxtlnk(2, 1) = 4;
             s.oddat.vlan(2, 2) = 2;
         },
         10, 4, ""},
        {"opposing right turner that takes another lane than it aimed at",
         [](Sim& s) {
             s.vehicle.nxtlnk(2, 1) = 4;
             s.oddat.vlan(2, 2) = 1;
             s.oddat.vlan(2, 1) = 2; // the lane it enters link 4 in
         },
         10, 4, ""},
        {"a left turn in the clearance that ends its green",
         [](Sim& s) { s.link3.signal(1, 1) = kIndicationAmberLast; }, 10, 5,
         "turned from link 1 into 4 1.0"},
    };
    for (const Case& c : cases) {
        Junction j;
        c.plant(j.s);
        j.s.graph1.ang(2) = 270; // for the westbound trip, link 2 lies to its left
        int t10 = 100;
        if (c.opposing_after < 0) j.tick(t10 - 10, leave(2, c.opposing_to));
        j.tick(t10, [&](Sim& s) {
            leave(1, 4)(s);
            if (c.opposing_after == 0) leave(2, c.opposing_to)(s);
        });
        for (int k = 1; k <= 40; ++k)
            j.tick(t10 + k,
                   k == c.opposing_after ? leave(2, c.opposing_to) : std::function<void(Sim&)>{});
        j.finish();
        expect_found(j, Check::lag, c.fault, c.what);
        EXPECT_EQ(j.found[Check::red].faults, 0) << c.what << "\n" << j.faults(Check::red);
    }
}

// A heavy left turner (critical lag 5 s) crosses 0.2 s into the clearance
// that ends its green; the opposing approach, on red then, gets its green
// 3 s later and its vehicle crosses 4.5 s after the turner. One that could
// still stop short of its line when the clearance began chose the lag; one
// that could not made no choice. An opposing approach that shared the
// turner's green was there to give way to all along.
TEST(HourChecks, AHeavyTurnerCommittedToTheClearanceIsNotTimedAgainstTheNextGreen) {
    struct Case {
        const char* what;
        float       pos;            // m, when the clearance began, at 50 km/h
        int         opposing_shows; // link 3's indication as the turner crosses
        const char* fault;
    } const cases[] = {
        {"50 m back: it could have stopped", 250.0f, kIndicationRed, "critical lag 5.0"},
        {"3 m back: it could not", 297.0f, kIndicationRed, ""},
        {"3 m back, the opposing approach on the same green", 297.0f, 1, "critical lag 5.0"},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.vehicle.pcu(1) = 2.0f;
        j.s.graph1.ang(2) = 270;
        j.s.vehplot.dis(1, 1) = c.pos;
        j.s.vehplot.spd(1, 1) = 50.0f;
        j.show(1, kSignalGreen);
        int t10 = 0;
        for (; t10 < 10; ++t10) j.tick(t10);
        j.show(1, kSignalIntergreen);
        j.s.link3.signal(1, 1) = kIndicationAmberLast;
        j.s.link3.signal(3, 1) = c.opposing_shows;
        for (; t10 < 40; ++t10) j.tick(t10, t10 == 12 ? leave(1, 4) : nullptr);
        j.show(2, kSignalGreen);
        j.s.link3.signal(3, 1) = 1;
        for (; t10 <= 57; ++t10) j.tick(t10, t10 == 57 ? leave(2, 5) : nullptr);
        j.finish();
        expect_found(j, Check::lag, c.fault, c.what);
    }
}

TEST(HourChecks, AVehicleWaitingBehindOneHeldAtItsLineIsTimedAgainstTheTurnerAllTheSame) {
    // Trip 3 stands behind trip 2 on link 3. Trip 1 turns left at 10 s, trip
    // 2 turns left (clear of it) at 10.1 s and trip 3 goes straight on at
    // 11 s: 1 s is too short, whether or not trip 2 was held at its line as
    // trip 1 decided (trip 3 then crossed the turner's path 1 s behind it all
    // the same).
    for (const int held : {40, 0}) {
        Junction j;
        j.s.graph1.ang(2) = 270; // for the westbound trips, link 2 lies to their left
        j.s.set2.tdemand = 3;
        j.s.vehindx.vehid(3) = 3;
        j.s.oddat.curlnk(3) = 3;
        j.s.oddat.vlan(3, 1) = 1;
        j.s.oddat.vtyp(3) = 1;
        j.s.vehicle.pcu(3) = 1.0f;
        j.s.vehplot.dis(3, 1) = 292.0f;
        j.s.vehicle.big(32) = 3;
        j.s.link2.ntqu(3) = 2;
        j.s.oddat.vsigstp(2, 1) = held;
        j.s.control.t10 = 99;
        j.step(velm::testing::step::vehpos5);
        j.tick(100, leave(1, 4));
        j.tick(101, [](Sim& s) {
            s.link2.fvehlan(3) = 3; // trip 3 heads the lane now
            s.vehicle.big(31) = 3;
            s.link2.ntqu(3) = 1;
            s.oddat.curlnk(2) = 2;
        });
        for (int t10 = 102; t10 <= 140; ++t10)
            j.tick(t10, t10 == 110 ? leave(3, 5) : std::function<void(Sim&)>{});
        j.finish();
        expect_found(j, Check::lag, "turned from link 1 into 4 1.0",
                     held > 0 ? "behind a held vehicle" : "behind one that was not held");
    }
}

TEST(HourChecks, AMovementItsGapAcceptanceRefusedIsTimedLikeAPermittedTurn) {
    // Link 3 comes in from the south here (heading north) and trip 2 goes
    // straight on into 4: trip 1, straight on into 2, gives way to it. Trip 1
    // goes at 10 s, trip 2 follows 1 s later: too short where trip 1 had been
    // refused a gap on its link (it was giving way), not timed where it had
    // not (a movement that had no one to wait for).
    for (const bool refused : {true, false}) {
        Junction j;
        j.s.graph1.ang(3) = 90;
        if (refused) j.s.vehicle.wait(1, 4) = 99; // refused at 9.8 s, held to 9.9 s
        j.s.control.t10 = 99;
        j.step(velm::testing::step::vehpos5);
        j.tick(100, leave(1, 2));
        for (int t10 = 101; t10 <= 140; ++t10)
            j.tick(t10, t10 == 110 ? leave(2, 4) : std::function<void(Sim&)>{});
        j.finish();
        expect_found(j, Check::lag, refused ? "turned from link 1 into 2 1.0" : "",
                     refused ? "refused before" : "never refused");
    }
}

// Both approaches of node 10 stop-signed.
void all_way_stop(Sim& s) {
    for (const int l : {1, 3}) {
        s.link3.tsignal(l) = kStopSignCode;
        s.opsgap.stopsign(l) = kStopSign;
    }
}

TEST(HourChecks, ALaneHeadThatGivesWayMustNotStandLong) {
    // Trip 1 alone at the head of link 1, standing from 0 s until it leaves.
    // At signal 1 (a 60-s cycle) it may stand three cycles; at a stop sign,
    // or giving way without control, a junction-check period (300 s).
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        int                       exit_at; // s it leaves
        const char*               fault;
        const char*               summary; // in what the check found at worst
    } const cases[] = {
        {"two cycles and more, less than three", [](Sim&) {}, 175, "",
         "1 stood longer than two cycles"},
        {"more than three cycles", [](Sim&) {}, 185,
         "trip 1 on link 1 lane 1 stood first in its lane at node 10 for 186 s, bound 180 s",
         "for 186 s"},
        {"moving slowly all the while", [](Sim& s) { s.vehplot.spd(1, 1) = 5.0f; }, 400, "", ""},
        {"a stop sign where every approach stops, less than a period", all_way_stop, 290, "",
         "0 stood longer than two cycles"},
        {"a stop sign where every approach stops, more than a period", all_way_stop, 310,
         "for 311 s, bound 300 s", "for 311 s"},
        // Against a road that has the way a signed approach gets the gaps
        // that road leaves it: how long it waits is no fault of the junction
        // (a lock is the lock check's).
        {"a stop sign against a road without control, more than a period",
         [](Sim& s) {
             all_way_stop(s);
             s.link3.tsignal(3) = 0;
             s.opsgap.stopsign(3) = kNoControl;
         },
         310, "", ""},
        // Without any control at the node, link 1 gives way to link 3 it
        // names as opposing (a merge, a crossing without signs).
        {"giving way without control, more than a period",
         [](Sim& s) {
             s.link3.tsignal(1) = 0;
             s.link3.tsignal(3) = 0;
         },
         310, "for 311 s, bound 300 s", "for 311 s"},
        {"giving way to nobody (its own number)",
         [](Sim& s) {
             s.link3.tsignal(1) = 0;
             s.link3.tsignal(3) = 0;
             s.link1.opslin(1, 1) = 1;
         },
         310, "", ""},
    };
    for (const Case& c : cases) {
        Junction j;
        leave(2, 5)(j.s); // trip 1 alone
        c.plant(j.s);
        for (int t = 0; t <= c.exit_at + 10; ++t)
            j.tick(10 * t, t == c.exit_at ? leave(1, 2) : std::function<void(Sim&)>{});
        j.finish();
        expect_found(j, Check::lane_heads, c.fault, c.what);
        EXPECT_NE(j.found[Check::lane_heads].summary.find(c.summary), std::string::npos)
            << c.what << ": " << j.found[Check::lane_heads].summary;
    }
}

TEST(HourChecks, ACheckThatAppliesAndLookedAtNothingFails) {
    // The fixture's junction with what the checks are for: its signal, a
    // left turn and other exits counted by the run on link 1 under a slot
    // that also lets the opposing traffic go, and trips. The steps are named
    // as none the checks listen to: every check that applies has looked at
    // nothing and fails. Without the signal and the exits, the checks that
    // need them do not apply and pass.
    const Check needs_signals[] = {Check::junctions,  Check::lane_heads, Check::min_green,
                                   Check::intergreen, Check::red,        Check::lag};
    const Check need_trips[] = {Check::lane_order, Check::across_nodes, Check::speed, Check::lock};
    const auto  unheard = [](Junction& j) {
        for (int t10 = 0; t10 <= 100; ++t10) {
            j.s.control.t10 = t10;
            j.s.control.t = t10 / 10;
            for (const char* step : {"vehpos5_", "moveveh_", "enternet_", "srtque_"}) j.step(step);
        }
        j.finish();
    };
    const auto left_turns_counted = [](Junction& j) {
        j.s.link5.turncnt(1, 1, 1, kWholeRunCounts) = 3;
        j.s.link5.turncnt(1, kAllDirections, 1, kWholeRunCounts) = 9;
    };
    for (const bool network : {true, false}) {
        Junction j;
        if (network) {
            j.s.link3.phase(1, 1, 1) = 1;
            j.s.link3.phase(1, 1, 2) = kAllMovements;
            left_turns_counted(j);
        } else {
            j.s.signal.cycle(1) = -1.0f; // not coded in the plan
        }
        unheard(j);
        for (const Check c : needs_signals) {
            const std::string v = verdict(j.found[c]);
            if (network)
                EXPECT_NE(v.find("looked at nothing"), std::string::npos)
                    << "check " << static_cast<int>(c) << ": '" << v << "'";
            else
                EXPECT_EQ(v, "") << "check " << static_cast<int>(c);
        }
        for (const Check c : need_trips)
            EXPECT_NE(verdict(j.found[c]).find("looked at nothing"), std::string::npos)
                << "check " << static_cast<int>(c);
        EXPECT_EQ(verdict(j.found[Check::occupancy]), "") << "no detector station";
    }
    // Left turns only in a protected slot: the slots without a phase, which
    // read as carrying every movement, are no permitted left turn to time.
    Junction j;
    j.s.link3.phase(1, 1, 1) = 1;
    j.s.link3.phase(1, 1, 2) = kProtectedLeft;
    for (int k = 2; k <= kPhaseSlots; ++k) j.s.link3.phase(1, k, 2) = kAllMovements;
    left_turns_counted(j);
    unheard(j);
    EXPECT_EQ(verdict(j.found[Check::lag]), "") << "protected left turns only";
    EXPECT_NE(verdict(j.found[Check::red]).find("looked at nothing"), std::string::npos);
}

TEST(HourChecks, GreensAndClearancesAreTimedFromTheControllerState) {
    // Phase 1 green from tick 0 (seen from the start), then the sequence.
    struct Step {
        int ticks, phase, state;
    };
    struct Case {
        const char*       what;
        std::vector<Step> steps;
        Check             check;
        const char*       fault;
    } const cases[] = {
        {"sound cycle",
         {{100, 1, kSignalGreen},
          {30, 1, kSignalIntergreen},
          {50, 2, kSignalGreen},
          {30, 2, kSignalIntergreen},
          {60, 1, kSignalGreen},
          {1, 2, kSignalIntergreen}},
         Check::min_green,
         ""},
        {"sound cycle",
         {{100, 1, kSignalGreen}, {30, 1, kSignalIntergreen}, {50, 2, kSignalGreen}},
         Check::intergreen,
         ""},
        {"a green of 4.8 s",
         {{100, 1, kSignalGreen},
          {30, 1, kSignalIntergreen},
          {48, 2, kSignalGreen},
          {30, 2, kSignalIntergreen}},
         Check::min_green,
         "phase 2 green for 4.8"},
        {"the first green, cut by the start of the run",
         {{20, 1, kSignalGreen}, {30, 1, kSignalIntergreen}, {50, 2, kSignalGreen}},
         Check::min_green,
         ""},
        {"a clearance of 2 s",
         {{100, 1, kSignalGreen}, {20, 1, kSignalIntergreen}, {50, 2, kSignalGreen}},
         Check::intergreen,
         "phase 2 green 2.0"},
        {"no clearance",
         {{100, 1, kSignalGreen}, {50, 2, kSignalGreen}},
         Check::intergreen,
         "phase 2 green 0.0"},
        {"a clearance through no phase at all",
         {{100, 1, kSignalGreen}, {30, kNoPhase, kNoPhase}, {50, 2, kSignalGreen}},
         Check::intergreen,
         ""},
        {"the same phase again after a short gap",
         {{100, 1, kSignalGreen}, {10, 1, kSignalIntergreen}, {50, 1, kSignalGreen}},
         Check::intergreen,
         ""},
    };
    for (const Case& c : cases) {
        Junction j;
        int      t10 = 0;
        for (const Step& st : c.steps) {
            j.show(st.phase, st.state);
            for (int k = 0; k < st.ticks; ++k) j.tick(t10++);
        }
        expect_found(j, c.check, c.fault, c.what);
    }
}

TEST(HourChecks, AJunctionMustPassVehiclesInAPeriodWithVehiclesWaiting) {
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        int                       exit_at; // s of trip 1's exit, -1 none
        const char*               fault;
    } const cases[] = {
        {"standing at the stop line, nothing passes", [](Sim&) {}, -1,
         "node 10 passed no vehicle in minutes 0-5"},
        {"standing, one vehicle passes", [](Sim&) {}, 250, ""},
        {"the vehicle passes in the next period", [](Sim&) {}, 310, "minutes 0-5"},
        {"standing 200 m before the stop line", [](Sim& s) { s.vehplot.dis(1, 1) = 100.0f; }, -1,
         "minutes 0-5"},
        {"moving", [](Sim& s) { s.vehplot.spd(1, 1) = 20.0f; }, -1, ""},
        {"not a controlled junction",
         [](Sim& s) {
             s.link3.tsignal(1) = 0;
             s.link3.tsignal(3) = 0;
         },
         -1, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.set1.simtim10 = 6000; // two periods
        leave(2, 5)(j.s);         // trip 1 alone
        c.plant(j.s);
        for (int t = 0; t <= 600; ++t)
            j.tick(10 * t, t == c.exit_at ? leave(1, 2) : std::function<void(Sim&)>{});
        j.finish();
        expect_found(j, Check::junctions, c.fault, c.what);
    }
}

// Station 1 across link 1, closing a poll every `period` s.
void station(Sim& s, int period) {
    s.detloc.mdetloc = 1;
    s.detloc.dettyp(1) = 10;
    s.detloc.detlink(1) = 1;
    s.detloc.dettim(1) = period;
}

// Trip 2 behind trip 1 in lane 1 of link 1, at d m (trip 1 is at 299 m).
void same_lane(Sim& s, float d) {
    s.link2.ntqu(3) = 0;
    s.link2.ntqu(1) = 2;
    s.vehicle.big(12) = 2;
    s.oddat.curlnk(2) = 1;
    s.vehplot.dis(2, 1) = d;
}

// Trip 1, moving off at 5 km/h from 1 m before its node, with trip 2 d m
// into the lane of link 2 it aims at.
void ahead_on_next_link(Sim& s, float d) {
    s.vehplot.spd(1, 1) = 5.0f;
    s.vehicle.nxtlnk(1, 1) = 2;
    s.oddat.vlan(1, 2) = 1;
    s.link2.ntqu(3) = 0;
    s.link2.nbqu(2) = 20;
    s.link2.ntqu(2) = 1;
    s.vehicle.big(21) = 2;
    s.vehplot.dis(2, 1) = d;
}

TEST(HourChecks, SpeedsOccupanciesAndSpacingAcrossTheNode) {
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        const char*               step;
        Check                     check;
        const char*               fault;
    } const cases[] = {
        {"at the free speed", [](Sim& s) { s.vehplot.spd(1, 1) = 50.0f; }, "sub_dyn_lnk_spd_ctrl",
         Check::speed, ""},
        {"above the free speed", [](Sim& s) { s.vehplot.spd(1, 1) = 50.5f; },
         "sub_dyn_lnk_spd_ctrl", Check::speed, "trip 1 on link 1 lane 1 at 50.5"},
        {"a slow driver on a dispersed link",
         [](Sim& s) {
             s.link4.pltdsp(1, 1) = -0.2f;
             s.oddat.rhead(1, 2) = -100; // factor exp(0.2 - 0.02): own free speed 41.8
             s.vehplot.spd(1, 1) = 45.0f;
         },
         "sub_dyn_lnk_spd_ctrl", Check::speed, "its free speed 41.7"},
        {"within the platoon tolerance",
         [](Sim& s) {
             s.platoon.platoon_activation_flag = 1;
             s.platoon.epsilon_factor = 0.1f;
             s.platoon.platooning_on_lanes_flag.resize(5, kPlatoonLanes);
             s.platoon.platooning_on_lanes_flag(1, 1) = 1;
             s.vehplot.spd(1, 1) = 55.0f;
         },
         "sub_dyn_lnk_spd_ctrl", Check::speed, ""},
        {"a poll at 100 %",
         [](Sim& s) {
             station(s, 30);
             s.detloc.detocc(1, 2) = kFullOccupancy;
             s.detloc.lndt(1, 2, 3, 1) = kFullOccupancy;
         },
         "det_sum", Check::occupancy, ""},
        {"a lane above 100 %",
         [](Sim& s) {
             station(s, 30);
             s.detloc.lndt(1, 2, 3, 1) = 10903.0f;
         },
         "det_sum", Check::occupancy, "station 1 lane 1 occupancy 109.03 %"},
        {"a poll not closing this second",
         [](Sim& s) {
             station(s, 7);
             s.detloc.detocc(1, 2) = 20000;
         },
         "det_sum", Check::occupancy, ""},
        {"two vehicles of one lane far enough apart", [](Sim& s) { same_lane(s, 295.0f); },
         "srtque", Check::lane_order, ""},
        {"two vehicles of one lane too close", [](Sim& s) { same_lane(s, 297.0f); }, "srtque",
         Check::lane_order, "trip 2 on link 1 lane 1 is 2.000000 m behind trip 1"},
        {"a vehicle that passed the one ahead in its lane", [](Sim& s) { same_lane(s, 299.5f); },
         "srtque", Check::lane_order, "trip 2 on link 1 lane 1 at 299.500000 m passed trip 1"},
        {"far enough behind the last vehicle on the next link",
         [](Sim& s) { ahead_on_next_link(s, 3.0f); }, "srtque", Check::across_nodes, ""},
        {"too close to the last vehicle on the next link",
         [](Sim& s) { ahead_on_next_link(s, 2.0f); }, "srtque", Check::across_nodes,
         "trip 1 on link 1 lane 1 at 299.000000 m is 3.000000 m behind trip 2"},
        // Trip 2 crossed from another approach while trip 1 was held at its
        // line: trip 1 moves off only once car following lets it.
        {"standing where it was held, close behind a vehicle that crossed",
         [](Sim& s) {
             ahead_on_next_link(s, 2.0f);
             s.vehplot.spd(1, 1) = 0.0f;
         },
         "srtque", Check::across_nodes, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        c.plant(j.s);
        j.s.control.t10 = 300;
        j.s.control.t = 30;
        j.step(c.step);
        expect_found(j, c.check, c.fault, c.what);
        // The cases with nothing to look at: the poll still open, and the
        // vehicle standing where it was held (car following spaces it).
        const bool nothing = j.s.detloc.dettim(1) == 7 ||
                             std::string_view(c.what).starts_with("standing where it was held");
        EXPECT_EQ(j.found[c.check].examined > 0, !nothing) << c.what;
    }
}

// Trip 1 alone on link 1 at `pos` m, bound for link 2 in its lane 1 (no
// entry space there, nor room, in question), going from `from` to `to` km/h
// over the tick from 30 s: `change` sets what the signal shows from that tick
// on (it showed green for every movement the tick before), `plant` what the
// link transfer and the lane decision left before its speed update.
struct OneTick {
    Junction j;
    // gap_before: m, the gap its speed update judged by a tick before (0:
    // that tick not watched).
    OneTick(float pos, float from, float to, const std::function<void(Sim&)>& plant,
            const std::function<void(Sim&)>& change = {}, float gap_before = 0.0f) {
        alone_bound_for_link_2(j.s);
        j.s.vehplot.dis(1, 1) = pos;
        j.s.vehplot.spd(1, 1) = from;
        j.s.vehplot.pre_spd(1, 5) = 1000.0f; // m: the road ahead is free
        j.tick(299);
        if (gap_before > 0.0f) {
            j.s.vehplot.pre_spd(1, 4) = 0.0f;
            j.s.vehplot.pre_spd(1, 5) = gap_before;
            j.step(velm::testing::step::vehpos1);
        }
        j.s.control.t10 = 300;
        j.step(velm::testing::step::sub_dyn_lnk_spd_ctrl);
        if (change) change(j.s);
        j.step(velm::testing::step::moveveh);
        plant(j.s);
        j.step(velm::testing::step::enternet);
        j.step(velm::testing::step::vehpos1);
        j.s.vehplot.spd(1, 1) = to;
        j.s.vehplot.held(1) = 0;
        j.s.control.t10 = 301;
        j.step(velm::testing::step::sub_dyn_lnk_spd_ctrl);
    }
};

// Braking harder than a car can is a fault whatever the vehicle met: a
// conflict at the stop line or node that appeared when braking at 0.8 g could
// no longer stop the vehicle short of its line is counted apart, by kind, but
// excuses nothing; a refused gap or a signal's word that did not change in
// that tick is not even counted so.
TEST(HourChecks, BrakingHarderThanAVehicleCanIsFoundWhateverItMet) {
    using Plant = std::function<void(Sim&)>;
    const Plant nothing = [](Sim&) {};
    const Plant as_it_was; // the signal shows what it showed
    const Plant told_red = [](Sim& s) { s.oddat.vsigstp(1, 1) = s.oddat.vsigstp(1, 3) = 100; };
    const Plant red_now = [](Sim& s) { s.link3.signal(1, 1) = kIndicationRed; };
    const Plant gap_refused = [](Sim& s) { s.oddat.vsigstp(1, 1) = 40; };
    const Plant lane_taken = [](Sim& s) {
        s.vehplot.held(1) = 1;
        s.lanexch.cq(s.lanexch.lannum(2, 1)) = -1;
    };
    struct Case {
        const char* what;
        float       pos, from, to;
        Plant       plant, change;
        const char* fault;
        long        stops, late;
    } const cases[] = {
        {"braking at 0.8 g", 100.0f, 90.0f, 87.2f, nothing, as_it_was, "", 0, 0},
        {"braking at 10 m/s2", 100.0f, 90.0f, 86.4f, nothing, as_it_was,
         "trip 1 on link 1 lane 1 (from 100.0 m of link 1) from 90.0 to 86.4 km/h", 0, 0},
        {"a stop from 50 km/h in one tick", 100.0f, 50.0f, 0.0f, nothing, as_it_was,
         "from 50.0 to 0.0", 1, 0},
        {"a stop from 15 km/h in one tick", 100.0f, 15.0f, 0.0f, nothing, as_it_was,
         "from 15.0 to 0.0", 0, 0},
        // 296 m of 300: with 0.6 jam spacings short of the line, 4 m less
        // 4.2 m: no room at all to brake.
        {"told to stop at the line 4 m ahead, the red coming on in that tick", 296.0f, 50.0f, 0.0f,
         told_red, red_now,
         "from 50.0 to 0.0 km/h in one tick (138.9 m/s2), at a conflict it could no longer stop "
         "for: signal",
         1, 1},
        {"told to stop at the line 4 m ahead, the signal as it was", 296.0f, 50.0f, 0.0f, told_red,
         as_it_was,
         "from 50.0 to 0.0 km/h in one tick (138.9 m/s2), at a conflict it had warning of: signal",
         1, 0},
        {"a gap refused 4 m before the line", 296.0f, 50.0f, 0.0f, gap_refused, as_it_was,
         "at a conflict it had warning of: gap refused", 1, 0},
        {"told to stop at the line 200 m ahead", 100.0f, 50.0f, 0.0f, told_red, red_now,
         "from 50.0 to 0.0", 1, 0},
        {"held at the link end: another vehicle entered its lane first", 299.0f, 30.0f, 0.0f,
         lane_taken, as_it_was, "it could no longer stop for: another vehicle first", 1, 1},
    };
    for (const Case& c : cases) {
        OneTick t(c.pos, c.from, c.to, c.plant, c.change);
        expect_found(t.j, Check::decel, c.fault, c.what);
        EXPECT_EQ(t.j.found[Check::decel].examined, 1) << c.what;
        EXPECT_EQ(t.j.found.motion.one_tick_stops, c.stops) << c.what;
        EXPECT_EQ(t.j.found.motion.late_stops, c.late) << c.what;
    }
    // No vehicle on the network: nothing looked at.
    Junction none;
    leave(1, 2)(none.s);
    leave(2, 5)(none.s);
    for (const int t10 : {300, 301}) {
        none.s.control.t10 = t10;
        none.step(velm::testing::step::sub_dyn_lnk_spd_ctrl);
    }
    EXPECT_EQ(none.found[Check::decel].examined, 0);
}

// A conflict is judged from the tick it appeared: trip 1, 30 m before its
// line at 50 km/h when the lane it aims at on link 2 had no entry space,
// could have stopped for it; held for it at its line 10 ticks later, still at
// 50 km/h, its stop is a fault, and counted apart by kind only where the
// entry space was there in between.
TEST(HourChecks, ALateConflictIsJudgedFromWhenItAppeared) {
    for (const bool gone_between : {false, true}) {
        Junction j;
        leave(2, 5)(j.s);
        j.s.vehicle.nxtlnk(1, 1) = 2;
        j.s.oddat.vlan(1, 2) = 1;
        j.s.link2.amaxq(2) = 10;
        const int lane = j.s.lanexch.lannum(2, 1);
        for (int t10 = 290; t10 <= 301; ++t10) {
            const bool at_line = t10 == 300;
            j.s.vehplot.dis(1, 1) = at_line ? 299.0f : 270.0f + static_cast<float>(t10 - 290);
            j.s.vehplot.spd(1, 1) = t10 == 301 ? 0.0f : 50.0f;
            j.s.lanexch.cq(lane) = gone_between && t10 > 290 && !at_line ? 5 : 0;
            j.s.control.t10 = t10;
            j.step(velm::testing::step::sub_dyn_lnk_spd_ctrl);
            j.step(velm::testing::step::moveveh);
            j.s.vehplot.held(1) = at_line ? 1 : 0;
            j.step(velm::testing::step::enternet);
            j.step(velm::testing::step::vehpos1);
        }
        EXPECT_EQ(j.found.motion.one_tick_stops, 1) << gone_between;
        EXPECT_EQ(j.found.motion.late_stops, gone_between ? 1 : 0) << gone_between;
        expect_found(j, Check::decel,
                     gone_between ? "at a conflict it could no longer stop for: no entry space"
                                  : "at a conflict it had warning of: no entry space",
                     gone_between ? "entry space there in between" : "no entry space throughout");
        if (gone_between) {
            EXPECT_EQ(late_by_kind(j.found.motion), "no entry space 1 / 1");
        }
    }
}

// A vehicle above its free speed is a fault unless it slows at the stop-line
// braking rate (2 m/s2, 0.72 km/h a tick): the free speed was lowered, or it
// came from a faster link.
TEST(HourChecks, AboveTheFreeSpeedOnlyWhileSlowingToIt) {
    for (const float to : {54.28f, 54.6f}) {
        Junction j;
        j.s.vehplot.spd(1, 1) = 55.0f;
        j.s.control.t10 = 300;
        j.step(velm::testing::step::sub_dyn_lnk_spd_ctrl);
        j.s.vehplot.spd(1, 1) = to;
        j.s.control.t10 = 301;
        j.step(velm::testing::step::sub_dyn_lnk_spd_ctrl);
        // The first look has no speed before it to tell: a fault either way.
        EXPECT_NE(j.faults(Check::speed).find("t=29.9 s: trip 1 on link 1 lane 1 at 55.0"),
                  std::string::npos);
        EXPECT_EQ(j.faults(Check::speed).find("t=30.0 s: trip 1 on link 1 lane 1 at 54.") !=
                      std::string::npos,
                  to > 54.5f)
            << to;
    }
}

// Trip 1 stands 1 m before the end of link 1, which has no control; its next
// link 2 has room in the lane it aims at. Each second from 0 s the link
// transfers are watched.
TEST(HourChecks, AVehicleStandingAtAFreeLinkEndIsFound) {
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        int                       seconds; // watched
        int                       busy_at; // s at which it is not free for a second, -1 never
        const char*               fault;
        bool                      looked = true; // its link end has no control
    } const cases[] = {
        {"free for 70 s", [](Sim&) {}, 70, -1,
         "trip 1 on link 1 lane 1 has stood 60 s 1.0 m before the end of its link"},
        {"free for 50 s", [](Sim&) {}, 50, -1, ""},
        {"free for 70 s but for a second at 30 s", [](Sim&) {}, 70, 30, ""},
        {"its trip ends here", [](Sim& s) { s.vehicle.nxtlnk(1, 1) = kTripEndsHere; }, 70, -1,
         "has stood 60 s"},
        {"moving at 5 km/h", [](Sim& s) { s.vehplot.spd(1, 1) = 5.0f; }, 70, -1, ""},
        {"held by its gap acceptance", [](Sim& s) { s.oddat.vsigstp(1, 1) = 40; }, 70, -1,
         "has stood 60 s"},
        {"a refused gap and another reason", [](Sim& s) { s.oddat.vsigstp(1, 1) = 3040; }, 70, -1,
         ""},
        {"no entry space", [](Sim& s) { s.lanexch.cq(s.lanexch.lannum(2, 1)) = 0; }, 70, -1, ""},
        {"a truck (2 pcu) last in that lane, under two jam spacings and a metre in",
         [](Sim& s) {
             const int ln = s.lanexch.lannum(2, 1);
             s.link5.minhd(2, 1) = 7.5f;
             s.lanexch.lstveh(ln, 2) = 15;
             s.lanexch.lstveh(ln, 6) = 20;
         },
         70, -1, ""},
        {"the next link full", [](Sim& s) { s.link2.amaxq(2) = 0; }, 70, -1, ""},
        {"a signal at its end", [](Sim& s) { s.link3.tsignal(1) = 1; }, 70, -1, "", false},
        {"a lane that needs a change",
         [](Sim& s) {
             s.vehicle.nxtlnk(1, 2) = 1;
             s.lanexch.lanshf(s.lanexch.lannum(1, 1), 1) = 1;
         },
         70, -1, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        alone_bound_for_link_2(j.s);
        j.s.link3.tsignal(1) = 0;
        c.plant(j.s);
        for (int t = 0; t <= c.seconds; ++t) {
            j.s.vehplot.dis(1, 1) = t == c.busy_at ? 200.0f : 299.0f;
            j.tick(10 * t);
        }
        expect_found(j, Check::stuck, c.fault, c.what);
        EXPECT_EQ(j.found[Check::stuck].examined > 0, c.looked) << c.what;
    }
}

// Links 1 (eastbound into exit 2) and 3 (here northbound, into exit 4) end
// in stop signs at node 10, an all-way stop; trip 1 leaves link 1, then trip
// 2 leaves link 3 `after` ticks later into `to`.
TEST(HourChecks, CrossingPathsThroughAnAllWayStopAreFoundWithin2s) {
    struct Case {
        const char* what;
        int         after;
        int         to;      // 4 north, across trip 1's path; 5 west, straight on from 3
        float       heading; // of link 3
        const char* fault;
    } const cases[] = {
        {"across its path 1.5 s later", 15, 4, 90,
         "into link 4 crossed the path of trip 1 (link 1 into 2) 1.5 s"},
        {"across its path in the same tick", 0, 4, 90, "0.0 s after it"},
        {"across its path 2 s later", 20, 4, 90, ""},
        {"the opposing through movement", 5, 5, 180, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        for (const int l : {1, 3}) {
            j.s.link3.tsignal(l) = kStopSignCode;
            j.s.opsgap.stopsign(l) = kStopSign;
            j.s.link3.signal(l, 1) = kIndicationNoSignal;
        }
        j.s.graph1.ang(3) = c.heading;
        j.tick(100, [&](Sim& s) {
            leave(1, 2)(s);
            if (c.after == 0) leave(2, c.to)(s);
        });
        for (int k = 1; k <= 30; ++k)
            j.tick(100 + k, k == c.after ? leave(2, c.to) : std::function<void(Sim&)>{});
        expect_found(j, Check::crossing, c.fault, c.what);
        EXPECT_EQ(j.found[Check::crossing].examined, 2) << c.what;
    }
    // A stop sign on one approach only is no all-way stop: not looked at.
    Junction two_way;
    two_way.s.link3.tsignal(1) = kStopSignCode;
    two_way.s.opsgap.stopsign(1) = kStopSign;
    two_way.tick(100, leave(1, 2));
    EXPECT_EQ(two_way.found[Check::crossing].examined, 0);
}

// Trip 1 alone at the head of link 1, standing 1 m before node 10 from 0 s,
// bound for lane 1 of link 2 straight on, which has room; link 3 comes the
// other way. `plant` sets what the case needs once; `each` what it changes at
// second t. The lane-head watch looks once a second.
struct Standing {
    const char*                    what;
    std::function<void(Sim&)>      plant;
    std::function<void(Sim&, int)> each;
    int                            seconds;
    const char*                    lock;           // fault text, "" none
    const char*                    starved;        // fault text, "" none
    std::function<void(Sim&, int)> transfers = {}; // the link transfers of second t
};

void watch_standing(const Standing& c) {
    Junction j;
    alone_bound_for_link_2(j.s);
    for (const int l : {1, 3}) {
        j.s.link3.tsignal(l) = 0;
        j.s.link3.signal(l, 1) = kIndicationNoSignal;
    }
    c.plant(j.s);
    for (int t = 0; t <= c.seconds; ++t) {
        if (c.each) c.each(j.s, t);
        j.tick(10 * t,
               c.transfers ? [&](Sim& s) { c.transfers(s, t); } : std::function<void(Sim&)>{});
    }
    j.finish();
    expect_found(j, Check::lock, c.lock, c.what);
    expect_found(j, Check::starved, c.starved, c.what);
    EXPECT_GT(j.found[Check::lock].examined, 0) << c.what;
}

TEST(HourChecks, ALaneMustNotStandWhileItsExitHasRoomNorStarveWhileItHasTheWay) {
    const auto nothing = [](Sim&) {};
    const auto green_every_60s = [](Sim& s, int t) {
        s.link3.signal(1, 1) = t % 60 < 30 ? 1 : kIndicationRed;
    };
    const auto signal = [](Sim& s) {
        s.link3.tsignal(1) = 1;
        s.link3.signal(1, 2) = kAllMovements;
    };
    const Standing cases[] = {
        {"with the way, its exit with room",
         nothing,
         {},
         190,
         "trip 1 on link 1 lane 1 stood first in its lane 181 s by t=181 s: its exit had room",
         "stood first in its lane 61 s by t=61 s: it has the way"},
        {"with the way, less than a minute", nothing, {}, 55, "", ""},
        {"its exit without room",
         [](Sim& s) { s.lanexch.cq(s.lanexch.lannum(2, 1)) = 0; },
         {},
         190,
         "",
         ""},
        {"its next link full", [](Sim& s) { s.link2.amaxq(2) = 0; }, {}, 190, "", ""},
        {"its exit without room for a second", nothing,
         [](Sim& s, int t) { s.lanexch.cq(s.lanexch.lannum(2, 1)) = t == 30 ? 0 : 50; }, 190, "",
         ""},
        {"a blockage in its lane", [](Sim& s) { s.link1.capred(1, 1, 1) = 1.0f; }, {}, 190, "", ""},
        {"its trip ending here, with the way",
         [](Sim& s) { s.vehicle.nxtlnk(1, 1) = kTripEndsHere; },
         {},
         190,
         "stood first",
         "61 s"},
        {"turning left (into link 4, north)",
         [](Sim& s) {
             s.vehicle.nxtlnk(1, 1) = 4;
             s.graph1.ang(4) = 90;
             s.lanexch.cq(s.lanexch.lannum(4, 1)) = 50;
             s.link2.amaxq(4) = 10;
         },
         {},
         190,
         "181 s",
         ""},
        {"another approach without control from its right",
         [](Sim& s) { s.graph1.ang(3) = 90; },
         {},
         190,
         "181 s",
         ""},
        {"that approach with a stop sign",
         [](Sim& s) {
             s.graph1.ang(3) = 90;
             s.link3.tsignal(3) = kStopSignCode;
             s.opsgap.stopsign(3) = kStopSign;
         },
         {},
         190,
         "181 s",
         "61 s"},
        {"at a stop sign itself",
         [](Sim& s) {
             s.link3.tsignal(1) = kStopSignCode;
             s.opsgap.stopsign(1) = kStopSign;
         },
         {},
         190,
         "181 s",
         ""},
        // A 60-s cycle: 30 s green for every movement, then red.
        {"at a signal, through four greens", signal, green_every_60s, 250,
         "stood first in its lane 181 s", "through 4 greens of its movement"},
        {"at a signal, through three greens", signal, green_every_60s, 175, "", ""},
        {"at a signal whose greens do not carry its movement",
         [&](Sim& s) {
             signal(s);
             s.link3.signal(1, 2) = kProtectedLeft;
         },
         green_every_60s, 250, "181 s", ""},
    };
    for (const Standing& c : cases) watch_standing(c);
}

// Link 1 with two lanes, trip 1 the head of its lane 1, 150 m into it, held
// by a red throughout: its lane 1 does not lead into link 2 (it must change
// to lane 2 first), and lane 1 is empty ahead of it. Standing there while
// its exit has room is a lock long before three cycles: the change is what
// holds its lane, not the junction.
TEST(HourChecks, ALaneHeadMustNotStandLongAtItsWallWithItsLaneEmptyAhead) {
    const auto at_wall = [](Sim& s) {
        s.link1.nulans(1) = 2;
        s.lanexch.lannum(1, 2) = 6;
        s.link3.tsignal(1) = 1;
        s.link3.signal(1, 1) = kIndicationRed;
        s.vehplot.dis(1, 1) = 150.0f;
        s.vehicle.nxtlnk(1, 2) = 1;
        s.lanexch.lanshf(s.lanexch.lannum(1, 1), 1) = 1;
    };
    // Trip 3 ahead of trip 1 on link 1, at 200 m of lane `lane`, changing out
    // of lane `from` (0: not changing).
    const auto ahead = [at_wall](int lane, int from) {
        return [at_wall, lane, from](Sim& s) {
            at_wall(s);
            s.vehindx.vehid(3) = 3;
            s.oddat.curlnk(3) = 1;
            s.oddat.vlan(3, 1) = lane;
            s.vehplot.dis(3, 1) = 200.0f;
            s.vehicle.big(11) = 3;
            s.vehicle.big(12) = 1;
            s.link2.ntqu(1) = 2;
            s.vehindx.lnchtm(3, 1) = from > 0 ? 100000 : -10;
            s.vehindx.lnchtm(3, 3) = from;
        };
    };
    // Link 2's lane 1 without room for `lapse` s from second `from` in every
    // `every`.
    const auto exit_room_but = [](int from, int every, int lapse) {
        return [=](Sim& s, int t) {
            const int in = t % every - from;
            s.lanexch.cq(s.lanexch.lannum(2, 1)) = in >= 0 && in < lapse ? 0 : 50;
        };
    };
    const char*    fault = "trip 1 on link 1 lane 1 stood first in its lane at its wall 121 s by "
                           "t=121 s: its lane was empty ahead";
    const Standing cases[] = {
        {"at its wall, its lane empty ahead", at_wall, {}, 130, fault, ""},
        {"at its wall less than 120 s", at_wall, {}, 115, "", ""},
        {"a vehicle ahead in the other lane", ahead(2, 0), {}, 130, fault, ""},
        {"a vehicle ahead in its lane", ahead(1, 0), {}, 130, "", ""},
        {"a vehicle ahead changing out of its lane", ahead(2, 1), {}, 130, "", ""},
        {"its lane leads on",
         [at_wall](Sim& s) {
             at_wall(s);
             s.lanexch.lanshf(s.lanexch.lannum(1, 1), 1) = 0;
         },
         {},
         130,
         "",
         ""},
        {"its exit without room",
         [at_wall](Sim& s) {
             at_wall(s);
             s.lanexch.cq(s.lanexch.lannum(2, 1)) = 0;
         },
         {},
         130,
         "",
         ""},
        {"its lane occupied ahead for a second", ahead(2, 0),
         [](Sim& s, int t) { s.oddat.vlan(3, 1) = t == 20 ? 1 : 2; }, 130, "", ""},
        // Each vehicle entering the exit leaves it short of entry space for
        // a moment; a longer lapse is the exit's own queue.
        {"its exit short of room 3 s in every 10", at_wall, exit_room_but(7, 10, 3), 130, fault,
         ""},
        {"its exit without room for 10 s", at_wall, exit_room_but(40, 1000, 10), 130, fault, ""},
        {"its exit without room for 11 s", at_wall, exit_room_but(40, 1000, 11), 130, "", ""},
    };
    for (const Standing& c : cases) watch_standing(c);
}

// Trip 1 stands at its line from 0 s at a signal whose controller shows a
// green for every movement from 0 to 30 s and from 60 to 90 s, each ended by
// a 5-s clearance, red between. A permitted turn that stands there through
// the whole green from 60 s, its exit with room all along, is starved unless
// a vehicle it gives way to crossed the node in it or in its clearance
// before the turn went: trip 2 of the opposing link 3, straight on into 5,
// or the distributed control of its intersection told it to stop at its line
// in it (it holds the turn as a red does).
TEST(HourChecks, APermittedTurnStarvesThroughAWholeGreenInWhichNothingItGivesWayToCrosses) {
    const auto green_from_60 = [](Sim& s, int t) {
        const bool green = t % 60 < 30;
        s.link3.signal(1, 1) = green ? 1 : t % 60 < 35 ? kIndicationAmberLast : kIndicationRed;
        s.signal.sigstat(1, 1) = 1;
        s.signal.sigstat(1, 2) = green ? kSignalGreen : kSignalIntergreen;
    };
    const auto left = [](int moves) {
        return [moves](Sim& s) {
            s.link3.tsignal(1) = 1;
            s.link3.signal(1, 2) = moves;
            s.vehicle.nxtlnk(1, 1) = 4;
            s.lanexch.cq(s.lanexch.lannum(4, 1)) = 50;
            s.link2.amaxq(4) = 10;
        };
    };
    // Trip 2 at the head of link 3 from second `at`, leaving it into 5 then.
    const auto oncoming_at = [](int at) {
        return [at](Sim& s, int t) {
            if (t != at) return;
            s.oddat.curlnk(2) = 3;
            s.vehicle.nxtlnk(2, 1) = 5;
            s.link2.ntqu(3) = 1;
            s.link2.fvehlan(3) = 2;
        };
    };
    const auto leaves_at = [](int at) {
        return [at](Sim& s, int t) {
            if (t == at) leave(2, 5)(s);
        };
    };
    const auto with = [](auto a, auto b) {
        return [a, b](Sim& s, int t) {
            a(s, t);
            b(s, t);
        };
    };
    // The last advisory of the intersection's distributed control for trip 1
    // on link 1 at second `at`, `kmh` (0: stop at the line), none else.
    constexpr int t_advised_stop = 70;
    const auto    advised = [](int at, float kmh) {
        return [at, kmh](Sim& s, int t) {
            s.divc.fmt_divc = 1;
            s.divc.divcspd(1, 1) = t == at ? kmh : 50.0f;
            s.divc.divcspd(1, 2) = 1.0f;
        };
    };
    // The last vehicle of the lane it aims at is a truck (2 pcu) `at` m into
    // link 4, whose jam spacing is 7.5 m.
    const auto truck_ahead_at = [&](int at) {
        return [at, left](Sim& s) {
            left(kAllMovements)(s);
            const int ln = s.lanexch.lannum(4, 1);
            s.link5.minhd(4, 1) = 7.5f;
            s.lanexch.lstveh(ln, 2) = at;
            s.lanexch.lstveh(ln, 6) = 20;
        };
    };
    const char*    starved = "a permitted turn, through a whole green from t=60 s to 90 s";
    const Standing cases[] = {
        {"a left turn on a green for every movement", left(kAllMovements), green_from_60, 100, "",
         starved},
        {"the oncoming vehicle crosses in that green", left(kAllMovements),
         with(green_from_60, oncoming_at(75)), 100, "", "", leaves_at(75)},
        {"the oncoming vehicle crosses in its clearance", left(kAllMovements),
         with(green_from_60, oncoming_at(92)), 100, "", "", leaves_at(92)},
        {"the oncoming vehicle crosses after its clearance", left(kAllMovements),
         with(green_from_60, oncoming_at(97)), 100, "", starved, leaves_at(97)},
        {"it turns in its clearance, nothing crossing", left(kAllMovements), green_from_60, 100, "",
         starved,
         [](Sim& s, int t) {
             if (t == 92) leave(1, 4)(s);
         }},
        {"a protected left turn", left(kProtectedLeft), green_from_60, 100, "", ""},
        {"a left turn refused its gap on a protected green",
         [&](Sim& s) {
             left(kProtectedLeft)(s);
             s.vehicle.wait(1, 4) = 1000000;
         },
         green_from_60, 100, "", starved},
        {"straight on",
         [](Sim& s) {
             s.link3.tsignal(1) = 1;
             s.link3.signal(1, 2) = kAllMovements;
         },
         green_from_60, 100, "", ""},
        {"its exit without room for a second of it", left(kAllMovements),
         [&](Sim& s, int t) {
             green_from_60(s, t);
             s.lanexch.cq(s.lanexch.lannum(4, 1)) = t == 70 ? 0 : 50;
         },
         100, "", ""},
        {"its exit's last vehicle a truck under two jam spacings and a metre in",
         truck_ahead_at(15), green_from_60, 100, "", ""},
        {"its exit's last vehicle a truck two jam spacings and a metre in", truck_ahead_at(16),
         green_from_60, 100, "", starved},
        {"rolling up to its line until 65 s", left(kAllMovements),
         [&](Sim& s, int t) {
             green_from_60(s, t);
             s.vehplot.spd(1, 1) = t < 65 ? 5.0f : 0.0f;
         },
         100, "", ""},
        {"standing 20 m before its line", left(kAllMovements),
         [&](Sim& s, int t) {
             green_from_60(s, t);
             if (t == 0) s.vehplot.dis(1, 1) = 280.0f;
         },
         100, "", ""},
        {"told by its intersection's distributed control to stop at its line for a second",
         left(kAllMovements), with(green_from_60, advised(t_advised_stop, 0.0f)), 100, "", ""},
        {"advised 30 km/h by its intersection's distributed control", left(kAllMovements),
         with(green_from_60, advised(t_advised_stop, 30.0f)), 100, "", starved},
    };
    for (const Standing& c : cases) watch_standing(c);
}

TEST(HourChecks, EveryTripIsInOneStateEverySecond) {
    for (const bool sound : {true, false}) {
        Junction j;
        for (const int car : {1, 2}) {
            j.s.vehicle.strtrp(car, 1) = 0.0f; // due at 0 s, on the network
            j.s.vehicle.strtrp(car, 2) = 0.0f;
        }
        j.s.set1.tenr = sound ? 2 : 1;
        for (int t = 0; t <= 3; ++t) j.tick(10 * t);
        expect_found(j, Check::conserved, sound ? "" : "tenr 1 but 2 trips on the network",
                     sound ? "counts agree" : "en route miscounted");
        EXPECT_EQ(j.found[Check::conserved].examined, 4);
    }
}

// The braking bound holds at every speed: a tick braking harder than 0.8 g
// is a fault but, up to 9 m/s2, at a late conflict at the line or node, or
// behind a leader on its own link that appeared closer than 0.8 g keeps clear
// of. What stands past its node was there to be seen.
TEST(HourChecks, EveryTickIsBoundByTheHardestBrakingAtAnySpeed) {
    using Plant = std::function<void(Sim&)>;
    const Plant nothing = [](Sim&) {};
    const Plant told_red = [](Sim& s) { s.oddat.vsigstp(1, 1) = s.oddat.vsigstp(1, 3) = 100; };
    const Plant red_now = [](Sim& s) { s.link3.signal(1, 1) = kIndicationRed; };
    const auto  gap = [](float m) {
        return [m](Sim& s) {
            s.vehplot.pre_spd(1, 4) = 0.0f; // standing
            s.vehplot.pre_spd(1, 5) = m;
        };
    };
    struct Case {
        const char* what;
        float       pos, from, to;
        Plant       plant, change;
        const char* fault;
        float       gap_before = 0.0f; // m, a tick before (0: not watched)
        const char* excused = "";      // what the tick excused says of it
    } const cases[] = {
        {"0.8 g from 10 km/h", 100.0f, 10.0f, 7.2f, nothing, {}, ""},
        {"10 m/s2 from 10 km/h", 100.0f, 10.0f, 6.4f, nothing, {}, "from 10.0 to 6.4 km/h"},
        {"a stop from 6 km/h in one tick", 100.0f, 6.0f, 0.0f, nothing, {}, "from 6.0 to 0.0"},
        {"a stop from 3 km/h in one tick, within the bound", 100.0f, 2.8f, 0.0f, nothing, {}, ""},
        {"told to stop 4 m ahead, the red coming on in that tick", 296.0f, 6.0f, 3.0f, told_red,
         red_now, "", 0.0f,
         "from 6.0 to 3.0 km/h in one tick (8.3 m/s2), at a conflict it could no longer stop for: "
         "signal"},
        {"told to stop 4 m ahead, the red coming on in that tick, braking at 16.7 m/s2", 296.0f,
         6.0f, 0.0f, told_red, red_now, "(16.7 m/s2), at a conflict it could no longer stop for"},
        {"told to stop 4 m ahead, the signal as it was",
         296.0f,
         6.0f,
         0.0f,
         told_red,
         {},
         "warning of: signal"},
        {"a leader appearing 5 m ahead on its link",
         100.0f,
         50.0f,
         47.0f,
         gap(5.0f),
         {},
         "",
         0.0f,
         "from 50.0 to 47.0 km/h in one tick (8.3 m/s2), behind a leader that appeared too close"},
        {"a leader appearing 5 m ahead on its link, braking at 27.8 m/s2",
         100.0f,
         50.0f,
         40.0f,
         gap(5.0f),
         {},
         "behind a leader that appeared too close"},
        {"a queue standing 12 m ahead, past its node 10 m on",
         290.0f,
         50.0f,
         40.0f,
         gap(12.0f),
         {},
         "from 50.0 to 40.0"},
        // Past the node only a vehicle changing lanes into the lane it is
        // bound for appears: the gap falls by more than the tick's travel.
        {"seen 12.5 m ahead, past its node, a tick before",
         290.0f,
         50.0f,
         40.0f,
         gap(12.0f),
         {},
         "from 50.0 to 40.0",
         12.5f},
        {"a vehicle changing lanes in 12 m ahead past its node, 30 m a tick before",
         290.0f,
         50.0f,
         47.0f,
         gap(12.0f),
         {},
         "",
         30.0f,
         "behind a leader that appeared too close"},
    };
    for (const Case& c : cases) {
        OneTick t(c.pos, c.from, c.to, c.plant, c.change, c.gap_before);
        expect_found(t.j, Check::bound, c.fault, c.what);
        EXPECT_EQ(t.j.found[Check::bound].examined, c.gap_before > 0.0f ? 2 : 1) << c.what;
        const std::vector<std::string>& excused = t.j.found.motion.excused;
        if (*c.excused == 0) {
            EXPECT_TRUE(excused.empty()) << c.what;
        } else {
            ASSERT_EQ(excused.size(), 1u) << c.what;
            EXPECT_NE(excused[0].find(c.excused), std::string::npos)
                << c.what << ": " << excused[0];
        }
    }
}

// Node 10 without signals: link 1 (eastbound, into 2) and link 3, here from
// the south (northbound, into 4): their paths cross. Trip 1 leaves link 1,
// then trip 2 leaves link 3 `after` ticks later at `kmh`.
TEST(HourChecks, NoVehicleIsFollowedAcrossItsPathWithin2sByOneItGaveWayTo) {
    // Trip 1 turns left from link 1 on a protected green, link 3 showing
    // `opposing`.
    const auto protected_left = [](int opposing) {
        return [opposing](Sim& s) {
            s.graph1.ang(3) = 180;
            s.graph1.ang(4) = 90;
            for (const int l : {1, 3}) {
                s.opsgap.stopsign(l) = 0;
                s.link3.tsignal(l) = 1;
                s.link3.signal(l, 1) = 1;
            }
            s.link3.signal(1, 2) = kProtectedLeft;
            s.link3.signal(3, 1) = opposing;
            s.vehicle.nxtlnk(1, 1) = 4;
        };
    };
    struct Case {
        const char*               what;
        std::function<void(Sim&)> plant;
        int                       after;
        float                     kmh;
        int                       to; // exit of trip 2
        const char*               fault;
    } const cases[] = {
        {"a stop sign, the main street 1.5 s behind", [](Sim&) {}, 15, 30.0f, 4,
         "trip 1 from link 1 into 2 was followed 1.5 s later by trip 2 from link 3 into 4 at 30.0"},
        {"a stop sign, the main street 2.5 s behind", [](Sim&) {}, 25, 30.0f, 4, ""},
        {"a stop sign, the main street setting off 1.5 s behind", [](Sim&) {}, 15, 3.0f, 4, ""},
        {"a stop sign on the other street",
         [](Sim& s) {
             s.opsgap.stopsign(1) = 0;
             s.link3.tsignal(1) = 0;
             s.opsgap.stopsign(3) = kStopSign;
             s.link3.tsignal(3) = kStopSignCode;
         },
         15, 30.0f, 4, ""},
        {"joining the same exit 1.5 s behind", [](Sim&) {}, 15, 30.0f, 2, ""},
        // A left turn from link 1 (into 4, north) at signal 1, link 3
        // westbound again (into 5): on its protected green the opposing
        // through vehicle crosses its path on a green of its own.
        {"a protected left, the opposing green 1.5 s behind", protected_left(1), 15, 30.0f, 5,
         "trip 1 from link 1 into 4 was followed 1.5 s later"},
        {"a protected left, the opposing approach on red", protected_left(kIndicationRed), 15,
         30.0f, 5, ""},
    };
    for (const Case& c : cases) {
        Junction j;
        j.s.graph1.ang(3) = 90;
        j.s.graph1.ang(4) = 90;
        for (const int l : {1, 3}) {
            j.s.link3.tsignal(l) = 0;
            j.s.link3.signal(l, 1) = kIndicationNoSignal;
        }
        j.s.link3.tsignal(1) = kStopSignCode;
        j.s.opsgap.stopsign(1) = kStopSign;
        c.plant(j.s);
        const int to1 = j.s.vehicle.nxtlnk(1, 1) == 4 ? 4 : 2;
        j.s.vehplot.spd(2, 1) = c.kmh;
        j.s.control.t10 = 99;
        j.step(velm::testing::step::vehpos5);
        j.tick(100, leave(1, to1));
        for (int k = 1; k <= 40; ++k)
            j.tick(100 + k, k == c.after ? leave(2, c.to) : std::function<void(Sim&)>{});
        j.finish();
        expect_found(j, Check::pairs, c.fault, c.what);
        EXPECT_GT(j.found[Check::pairs].examined, 0) << c.what;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::hour
