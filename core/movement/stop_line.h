#pragma once
// What the stop line decides beyond its codes (core/model/stop_codes.h).
#include "core/model/stop_codes.h"

namespace velm {

// Speed, km/h, above which a vehicle at the end of a link with speed at
// capacity spdcap (km/h) counts as moving rather than waiting.
float waiting_threshold(float spdcap);

} // namespace velm
