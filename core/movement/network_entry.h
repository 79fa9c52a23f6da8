#pragma once
// What entering a link means for a vehicle, from its origin or from the link
// upstream.
#include "core/model/sim.h"

namespace velm {

// m from the start of its first link a new vehicle changes no lane: at most
// this, and a quarter of the link.
inline constexpr int kNoChangeMaxM = 50;

// Charges trip car (class vt) the toll in force on link l: the toll of its
// current link, its trip total and the toll a probe has not yet reported.
// The link's toll sums take it when the vehicle leaves the link.
void charge_link_toll(Sim& s, int car, int l, int vt);

} // namespace velm
