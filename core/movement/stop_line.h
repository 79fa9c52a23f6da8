#pragma once
// What the stop line decides beyond its codes (core/model/stop_codes.h).
#include "core/control/line_braking.h"
#include "core/model/stop_codes.h"

namespace velm {

// s of a clearance a vehicle keeps in hand when it goes: it may still slow
// behind its leader before it reaches the line.
inline constexpr float kClearanceSpareS = 1.0f;
// s: a lane head due at the end of its link within this checks its gaps.
inline constexpr float kGapHorizonS = 10.0f;

// Speed, km/h, above which a vehicle at the end of a link with speed at
// capacity spdcap (km/h) counts as moving rather than waiting.
float waiting_threshold(float spdcap);

} // namespace velm
