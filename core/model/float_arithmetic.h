#pragma once
// Float expressions evaluated by an arithmetic policy: the processor's own
// (PlainFloat), or the same bits computed through doubles (ExactFloat, see
// exact_float.h). A value that has decayed into the subnormal floats (the
// smoothed speed of a vehicle standing for minutes) sends every multiply,
// divide or add on it down the processor's slow path, tens of times slower
// than a normal one; a once-a-second statistic that works through a few dozen
// operations on such a value takes ExactFloat for it and gives the same
// figures.
#include "core/model/exact_float.h"

#include <algorithm>

namespace velm {

struct PlainFloat {
    static float mul(float a, float b) { return a * b; }
    static float div(float a, float b) { return a / b; }
    static float add(float a, float b) { return a + b; }
    static float sub(float a, float b) { return a - b; }
    static bool  le(float a, float b) { return a <= b; }
    static float floored(float a) { return std::max(0.0f, a); }
};

// Each operation exact in double and rounded once to float; a difference is
// the sum with the negated operand, and a comparison of the exact doubles is
// the comparison of the floats.
struct ExactFloat {
    static float mul(float a, float b) { return exact_float_detail::times(a, b); }
    static float div(float a, float b) { return exact_float_detail::over(a, b); }
    static float add(float a, float b) { return exact_float_detail::plus(a, b); }
    static float sub(float a, float b) { return exact_float_detail::plus(a, -b); }
    static bool  le(float a, float b) {
         return exact_float_detail::widen(a) <= exact_float_detail::widen(b);
    }
    static float floored(float a) { return 0.0 < exact_float_detail::widen(a) ? a : 0.0f; }
};

// True when any of the values is subnormal.
template <class... T> bool any_subnormal(T... x) {
    return (exact_float_detail::subnormal(x) || ...);
}

} // namespace velm
