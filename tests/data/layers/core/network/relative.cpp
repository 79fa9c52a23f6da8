// Fixture of the layer check: the network reaching up into vehicle movement
// by a path relative to this file.
#include "../movement/movement.h"
