// Cruising-fuel search and mesoscopic link helpers.
#include "core/not_run/meso_helpers.h"

#include "core/network/speed_spacing.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velm {

namespace {
// One newton at one km/h carries 1/3.6 W, so N × km/h divided by 3600 gives kW.
constexpr double kKwPerNKmh = 1.0 / 3600.0;    // N x km/h -> kW
// The square of the kW factor: 3600² = 1.296e7.
constexpr double kKw2PerNKmh2 = 1.0 / 1.296e7; // (N x km/h)^2 -> kW^2
constexpr double kAirTerm = 0.047285;          // half the air density over 3.6^2
constexpr double kCruiseStart = 10000.0;       // the search's starting best value
constexpr double kYieldCriticalGap = 4.5;      // tc of the yield-sign headway
} // namespace

// Each term is an hourly rate divided by v. The power r·v/3600 kW over v leaves r/3600, and
// (r·v)²/1.296e7 over v leaves r²·v/1.296e7, so the result falls with speed through al0/v and
// rises through the resistance terms.
double funcx(double v, double al0, double al1, double al2, double b2, double b_bar, double b3) {
    const double r = b_bar + b3 * v + b2 * v * v; // N
    return al0 / v + al1 * r * kKwPerNKmh + al2 * r * r * v * kKw2PerNKmh2;
}

// The fourth argument is not read; the air term b2 uses the fixed kAirTerm in its place.
int determine_best_cruising_velocity(double m, double g, double theta, double, double cd, double ch,
                                     double af, double cr0, double cr1, double cr2, double al0,
                                     double al1, double al2) {
    // Grade force; together with the speed-independent rolling term b4 it forms b_bar, while b3
    // (cr1) scales with v and b2 with v².
    const double b1 = m * g * std::sin(theta);
    const double b2 = af * cd * kAirTerm * ch;
    const double b3 = cr1 * m * g * std::cos(theta) * cr0 / 1000.0;
    const double b4 = cr2 * m * g * std::cos(theta) * cr0 / 1000.0;
    const double b_bar = b1 + b4;
    double       best = kCruiseStart;
    int          v = 1;
    // Stops at the first speed whose value is not below the previous best, so the result is one
    // step past the lowest value. For values 5, 4, 4.5 at 1, 2, 3 km/h it returns 3. A NaN also
    // ends the search, and with no rise it returns kCruiseSearchTop.
    for (; v < kCruiseSearchTop; ++v) {
        const double res = funcx(v, al0, al1, al2, b2, b_bar, b3);
        if (!(res < best)) break;
        best = res;
    }
    return v;
}

std::optional<MesoConst> compute_meso_const_single(double uf, double uc, double qc, double kj) {
    // The negated test also rejects NaN parameters.
    if (!(uf > 0 && uc > 0 && qc > 0 && kj > 0) || uc > uf) return std::nullopt;
    MesoConst  k;
    const auto fit = fit_speed_spacing<double>(uf, uc, qc, kj);
    k.c1 = fit.c1;
    k.c2 = fit.c2;
    k.c3 = fit.c3;
    // const_1..const_3 are the terms of the quadratic in u that compute_avg_spd solves when c3 is
    // non-zero.
    k.const_1 = uf * k.c3 - k.c1;
    k.const_2 = -2 * k.c1 - 2 * uf * k.c3;
    k.const_3 = 2 * uf * k.c1 * k.c3 + 4 * k.c3 * k.c2 + k.c1 * k.c1 + uf * uf * k.c3 * k.c3;
    return k;
}

double compute_avg_spd(double uf, double density, const MesoConst& k) {
    // An empty or negative density gives free-flow speed.
    if (density <= 0) return uf;
    double u;
    if (k.c3 == 0) {
        // 1/density = c1 + c2/(uf - u): linear in u.
        const double gap = 1 - k.c1 * density;
        // A gap of zero or less means the density is at or past 1/c1, where no positive speed
        // fits, so the speed is 0.
        u = gap > 0 ? uf - k.c2 * density / gap : 0.0;
    } else {
        const double root = 1 + k.const_2 * density + k.const_3 * density * density;
        // A slightly negative discriminant from rounding is raised to 0 before the square root.
        u = (density * k.const_1 + 1 - std::sqrt(std::max(root, 0.0))) / (2 * k.c3 * density);
    }
    return std::clamp(u, 0.0, uf);
}

std::optional<double> compute_duration_in_dc(double avg_spd_ms, double length_m) {
    if (!(avg_spd_ms > 0)) return std::nullopt;
    // Metres over m/s gives seconds, and ×10 gives tenths; 100 m at 10 m/s gives 100.
    return length_m / avg_spd_ms * 10.0;
}

std::optional<double> get_traffic_light_headway(double green_time, double cycle_length,
                                                double saturation_flow_rate, int nb_lanes) {
    if (!(green_time > 0 && cycle_length > 0 && saturation_flow_rate > 0 && nb_lanes > 0))
        return std::nullopt;
    // Lanes times the green share of the cycle times saturation flow; 30 s green of 60 s, 1800
    // veh/h and 2 lanes give 1/1800 h.
    return 1.0 / (nb_lanes * green_time / cycle_length * saturation_flow_rate);
}

std::optional<double> get_stop_sign_headway(double saturation_flow_rate, int nb_lanes) {
    if (!(saturation_flow_rate > 0 && nb_lanes > 0)) return std::nullopt;
    return 1.0 / (nb_lanes * saturation_flow_rate);
}

std::optional<double> get_yield_sign_headway(double opposing_flow_rate, int nb_lanes,
                                             double saturation_flow_rate) {
    if (!(opposing_flow_rate > 0 && saturation_flow_rate > 0 && nb_lanes > 0)) return std::nullopt;
    const double q0 = opposing_flow_rate;
    const double tf = 1.0 / saturation_flow_rate;
    return 1.0 / (nb_lanes * q0 * std::exp(-q0 / kYieldCriticalGap) / (1 - std::exp(-q0 / tf)));
}

std::optional<std::string> meso_allocate_memory(Sim& s) {
    auto& m = s.meso;
    // Reported before anything is touched, so the existing tables stay as they are.
    if (m.allocated) return std::string("Attempting to allocate already allocated variable");
    const int n = s.link2.mlnum;
    try {
        // All seven tables are built in a local object and moved in only after every allocation
        // has succeeded, so a bad_alloc leaves s.meso unchanged.
        mod_meso fresh;
        fresh.const_1 = Array1<float>("const_1", n);
        fresh.const_2 = Array1<float>("const_2", n);
        fresh.const_3 = Array1<float>("const_3", n);
        fresh.c3 = Array1<float>("c3", n);
        fresh.uf = Array1<float>("uf", n);
        fresh.density = Array1<float>("density", n);
        fresh.length = Array1<float>("length", n);
        fresh.allocated = true;
        m = std::move(fresh);
    } catch (const std::bad_alloc&) {
        // The size of the seven float tables of n links; n = 1000 with 4-byte floats reports
        // 28000.
        const unsigned long bytes = 7ul * static_cast<unsigned long>(n) * sizeof(float);
        return "Error allocating " + std::to_string(bytes) + " bytes";
    }
    return std::nullopt;
}

std::optional<std::string> meso_initialize_parameters(Sim& s) {
    auto& m = s.meso;
    if (!m.allocated) return std::string("The mesoscopic link tables are not allocated");
    const auto& spdvol = s.link1.spdvol;
    // Every table has the same length n, so the bound of c3 covers all of them.
    for (int l = 1; l <= m.c3.hi(); ++l) {
        m.density(l) = 0.0f;
        m.length(l) = 0.0f;
        m.const_1(l) = m.const_2(l) = m.const_3(l) = m.c3(l) = m.uf(l) = 0.0f;
        // A link with a negative length keeps the zeros just written.
        if (s.link4.llength(l) < 0.0f) continue;
        const auto k =
            compute_meso_const_single(spdvol(l, sv::kFreeSpeed), spdvol(l, sv::kCapacitySpeed),
                                      spdvol(l, sv::kSaturationFlow), spdvol(l, sv::kJamDensity));
        // Parameters that compute_meso_const_single rejects also leave the link at zeros.
        if (!k) continue;
        m.const_1(l) = static_cast<float>(k->const_1);
        m.const_2(l) = static_cast<float>(k->const_2);
        m.const_3(l) = static_cast<float>(k->const_3);
        m.c3(l) = static_cast<float>(k->c3);
        m.uf(l) = spdvol(l, sv::kFreeSpeed);
    }
    return std::nullopt;
}

} // namespace velm
