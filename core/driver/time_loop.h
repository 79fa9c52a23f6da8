#pragma once
#include "core/driver/run_step.h"
#include "core/model/sim.h"

#include <span>
#include <string_view>

namespace velm {

// Runs the 0.1-s time loop over ticks 0 .. simtim10 (inclusive; a horizon of
// T s runs 10 T + 1 ticks). Returns true when the last tick ran: the caller
// then writes the end-of-run reports. Returns false at once when a guard
// found a fatal error (errt1 > 0), the stop check asked to stop, or the front
// end's stop request or a stop signal was seen at the head of a tick; a stop
// sets subtim.stopped_at to the second reached, and the caller writes the
// end-of-run reports for that second, a fatal error goes straight to the run
// summary.
bool time_loop(Sim& s);

// The steps of one tick, in their binding order; the per-second block
// (per_second_steps()) runs in place of its row "per_second".
std::span<const RunStep> tick_steps();

// The step of the tick or of the per-second block with that name (the first,
// where a routine runs at two steps); null when there is none. Whatever acts
// at a named step looks it up here, so a renamed step cannot go unnoticed.
const RunStep* loop_step(std::string_view name);

} // namespace velm
