#pragma once
// Helpers shared by the tick and the per-second block.
#include "core/base/step_names.h"
#include "core/model/sim.h"

#include <string_view>

namespace velm {

inline constexpr int kCheckpointSwitch = 30; // errchk(30) = 1: checkpoint trace each tick

// The checkpoint trace before a step ("rep_err.out"), when switched on.
void checkpoint(Sim& s, int code);

} // namespace velm
