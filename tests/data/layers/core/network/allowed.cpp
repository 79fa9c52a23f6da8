// Fixture of the layer check: an upward include on the fixture's list of
// those that stay.
#include "core/movement/movement.h"
