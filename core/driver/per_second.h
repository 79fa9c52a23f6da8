#pragma once
// The once-per-second block of the time loop (ticks with t10 mod 10 = 0).
#include "core/driver/run_step.h"
#include "core/model/sim.h"

#include <span>

namespace velm {

// Runs the block for second s.control.t. False when a fatal error was counted
// by the detector step or by the timed turn bans: the loop must end at once.
bool per_second(Sim& s);

// The steps of the block, in their order.
std::span<const RunStep> per_second_steps();

// What the block leaves for the horizon second until its tick has run (the
// detector records and the periodic listings, so that the vehicles that
// leave in the last tick are in them); run after the loop's last tick.
std::span<const RunStep> horizon_steps();

// The external management programs of second t: for each program k found
// before the run, the run-log line "interact\atmsK" + " " + the second in 7
// characters, and that command run with the file found ("interact\atmsK.exe")
// through the platform and waited for.
void run_external_hooks(Sim& s, int t);

} // namespace velm
