#pragma once
// Car following: the speed-spacing relation and its inverse, the vehicle's
// acceleration limit, and the speed update of every vehicle (vehpos1, declared
// in movement.h).
#include "core/model/sim.h"

#include <array>

namespace velm {

// Speed (km/h) at spacing hd (km) on the relation
//   h(u) = c1 + c2 / (sf - u) + c3 u   (km, u in km/h, sf the free speed),
// 0 at or below the jam spacing mhd (km). car is not used.
void fndspd(Sim& s, int car, float hd, float mhd, float c1, float c2, float c3, float sf,
            float& speed);

// Driving forces (N) returned by max_acc, f[1..7]: tractive force from power,
// adhesion limit, aerodynamic, rolling and grade resistance, usable tractive
// force, net force. f[0] is not used.
using ForceTable = std::array<float, 8>;

// Maximum acceleration amax (m/s2) of vehicle type vt at speed (km/h) on a
// grade (rise over run). A heavy type (kHeavyPowerToWeight or more) below its
// gear speed that stands (speed < 1) is taken as moving at 1 km/h: speed is
// raised in place. t, nl, dis and car are not used.
void max_acc(Sim& s, int t, int nl, float dis, int car, int vt, float& speed, float grade,
             float& amax, ForceTable& f);

// Driver dispersion factor of one dispersion parameter p for the driver draw
// z: exp(z p - p^2/2) for p < 0, 1 + z p for p > 0, 1 for p = 0, kept within
// kMinDispersion..kMaxDispersion.
float dispersion_factor(float p, float z);

// The thresholds where car following turns.
inline constexpr float kHeavyPowerToWeight = 60.0f; // kg/kW from which gear limits apply
inline constexpr float kMinDispersion = 0.667f;     // driver factors are kept in 0.667..1.5
inline constexpr float kMaxDispersion = 1.5f;
// km/h per s: stop-line braking gentler than this is left to car following.
inline constexpr float kComfortBrakeRate = -3.6f;
// s: within this of standing at its line, stop-line braking gentler than that
// rate takes over from car following all the same.
inline constexpr float kLineBrakeOnset = 2.0f;
// km/h per s: a slower link ahead that asks less than this is not slowed for.
inline constexpr float kAnticipationRate = 5.0f;

// The hardest a road vehicle brakes, m/s2 (0.8 g, what tyres give on a dry
// road). The speed update brakes harder only where the spacing to what is
// ahead demands it, and a lane change is accepted only where the follower in
// the target lane keeps a safe spacing braking no harder than this.
inline constexpr float kHardestBraking = 7.8448f;
// km/h lost in one tick braking that hard.
inline constexpr float kHardestStep = kHardestBraking * kKmhPerTickPerMps2;
// Jam spacings (of the gap over the leader's weight) down to which a vehicle
// braking at the hardest braking lets its spacing shrink rather than brake
// harder: well above half a jam spacing, where vehicles would overlap. A
// leader nearer than that, braking that hard, appeared too close to keep.
inline constexpr float kEmergencyJams = 0.625f;
// m/s2 a vehicle is taken to gain at least on its way to its stop line.
inline constexpr float kLeastGain = 0.5f;

// The spacing (m) at which car following stands a vehicle whose lane-change
// spacing factor is lanechan, on a link of jam spacing jam m: three quarters
// of the jam spacing plus lanechan times the last quarter.
inline float standstill_spacing(float jam, float lanechan) {
    return 0.75f * jam + 0.25f * jam * lanechan;
}

// m within which a vehicle braking at b m/s2 from the next tick must stop
// behind what it follows, `room` m ahead of where it stands and now at `lead`
// km/h, when that brakes at b too: the room and what the leader covers.
inline float stopping_reach(float room, float lead, float b) {
    const float vl = lead / kKmhPerMps;
    return room + vl * kSecondsPerTick + vl * vl / (2.0f * b);
}
// The highest speed (km/h) a vehicle may take for the next tick and still
// stop, braking at b m/s2 from then on, `room` m behind where what it follows
// stops when that, now at `lead` km/h, brakes at b too. 0 when no speed is
// (a stopping_reach of 0 or less). It depends on the reach alone: of two
// positive reaches the larger never gives the lower speed (just above 0 the
// speed may round a hair below 0).
float safe_speed(float room, float lead, float b);
// Whether u km/h is no faster than safe_speed(room, lead, b), without its
// square root: braking at b from the next tick the vehicle stops within the
// room and what the leader covers.
bool stops_within(float u, float room, float lead, float b);

// Whether a vehicle at u km/h, x m before its stop line, can still stop short
// of it braking no harder than the hardest braking: a stop told to it now is
// one it can make.
inline bool stops_at_bound(float u, float x) {
    return safe_speed(x, 0.0f, kHardestBraking) >= u - kHardestStep;
}

} // namespace velm
