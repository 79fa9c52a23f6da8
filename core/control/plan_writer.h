#pragma once
// Who sets the phase times of a signal, and whether the timing optimisations
// may change them. A signal runs the plan of the signal file unless a strategy
// drives it; a strategy that lays out phase times of its own at each of its
// decisions owns them, and nothing else may rewrite them under it. Every
// routine that writes a signal's plan or reads it for a strategy asks here,
// so a new control strategy is one value of PlanWriter, its case in
// plan_writer and its answer in lays_out_phase_times (the compiler names a
// switch that misses it); see docs/architecture.md, "Adding a control
// strategy".
#include "core/model/sim.h"

namespace velm {

enum class PlanWriter {
    fixed,        // the plan as read runs unchanged
    actuated,     // actuation moves the effective times each second (also under external control)
    queue_reward, // the phase chosen from the queues at each decision is laid out from now
    distributed,  // the option scheduled for the approaching vehicles gets the cycle
    external,     // not actuated, and the indications come from the external program
};

// The strategy in charge of signal n's phase times. A signal has one: the
// reader of the distributed-control file, read after the queue-reward file,
// refuses a signal that file has taken.
PlanWriter plan_writer(const Sim& s, int n);

// The strategies that lay out phase times of their own at their decisions;
// at most one of them drives a signal.
constexpr bool lays_out_phase_times(PlanWriter w) {
    switch (w) {
    case PlanWriter::queue_reward:
    case PlanWriter::distributed:
        return true;
    case PlanWriter::fixed:
    case PlanWriter::actuated:
    case PlanWriter::external:
        return false;
    }
    return false;
}

// Whether sigact sets the effective phase times of a signal w drives to its
// planned ones every second. Actuation starts each cycle from the plan and
// moves the effective times within it; a strategy that lays out its own phase
// times writes both. A strategy that wrote only the effective times and
// answered true here would see them undone each second.
constexpr bool runs_planned_times(PlanWriter w) {
    switch (w) {
    case PlanWriter::fixed:
    case PlanWriter::external:
        return true;
    case PlanWriter::actuated:
    case PlanWriter::queue_reward:
    case PlanWriter::distributed:
        return false;
    }
    return false;
}

// Whether a plan of the signal file read during the run (every dsigper s, or
// a per-plan file every -dsigper s) may retime signal n. A signal whose phase
// times a strategy lays out keeps the timing it runs (its cycle, offset,
// phases, their times and intergreens, and the rest of its record): the
// strategy's decisions and the green it chose are cycle positions counted
// from that offset within that cycle, which a new plan would move or cut
// under it. Its file, read once, drives the signal for the whole run.
bool takes_new_plan(const Sim& s, int n);

// Whether the cycle and split optimisation and the offset optimisation may
// change the timing of a signal w drives. Both model a plan that repeats from
// cycle to cycle, which the strategies laying out their own phase times never
// run. Queue reward writes its windows as cycle positions counted from the
// offset, and decides at instants counted from it: a moved offset would shift
// the green already chosen (cutting it short or stretching it past its
// interval) and every later decision, and an optimised plan would be
// overwritten at the next decision. Distributed control rewrites its windows
// every tick, so either change would be undone at once. Actuation starts each
// cycle from the plan, and the plan of an externally driven signal is not
// shown: both take the optimisations as the signal file asks for them.
constexpr bool optimisable(PlanWriter w) {
    return !lays_out_phase_times(w);
}

} // namespace velm
