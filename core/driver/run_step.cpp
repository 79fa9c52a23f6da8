// The walker of the run's step tables, and the checkpoint trace before a step.
#include "core/driver/run_step.h"

#include "core/base/errors.h"

#include <algorithm>
#include <string>

namespace velm {

// Traces only when the checkpoint switch is exactly 1, passing the current tick and the whole
// message buffer to rep_err.
void checkpoint(Sim& s, int code) {
    if (s.errflg.errchk[kCheckpointSwitch] != 1) return;
    rep_err(s, s.control.t10, code,
            std::span<std::string>(s.mainrun.mes.data(), s.mainrun.mes.size()));
}

StepEnd run_steps(Sim& s, std::span<const RunStep> steps) {
    for (const RunStep& step : steps) {
        // A failed condition skips the whole row: no checkpoint, no call, no mark and no guard.
        if (step.when != nullptr && !step.when(s)) continue;
        if (step.checkpoint != 0) checkpoint(s, step.checkpoint);
        const bool marked = step.activity != Activity{};
        if (step.call != nullptr) {
            if (!step.own) note_step(s, step.name);
            const StepEnd end = step.call(s);
            // Any end other than next leaves at once, before the guard and the mark.
            if (end != StepEnd::next) return end;
        } else if (marked) {
            stim(s, step.activity);
        }
        // A row without a call has already marked by here; a called row that trips the guard
        // leaves without its mark.
        if (step.guard && s.errcount.errt1 > 0) return StepEnd::fatal;
        if (step.call != nullptr && marked) stim(s, step.activity);
    }
    return StepEnd::next;
}

int step_ordinal(std::span<const RunStep> steps, std::string_view name) {
    const auto it = std::find_if(steps.begin(), steps.end(),
                                 [name](const RunStep& st) { return st.name == name; });
    // The first row with the name wins. The third row gives 3, and no match gives 0.
    return it == steps.end() ? 0 : static_cast<int>(it - steps.begin()) + 1;
}

} // namespace velm
