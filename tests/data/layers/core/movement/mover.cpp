// Fixture of the layer check: vehicle movement including the network below it.
#include "core/network/network.h"
