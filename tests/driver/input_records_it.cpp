// End to end: a record that cannot be right is its file's error with its
// value, never taken in silence. A link or demand record refuses the run
// (the files are required, status 1); a switch file for the external signal
// control that holds more than its one number switches nothing on, as the
// run log says (status 7), and the signals run their plans.
#include "core/driver/driver.h"
#include "core/io/writers.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

// The tiny fixed-plan sample, cut to a minute.
class Records : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::copy_sample("tiny-fixed", work_);
        std::vector<std::string> m = testing::lines_of(testing::slurp(work_ / "tiny-fixed.master"));
        m[1] = "60.123  300  0  1  0";
        write("tiny-fixed.master", m);
    }
    void write(const std::string& file, const std::vector<std::string>& lines) {
        std::ofstream out(work_ / file, std::ios::binary | std::ios::trunc);
        for (const auto& l : lines) out << l << "\n";
    }
    std::vector<std::string> lines(const std::string& file) const {
        return testing::lines_of(testing::slurp(work_ / file));
    }
    int         run() { return testing::run_console(work_, "--master tiny-fixed.master"); }
    std::string log() const { return testing::slurp(work_ / "runerr.out"); }
    std::string console() const { return testing::slurp(work_ / "console.txt"); }

    testing::TempDir dir_;
    const fs::path   work_ = dir_.path() / "run";
};

// Link 2 of the sample with fields 11 to 15 (turn bans, opposing links)
// replaced.
std::string link2(const std::string& fields_11_to_15) {
    return "2  11 12  1.0  60  1800  2  0  40  150  " + fields_11_to_15 +
           "  1      1  0  0  0  Main St east";
}

TEST_F(Records, ALinkRecordNamingNoLinkOrAFractionOfOneIsRefused) {
    struct Case {
        const char* fields; // 11 to 15 of link 2
        int         code;
        const char* says;
    } const cases[] = {
        // Turn bans into links the network does not code: timed and permanent.
        {"9999 0 0  0 0", 122270, " bans the turn into link="},
        {"-9999 0 0  0 0", 122270, " bans the turn into link="},
        {"-4294967296 0 0  0 0", 122270, " which the file does not code"},
        {"0 -1e10 0  0 0", 122270, " which the file does not code"},
        // A yield link named in field 15 while field 14 leaves it out.
        {"0 0 0  0 9999", 121170, " names an opposing link, but field 14 is"},
        {"0 0 0  0 5", 121170, " names an opposing link, but field 14 is"},
        // Fractions where a link number stands.
        {"-5.5 0 0  0 0", 121160, " is not a whole link number"},
        {"0 0 0  4 1.5", 121160, " is not a whole link number"},
        {"0 0 0  0.5 0", 121160, " is not a whole link number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        SetUp();
        std::vector<std::string> l = lines("input/links.dat");
        l[3] = link2(c.fields);
        write("input/links.dat", l);
        EXPECT_EQ(run(), kExitFatal) << console();
        const std::string g = log();
        // The reader's code lines have a blank more than the checks'.
        EXPECT_TRUE(testing::has_line(g, free_line("Input File 2  Error ", c.code)) ||
                    testing::has_line(g, free_line(" Input File 2  Error ", c.code)))
            << g;
        EXPECT_NE(g.find(c.says), std::string::npos) << g;
        EXPECT_NE(g.find(">> PROGRAM TO BE TERMINATED  <<"), std::string::npos) << g;
    }
    // The sample's own bans and opposing links still run.
    SetUp();
    std::vector<std::string> l = lines("input/links.dat");
    l[3] = link2("-5 0 0  4 0");
    write("input/links.dat", l);
    EXPECT_EQ(run(), kExitCompleted) << log();
}

TEST_F(Records, ADemandRecordStartingBeforeTimeZeroOrWithAShareBeyondOneIsRefused) {
    struct Case {
        std::vector<std::string> demand; // the header and the record
        int                      code;
    } const cases[] = {
        {{"1  0  0  1.0", "1  1  2  300  0  -5  600   1  0  0  0  0   0  1"}, 142310},
        // The second layout, five class factors of 1.
        {{"-1  0  0  1.0  1 1 1 1 1", "1  1  2  300  0  0  600   2  0  0  0  0   0  1  1  1"},
         141050},
        {{"-1  0  0  1.0  1 1 1 1 1", "1  1  2  300  0  0  600   -1  1  0  0  0   0  1  1  1"},
         141060},
        // The same shares in the first layout, refused as they always were.
        {{"1  0  0  1.0", "1  1  2  300  0  0  600   2  0  0  0  0   0  1"}, 141050},
        {{"1  0  0  1.0", "1  1  2  300  0  0  600   -1  1  0  0  0   0  1"}, 141060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.demand[1]);
        SetUp();
        write("input/demand.dat", {"Tiny sample demand", c.demand[0], c.demand[1]});
        EXPECT_EQ(run(), kExitFatal) << console();
        const std::string g = log();
        EXPECT_TRUE(testing::has_line(g, free_line("Input File 4  Error ", c.code))) << g;
    }
    // A share of -1 alone (the class drawn in its colour) is a whole share.
    SetUp();
    write("input/demand.dat", {"Tiny sample demand", "-1  0  0  1.0  1 1 1 1 1",
                               "1  1  2  300  0  0  600   -1  0  0  0  0   0  1  1  1"});
    EXPECT_EQ(run(), kExitCompleted) << log();
}

// The switch file holds one number; with more after it the run takes no
// external control (no wait for a trigger nobody writes): the run log names
// the file, the line and what it holds, the signals run their plans and the
// run ends with the status of an optional input's error.
TEST_F(Records, ASwitchFileHoldingMoreThanItsNumberSwitchesNothingOn) {
    struct Case {
        std::string text;
        const char* more;
    } const cases[] = {{"1 5\n", "5"}, {"1,5\n", "5"}, {"1 x\n", "x"}, {"0\n1\n", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        std::ofstream(work_ / "signals.dat", std::ios::binary) << c.text;
        EXPECT_EQ(run(), kExitInputErrors) << console();
        const std::string g = log();
        EXPECT_NE(g.find(std::string("after its one number; none of it is used")),
                  std::string::npos)
            << g;
        EXPECT_NE(g.find("it holds \"" + std::string(c.more) + "\""), std::string::npos) << g;
        EXPECT_EQ(g.find(" fl1=1 - program using signals.dat "), std::string::npos) << g;
        EXPECT_NE(g.find("     - Simulation clock time       :           60"), std::string::npos)
            << g;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
