#pragma once
// The rows the tick and the per-second block are built from, and the helpers
// both share.
#include "core/base/profiler.h"
#include "core/base/step_names.h"
#include "core/model/sim.h"

#include <span>
#include <string_view>

namespace velm {

// The checkpoint trace before a step ("rep_err.out"), when switched on.
void checkpoint(Sim& s, int code);

// How a step leaves the tick: on to the next step, to the run summary after a
// fatal error, or to the end-of-run reports after a stop.
enum class TickEnd { next, fatal, stop };

// One step of the time loop. In order: the condition is tested (none: every
// time); the checkpoint code is traced; the step is named to a test's probe
// (unless it is the loop's own bookkeeping, whose body names any routine it
// calls) and called; with a guard, a fatal error counted by then ends the
// tick; the profiler mark follows. A step without a call is its mark alone.
struct LoopStep {
    // The routine the step runs; the loop's own steps say what they do.
    std::string_view name;
    TickEnd (*call)(Sim&) = nullptr;
    bool (*when)(const Sim&) = nullptr;
    int      checkpoint = 0;        // 0: none
    Activity activity = Activity{}; // the mark after the step; Activity{}: none
    bool     guard = false;
    bool     own = false;
};

// Walks the steps in order for the tick on s.control's clock; the first end
// other than `next` ends the walk.
TickEnd run_loop_steps(Sim& s, std::span<const LoopStep> steps);

// A step that calls one routine, named by the routine's own token so the name
// can never point at another routine than the one that runs. The arguments
// may use the run state `s` and the clock `t10` and `t`:
// {VELM_LOOP_STEP(moveveh, s, t, t10), .checkpoint = 420}.
// clang-format off
#define VELM_LOOP_STEP(fn, ...)                                                  \
    .name = #fn, .call = [](::velm::Sim& s) {                                    \
        [[maybe_unused]] const int t10 = s.control.t10;                          \
        [[maybe_unused]] const int t = s.control.t;                              \
        fn(__VA_ARGS__);                                                         \
        return ::velm::TickEnd::next;                                            \
    }
// clang-format on

} // namespace velm
