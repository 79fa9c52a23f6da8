// Fixture of the layer check: the network, above the run state.
#pragma once
#include "core/model/sim.h"
