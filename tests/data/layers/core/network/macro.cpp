// Fixture of the layer check: the network reaching up into vehicle movement
// through a macro.
#define VELM_NEXT_LAYER "core/movement/movement.h"
#include VELM_NEXT_LAYER
