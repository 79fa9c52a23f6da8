#pragma once
// Small helpers the input readers of every subsystem share: whole-number
// fields, coded links and signals, titles cut to their width.
#include "core/base/run_files.h"
#include "core/model/sim.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

namespace velm::netin {

// Largest magnitude a whole-number field holds. The range is symmetric so that
// the negation or absolute value of any stored value is itself a value.
inline constexpr int kWholeLimit = INT_MAX;

// A real stored as an integer: truncated toward zero, and saturated at
// -kWholeLimit..kWholeLimit so that an absurd value (node 3e9) stays out of
// range instead of wrapping. Callers range-check the result.
inline int trunc_sat(double v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    if (t >= static_cast<double>(kWholeLimit)) return kWholeLimit;
    if (t <= -static_cast<double>(kWholeLimit)) return -kWholeLimit;
    return static_cast<int>(t);
}

// True when v truncated toward zero lies within lo..hi: the range check of a
// count, rate, duration or time made in double, before it becomes an integer.
inline bool whole_within(double v, double lo, double hi) {
    if (!std::isfinite(v)) return false;
    const double t = std::trunc(v);
    return t >= lo && t <= hi;
}

// A whole-number field of any value: within -kWholeLimit..kWholeLimit.
inline bool whole_fits(double v) {
    return whole_within(v, -static_cast<double>(kWholeLimit), static_cast<double>(kWholeLimit));
}

// A link the network codes: a number of the link file with a length.
inline bool link_coded(const Sim& s, int l) {
    return l >= 1 && l <= kMaxLinks && l <= s.link2.mlnum && s.link4.llength(l) >= 0.0f;
}

// A signal the plan in force codes.
inline bool signal_coded(const Sim& s, int sig) {
    return sig >= 1 && sig <= kMaxSignals && sig <= s.signal.msignal && s.signal.cycle(sig) >= 0.0f;
}

// The first n characters of a text, without trailing blanks.
inline std::string first_chars(std::string_view text, std::size_t n) {
    std::string_view t = text.substr(0, std::min(n, text.size()));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return std::string(t);
}

} // namespace velm::netin
