// Fixture of the layer check: the network reaching up into vehicle movement
// only in the bounds-checked builds.
#include "core/model/sim.h"
#ifdef VELM_CHECKED
#include "core/movement/movement.h"
#endif
