#pragma once
// The stop signal of the process (SIGTERM, SIGINT or SIGHUP, installed by both
// programs): kept in one word that a signal handler may write, so that every
// run of the process, and every wait within it, can see it and end the run
// at its next tick.
#include <string>

namespace velm {

// Records a stop signal (async-signal-safe); true for the first one.
bool note_stop_signal(int signo) noexcept;
// The first stop signal received, 0 when none.
int stop_signal() noexcept;
// "SIGTERM", "SIGINT", "SIGHUP" or "signal N".
std::string stop_signal_name(int signo);

} // namespace velm
