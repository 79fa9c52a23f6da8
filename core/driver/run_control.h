#pragma once
// Run control: the entries the front end calls from its window thread to
// pause, step, pace and choose what the display tracks, and the two places
// where the time loop obeys them (`check_pause` and `pace_tick`). The
// entries only store run-control words; the core thread polls them.
#include "core/base/stop_signal.h"
#include "core/model/sim.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

namespace velm {

// --- front-end entries (any thread) ---------------------------------------
void pause_simulation(Sim& s);                  // indstp = 1
void resume_simulation(Sim& s);                 // indstp = 0
void simulation_paused(Sim& s, int& value_x);   // 1 when indstp = 1, else 0
void set_next_time_step(Sim& s, int set_value); // indstp = set_value (1, 10, 100, ... or 0)
void set_next_sim_time(Sim& s, int set_value);  // clocks = set_value (cs per simulated s)
// Asks the run to end at the head of its next tick as the stop key ends it
// (run summary written, every file flushed and closed); a pause or step wait
// ends at its next poll.
void stop_simulation(Sim& s);
// --- stop signals (process-wide) ------------------------------------------
// SIGTERM, SIGINT and SIGHUP (a closed terminal): the first stops every run
// of the process at the head of its next tick as stop_simulation does; a
// second one ends the process at once (the signal's default action).
// Installed by both programs.
inline constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
void                 install_stop_signals();
// A write past the process's file-size limit (SIGXFSZ) fails as a write to a
// full device does, instead of ending the process: the report is named in the
// run log, counted as not written, and the run completes. A console line
// written into a closed pipe (SIGPIPE) is lost without ending the process.
// Set by both programs.
void keep_writing_past_size_limits();
// The signal itself is kept in core/base/stop_signal.h (note_stop_signal,
// stop_signal, stop_signal_name), below every layer that waits.

// Tracking mode track_id (symb(11)) and the tracked numbers (symb(12), symb(13)).
void track_stuff(Sim& s, int track_id, int veh_id, int veh_type_id, int iorg, int idst, int izon);
void diable_all_tracking(Sim& s); // symb(11) = 0

// --- core thread ------------------------------------------------------------
// At the head of every tick: waits while paused, and in a step mode N runs N
// ticks and then waits until the mode changes. Waits poll every kHoldPollMs
// when the host gives short waits (else every second) and end early when the
// run is asked to stop.
// While it waits, the core is parked (see core_parked).
void check_pause(Sim& s);

// True while the core thread waits in check_pause. The window thread may call
// into the run state (repaint, centring, picks) only after it has seen this
// (acquire), and the core leaves its wait only after the window thread has
// changed the step word or asked the run to stop, which it does after its
// call has returned.
bool core_parked(const Sim& s);

// Window thread: waits up to `limit` for the core to park, polling every few
// milliseconds, then calls fn with the run state and returns true; false
// (fn not called) when the core did not park in time.
inline constexpr std::chrono::milliseconds kParkWait{3000};
bool call_when_parked(Sim& s, std::chrono::milliseconds limit, const std::function<void(Sim&)>& fn);

// Pacing on odd ticks while clocks > 0: waits (charging activity 100) until
// the pacing deadline, then sets the next one clocks / 5 cs later. With short
// waits the run sleeps until the deadline on the platform's fine clock, to
// within a millisecond; without them it reads the profiler's clock until the
// deadline in its centiseconds has passed.
void                 pace_tick(Sim& s);
inline constexpr int kPacedTicks = 2; // ticks of one pacing wait: pace_tick runs on odd ticks

} // namespace velm
