#pragma once
// The stop-line braking of the speed update: the time (s) a constant
// deceleration takes to stop a vehicle at u km/h at a line x m ahead, standing
// kLineStandoff jam spacings short of it; and whether that can still stop it,
// the rate being within the hardest the braking attempts (kHardestBrakeRate,
// 2 m/s2). A vehicle past that point cannot stop for its stop code any more;
// a signal's clearance and a ramp meter's green let it go. The ramp meter
// judges its red by the same rule as the vehicles' stop line.
#include "core/model/codes.h"
#include "core/model/stop_codes.h"

#include <algorithm>

namespace velm {

// s: a stop takes one tick at the least.
inline constexpr float kShortestLineBrake = kSecondsPerTick;

inline float line_brake_time(float u, float x, float jam) {
    return 2.0f * u / kKmhPerMps <= 0.001f
               ? kShortestLineBrake
               : std::max(kShortestLineBrake, 2.0f * (x - kLineStandoff * jam) / (u / kKmhPerMps));
}
inline bool stops_before_line(float u, float x) {
    return -u / line_brake_time(u, x, 0.0f) > kHardestBrakeRate;
}

} // namespace velm
