// Fixture of the layer check: the network reaching up into vehicle movement
// only in an optimised build, and down into the model in the others: both
// under a condition.
#if defined(__OPTIMIZE__)
#include "core/movement/movement.h"
#else
#include "core/model/sim.h"
#endif
