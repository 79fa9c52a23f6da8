#pragma once
// Control type at each link end for gap acceptance, and the global
// gap-acceptance defaults.
#include "core/model/array.h"
#include "core/model/limits.h"

#include <algorithm>
#include <cmath>

namespace velm {

// stopsign codes.
inline constexpr int kNoControl = 0;
inline constexpr int kSignalised = 1;
inline constexpr int kYieldSign = 2;
inline constexpr int kStopSign = 3;

// Whether a stopsign code is a stop or yield sign.
inline constexpr bool is_sign(int control) {
    return control == kYieldSign || control == kStopSign;
}

// The base gap of a driver, the least lag it accepts in front of an opposing
// vehicle, is the critical gap less this (s), times its |pcu|.
inline constexpr float kGapBaseCut = 2.0f;
// That lag for a critical gap of `gap` (0.01 s, a link's first gap field).
inline float critical_lag(int gap, float pcu) {
    return std::fabs(pcu) * std::max(0.0f, static_cast<float>(gap) / 100.0f - kGapBaseCut);
}
// Movement code of a protected left turn: it yields to no one.
inline constexpr int kProtectedLeft = 100;
// Critical gap and gap decay interval (0.01 s) of a link whose fields 14 and
// 15 are 0 0: neither the defaults below nor "ops_gaps.dat"'s header change
// them.
inline constexpr int kUncodedGap = 450;
inline constexpr int kUncodedDecay = 10000;

struct mod_opsgap {
    Array1<int> stopsign{"stopsign", kMaxLinks}; // 0 none, 1 signal, 2 yield, 3 stop sign
    float       ogapdef = 4.0f;                  // default critical gap, s
    float       ogapdec = 120.0f;                // default gap decay interval, s
    float       ogapcov = 0.0f; // coefficient of variation of the critical gap among drivers

    void reset() {
        stopsign.zero();
        ogapdef = 4.0f;
        ogapdec = 120.0f;
        ogapcov = 0.0f;
    }
};

} // namespace velm
