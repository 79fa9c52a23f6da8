#pragma once
// Why a vehicle may not pass the end of its link this tick. The stop code
// vsigstp(vid, 1) is the sum of the reasons that apply (0 = may pass) and
// vsigstp(vid, 2) the speed, km/h, below which car following no longer brakes
// for the stop line. The lane-decision pass computes both for every vehicle
// (stop_line_decision, lane_decisions.h).
#include "core/model/codes.h"
#include "core/model/limits.h"

#include <algorithm>

namespace velm {

inline constexpr int kStopRampRed = 1;                // ramp meter shows red
inline constexpr int kStopRedTripEnds = 10;           // red, and the trip ends on this link
inline constexpr int kStopGapRefused = 40;            // gap acceptance refused
inline constexpr int kStopRedNoTurn = 100;            // red, no turn on red
inline constexpr int kStopThroughBarred = 1000;       // through movement not in the phase
inline constexpr int kStopSignNotStopped = 3000;      // stop sign, full stop not yet made
inline constexpr int kStopTurnOnRedNotStopped = 4000; // turn on red, full stop not yet made
inline constexpr int kStopRightBarred = 10000;        // right turn not in the phase
inline constexpr int kStopLeftBarred = 20000;         // left turn not in the phase
inline constexpr int kStopClassBarred = 100000;       // the vehicle's class not in the phase
inline constexpr int kStopAmber = 2000000;            // the amber ends before the stop line

// Braking thresholds, km/h.
inline constexpr int kStopThresholdFullStop = 1; // stop signs and turns on red
inline constexpr int kStopThresholdAmber = 10;   // amber: a vehicle this slow may run on

// Digit of a decimal code at place 1, 10, 100, ...: movement codes hold left,
// through and right at 100, 10 and 1.
inline int code_digit(int code, int place) {
    return (code / place) % 10;
}

// Digit vt (1..5, from the left) of a five-digit class code: 1 = class allowed.
inline int class_digit(int code, int vt) {
    int place = 1;
    for (int k = vt; k < kClasses; ++k) place *= 10;
    return code_digit(code, place);
}

// The stop-line braking of the speed update: the time (s) a constant
// deceleration takes to stop a vehicle at u km/h at a line x m ahead, standing
// 0.6 jam spacings short of it; and whether that can still stop it, the rate
// being within the hardest the braking attempts (2 m/s2). A vehicle past that
// point cannot stop for its stop code any more; a signal's clearance and a
// ramp meter's green let it go.
inline constexpr float kHardestBrakeRate = -7.2f; // km/h per s not attempted at a stop line
inline constexpr float kLineStandoff = 0.6f;      // jam spacings short of its line a vehicle stands
inline float           line_brake_time(float u, float x, float jam) {
              return 2.0f * u / kKmhPerMps <= 0.001f
                         ? 0.1f
                         : std::max(0.1f, 2.0f * (x - kLineStandoff * jam) / (u / kKmhPerMps));
}
inline bool stops_before_line(float u, float x) {
    return -u / line_brake_time(u, x, 0.0f) > kHardestBrakeRate;
}

} // namespace velm
