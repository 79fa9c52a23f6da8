#pragma once
// Minimum greens and clearances of the signal controllers: what a controller
// shows keeps them whatever moves its phase windows, and the vehicle step asks
// how long the clearance shown still runs and which movements it ends.
#include "core/model/sim.h"

namespace velm {

// The phase that follows phase p of signal n (the first after the last).
int next_phase(const mod_signal& sg, int n, int p);

// Holds, after setsignal1 has taken every controller's phase from its
// windows at tick t10, what the controllers show to their minimum greens and
// intergreens: a green shorter than its minimum goes on, a green that ends
// shows its clearance for its intergreen, and no green begins before the
// clearance of the phase whose green ended last has run.
void hold_clearances(Sim& s, int t10);

// Keeps account of what the external controller made the signals show at
// tick t10, and names in the run log, once a run, a phase turned green
// sooner after another phase's green than the plan's intergreen of that phase.
void watch_external_states(Sim& s, int t10);

// The clearance signal n shows at tick t10: the time (s) it still runs at
// the least and the tick it began; false when it shows none.
bool clearance_left(const Sim& s, int n, int t10, float& left, int& began);

// The time (s) from tick t10 at the soonest until the green that follows
// the one signal n shows begins: the green shown ends no sooner than its
// minimum, under a plan run as read no sooner than its window, and its
// clearance runs its intergreen. False when signal n shows no green.
bool next_green_in(const Sim& s, int n, int t10, float& from);

// The movement and class codes link l keeps when the clearance of the phase
// its signal n shows ends: those of its slot in the next phase, 0 and 0 when
// the next phase does not serve it.
void kept_after_clearance(const Sim& s, int l, int n, int& moves, int& classes);

} // namespace velm
