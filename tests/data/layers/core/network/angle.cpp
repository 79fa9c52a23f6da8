// Fixture of the layer check: the network reaching up into vehicle movement
// between angle brackets.
#include <core/movement/movement.h>
