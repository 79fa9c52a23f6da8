// Crash-risk exposure: the rate by the link's free speed, the severity and
// damage split by the vehicle's speed, the per-trip and per-link sums of the
// per-second update, and the optional accident-rate file.
#include "core/reports/crash_exposure.h"
#include "core/reports/reports.h"

#include "support/memory_run.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velm {
namespace {

using support::contains;
using support::count_of;
using support::MemoryRun;

// Only element 0, the crash amount, is kept, and the vehicle speed is held at 50 so that only the
// link's free speed changes between calls.
float crashes(float freespd) {
    return crash_amounts(freespd, 50.0f)[0];
}

TEST(CrashRate, FollowsTheFreeSpeedWithinTheFittedSpeeds) {
    // These match the exposure formula of the two-vehicle test with km/h divided by 1.6: 100 km/h
    // is 62.5 mph, and exp(-2.419018 - 0.02017025 * 62.5) = exp(-3.6797) ≈ 0.02523.
    const struct { float freespd, rate; } cases[] = {{100.0f, 0.025232f}, {50.0f, 0.04739f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freespd);
        EXPECT_NEAR(crashes(c.freespd), c.rate, 2e-5f);
    }
    // Below 20 mph and above 120 mph the rate holds its edge value.
    EXPECT_FLOAT_EQ(crashes(5.0f), crashes(32.0f));
    // A free speed of zero is held at the 20-mph (32 km/h) edge like any other low speed.
    EXPECT_FLOAT_EQ(crashes(0.0f), crashes(32.0f));
    EXPECT_FLOAT_EQ(crashes(250.0f), crashes(192.0f));
    // Within the fitted range the rate falls as the free speed rises.
    EXPECT_GT(crashes(40.0f), crashes(120.0f));

    // The rate per vehicle-km is the rate per vehicle-second over the km of a second.
    std::array<float, kCrashRateEquations> rate{}, rate2{};
    // At 80 km/h a second covers 80 / 3600 ≈ 0.0222 km, so each rate2 should be 45 times its rate.
    acc_rat(80.0f, rate, rate2);
    for (int r = 0; r < kCrashRateEquations; ++r)
        EXPECT_NEAR(rate2[static_cast<std::size_t>(r)],
                    rate[static_cast<std::size_t>(r)] * 3600.0f / 80.0f, 1e-6f)
            << r + 1;
}

// 48 km/h is 30 mph, so a vehicle at rest must get exactly the 30-mph shares.
TEST(CrashShares, StandstillCountsAsThirtyMphAndSharesSumToOne) {
    std::array<float, kInjuryShares> inj0{}, inj30{};
    std::array<float, kDamageShares> dam0{}, dam30{};
    acc_inj(0.0f, inj0);
    acc_inj(48.0f, inj30);
    acc_dam(0.0f, dam0);
    acc_dam(48.0f, dam30);
    EXPECT_EQ(inj0, inj30);
    EXPECT_EQ(dam0, dam30);
    // The speeds run past the 120-mph (192 km/h) edge to check that the shares stay non-negative
    // and still sum to one there.
    for (float v : {0.0f, 48.0f, 80.0f, 130.0f, 192.0f, 300.0f}) {
        SCOPED_TRACE(v);
        std::array<float, kInjuryShares> inj{};
        std::array<float, kDamageShares> dam{};
        acc_inj(v, inj);
        acc_dam(v, dam);
        float si = 0.0f, sd = 0.0f;
        for (float f : inj) {
            EXPECT_GE(f, 0.0f);
            si += f;
        }
        for (float f : dam) {
            EXPECT_GE(f, 0.0f);
            sd += f;
        }
        EXPECT_NEAR(si, 1.0f, 1e-5f);
        EXPECT_NEAR(sd, 1.0f, 1e-5f);
    }
}

// The grid covers free speeds 0 to 200 by 25 and vehicle speeds 0 to 220 by 5. The small relative
// allowance absorbs float rounding when the split parts are added back up.
TEST(CrashAmounts, SeveritiesAndDamageLevelsNeverExceedTheCrashes) {
    for (float freespd = 0.0f; freespd <= 200.0f; freespd += 25.0f)
        for (float v = 0.0f; v <= 220.0f; v += 5.0f) {
            const auto a = crash_amounts(freespd, v);
            SCOPED_TRACE(std::to_string(freespd) + " km/h link, vehicle at " + std::to_string(v));
            for (float x : a) EXPECT_GE(x, 0.0f);
            EXPECT_LE(a[1] + a[2], a[0] * (1.0f + 1e-6f));
            EXPECT_LE(a[3] + a[4] + a[5], a[0] * (1.0f + 1e-6f));
        }
}

// One link at 80 km/h with trips 1 and 2 (slots 11 and 12) at 20 and 90 km/h.
struct TwoVehicles : ::testing::Test {
    MemoryRun run;
    Sim&      s = run.s;
    void      SetUp() override {
        s.link2.mlnum = 2;
        s.link4.freespd(1) = 80.0f;
        s.link2.ntqu(1) = 2;
        s.link2.nbqu(1) = 0;
        s.vehicle.big(1) = 1;
        s.vehicle.big(2) = 2;
        s.vehindx.vehid(1) = 11;
        s.vehindx.vehid(2) = 12;
        s.vehplot.spd(11, 4) = 20.0f;
        s.vehplot.spd(12, 4) = 90.0f;
        s.vehplot.trpdst(1, 1) = 0.4f;
        s.vehplot.trpdst(2, 1) = 1.25f;
    }
};

// The vehicles keep the same speeds over two updates, so each running sum (rows 1 and 2) must be
// exactly twice the latest second (row 3). Changing trpdst in between must not alter the exposure.
TEST_F(TwoVehicles, SameCrashExposureDifferentSplitsSummedPerTripAndLink) {
    updtacci(s);
    s.vehplot.trpdst(1, 1) = 0.5f;
    updtacci(s);
    const auto& va = s.accid.vehacc;
    const auto& la = s.accid.linkacc;
    const float e = std::exp(-2.419018f - 0.02017025f * 50.0f); // 80 km/h = 50 mph
    EXPECT_NEAR(va(1, 3, 1), e, 1e-6f);
    // Both trips get the same crash exposure because it depends only on link 1's free speed.
    EXPECT_EQ(va(1, 3, 1), va(2, 3, 1));
    EXPECT_NE(va(1, 3, 2), va(2, 3, 2)); // injury split by the vehicle's own speed
    EXPECT_NE(va(1, 3, 4), va(2, 3, 4));
    for (int car : {1, 2})
        for (int c = 1; c <= kCrashCategories; ++c) {
            SCOPED_TRACE(std::to_string(car) + " category " + std::to_string(c));
            EXPECT_FLOAT_EQ(va(car, 1, c), 2.0f * va(car, 3, c));
            EXPECT_FLOAT_EQ(va(car, 2, c), 2.0f * va(car, 3, c));
        }
    for (int c = 1; c <= kCrashCategories; ++c) {
        EXPECT_FLOAT_EQ(la(1, 1, c), va(1, 2, c) + va(2, 2, c)) << c;
        EXPECT_FLOAT_EQ(la(1, 2, c), va(1, 2, c) + va(2, 2, c)) << c;
        // Link 2 holds no vehicles, so its sums stay zero.
        EXPECT_EQ(la(2, 2, c), 0.0f) << c;
    }
    // Column 2 of trpdst takes column 1 as it stood at the last update, so trip 1 shows 0.5 and
    // not 0.4.
    EXPECT_EQ(s.vehplot.trpdst(1, 2), 0.5f);
    EXPECT_EQ(s.vehplot.trpdst(2, 2), 1.25f);
}

// What the severities leave out of the crashes is the no-injury share, and
// what the damage levels leave out is the last damage share.
TEST_F(TwoVehicles, CategoriesTakeTheirOwnShares) {
    updtacci(s);
    for (int car : {1, 2}) {
        SCOPED_TRACE(car);
        // The trips sit in vehicle slots 11 and 12, hence the offset of 10.
        const float                      v = s.vehplot.spd(car + 10, 4);
        std::array<float, kInjuryShares> inj{};
        std::array<float, kDamageShares> dam{};
        acc_inj(v, inj);
        acc_dam(v, dam);
        const auto& va = s.accid.vehacc;
        const float e = va(car, 3, 1);
        EXPECT_NEAR(va(car, 3, 3), e * inj[4], 1e-9f);
        // The two severity categories plus the no-injury share inj[0] make up the whole crash
        // exposure.
        EXPECT_NEAR(e - va(car, 3, 2) - va(car, 3, 3), e * inj[0], 1e-7f);
        EXPECT_NEAR(va(car, 3, 4), e * dam[0], 1e-9f);
        EXPECT_NEAR(va(car, 3, 5), e * dam[1], 1e-9f);
        EXPECT_NEAR(va(car, 3, 6), e * dam[2], 1e-9f);
    }
    // The fatal share at 30 mph from its cubic, over the sum of the five.
    const double x = 30.0;
    const double raw[5] = {
        0.6849068 - 0.01834902 * x + 0.000404226 * x * x - 2.93146e-06 * x * x * x,
        0.06149882 + 0.001148376 * x + 8.36568e-05 * x * x - 1.31214e-06 * x * x * x,
        0.3813167 - 0.01113108 * x + 0.000156714 * x * x - 7.44377e-07 * x * x * x,
        -0.3307537 + 0.03030406 * x - 0.00069379 * x * x + 5.08542e-06 * x * x * x,
        -0.0339185 + 0.002760289 * x - 6.63681e-05 * x * x + 5.31696e-07 * x * x * x};
    double sum = 0.0;
    // A cubic that comes out negative counts as zero in the normalising sum.
    for (double r : raw) sum += r > 0.0 ? r : 0.0;
    std::array<float, kInjuryShares> inj{};
    acc_inj(48.0f, inj);
    EXPECT_NEAR(inj[4], (raw[4] > 0.0 ? raw[4] : 0.0) / sum, 1e-5);
    EXPECT_NEAR(inj[1], raw[1] / sum, 1e-5);
}

TEST_F(TwoVehicles, TheLatestSecondIsReplacedTheSumsOnlyGrow) {
    updtacci(s);
    const float first = s.accid.vehacc(1, 3, 2);
    // Zeroing row 1 makes the next update look like the first second on a new link.
    s.accid.vehacc(1, 1, 1) = 0.0f; // the vehicle left a link
    s.vehplot.spd(11, 4) = 120.0f;
    updtacci(s);
    // Raising the speed to 120 km/h changes the injury split, so category 2 of the latest second
    // differs from the first.
    EXPECT_NE(s.accid.vehacc(1, 3, 2), first);
    EXPECT_FLOAT_EQ(s.accid.vehacc(1, 2, 2), first + s.accid.vehacc(1, 3, 2));
    // Row 1 starts again from zero, so after one update it equals that second. Row 2 kept growing
    // from its earlier value.
    EXPECT_FLOAT_EQ(s.accid.vehacc(1, 1, 1), s.accid.vehacc(1, 3, 1));
}

// --- the accident-rate file ---------------------------------------------------

std::string rows(int n, int cols, const std::string& value) {
    // Builds n lines of cols copies of value, each followed by a blank.
    std::string t;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < cols; ++j) t += value + " ";
        t += "\n";
    }
    return t;
}

std::string whole_file() {
    // The layout is a title, 5 rows of 8 base rates, a title, 16 rows of 9 gadget factors, a
    // title, and 5 rows of 2 group numbers, which makes 29 lines.
    return "Base rates of the test\n" + rows(5, 8, "0.5") + "Gadget factors\n" +
           rows(16, 9, "1.5") + "Gadget groups\n" + rows(5, 2, "3");
}

TEST(AccidentRateFile, ReadWholeOrFallsBackToTheDefaultsAndSaysWhere) {
    const std::string full = whole_file();
    const struct {
        const char* what;
        bool        present;
        std::string text;
        bool        read;
        int         stopped_at; // the line the run log names; 0: no run-log line
    } cases[] = {
        {"no file", false, "", false, 0},
        {"whole file", true, full, true, 0},
        {"ends in the gadget table", true,
         "Base rates\n" + rows(5, 8, "0.5") + "Gadget factors\n" + rows(10, 9, "1.5"), false, 18},
        {"a word in the base rates", true, "Base rates\n" + rows(2, 8, "0.5") + "x\n", false, 4},
        {"empty", true, "", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryRun run;
        if (c.present) run.s.units.put_file("accirate.dat", c.text);
        readacci(run.s);
        const auto&       a = run.s.accid;
        const std::string sum = run.summary();
        EXPECT_TRUE(support::has_line(sum, "  15. Accident Rate Analysis ")) << sum;
        EXPECT_EQ(contains(sum, "     - Setting default accident rates     "), !c.read) << sum;
        EXPECT_EQ(contains(sum, "     - Input of Accident Rates complete   "), c.read) << sum;
        EXPECT_EQ(contains(sum, "Accident and Gadget factor file open"), c.present) << sum;
        // A file that stops partway still leaves every table at its defaults, even the base rates
        // it had already read in full.
        EXPECT_EQ(a.baseacci(5, 8), c.read ? 0.5f : 0.352f);
        EXPECT_EQ(a.baseacci(1, 1), c.read ? 0.5f : 0.352f);
        EXPECT_EQ(a.gadfact(16, 9), c.read ? 1.5f : 1.0f);
        EXPECT_EQ(a.accigrp(5, 2), c.read ? 3 : 9);
        const std::string log = run.log();
        // The marker and the error count each rise once, only when a present file stops early.
        EXPECT_EQ(count_of(log, "810810"), c.stopped_at > 0 ? 1 : 0) << log;
        EXPECT_EQ(run.s.errcount.errt3, c.stopped_at > 0 ? 1 : 0);
        if (c.stopped_at > 0) {
            const std::string n = std::to_string(c.stopped_at);
            // The line number is right-aligned in a 12-character field, so 18 follows "at line"
            // with ten blanks.
            EXPECT_TRUE(contains(log, "at line" + std::string(12 - n.size(), ' ') + n)) << log;
        }
        // The input unit must be closed again however the read ended.
        EXPECT_FALSE(run.s.units.is_open(kUnitInput));
    }
}

TEST(AccidentRateFile, EchoesTheThreeTitlesAndTheirProgress) {
    MemoryRun run;
    run.s.units.put_file("accirate.dat", whole_file());
    readacci(run.s);
    const std::string sum = run.summary();
    // Each title line is echoed after its label, and a completion message follows each table.
    for (const char* part :
         {"Base accident rate file  :Base rates of the test", "Base accident rate input complete",
          "Gadget factor data file  :Gadget factors", "Gadget factor input complete",
          "Gadget factor index file :Gadget groups", "Gadget index  input complete"})
        EXPECT_TRUE(contains(sum, part)) << part << "\n" << sum;
}

} // namespace
} // namespace velm
