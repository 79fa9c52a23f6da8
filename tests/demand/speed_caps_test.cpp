/*
 * Tests rdmxvhsp, which reads five whole-number speed caps, one per vehicle class, into
 * mxvehspd.mspvh. Values may span lines and be separated by commas. In every case shown, the
 * summary gets section 31 with either a completion line or an unrestricted line. A present but
 * unusable file is counted in errt3 and never in errt1.
 */
#include "core/demand/demand.h"
#include "demand_fixture.h"

#include <array>
#include <gtest/gtest.h>

namespace velm {
namespace {

using testing::contains;
using testing::DemandSim;

// A file that cannot be read whole, or a cap outside 1 to 1000 km/h, leaves
// every class unrestricted with one counted run-log line naming the line
// (and the value).
TEST(SpeedCaps, CapsPerClassOrAllUnrestricted) {
    // error is a fragment of the expected run-log line; empty means none, as for a missing file,
    // which is not counted at all.
    struct Case {
        const char*        what;
        const char*        file; // nullptr: no file
        std::array<int, 5> caps;
        const char*        error = ""; // in the run-log line
    } const cases[] = {
        {"five caps", "caps\n120 100 80 1000 90\n", {120, 100, 80, 1000, 90}},
        {"over two lines", "caps\n120, 100\n80 1000 90\n", {120, 100, 80, 1000, 90}},
        {"three values", "caps\n120 100 80\n", {1000, 1000, 1000, 1000, 1000}, "at line"},
        {"a real", "caps\n120 100 80.5 1000 90\n", {1000, 1000, 1000, 1000, 1000}, "at line"},
        {"title only", "caps\n", {1000, 1000, 1000, 1000, 1000}, "at line"},
        {"no file", nullptr, {1000, 1000, 1000, 1000, 1000}},
        {"a negative cap",
         "caps\n120 -5 80 1000 90\n",
         {1000, 1000, 1000, 1000, 1000},
         "class 2 maximum speed -5 km/h is outside 1..1000"},
        {"a cap of 0",
         "caps\n0 100 80 1000 90\n",
         {1000, 1000, 1000, 1000, 1000},
         "class 1 maximum speed 0 km/h is outside 1..1000"},
        {"the largest whole number",
         "caps\n120 100 80 1000 2147483647\n",
         {1000, 1000, 1000, 1000, 1000},
         "class 5 maximum speed 2147483647 km/h is outside"},
        {"below the whole numbers",
         "caps\n120 100 80 1000 -2147483648\n",
         {1000, 1000, 1000, 1000, 1000},
         "at line"},
        {"1e30", "caps\n120 100 80 1e30 90\n", {1000, 1000, 1000, 1000, 1000}, "at line"},
    };
    // -2147483648 and 1e30 fail as unreadable (at line), while 2147483647 is read and then
    // rejected by the range check with its value.
    for (const auto& c : cases) {
        DemandSim t;
        if (c.file) t.s.units.put_file("mxvehspd.dat", c.file);
        rdmxvhsp(t.s);
        for (int k = 1; k <= 5; ++k) EXPECT_EQ(t.s.mxvehspd.mspvh(k), c.caps[k - 1]) << c.what;
        const std::string sum = t.summary();
        // Every readable case has 120 as its first cap, so a first cap of 1000 marks the
        // unrestricted outcome.
        const bool        read = c.caps[0] != 1000;
        EXPECT_TRUE(contains(sum, "  31. Max Vehicle Speed - inputs  \n")) << c.what;
        EXPECT_EQ(contains(sum, "      - vehicle type speeds unrestricted \n"), !read) << c.what;
        EXPECT_EQ(contains(sum, "      - input of maximum vehicle speed complete \n"), read)
            << c.what;
        // The section ends with a line of six blanks.
        EXPECT_TRUE(sum.ends_with("\n      \n")) << c.what;
        const bool error = *c.error != 0;
        // Exactly one errt3 count for each unusable file.
        EXPECT_EQ(t.s.errcount.errt3, error ? 1 : 0) << c.what;
        EXPECT_EQ(t.s.errcount.errt1, 0) << c.what;
        if (error) {
            EXPECT_TRUE(contains(t.log(), c.error)) << c.what << "\n" << t.log();
        }
        EXPECT_EQ(contains(t.log(), "mxvehspd.dat Error"), error) << c.what;
    }
}

TEST(SpeedCaps, EchoAndInputDirectory) {
    DemandSim t;
    t.s.filenam.path1 = "in/";
    t.s.pathnam.lpath[1] = 3;
    t.s.units.put_file("in/mxvehspd.dat",
                       "Speed caps of the five classes, km/h, 2026 edition\n120 100 80 1000 90\n");
    rdmxvhsp(t.s);
    EXPECT_EQ(t.s.mxvehspd.mspvh(3), 80);
    EXPECT_TRUE(
        contains(t.summary(),
                 "      - max vehicle speed file : Speed caps of the five classes, km/h, 20\n"));
    EXPECT_TRUE(contains(t.summary(), "     - Max. speed veh type:           3  =          80\n"));
}

// A freshly built Sim already holds 1000 for all five classes before rdmxvhsp runs.
TEST(SpeedCaps, NoCapIsTheDefaultBeforeAnythingIsRead) {
    auto s = std::make_unique<Sim>();
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(s->mxvehspd.mspvh(k), 1000);
}

} // namespace
} // namespace velm
