// Time-to-collision statistics, once per simulated second: each vehicle and
// its leader are projected over the next ten seconds in half-second steps,
// and a vehicle whose spacing falls to half the link's jam spacing is in
// conflict, weighted by how soon the conflict comes.
#include "core/energy/energy.h"
#include "core/model/codes.h"
#include "core/reports/reports.h"
#include "core/reports/ttc_projection.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velm {

namespace {

inline constexpr float kSpeedBinSpan = 120.0f;   // m/s spanned by speed-difference bins 1..7
inline constexpr int   kSquaredAcceleration = 2; // travelsum flag: grid measure 5
inline constexpr int   kConflictWeight = 3;      // travelsum flag: grid measure 6
inline constexpr std::array<float, 5> kNoMoe{};  // travelsum's moe, unused by those flags

// km/h to m/s; a speed that has decayed into the subnormal floats without the
// processor's slow path (the same bits).
float metres_per_second(float kmh) {
    return any_subnormal(kmh) ? ExactFloat::div(kmh, kKmhPerMps) : kmh / kKmhPerMps;
}

// Segment 1..20 of the link for a position x (m) on a link of `km` km; a
// position off the link counts on its end segment.
int segment(float x, float km) {
    const float g = 1.0f + static_cast<float>(kLinkSegments - 1) * (x / kMetresPerKm / km);
    return std::clamp(static_cast<int>(std::clamp(g, 0.0f, static_cast<float>(kLinkSegments))), 1,
                      kLinkSegments);
}

} // namespace

void comp_tcol(Sim& s, int mode) {
    const auto& l2 = s.link2;
    const auto& vp = s.vehplot;
    auto&       tc = s.timcol;
    for (int i = 1; i <= l2.mlnum; ++i) {
        const int   n = l2.ntqu(i);
        const float km = s.link4.llength(i);
        if (n <= 0 || !(km > 0.0f)) continue;
        const float h = s.link5.minhd(i, 1) / 2.0f;
        for (int k = 1; k <= n; ++k) {
            const int   car = s.vehicle.big(l2.nbqu(i) + k);
            const int   vid = s.vehindx.vehid(car);
            const float x = vp.dis(vid, 1);
            const float a = s.vehicle.vacc(vid, 1);
            const bool  drawn = vp.drawn(vid) == 1;
            const int   g = segment(x, km);
            tc.lin_tcol(i, g, 1) += a * a;
            if (drawn)
                travelsum(s, kSquaredAcceleration, kNoMoe, vp.xq(vid, 1), vp.yq(vid, 1), a * a);

            const ttc::Projection p =
                ttc::project(mode, vp.pre_spd(vid, 1) - x, metres_per_second(vp.spd(vid, 4)),
                             metres_per_second(vp.pre_spd(vid, 2)), a, vp.pre_spd(vid, 3), h);
            if (!p.conflict) continue;
            const float w = std::exp(-p.ttc);
            tc.lin_tcol(i, g, 2) += w;
            const int   tbin = std::clamp(static_cast<int>(2.0f * p.ttc), 1, kTtcBins);
            const float sb = 1.0f + p.dv * static_cast<float>(kSpeedDiffBins - 1) / kSpeedBinSpan;
            const int   sbin =
                static_cast<int>(std::clamp(sb, 1.0f, static_cast<float>(kSpeedDiffBins)));
            tc.fr_tcol(tbin, sbin) += 1.0f;
            const float risk = w * p.dv * p.dv;
            tc.veh_tcol(car, 1) += risk;
            tc.veh_tcol(car, 2) += risk;
            tc.tot_tcol += risk;
            if (drawn) travelsum(s, kConflictWeight, kNoMoe, vp.xq(vid, 1), vp.yq(vid, 1), w);
        }
    }
}

} // namespace velm
