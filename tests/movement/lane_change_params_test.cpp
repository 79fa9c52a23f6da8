// The optional lane-change parameter file: defaults, files not read whole, and the
// range checks with their fatal errors.
#include "core/io/writers.h"
#include "core/movement/lane_change_params.h"
#include "core/movement/movement.h"
#include "movement_fixture.h"

#include "support/text.h"
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace velm::testing_movement {
namespace {
namespace VELM_UNITY_ID {

// The values rdwvedat puts in slots 1 to 10 when no whole file is read. Each of them passes the
// range checks tested below, for example 10 lies within 5 to 15 and the inertia cap 10 is not
// below the absolute inertia 5.
constexpr std::array<float, 10> kDefaults = {10, 10, 0.2f, 5, 10, 2, 0.01f, 1, 0.5f, 0.5f};

// Opens summary.out on kUnitSummary before any read, so the reader's echo is kept in memory;
// read(nullptr) runs the reader with no lanechange.dat at all.
struct ParamRun : MoveRun {
    ParamRun() { s.units.open_write(kUnitSummary, "summary.out"); }
    std::string summary() const { return s.units.file_text("summary.out"); }
    void        read(const std::string* text) {
               if (text) s.units.put_file("lanechange.dat", *text);
        rdwvedat(s);
    }
    // Slots are 1-based, which is why kDefaults is indexed with k - 1.
    float w(int k) const { return s.wvedat.wvedat(k); }
};

using support::contains;

TEST(LaneChangeParams, AbsentFileKeepsDefaults) {
    ParamRun r;
    // Seeding slot 1 shows that the absent-file path rewrites the defaults rather than keeping
    // what is already there.
    r.s.wvedat.wvedat(1) = 99.0f; // whatever an earlier reader left
    r.read(nullptr);
    for (int k = 1; k <= 10; ++k)
        EXPECT_FLOAT_EQ(r.w(k), kDefaults[static_cast<std::size_t>(k - 1)]);
    // Slots past the ten parameters, up to kLaneChangeParams, are left at zero.
    for (int k = 11; k <= kLaneChangeParams; ++k) EXPECT_FLOAT_EQ(r.w(k), 0.0f);
    EXPECT_TRUE(contains(r.summary(), " 27. Lane Change Data Customization "));
    EXPECT_TRUE(contains(r.summary(), "    - Lane change parameters set to defaults "));
    // errt1 counts fatal range errors, and a missing optional file is not one of them.
    EXPECT_EQ(r.s.errcount.errt1, 0);
}

// A file that cannot be read whole is an error of its own, counted and named
// with its line, and none of its values is used: a value read before the
// fault would otherwise stay in force without its range check.
TEST(LaneChangeParams, FilesNotReadWholeAreCountedAndLeaveEveryDefault) {
    struct Case {
        std::string text;
        int         line; // where the read stopped
    };
    const Case cases[] = {
        {"only a title\n", 2},
        {"three values\n12 11 0.3\n", 3},
        {"values over lines, then junk\n6,7\n0.1 x 9\n", 3},
        {"a hard-wall factor out of range, then the end\n0.1 10\n", 3},
        {"", 1},
    };
    for (const Case& c : cases) {
        ParamRun r;
        r.read(&c.text);
        SCOPED_TRACE(c.text);
        for (int k = 1; k <= 10; ++k)
            EXPECT_FLOAT_EQ(r.w(k), kDefaults[static_cast<std::size_t>(k - 1)]) << k;
        EXPECT_TRUE(
            contains(r.log(), free_line(" lanechange.dat Error", 412710, "at line", c.line)))
            << r.log();
        EXPECT_TRUE(contains(r.summary(), "    - Lane change parameters set to defaults "));
        EXPECT_FALSE(contains(r.summary(), "Input of lane change data complete"));
        // The read fault is counted in errt3, not as a fatal errt1.
        EXPECT_EQ(r.s.errcount.errt1, 0); // the run goes on with the defaults
        EXPECT_EQ(r.s.errcount.errt3, 1);
    }
}

TEST(LaneChangeParams, RangeChecksReportEachFailure) {
    struct Case {
        std::string              values;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"5 10 0.2 5 10 2 0.01 1 -7 1e6", {}}, // 9 and 10 may hold anything
        {"4.9 10 0.2 5 10 2 0.01 1 0.5 0.5", {"ERROR: Hardwall factor out of range (5 to 15)"}},
        {"10 15.1 0.2 5 10 2 0.01 1 0.5 0.5", {"ERROR: Softwall factor out of range (5 to 15)"}},
        {"10 10 0.2 12 10 2 0.01 1 0.5 0.5", {"ERROR: Inertia cap less than abasolute inertia"}},
        {"10 10 0.6 5 26 0.5 0.06 2.5 0.5 0.5",
         {"ERROR: Relative inertia out of range (0.0 to 0.5)",
          "ERROR: Inertia cap out of range (5 to 25)",
          "ERROR: Lane change duration out of range (1 to 5)",
          "ERROR: Rel. lane change bias out of range (0 to .05)",
          "ERROR: Abs. lane change bias out of range (0 to 2)"}},
        {"10 10 0.2 -1 10 2 0.01 1 0.5 0.5", {"ERROR: Absolute inertia out of range (0 to 15)"}},
    };
    for (const Case& c : cases) {
        ParamRun          r;
        const std::string text = "tuned lane changes\n" + c.values + "\n";
        r.read(&text);
        SCOPED_TRACE(c.values);
        // Range failures still count as a completed input, unlike the read faults above.
        EXPECT_TRUE(contains(r.summary(), "    - Input of lane change data complete "));
        EXPECT_EQ(r.s.errcount.errt1, static_cast<int>(c.messages.size())) << r.log();
        for (const auto& m : c.messages) EXPECT_TRUE(contains(r.log(), m)) << m;
        EXPECT_FALSE(contains(r.log(), "Error reading"));
    }
}

TEST(LaneChangeParams, EchoesTheTitleAndUsesTheInputDirectory) {
    ParamRun r;
    // The file is looked up under path1; 7 matches the length of "inputs/".
    r.s.filenam.path1 = "inputs/";
    r.s.pathnam.lpath[1] = 7;
    r.s.units.put_file("inputs/lanechange.dat",
                       "A title longer than forty characters is cut there\n8 9 0.1 4 12 3 0 0 "
                       "0.7 0.8\n");
    rdwvedat(r.s);
    // Only the head of the title is echoed, not the whole line.
    EXPECT_TRUE(contains(r.summary(), "    - Lane change customization file name: A title longer "
                                      "than forty characters i"));
    EXPECT_FLOAT_EQ(r.w(6), 3.0f);
    EXPECT_FLOAT_EQ(r.w(10), 0.8f);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::testing_movement
