// Who may change a signal's phase times: each control strategy against the
// cycle and split optimisation, the offset optimisation, actuation and the
// plans of the signal file read during the run.
#include "control/timing_fixture.h"
#include "core/control/plan_writer.h"
#include "core/driver/time_loop.h"

#include <gtest/gtest.h>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using support::TimingNet;

// Signal 1 put under a strategy the way its reader leaves it.
using Strategy = void (*)(Sim&);

void fixed(Sim&) {}
void actuated(Sim& s) {
    s.lnkvdet.actsig(1) = 10000;
}
void queue_reward(Sim& s) {
    s.nbsig.size_run(1, 2);
    s.nbsig.fmt_nbsig = 1;
    s.nbsig.nbsig_flag(1) = 1;
}
void distributed(Sim& s) {
    s.divc.fmt_divc = s.divc.obj_divc = 1;
    s.divc.defined(1) = 1;
}
void external(Sim& s) {
    s.atms.mitrefl(1) = 1;
}
// Actuation coded for a signal queue reward drives: the strategy owns it.
void queue_reward_coded_actuated(Sim& s) {
    queue_reward(s);
    actuated(s);
}
// Distributed control with an evaluation code that never chooses an option.
void distributed_without_evaluation(Sim& s) {
    distributed(s);
    s.divc.obj_divc = 3;
}

// What sigact leaves of a green the effective times end at 28 s this cycle
// (green_end_after_a_second).
constexpr float kPlanned = 25;  // the plan's times copied back
constexpr float kExtended = 29; // actuation extends it for a call
constexpr float kLeft = 28;     // a strategy's own times are left alone

struct Row {
    const char* what;
    Strategy    put;
    PlanWriter  writer;
    bool        splits, offset; // the optimisations may change the phase times
    float       green_end;      // after a second of actuated control
    bool        new_plan;       // a plan read during the run retimes the signal
};

const Row kRows[] = {
    {"fixed plan", fixed, PlanWriter::fixed, true, true, kPlanned, true},
    {"actuated", actuated, PlanWriter::actuated, true, true, kExtended, true},
    {"queue reward", queue_reward, PlanWriter::queue_reward, false, false, kLeft, false},
    {"distributed", distributed, PlanWriter::distributed, false, false, kLeft, false},
    {"external", external, PlanWriter::external, true, true, kPlanned, true},
    {"queue reward on an actuated signal", queue_reward_coded_actuated, PlanWriter::queue_reward,
     false, false, kLeft, false},
    {"distributed without an evaluation", distributed_without_evaluation, PlanWriter::fixed, true,
     true, kPlanned, true},
};

// Two phases of 40 s green and 5 s intergreen in a 90-s cycle, each served
// by a one-lane link at a critical ratio of 0.25: the cycle optimisation at
// second 60 steps the cycle to 85 s.
float optimised_cycle(Strategy put) {
    TimingNet net;
    net.plan(1, 90, 0, {{40, 5}, {40, 5}});
    net.s.signal.phasopt(1) = 60;
    net.s.signal.mincycle(1) = 30;
    net.s.signal.maxcycle(1) = 150;
    net.link(1, 1, 1, 1);
    net.link(2, 1, 2, 2);
    net.s.link1.aprflw(1, 1) = net.s.link1.aprflw(2, 1) = 0.25f * 1800.0f;
    put(net.s);
    net.index();
    net.s.control.t = 60;
    optsignal(net.s);
    return net.s.signal.cycle(1);
}

// A coordinated 60-s signal whose arrivals come at the start of its red: at
// its cycle boundary the offset optimisation moves its offset from 0.
float optimised_offset(Strategy put) {
    TimingNet net;
    net.plan(1, 60, 0, {{30, 0}, {25, 5}});
    net.link(1, 1, 1, 1);
    net.s.signal.ofsopt(1, 1) = net.s.signal.ofsopt(1, 2) = 1;
    for (int b = 16; b <= 20; ++b) net.s.flowprof.cycflw(1, b, 1) = 5.0f;
    put(net.s);
    net.index();
    offopt(net.s, 600);
    return net.s.signal.offset(1);
}

// A 60-s plan whose first green was extended to 28 s this cycle, with a
// vehicle of class 1 calling on it at second 24: actuation extends the green
// to one extension (5 s) past that second; a signal that runs its plan gets
// the planned 25 s back, and one whose times a strategy lays out keeps them.
float green_end_after_a_second(Strategy put) {
    TimingNet net;
    net.plan(1, 60, 0, {{25, 5}, {25, 5}});
    net.link(1, 1, 1, 1);
    net.link(2, 1, 2, 2);
    put(net.s);
    net.index();
    net.s.lnkvdet.lnkdet(1, 1) = 1;
    auto& sg = net.s.signal;
    sg.phend(1, 1, 2) = 28;
    sg.phend(1, 1, 3) = sg.phend(1, 2, 1) = 33;
    sigact(net.s, 24);
    return sg.phend(1, 1, 2);
}

// Signal 1 runs plan 1 of the signal file (a 60-s cycle); at second 900 the
// time loop's re-read takes plan 2 (70 s), from the file itself or from the
// per-plan file of plan 1.
float cycle_after_the_next_plan(Strategy put, bool per_plan) {
    TimingNet         net;
    const std::string first = "1 60 40 90 0 2 27 3 27 3 0\n";
    const std::string next = "1 70 40 90 0 2 32 3 32 3 0\n";
    net.s.units.put_file("signals.dat",
                         "Signal plans\n" + (per_plan ? "1 1 -900\n1\n" + first
                                                      : "1 2 900\n1\n" + first + "2\n" + next));
    net.s.units.put_file("interact\\signals.001", "Plan 1\n1 1 -900\n1\n" + next);
    net.s.filenam.files(kSignalSlot) = "signals.dat";
    read3(net.s, "signals.dat");
    put(net.s);
    net.s.control.t = 900;
    loop_step(per_plan ? "readsgnl" : "read3")->call(net.s);
    EXPECT_EQ(net.s.errcount.errt1, 0) << net.log();
    return net.s.signal.cycle(1);
}

TEST(PlanWriter, EachStrategyAgainstTheOptimisationsActuationAndNewPlans) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.what);
        auto s = support::memory_sim();
        r.put(*s);
        EXPECT_EQ(plan_writer(*s, 1), r.writer);
        // A signal the strategy does not name runs its plan (under external
        // control, the external program's).
        EXPECT_EQ(plan_writer(*s, 2),
                  r.writer == PlanWriter::external ? PlanWriter::external : PlanWriter::fixed);
        EXPECT_EQ(optimised_cycle(r.put) != 90.0f, r.splits) << optimised_cycle(r.put);
        EXPECT_EQ(optimised_offset(r.put) != 0.0f, r.offset) << optimised_offset(r.put);
        EXPECT_EQ(green_end_after_a_second(r.put), r.green_end);
        for (const bool per_plan : {false, true})
            EXPECT_EQ(cycle_after_the_next_plan(r.put, per_plan), r.new_plan ? 70.0f : 60.0f)
                << (per_plan ? "per-plan file" : "signal-timing file");
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
