#pragma once
// Each trip's speed as a watch saw it at the tick before: a vehicle above a
// cap or an advisory it has just met is on its way down to it while it loses
// at least the stop-line braking rate's speed (2 m/s2) a tick, the rate at
// which caps and advisories are approached. Shared by the watches of the
// harmonisation and intersection-control scenarios.
#include "core/model/codes.h"
#include "core/model/sim.h"
#include "core/model/stop_codes.h"

#include <cstddef>
#include <vector>

namespace velm::support {

class SpeedMemory {
  public:
    // Trip car, now at u km/h, lost at least the stop-line braking rate's
    // speed since the tick before.
    bool slowing(const Sim& s, int car, float u) const {
        const auto i = static_cast<std::size_t>(car);
        if (i >= seen_.size()) return false;
        const Seen& w = seen_[i];
        return w.t10 == s.control.t10 - 1 &&
               u <= w.u + kHardestBrakeRate / kTicksPerSecond + kSlackKmh;
    }
    // The speeds of every vehicle on the network now, for the next tick.
    void remember(const Sim& s) {
        for (int l = 1; l <= s.link2.mlnum; ++l) {
            const int base = s.link2.nbqu(l);
            for (int k = 1; k <= s.link2.ntqu(l); ++k) {
                const int car = s.vehicle.big(base + k);
                const int vid = s.vehindx.vehid(car);
                if (car < 1 || vid < 1) continue;
                const auto i = static_cast<std::size_t>(car);
                if (i >= seen_.size()) seen_.resize(i + 1);
                seen_[i] = Seen{s.control.t10, s.vehplot.spd(vid, 1)};
            }
        }
    }

  private:
    static constexpr float kSlackKmh = 0.01f;
    struct Seen {
        int   t10 = -1;
        float u = 0.0f; // km/h
    };
    std::vector<Seen> seen_;
};

} // namespace velm::support
