#pragma once
// Lane choice and lane changing: every candidate lane is scored by the speed
// the vehicle could drive in it plus its preferences, the best lane is taken
// one lane at a time, and a change is accepted only when the safety and
// comfort rules allow it. The entries the lane-decision pass calls are
// declared in lane_decisions.h (lane_choice, lane_spacing_factor).
#include "core/movement/lane_decisions.h"

namespace velm {

// Least gap at a change, in jam spacings x |pcu| of the vehicle in front: car
// following keeps 0.75 jam spacing plus the rest divided by lanechan >= 0.5,
// so no follower holds less than 0.875 jam spacing behind its leader after a
// change, whichever of the two changed lanes. A vehicle entering a lane at a
// node cuts in no closer than this in front of another approach's vehicle.
inline constexpr float kLeastLagGap = 0.875f;

// The last metres of a link of len m in which a vehicle with no need to
// change lanes keeps its lane: its last fifth up to 100 m, else 20 m.
inline constexpr float kFifthZoneUpToM = 100.0f;
inline constexpr float kFinalZoneM = 20.0f;

inline float final_change_zone(float len) {
    return len <= kFifthZoneUpToM ? len / 5.0f : kFinalZoneM;
}

// Current-lane bonus (km/h) of a vehicle at speed spd (km/h) with passenger-car
// weight pcu: min(absolute + relative x spd, cap) x sqrt(|pcu|).
float lane_inertia(const Sim& s, float spd, float pcu);

// The lane-bias index by link (mod_lanebias: bias_first, bias_next), built
// when the rule count changed since the last build.
void index_lane_bias(Sim& s);

} // namespace velm
