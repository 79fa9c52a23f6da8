#pragma once
// The rows a run is built from: the input phase, the tick and the per-second
// block are each a constant table of RunStep, walked by run_steps.
#include "core/base/profiler.h"
#include "core/base/step_names.h"
#include "core/model/sim.h"

#include <span>
#include <string_view>

namespace velm {

// The checkpoint trace before a step ("rep_err.out"), when switched on.
void checkpoint(Sim& s, int code);

// How a step leaves its table: on to the next step, to the run summary after
// a fatal error, or to the end-of-run reports after a stop.
enum class StepEnd { next, fatal, stop };

// One step of a run. In order: the condition is tested (none: every time);
// the checkpoint code is traced; the step is named to a test's probe (unless
// it is the driver's own bookkeeping, whose body names any routine it calls)
// and called; with a guard, a fatal error counted by then ends the walk; the
// profiler mark follows. A step without a call is its mark alone, and its
// guard follows the mark.
struct RunStep {
    // The routine the step runs: "moveveh"; with its argument where one
    // routine runs at two steps, "builddis(2)"; a profiler call alone as
    // "stim(110)". The driver's own steps say what they do.
    std::string_view name;
    StepEnd (*call)(Sim&) = nullptr;
    bool (*when)(const Sim&) = nullptr;
    int      checkpoint = 0;        // 0: none
    Activity activity = Activity{}; // the mark after the step; Activity{}: none
    bool     guard = false;
    bool     own = false;
};

// Walks the steps in order on the run state as it stands (the tick's steps on
// s.control's clock); the first end other than `next` ends the walk.
StepEnd run_steps(Sim& s, std::span<const RunStep> steps);

// The place of the named step in `steps`, counted from 1; 0 when no step has
// that name. Where the order matters (a log, a test's message), the ordinal
// says it without numbering the steps by hand.
int step_ordinal(std::span<const RunStep> steps, std::string_view name);

// A step that calls one routine, named by the routine's own token so the name
// can never point at another routine than the one that runs. The arguments
// may use the run state `s` and the clock `t10` and `t`:
// {VELM_RUN_STEP(moveveh, s, t, t10), .checkpoint = 420}.
// clang-format off
#define VELM_RUN_STEP(fn, ...)                                                   \
    .name = #fn, .call = [](::velm::Sim& s) {                                    \
        [[maybe_unused]] const int t10 = s.control.t10;                          \
        [[maybe_unused]] const int t = s.control.t;                              \
        fn(__VA_ARGS__);                                                         \
        return ::velm::StepEnd::next;                                            \
    }
// A routine that runs at two steps of one table, named with its one argument:
// {VELM_RUN_STEP_AT(builddis, 2)} runs builddis(s, 2) as "builddis(2)".
#define VELM_RUN_STEP_AT(fn, arg)                                                \
    .name = #fn "(" #arg ")", .call = [](::velm::Sim& s) {                       \
        fn(s, arg);                                                              \
        return ::velm::StepEnd::next;                                            \
    }
// clang-format on

} // namespace velm
