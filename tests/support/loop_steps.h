#pragma once
// The steps of the time loop that tests act at, taken from the loop's own
// rows. An observer that waited for a step the loop no longer has would see
// nothing and pass; here a step renamed or dropped stops the test program at
// its start, naming the step.
#include "core/driver/time_loop.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velm::testing {

inline std::string_view loop_step_named(std::string_view name) {
    const RunStep* step = loop_step(name);
    if (step == nullptr) {
        std::fprintf(stderr, "the time loop has no step named %.*s\n",
                     static_cast<int>(name.size()), name.data());
        std::abort();
    }
    return step->name;
}

namespace step {
inline const std::string_view sub_dyn_lnk_spd_ctrl = loop_step_named("sub_dyn_lnk_spd_ctrl");
inline const std::string_view moveveh = loop_step_named("moveveh");
inline const std::string_view enternet = loop_step_named("enternet");
inline const std::string_view srtque = loop_step_named("srtque");
inline const std::string_view vehpos5 = loop_step_named("vehpos5");
inline const std::string_view vehpos1 = loop_step_named("vehpos1");
inline const std::string_view det_sum = loop_step_named("det_sum");
} // namespace step

} // namespace velm::testing
