// Fixture of the layer check: the network reaching up into vehicle movement,
// and down into the model, which is fine.
#include "core/model/sim.h"
#include "core/movement/movement.h"
