// Link flow-model constants, vehicle storage and run-time start state.
#include "core/network/network.h"
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velm::testing_network {
namespace {
namespace VELM_UNITY_ID {

// One link with the given speeds, flow and density.
void flow_link(Sim& s, int l, float vf, float vc, float qc, float kj, float len = 1.0f,
               int lanes = 1) {
    // Every link runs from node 1 to node 2; only the flow fields set here differ from link to
    // link.
    put_link(s, l, 1, 2, lanes, len);
    s.link4.freespd(l) = vf;
    s.link1.spdvol(l, 4) = vc;
    s.link4.lanesat(l) = qc;
    s.link1.spdvol(l, 5) = kj;
}

// Spacing in km at speed u from the stored constants.
double spacing(const Sim& s, int l, double u) {
    const auto& sv = s.link1.spdvol;
    // This computes h(u) = sv1 + sv2 / (sv7 − u) + sv3 · u. The middle term grows without bound as
    // u approaches sv7, which the worked example stores as the free speed.
    return double(sv(l, 1)) + double(sv(l, 2)) / (double(sv(l, 7)) - u) + double(sv(l, 3)) * u;
}

TEST(LinkConstants, WorkedExample) {
    NetRun r;
    flow_link(r.s, 1, 100, 80, 2000, 120);
    deflinks(r.s);
    const auto& sv = r.s.link1.spdvol;
    // m = (160 - 100) / 20^2 = 0.15, so c1 = 0.15 c2.
    EXPECT_NEAR(sv(1, 1) / sv(1, 2), 0.15, 1e-6);
    // At rest the spacing is 1 / kj = 1/120 km. At vc = 80 it is vc / qc = 80 / 2000 = 0.04 km.
    EXPECT_NEAR(spacing(r.s, 1, 0), 1.0 / 120.0, 1e-7);
    EXPECT_NEAR(spacing(r.s, 1, 80), 0.04, 1e-7);
    EXPECT_FLOAT_EQ(sv(1, 6), 2000);
    EXPECT_FLOAT_EQ(sv(1, 7), 100);
    EXPECT_FLOAT_EQ(sv(1, 8), 1);
    // Slots 9 and 11 hold the jam spacing (1/120 km) and the capacity spacing (0.04 km), each
    // multiplied by 1000.
    EXPECT_NEAR(sv(1, 9), 1000.0 / 120.0, 1e-4);
    EXPECT_FLOAT_EQ(sv(1, 10), 1000);
    EXPECT_FLOAT_EQ(sv(1, 11), 40);
    EXPECT_EQ(r.s.link1.capin(1), 1800);
    EXPECT_EQ(r.s.link1.capout(1), 1800);
    // The link's default length is 1 km, which takes 3600 / 100 = 36 s at 100 km/h.
    EXPECT_FLOAT_EQ(r.s.delay.fretim(1), 36);
    EXPECT_FLOAT_EQ(r.s.delay.systim(1), 36);
    EXPECT_FLOAT_EQ(r.s.delay.ttlink(1, 5), 36);
    EXPECT_NEAR(r.s.link5.minhd(1, 1), 1000.0 / 120.0, 1e-3);
    EXPECT_FLOAT_EQ(r.s.link5.minhd(1, 2), 1000);
    EXPECT_FLOAT_EQ(r.s.link5.minhd(1, 3), 40);
    EXPECT_FLOAT_EQ(r.s.link5.minhd(1, 4), r.s.link5.minhd(1, 1));
    EXPECT_EQ(r.s.link2.cmaxq(1), 1000);
    EXPECT_EQ(r.s.link4.hrdwal(1), 1000);
}

// Here vc is exactly vf / 2. With c1 = 0 the spacing at rest is c2 / vf = 0.8 / 80 = 0.01 km, the
// inverse of kj = 100.
TEST(LinkConstants, CapacityAtHalfTheFreeSpeedMakesC1Zero) {
    NetRun r;
    flow_link(r.s, 1, 80, 40, 1800, 100);
    deflinks(r.s);
    EXPECT_FLOAT_EQ(r.s.link1.spdvol(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(r.s.link1.spdvol(1, 2), 80.0f / 100.0f);
}

// Over a grid of parameter sets that pass the link checks: the relation
// gives the jam spacing at rest, the capacity spacing at vc, and the flow
// u / h(u) is largest at vc, where it equals the saturation flow.
TEST(LinkConstants, RelationHoldsOverValidParameters) {
    struct Params {
        float vf, vc, qc, kj;
    };
    std::vector<Params> grid;
    // The four nested loops give 4 × 4 × 4 × 4 = 256 sets. The filter at the bottom keeps only
    // those that meet the link-check limits: vc ≥ 1, kj < 250 and kj < 10 × kc.
    for (float vf : {30.0f, 50.0f, 80.0f, 120.0f})
        for (float share : {0.3f, 0.5f, 0.7f, 0.9f})
            for (float qc : {600.0f, 1200.0f, 1900.0f, 2400.0f})
                for (float kjf : {1.2f, 2.0f, 4.0f, 8.0f}) {
                    const float vc = share * vf;
                    // For example, vf 30 with share 0.3 gives vc = 9. With qc = 2400 that makes kc
                    // ≈ 267, so every kj factor exceeds 250 and the set is dropped.
                    const float kc = qc / vc;
                    const float kj = kjf * kc;
                    if (vc >= 1.0f && kj < 250.0f && kj < 10.0f * kc)
                        grid.push_back({vf, vc, qc, kj});
                }
    // This ensures the filter still leaves a broad grid rather than passing on a near-empty one.
    ASSERT_GT(grid.size(), 100u);
    NetRun r;
    // All the sets go into one run as links 1, 2, …, so a single deflinks call derives constants
    // for every one of them.
    for (std::size_t i = 0; i < grid.size(); ++i)
        flow_link(r.s, static_cast<int>(i) + 1, grid[i].vf, grid[i].vc, grid[i].qc, grid[i].kj);
    deflinks(r.s);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const auto& p = grid[i];
        const int   l = static_cast<int>(i) + 1;
        SCOPED_TRACE(::testing::Message() << p.vf << " " << p.vc << " " << p.qc << " " << p.kj);
        EXPECT_NEAR(spacing(r.s, l, 0) * p.kj, 1.0, 1e-4);
        // The flow at vc is vc / h(vc), and it must equal the saturation flow qc.
        const double q = p.vc / spacing(r.s, l, p.vc);
        EXPECT_NEAR(q / p.qc, 1.0, 1e-4);
        // The probes at ±1 % and ±10 % of vc must not give more flow than q, allowing a 1e-6
        // relative margin. This shows the flow peaks at vc.
        for (double du : {-0.1 * p.vc, -0.01 * p.vc, 0.01 * p.vc, 0.1 * p.vc}) {
            const double u = p.vc + du;
            EXPECT_LE(u / spacing(r.s, l, u), q * (1 + 1e-6)) << du;
        }
    }
}

TEST(LinkConstants, StorageAndVehicleListOffsets) {
    NetRun r;
    auto&  s = r.s;
    flow_link(s, 3, 60, 40, 1800, 100, 0.1f);
    flow_link(s, 7, 60, 40, 1800, 100, 0.2f);
    flow_link(s, 9, 60, 40, 1800, 120, 0.5f, 2);
    flow_link(s, 11, 60, 40, 1800, 120, 0.015f);
    deflinks(s);
    // Storage is length × jam density × lanes: 0.1 × 100 = 10, 0.2 × 100 = 20, 0.5 × 120 × 2 =
    // 120, and 0.015 × 120 = 1.8.
    EXPECT_EQ(s.link2.amaxq(3), 10);
    EXPECT_EQ(s.link2.amaxq(7), 20);
    EXPECT_EQ(s.link2.amaxq(9), 120);
    EXPECT_EQ(s.link2.amaxq(11), 1); // 1.8 truncated
    // The offsets are running sums in link-number order: 0, then 10, then 10 + 20 = 30, then 30 +
    // 120 = 150. The total of 151 spots needed is 150 plus link 11's single spot.
    EXPECT_EQ(s.link2.nbqu(3), 0);
    EXPECT_EQ(s.link2.nbqu(7), 10);
    EXPECT_EQ(s.link2.nbqu(9), 30);
    EXPECT_EQ(s.link2.nbqu(11), 150);
    EXPECT_EQ(s.link2.amaxq(5), 0); // not in use
    EXPECT_EQ(s.link2.nbqu(5), 0);
    // 15 is link 11's 0.015 km times 1000, matching the worked example's 1 km giving 1000.
    EXPECT_EQ(s.link2.cmaxq(11), 15);
    EXPECT_TRUE(
        has_line(r.summary(), free_line("     - Number Network Vehicle Spots Needed ", 151)));
    EXPECT_TRUE(
        has_line(r.summary(), free_line("     - Total Network Length (km)           ", 0.815f)));
    EXPECT_TRUE(
        has_line(r.summary(), free_line("     - Number Network Vehicle Spots Present", 480000)));
}

TEST(LinkConstants, StorageLimit) {
    for (int extra : {0, 1}) {
        NetRun r;
        // 100 links of 10 km, 2 lanes, 240 veh/km/lane: 4800 spots each.
        for (int l = 1; l <= 100; ++l) flow_link(r.s, l, 100, 50, 2000, 240, 10.0f, 2);
        // The 100 long links exactly fill the 480000 spots present. The one tiny extra link needs
        // one more spot (480001), which is the first count over the limit.
        if (extra) flow_link(r.s, 101, 100, 50, 2000, 100, 0.001f);
        deflinks(r.s);
        EXPECT_EQ(r.s.errcount.errt1, extra);
        EXPECT_EQ(contains(r.log(), " FATAL ERROR: Vehicle Network is too long"), extra == 1);
        if (extra) {
            EXPECT_TRUE(has_line(r.log(), free_line(" minimum vehicle spots needed = ", 480001)));
            const auto by = testing_network::line_after(
                r.log(), free_line(" FATAL ERROR: Vehicle Network is too long"));
            // The line after the fatal message must begin with "  by"; the number after those four
            // characters is 100 / 480000.
            ASSERT_TRUE(by.rfind("  by", 0) == 0) << by;
            EXPECT_NEAR(std::stod(by.substr(4)), 100.0 / 480000.0, 1e-8);
        }
    }
}

TEST(LinkConstants, ControlAtTheLinkEnd) {
    // Pairs of (code on tsignal, control expected in stopsign). Both 10002 and 10003 mean a yield
    // sign, ±10001 a stop sign, and any other nonzero code, of either sign, a signal.
    const int codes[][2] = {{10002, kYieldSign}, {10003, kYieldSign}, {10001, kStopSign},
                            {-10001, kStopSign}, {0, kNoControl},     {250, kSignalised},
                            {-12, kSignalised}};
    NetRun    r;
    int       l = 0;
    for (const auto& c : codes) {
        // Links are numbered 1, 2, … in the order of the codes, so codes[i] belongs to link i + 1.
        flow_link(r.s, ++l, 60, 40, 1800, 120);
        r.s.link3.tsignal(l) = c[0];
    }
    deflinks(r.s);
    for (int i = 0; i < l; ++i) EXPECT_EQ(r.s.opsgap.stopsign(i + 1), codes[i][1]) << codes[i][0];
}

TEST(LinkConstants, AccumulatorsStartClean) {
    NetRun r;
    auto&  s = r.s;
    flow_link(s, 2, 60, 40, 1800, 120, 0.5f);
    // Each counter is seeded with a nonzero value so that a zero after deflinks shows it was
    // reset, not just left untouched.
    s.link2.ntqu(2) = 5;
    s.link1.flow(2) = 9;
    s.link1.detper(2, 4, 3) = 2;
    s.link1.emis(2, 6, 1) = 1.5f;
    s.link3.signal(2, 1) = 3;
    s.delay.flowt(2) = 8;
    s.set1.tarr = 4;
    s.los.flow_los(2) = 3;
    s.los.time_los(2) = 40;
    s.accid.linkacc(2, 1, 6) = 0.5f;
    s.accid.linkacc(2, 2, 1) = 0.25f;
    for (int k = 1; k <= 10; ++k) s.trees.pre_vol(2, 120, k) = 7.0f;
    deflinks(s);
    EXPECT_FLOAT_EQ(s.los.flow_los(2), 0);
    EXPECT_FLOAT_EQ(s.los.time_los(2), 0);
    EXPECT_FLOAT_EQ(s.accid.linkacc(2, 1, 6), 0);
    EXPECT_FLOAT_EQ(s.accid.linkacc(2, 2, 1), 0);
    // The forecast table: no inflow, the free-flow time, capacities that limit
    // nothing; the other columns belong to the forecast.
    for (int i : {1, 60, 120}) {
        EXPECT_FLOAT_EQ(s.trees.pre_vol(2, i, 1), 0) << i;
        EXPECT_FLOAT_EQ(s.trees.pre_vol(2, i, 2), s.delay.fretim(2)) << i;
        EXPECT_FLOAT_EQ(s.trees.pre_vol(2, i, 5), 50000.0f) << i;
        EXPECT_FLOAT_EQ(s.trees.pre_vol(2, i, 7), 50000.0f) << i;
    }
    // Column 3 keeps the 7 seeded above, so deflinks writes only columns 1, 2, 5 and 7.
    EXPECT_FLOAT_EQ(s.trees.pre_vol(2, 120, 3), 7.0f);
    EXPECT_EQ(s.link2.ntqu(2), 0);
    EXPECT_EQ(s.link1.flow(2), 0);
    EXPECT_EQ(s.link1.detper(2, 4, 3), 0);
    EXPECT_FLOAT_EQ(s.link1.emis(2, 6, 1), 0);
    EXPECT_EQ(s.link3.signal(2, 1), 0);
    EXPECT_FLOAT_EQ(s.delay.flowt(2), 0);
    EXPECT_EQ(s.set1.tarr, 0);
    EXPECT_EQ(s.link3.nxtveh(2), kNever);
    EXPECT_FLOAT_EQ(s.link4.laneloss(2, 2), 1.0f);
    // Free-flow time 30 s: smoothed turn times start at 300 tenths of a second.
    EXPECT_EQ(s.link5.turncnt(2, 4, 5, 3), 300);
    // The other two entries show that not every turncnt slot is derived from the free-flow time.
    EXPECT_EQ(s.link5.turncnt(2, 1, 1, 4), 100);
    EXPECT_EQ(s.link5.turncnt(2, 2, 3, 1), 0);
}

// Rsflwhis(s, t) clears slot (t / 60) mod 60 + 1 of the flow and stop histories: 60 → 2, 3540 →
// 60, 3600 → 1, 7260 → 2. Density and time histories are left alone. At t = 0 it clears all four
// histories in full.
TEST(LinkHistories, MinuteSlotsAreClearedAhead) {
    NetRun r;
    r.s.link2.mlnum = 4; // the histories are kept for links 1..4
    auto& l1 = r.s.link1;
    auto  fill = [&] {
        for (int m = 1; m <= 60; ++m) {
            l1.flowhis(4, 2, m) = 1;
            l1.stphis(4, m) = 1;
            l1.denhis(4, m) = 1;
            l1.timehis(4, 2, m, 1) = 1;
        }
    };
    struct Case {
        int t, slot;
    };
    for (const Case c : {Case{60, 2}, Case{3540, 60}, Case{3600, 1}, Case{7260, 2}}) {
        // Refilling before each case matters because the previous case zeroed one slot.
        fill();
        rsflwhis(r.s, c.t);
        for (int m = 1; m <= 60; ++m) {
            EXPECT_EQ(l1.flowhis(4, 2, m), m == c.slot ? 0 : 1) << c.t << " " << m;
            EXPECT_EQ(l1.stphis(4, m), m == c.slot ? 0 : 1) << c.t << " " << m;
            EXPECT_EQ(l1.denhis(4, m), 1);
            EXPECT_EQ(l1.timehis(4, 2, m, 1), 1);
        }
    }
    fill();
    rsflwhis(r.s, 0);
    for (int m = 1; m <= 60; ++m) {
        EXPECT_EQ(l1.flowhis(4, 2, m), 0);
        EXPECT_EQ(l1.stphis(4, m), 0);
        EXPECT_EQ(l1.denhis(4, m), 0);
        EXPECT_EQ(l1.timehis(4, 2, m, 1), 0);
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::testing_network
