#pragma once
// The input phase of a run as a constant table of steps, like the tick's:
// each step names what it calls, may run only under a condition, and may be
// followed by the fatal-error guard: once errt1 > 0 at a guard, every later
// step is skipped and the run goes to its run summary. Keeping the order as
// data makes the order and the guards visible in one place (and lets tests
// walk the same table with the outside calls replaced).
#include "core/driver/run_step.h"
#include "core/model/sim.h"

#include <span>

namespace velm {

// The steps of the input phase, from opening the run logs to the start of the
// time loop, in their fixed order.
std::span<const RunStep> input_steps();

// Walks the steps of an input phase (run_steps): false when a guard found a
// fatal error (the rest was skipped), true when every step ran.
inline bool run_input_steps(Sim& s, std::span<const RunStep> steps) {
    return run_steps(s, steps) == StepEnd::next;
}

} // namespace velm
