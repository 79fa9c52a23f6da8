#pragma once
// The time-to-collision projection of a vehicle and its leader over the next
// ten seconds in half-second steps.
//
// A vehicle standing in a queue for minutes carries a smoothed speed that has
// decayed into the subnormal floats, which every step of the projection would
// multiply, divide and subtract on the processor's slow path: project() takes
// the exact arithmetic of float_arithmetic.h for it, with the same figures.
#include "core/model/float_arithmetic.h"

namespace velm::ttc {

inline constexpr int   kSteps = 21;         // half-second steps over 0..10 s
inline constexpr float kStep = 0.5f;        // s
inline constexpr float kNoConflict = 11.0f; // s: the time to collision of a conflict at once

struct Projection {
    bool  conflict = false;
    float ttc = kNoConflict; // s
    float dv = 0.0f;         // follower minus leader speed at the conflict, m/s
};

// Constant speeds (mode 1), or speeds changed by each vehicle's acceleration
// at every step and floored at zero (mode 2). gap: the leader's position
// minus the follower's (m); v, vl in m/s; a, al in m/s2; h the threshold (m):
// a conflict is the first step whose spacing is h or less.
template <class F>
Projection project_with(int mode, float gap, float v, float vl, float a, float al, float h) {
    Projection p;
    float      xf = 0.0f, xl = gap;
    for (int k = 1; k <= kSteps; ++k) {
        const float tk = static_cast<float>(k - 1) * kStep;
        if (mode == 2) {
            if (k > 1) {
                xf = F::add(xf, F::mul(v, kStep));
                xl = F::add(xl, F::mul(vl, kStep));
                v = F::floored(F::add(v, F::mul(a, kStep)));
                vl = F::floored(F::add(vl, F::mul(al, kStep)));
            }
        } else {
            xf = F::div(F::mul(static_cast<float>(k - 1), v), 2.0f);
            xl = F::add(F::div(F::mul(static_cast<float>(k - 1), vl), 2.0f), gap);
        }
        if (F::le(F::sub(xl, xf), h)) {
            p.conflict = true;
            p.dv = F::sub(v, vl);
            // A vehicle already within the threshold keeps the no-conflict
            // time: its weight is that of the latest bin.
            if (tk > 0.0f) p.ttc = tk;
            return p;
        }
    }
    return p;
}

inline Projection project(int mode, float gap, float v, float vl, float a, float al, float h) {
    if (any_subnormal(gap, v, vl, a, al, h)) [[unlikely]]
        return project_with<ExactFloat>(mode, gap, v, vl, a, al, h);
    return project_with<PlainFloat>(mode, gap, v, vl, a, al, h);
}

} // namespace velm::ttc
