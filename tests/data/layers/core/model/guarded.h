// Fixture of the layer check: an include guard is no condition.
#ifndef VELM_FIXTURE_GUARDED_H
#define VELM_FIXTURE_GUARDED_H
#include "core/model/sim.h"
#endif
