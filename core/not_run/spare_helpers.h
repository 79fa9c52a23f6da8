#pragma once
// Helpers of the network readers, the tree search and the platoon model
// that no step of a run calls.
#include "core/model/sim.h"

#include <span>
#include <string>
#include <string_view>

namespace velm {

// The name in a record line: from the first character in columns 2..90 that
// is not a blank, tab, digit, ".", "-" or "+", cut to 40 characters.
void getname(Sim& s, std::string_view hold, std::string& linkname);

// Restores the ascending label order of the candidate list stack[0..tstack-1]
// after one append or one label decrease (labels ttime by link number).
void sortsta2(Sim& s, int mlin, int tstack, std::span<int> stack, std::span<const float> ttime);

// Time derivative of a vehicle state: res_x = v, res_v = a.
void veh_motion(float x, float v, float a, float& res_x, float& res_v);

} // namespace velm
