// The cruising-speed search and the mesoscopic link helpers.
#include "core/not_run/meso_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

// With no mass the cruising cost is al0/v + k v^2, k = al1 b2 / 3600, and
// b2 = 0.047285 for af = cd = ch = 1. al1 below makes k = 1, so the value at
// n + 1 is not lower than at n once al0 <= n (n + 1) (2n + 1).
constexpr double kUnitK = 3600.0 / 0.047285;

TEST(CruisingSpeed, StopsAtTheFirstSpeedWhoseValueIsNotLower) {
    struct Case {
        double al0, al1;
        int    want;
    } cases[] = {
        {2000.0, kUnitK, 11},         // falls to 10 km/h (1710 < 2000 <= 2310), 11 is not lower
        {1.0, kUnitK, 2},             // already rising at 2 km/h
        {20000.0, kUnitK, 1},         // the first value is not below the starting best of 10000
        {5.0, 0.0, kCruiseSearchTop}, // never rises: the search gives up at its top speed
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            determine_best_cruising_velocity(0, 9.81, 0, 1.2, 1, 1, 1, 0, 0, 0, c.al0, c.al1, 0),
            c.want)
            << c.al0;
}

TEST(CruisingSpeed, FuelPerDistanceIsTheFuelRateOverTheSpeed) {
    // Worked by hand in SI units: the resistance F (N) at v km/h needs the
    // power P = F v / 3.6 W; the fuel rate al0 + al1 P + al2 P^2 (P in kW)
    // over the speed is the fuel per distance.
    struct Case {
        double v, b_bar, b3, b2, al0, al1, al2, want;
    } cases[] = {
        // 360 N at 10 m/s: 3.6 kW; (1 + 2 x 3.6 + 3 x 12.96)/36 = 47.08/36.
        {36, 360, 0, 0, 1, 2, 3, 47.08 / 36},
        // 100 + 5 x 72 + 0.5 x 72^2 = 3052 N at 20 m/s: 61.04 kW;
        // 0.5 + 0.1 x 61.04 + 0.001 x 3725.8816 = 10.3298816 over 72 km/h.
        {72, 100, 5, 0.5, 0.5, 0.1, 0.001, 10.3298816 / 72},
        // Idling alone: 7.2 over 36 km/h.
        {36, 500, 2, 0.3, 7.2, 0, 0, 0.2},
        // Power alone, linear in it: 1000 N at 25 m/s is 25 kW; 0.2 x 25 / 90.
        {90, 1000, 0, 0, 0, 0.2, 0, 5.0 / 90},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(funcx(c.v, c.al0, c.al1, c.al2, c.b2, c.b_bar, c.b3), c.want,
                    1e-12 + 1e-9 * c.want)
            << c.v << " km/h, " << c.b_bar << " N";
}

// The mesoscopic relation of a link with vf 100, vc 80 km/h, qc 2000 veh/h
// and kj 120 veh/km is the link set-up's, worked by hand: spacing
// 1/128 + 5/96/(100 - u) + 71 u/192000 km at u km/h.
TEST(MesoLink, MeanSpeedAtKnownDensitiesOfTheWorkedLink) {
    const auto k = compute_meso_const_single(100, 80, 2000, 120);
    ASSERT_TRUE(k);
    const struct {
        double spacing_m, speed;
    } known[] = {{1000.0 / 120, 0},  {15.859375, 20}, {23.472222222, 40},
                 {31.302083333, 60}, {40, 80},        {46.302083333, 90}};
    for (const auto& p : known)
        EXPECT_NEAR(compute_avg_spd(100, 1000 / p.spacing_m, *k), p.speed, 1e-6) << p.spacing_m;
    EXPECT_EQ(compute_avg_spd(100, 0, *k), 100.0);
    EXPECT_EQ(compute_avg_spd(100, 200, *k), 0.0) << "denser than jam: standing";
}

TEST(MesoLink, MeanSpeedGivesThePeakFlowAtCapacity) {
    struct Case {
        double uf, uc, qc, kj;
    } cases[] = {
        {100, 60, 2000, 120},
        {80, 50, 1800, 140},
        {100, 50, 2500, 100}, // c3 = 0: the relation is linear in speed
    };
    for (const auto& c : cases) {
        const auto k = compute_meso_const_single(c.uf, c.uc, c.qc, c.kj);
        ASSERT_TRUE(k);
        double peak = 0, peak_density = 0, before = c.uf;
        for (double d = 0.5; d < c.kj; d += 0.5) {
            const double u = compute_avg_spd(c.uf, d, *k);
            ASSERT_LT(u, before) << c.qc << " at " << d;
            before = u;
            if (d * u > peak) {
                peak = d * u;
                peak_density = d;
            }
        }
        SCOPED_TRACE(c.qc);
        EXPECT_NEAR(peak, c.qc, 0.001 * c.qc);
        EXPECT_NEAR(peak_density, c.qc / c.uc, 1.0);
        EXPECT_NEAR(compute_avg_spd(c.uf, c.qc / c.uc, *k), c.uc, 1e-9);
        EXPECT_NEAR(compute_avg_spd(c.uf, c.kj, *k), 0, 1e-9);
    }
    const auto lin = compute_meso_const_single(100, 50, 2500, 100);
    ASSERT_TRUE(lin);
    EXPECT_EQ(lin->c3, 0.0);
    EXPECT_NEAR(compute_avg_spd(100, 20, *lin), 80.0, 1e-9);
}

TEST(MesoLink, ConstantsHeadwaysAndDurationRefuseUnusableInput) {
    EXPECT_FALSE(compute_meso_const_single(100, 0, 2000, 120));
    EXPECT_FALSE(compute_meso_const_single(100, 60, 0, 120));
    EXPECT_FALSE(compute_meso_const_single(100, 60, 2000, -1));
    EXPECT_FALSE(compute_meso_const_single(50, 60, 2000, 120)); // capacity above free speed
    EXPECT_FALSE(compute_duration_in_dc(0, 100));
    EXPECT_FALSE(get_traffic_light_headway(30, 0, 1800, 2));
    EXPECT_FALSE(get_stop_sign_headway(900, 0));
    EXPECT_FALSE(get_yield_sign_headway(0, 1, 1800));

    EXPECT_DOUBLE_EQ(*compute_duration_in_dc(10, 100), 100.0);
    EXPECT_DOUBLE_EQ(*get_traffic_light_headway(30, 60, 1800, 2), 1.0 / 1800);
    EXPECT_DOUBLE_EQ(*get_stop_sign_headway(900, 2), 1.0 / 1800);
    const double q0 = 0.2, tf = 1.0 / 0.5;
    EXPECT_DOUBLE_EQ(*get_yield_sign_headway(q0, 2, 0.5),
                     1 / (2 * q0 * std::exp(-q0 / 4.5) / (1 - std::exp(-q0 / tf))));
}

TEST(MesoLink, TablesAllocatedOnceAndFilledFromCodedLinks) {
    auto s = std::make_unique<Sim>();
    s->link2.mlnum = 3;
    auto&        sv = s->link1.spdvol;
    const double p[4] = {100, 60, 2000, 120}; // uf, uc, qc, kj
    for (int l : {1, 2}) {
        s->link4.llength(l) = 0.5f;
        sv(l, 7) = static_cast<float>(p[0]);
        sv(l, 4) = static_cast<float>(p[1]);
        sv(l, 6) = static_cast<float>(p[2]);
        sv(l, 5) = static_cast<float>(p[3]);
    }
    sv(2, 4) = 0.0f; // no speed at capacity: no relation
    // link 3 is not coded

    EXPECT_TRUE(meso_initialize_parameters(*s)); // not allocated yet
    EXPECT_FALSE(meso_allocate_memory(*s));
    EXPECT_EQ(s->meso.c3.hi(), 3);
    ASSERT_FALSE(meso_initialize_parameters(*s));

    const auto second = meso_allocate_memory(*s);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "Attempting to allocate already allocated variable");
    EXPECT_EQ(s->meso.c3.hi(), 3); // the filled tables are kept

    const auto k = compute_meso_const_single(p[0], p[1], p[2], p[3]);
    ASSERT_TRUE(k);
    EXPECT_FLOAT_EQ(s->meso.const_1(1), static_cast<float>(k->const_1));
    EXPECT_FLOAT_EQ(s->meso.const_2(1), static_cast<float>(k->const_2));
    EXPECT_FLOAT_EQ(s->meso.const_3(1), static_cast<float>(k->const_3));
    EXPECT_FLOAT_EQ(s->meso.c3(1), static_cast<float>(k->c3));
    EXPECT_EQ(s->meso.uf(1), 100.0f);
    for (int l : {2, 3}) {
        EXPECT_EQ(s->meso.c3(l), 0.0f) << l;
        EXPECT_EQ(s->meso.uf(l), 0.0f) << l;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
