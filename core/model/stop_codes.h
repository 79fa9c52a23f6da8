#pragma once
// Why a vehicle may not pass the end of its link this tick. The stop code
// vsigstp(vid, 1) is the sum of the reasons that apply (0 = may pass) and
// vsigstp(vid, 2) the speed, km/h, below which car following no longer brakes
// for the stop line. The lane-decision pass computes both for every vehicle
// (stop_line_decision, lane_decisions.h).
#include "core/model/codes.h"
#include "core/model/limits.h"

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

// What of stop code `code` (the sum of its reasons, as the last decision left
// it) still holds a vehicle once its link shows its movement green: a ramp
// meter, a refused gap, a stop not yet made at a sign and the amber; not a
// red, a barred movement or a turn on red, which that green has ended.
inline int holds_on_green(int code) {
    int rest = code_digit(code, 1) * kStopRampRed;
    if (code_digit(code, 10) >= kStopGapRefused / 10) rest += kStopGapRefused;
    if (code_digit(code, 1000) == kStopSignNotStopped / 1000) rest += kStopSignNotStopped;
    return rest + code / kStopAmber * kStopAmber;
}

// The stop-line braking of the speed update (core/control/line_braking.h).
inline constexpr float kHardestBrakeRate = -7.2f; // km/h per s not attempted at a stop line
inline constexpr float kLineStandoff = 0.6f;      // jam spacings short of its line a vehicle stands

} // namespace velm
