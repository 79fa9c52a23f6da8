#pragma once
// Every trip of a run in exactly one state: not yet due, waiting at its
// origin, on the network (on exactly one link list), arrived, or given up;
// and the run's own counts of trips en route and arrived agree with the
// link lists and the trip table. Called once a second by the scenario and
// whole-hour checks.
#include "core/model/sim.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velm::support {

inline constexpr float kTripAbandoned = 604800.f; // strtrp(car, 2) of a trip given up at its origin
inline constexpr float kTripWaiting = -1.f;       // strtrp(car, 2) of a trip waiting at its origin

struct TripStates {
    int on = 0, arrived = 0, abandoned = 0;
};

// Looks at every trip at second t; each fault found goes to `fault`. `seen`
// is scratch space, kept by the caller so that a second allocates nothing
// once it has grown.
template <class Fault>
TripStates check_trip_states(const Sim& s, std::vector<int>& seen, Fault&& fault) {
    const auto& v = s.vehicle;
    const int   t = s.control.t;
    seen.assign(static_cast<std::size_t>(s.set2.tdemand) + 1, 0);
    int on_lists = 0;
    for (int l = 1; l <= s.link2.mlnum; ++l) {
        const int n = s.link2.ntqu(l);
        for (int i = 1; i <= n; ++i) {
            const int car = v.big(s.link2.nbqu(l) + i);
            if (car < 1 || car > s.set2.tdemand) {
                fault("link " + std::to_string(l) + " lists trip " + std::to_string(car));
                continue;
            }
            ++seen[static_cast<std::size_t>(car)];
            ++on_lists;
        }
    }
    TripStates out;
    for (int car = 1; car <= s.set2.tdemand; ++car) {
        const float sched = v.strtrp(car, 1);
        const float state = v.strtrp(car, 2);
        const bool  is_arrived = v.dept(car) == -1.f;
        const bool  is_gone = state == kTripAbandoned || sched == -1.f;
        const bool  is_waiting = state == kTripWaiting;
        const bool  is_on = state >= 0.f && state != kTripAbandoned && !is_arrived;
        const int   listed = seen[static_cast<std::size_t>(car)];
        if (is_on) ++out.on;
        if (is_arrived) ++out.arrived;
        if (is_gone) ++out.abandoned;
        if (listed != (is_on ? 1 : 0))
            fault("trip " + std::to_string(car) + " is on " + std::to_string(listed) +
                  " link lists in state " + std::to_string(state));
        // A trip due for more than one second has left the not-departed state.
        if (sched >= 0.f && sched < static_cast<float>(t - 1)) {
            const int states = int(is_arrived) + int(is_gone) + int(is_waiting) + int(is_on);
            if (states != 1)
                fault("trip " + std::to_string(car) + " due at " + std::to_string(sched) +
                      " is in " + std::to_string(states) + " states (state " +
                      std::to_string(state) + ")");
        }
    }
    if (out.on != on_lists)
        fault(std::to_string(out.on) + " trips on the network, " + std::to_string(on_lists) +
              " on the link lists");
    if (out.on != s.set1.tenr)
        fault("tenr " + std::to_string(s.set1.tenr) + " but " + std::to_string(out.on) +
              " trips on the network");
    if (out.arrived != s.set1.tarr)
        fault("tarr " + std::to_string(s.set1.tarr) + " but " + std::to_string(out.arrived) +
              " trips arrived");
    return out;
}

} // namespace velm::support
