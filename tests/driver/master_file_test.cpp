// Reading the master file: run parameters, route-choice settings, directories,
// slot names, and the failures with their boxes and error codes.
#include "core/base/random.h"
#include "core/driver/driver.h"
#include "driver_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing::BoxRecorder;
using testing::count_of;
using testing::has_line;
using testing::memory_sim;
using testing::right;

// Names for slots 1 to 19, in the order the master file lists them: entry 0 lands in files(1) and
// entry 9 in files(10). read_master reads its summary from "out\summary.u10", the output directory
// prefix joined with entry 9. Entries 7 and 8 are slots 8 and 9, which Master can replace.
const char* kSlotNames[19] = {
    "nodes.dat", "links.dat", "signals.dat", "demand.dat", "incidents.dat", "none", "none",
    "none",      "none",      "summary.u10", "none",       "none",          "none", "none",
    "none",      "none",      "none",        "none",       "none"};

// Builds a master file as text. The layout is: title, the run parameter line, any route-choice
// lines, the input and output directories, the slot names, then the optional extra lines. The
// defaults are a 600 s horizon with seed 123, output rate 1 of 300 and format 1, which reads no
// route-choice lines, so route starts empty.
struct Master {
    std::string              title = "Test master file";
    // A field may hold "\n", so one setting can spread its values over two lines.
    std::string              params = "600.123 300 0 1 0";
    std::vector<std::string> route;
    std::string              in_dir = "in\\*";
    std::string              out_dir = "out\\*";
    // Lowering this below 19 cuts the file short inside the name block. That gives the read
    // failure for missing names.
    int                      names = 19;
    std::vector<std::string> extra; // lines after the 19 names
    // These replace entries 7 and 8 only. The slot tests can then blank or name the external-tree
    // slots without rebuilding the whole list.
    std::string              slot8 = kSlotNames[7], slot9 = kSlotNames[8];

    std::string text() const {
        std::string t = title + "\n" + params + "\n";
        for (const auto& r : route) t += r + "\n";
        t += in_dir + "\n" + out_dir + "\n";
        // Index k is slot k+1, so k == 7 and k == 8 are slots 8 and 9.
        for (int k = 0; k < names; ++k)
            t += (k == 7 ? slot8 : k == 8 ? slot9 : std::string(kSlotNames[k])) + "\n";
        for (const auto& e : extra) t += e + "\n";
        return t;
    }
};

// What one readdata call leaves behind: the state, the recorded boxes, and the run log and summary
// text read back after the call.
struct MasterRun {
    std::unique_ptr<Sim> s;
    BoxRecorder          fe;
    std::string          log;
    std::string          summary;
};

// readdata on a master file held in memory as "run.master".
std::unique_ptr<MasterRun> read_master(const std::string& text, bool present = true) {
    // The result lives on the heap, so the address of fe given to memory_sim stays the same when
    // the pointer is returned to the test.
    auto r = std::make_unique<MasterRun>();
    r->s = memory_sim(nullptr, &r->fe);
    Sim& s = *r->s;
    // The log unit is opened before readdata, so the echo and every error of the read land in
    // runerr.out.
    s.units.open_write(kUnitRunLog, "runerr.out");
    // With present false no file is stored under the name, which gives the "could not be found"
    // case.
    if (present) s.units.put_file("run.master", text);
    s.master.mastfile = "run.master";
    readdata(s);
    r->log = s.units.file_text("runerr.out");
    // Yields "" when readdata never wrote the summary output. The failure tests rely on this to
    // show that no report was opened.
    r->summary = s.units.file_text("out\\summary.u10");
    return r;
}

// The eight route-choice lines of format 3 with the given interval columns.
std::vector<std::string> format3(const std::string& col1, const std::string& col2) {
    return {"2 2 2 2 2",      col1,        col2,        "1 1 1 1 1",
            "20 20 20 20 20", "2 2 2 2 2", "1 1 1 1 1", "0.1 0.2 0.3 0.4 0.5"};
}

// The horizon's integer part is the horizon. Its fraction digits, as written and filled to three
// places, are the seed. For example, "60.3" gives seed 300 and "3600.0010" drops its trailing zero
// to "001", seed 1. "3.600311D3" is first scaled to 3600.311, seed 311. A negative horizon is
// accepted under format 3 and read as its magnitude.
TEST(MasterFile, HorizonSeedAndOutputInstants) {
    struct Case {
        std::string              params;
        std::vector<std::string> route;
        int                      simtim1, inseed, np_ot1, np_ot2;
    };
    const std::vector<Case> cases = {
        {"600.123 0 0 1 0", {}, 600, 123, 0, 0},
        {"60.3 0 0 1 0", {}, 60, 300, 0, 0}, // the decimals as written, though 60.3 is held
                                             // as 60.29999...
        {"3600.312 0 0 1 0", {}, 3600, 312, 0, 0},
        {"3600.0010 0 0 1 0", {}, 3600, 1, 0, 0},    // trailing zeros add nothing
        {"3.600311D3 0 0 1 0", {}, 3600, 311, 0, 0}, // the exponent moves the point first
        {"360.0312E1 0 0 1 0", {}, 3600, 312, 0, 0},
        {"3600. 0 0 1 0", {}, 3600, 0, 0, 0},
        {"600 0 0 1 0", {}, 600, 0, 0, 0},
        {"-600.25 0 0 3 0", format3("0 0 0 0 0", "0 0 0 0 0"), 600, 250, 0, 0},
        {"3600 900 -900 1 0", {}, 3600, 0, 5, 4},
        {"3600 -900 900 1 0", {}, 3600, 0, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Master m;
        m.params = c.params;
        m.route = c.route;
        auto r = read_master(m.text());
        EXPECT_EQ(r->s->set1.simtim1, c.simtim1);
        EXPECT_EQ(r->s->set1.simtim10, 10 * c.simtim1);
        // Stream 1 starts at the seed itself. The others are checked only through the next test's
        // draws.
        EXPECT_EQ(r->s->rndnum.seed[1], c.inseed); // the first stream starts at the seed
        EXPECT_EQ(r->s->trees.np_ot1, c.np_ot1);
        EXPECT_EQ(r->s->trees.np_ot2, c.np_ot2);
        // The log and the summary show each number right-aligned in 8 columns after the label.
        EXPECT_TRUE(has_line(r->log, "     - Simulation Time (sec): " + right(c.simtim1, 8)));
        EXPECT_TRUE(has_line(r->log, "     - Seed Number is       : " + right(c.inseed, 8)));
        EXPECT_TRUE(has_line(r->summary, "     - Seed Number       : " + right(c.inseed, 8)));
        EXPECT_NE(r->summary.find("     - Complete file:   0   run.master"), std::string::npos);
    }
}

// Consecutive seeds under any horizon are distinct replications: each seed is
// read as written, and no two of them start the same random streams. The
// pairs are those a seed taken from the converted horizon merged.
TEST(MasterFile, ConsecutiveSeedsGiveDistinctStreams) {
    // Each case is written as "horizon.seed" with three seed digits. For example, 3600 and 1
    // become "3600.001".
    struct Case {
        int horizon, seed;
    };
    const std::vector<Case> cases = {{3600, 1},   {3600, 2},   {3600, 3},  {3600, 4},   {3600, 5},
                                     {3600, 6},   {3600, 7},   {3600, 8},  {3600, 311}, {3600, 312},
                                     {3600, 998}, {3600, 999}, {2400, 21}, {2400, 22},  {2400, 101},
                                     {2400, 102}, {7200, 2},   {7200, 3},  {7200, 6},   {7200, 7},
                                     {900, 4},    {900, 5},    {4200, 102}};
    // Twenty draws per stream are enough to tell streams apart. The comparison uses the successive
    // seeds, not the drawn floats.
    constexpr int           kDraws = 20;
    std::vector<std::vector<int>> streams; // per case: the first draws of every stream
    for (const Case& c : cases) {
        char params[64];
        std::snprintf(params, sizeof params, "%d.%03d 0 0 1 0", c.horizon, c.seed);
        SCOPED_TRACE(params);
        Master m;
        m.params = params;
        auto r = read_master(m.text());
        ASSERT_EQ(r->s->set1.simtim1, c.horizon);
        EXPECT_EQ(r->s->rndnum.seed[1], c.seed);
        std::vector<int> draws;
        // Each stream advances from its own starting seed. The draws of all streams go into one
        // vector per case, so two cases match only if every stream matches.
        for (int k = 1; k <= kRandomStreams; ++k) {
            int sd = r->s->rndnum.seed[k];
            for (int d = 0; d < kDraws; ++d) {
                float rnd = 0.0f;
                // random updates sd in place. The drawn value in rnd is not used, because the new
                // seed already fixes the following draws.
                random(sd, rnd);
                draws.push_back(sd);
            }
        }
        streams.push_back(draws);
    }
    // The seed alone sets the streams: the same seed under another horizon
    // starts the same ones, and any other seed starts different ones.
    for (std::size_t a = 0; a < cases.size(); ++a)
        for (std::size_t b = a + 1; b < cases.size(); ++b)
            EXPECT_EQ(streams[a] == streams[b], cases[a].seed == cases[b].seed)
                << cases[a].horizon << "." << cases[a].seed << " and " << cases[b].horizon << "."
                << cases[b].seed;
}

// The last two values are read from the next line. The directory and first slot still land
// correctly, which shows the lines after it are counted from the continuation on.
TEST(MasterFile, RunParametersContinueOnTheNextLine) {
    Master m;
    m.params = "600.123 300 0\n1 0"; // two values on the following line
    auto r = read_master(m.text());
    EXPECT_EQ(r->s->set1.simtim1, 600);
    EXPECT_EQ(r->s->trees.pd_ot1, 300);
    EXPECT_EQ(r->s->filenam.path1, "in\\");
    EXPECT_EQ(r->s->filenam.files(1), "nodes.dat");
}

// Range errors in the run parameters are written to the log only, with code, message and error
// count 1. They show no box and no read error. The search for "ERROR 102" also rules out 1020,
// 1021 and 1022. The summary unit is never opened. Four fraction digits ("3600.3115") count as a
// seed too long for three places.
TEST(MasterFile, FatalRunParameterChecksWriteNoBoxAndNoListing) {
    struct Case {
        std::string              params;
        std::vector<std::string> route;
        int                      code;
        std::string              message;
    };
    const std::vector<Case> cases = {
        {"-600.25 0 0 1 0", {}, 110009, " Simulation cannot be negative"},
        {"-600.25 0 0 2 0", {"0 0 0 0 0", "0 0 0 0 0"}, 110009, " Simulation cannot be negative"},
        {"10000000 0 0 1 0", {}, 110011, " Simulation time is too long"},
        {"1e30 0 0 1 0", {}, 110011, " Simulation time is too long"},
        {"3600.3115 0 0 1 0", {}, 110013, "3600.3115 has more"},
        {"3.6003115E3 0 0 1 0", {}, 110013, "3.6003115E3 has more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Master m;
        m.params = c.params;
        m.route = c.route;
        auto r = read_master(m.text());
        EXPECT_TRUE(has_line(r->log, "  FATAL ERROR"));
        EXPECT_TRUE(has_line(r->log, "  Master File Error " + right(c.code, 12)));
        EXPECT_NE(r->log.find(c.message), std::string::npos);
        EXPECT_EQ(r->s->errcount.errt1, 1);
        EXPECT_TRUE(r->fe.boxes.empty());
        EXPECT_EQ(r->log.find("ERROR 102"), std::string::npos);
        EXPECT_NE(r->log.find(">> PROGRAM TO BE TERMINATED  <<"), std::string::npos);
        EXPECT_FALSE(r->s->units.is_open(kUnitSummary));
    }
}

TEST(MasterFile, FormatTwoIntervalsGiveMethodAndInterval) {
    Master m;
    m.params = "3600 0 0 2 0";
    m.route = {"300 -600 0 900 60", "0.1 0.2 0.3 0.4 0.5"};
    auto                     r = read_master(m.text());
    const auto&              set1 = r->s->set1;
    const std::array<int, 5> method{2, 1, 2, 2, 2}, interval{300, 600, 0, 900, 60};
    for (int vt = 1; vt <= 5; ++vt) {
        SCOPED_TRACE(vt);
        EXPECT_EQ(set1.tremet(vt), method[vt - 1]);
        EXPECT_EQ(set1.trefrq(vt, 1), interval[vt - 1]);
        EXPECT_EQ(set1.trefrq(vt, 2), interval[vt - 1]);
        EXPECT_EQ(set1.trefrq(vt, 3), 1);
        EXPECT_EQ(set1.trefrq(vt, 4), 20);
        EXPECT_EQ(set1.trefrq(vt, 5), 2);
        EXPECT_EQ(set1.trefrq(vt, 6), 1);
        EXPECT_FLOAT_EQ(set1.trnd(vt), 0.1f * static_cast<float>(vt));
    }
    // Method 1 takes its trees from the pre-simulation assignment: the run
    // goes on, and the summary output echoes class 2 with method 1, interval 600.
    EXPECT_EQ(r->log.find("Master File Error"), std::string::npos) << r->log;
    // The summary's vt line is: class, method, the two intervals, the four fixed columns, then the
    // perception error with two decimals.
    EXPECT_TRUE(
        has_line(r->summary, "     - vt=  2       1     600   600     1    20     2     1  0.20"))
        << r->summary;
    // Without the negative interval: class 2, method 2, interval 600.
    m.route = {"300 600 0 900 60", "0.1 0.2 0.3 0.4 0.5"};
    r = read_master(m.text());
    EXPECT_EQ(r->log.find("Master File Error"), std::string::npos) << r->log;
    EXPECT_TRUE(
        has_line(r->summary, "     - vt=  2       2     600   600     1    20     2     1  0.20"));
}

// Traced per class: class 1 (0, 120) gives 120, 120; class 2 (300, 120) gives 120, 120; class 3
// (120, 300) gives 120, 120. Class 4 (0, 0) stays 0, 0, and class 5 (-90, 0) stays -90, 0. The -90
// passes the 60 s check, so code 110010 must not appear.
TEST(MasterFile, FormatThreeMergesTreeAndEnRoutePeriods) {
    Master m;
    m.params = "3600 0 0 3 0";
    // class:        1    2    3    4   5
    m.route = format3("0 300 120 0 -90", "120 120 300 0 0");
    auto                     r = read_master(m.text());
    const auto&              trefrq = r->s->set1.trefrq;
    const std::array<int, 5> col1{120, 120, 120, 0, -90}, col2{120, 120, 120, 0, 0};
    for (int vt = 1; vt <= 5; ++vt) {
        SCOPED_TRACE(vt);
        EXPECT_EQ(trefrq(vt, 1), col1[vt - 1]);
        EXPECT_EQ(trefrq(vt, 2), col2[vt - 1]);
    }
    EXPECT_EQ(r->log.find("110010"), std::string::npos);
}

// The check stops at the first class that fails, so class 4's 30 adds no second message. The error
// count stays 1.
TEST(MasterFile, TreeIntervalBelowSixtySecondsNamesTheFirstFailingClass) {
    // Class 2 keeps 1 (the en-route period of 120 does not replace it) and
    // class 4 has 30: only class 2 is reported.
    Master m;
    m.params = "3600 0 0 3 0";
    m.route = format3("0 1 0 30 0", "0 120 0 0 0");
    auto r = read_master(m.text());
    EXPECT_EQ(r->s->errcount.errt1, 1);
    EXPECT_TRUE(has_line(r->log, "  Master File Error " + right(110010, 12)));
    EXPECT_EQ(count_of(r->log, " Abs tree update freq. ="), 1);
    EXPECT_NE(r->log.find(" Abs tree update freq. =" + right(1, 12) + "  for vt =" + right(2, 12) +
                          "  cannot be less than=" + right(60, 12)),
              std::string::npos);
    EXPECT_TRUE(r->fe.boxes.empty());
    EXPECT_FALSE(r->s->units.is_open(kUnitSummary));
}

// A class routed on external trees (method 6: slot 8, method 7: slot 9) whose
// slot names no file is refused, naming the class, the method and the slot.
TEST(MasterFile, ExternalTreeMethodNeedsItsSlot) {
    struct Case {
        std::string methods, slot8, slot9;
        // For a refused case these are the class, method and slot the message must name. For an
        // accepted case all three are 0.
        int         vt, method, slot; // the class named; 0: accepted
    };
    const std::vector<Case> cases = {
        {"2 6 2 2 2", "none", "none", 2, 6, 8},
        {"2 2 2 7 2", "trees8.dat", "NONE", 4, 7, 9},
        {"2 2 7 2 6", "none", "trees9.dat", 5, 6, 8},
        {"6 2 2 2 2", "", "trees9.dat", 1, 6, 8}, // a blank line names nothing either
        {"6 7 2 2 2", "trees8.dat", "trees9.dat", 0, 0, 0},
        {"6 6 2 2 2", "trees8.dat", "none", 0, 0, 0},
        {"2 2 2 2 2", "none", "none", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.methods + " / " + c.slot8 + " / " + c.slot9);
        Master m;
        m.params = "3600 0 0 3 0";
        m.route = format3("0 0 0 0 0", "0 0 0 0 0");
        m.route[0] = c.methods;
        m.slot8 = c.slot8;
        m.slot9 = c.slot9;
        auto       r = read_master(m.text());
        const bool refused = c.vt != 0;
        // A refusal writes error 110012 and keeps the summary unit closed. An accepted case opens
        // it, so the two checks must agree.
        EXPECT_EQ(has_line(r->log, "  Master File Error " + right(110012, 12)), refused) << r->log;
        EXPECT_EQ(r->s->units.is_open(kUnitSummary), !refused);
        if (refused) {
            EXPECT_EQ(r->s->errcount.errt1, 1);
            EXPECT_NE(r->log.find(" Vehicle class" + right(c.vt, 12) + "  uses routing method" +
                                  right(c.method, 12) + "  (external trees) but slot" +
                                  right(c.slot, 12) + "  names no file"),
                      std::string::npos)
                << r->log;
            EXPECT_TRUE(r->fe.boxes.empty());
        }
    }
}

// The check compares magnitudes: 59 and -59 are below 60 and fatal, while 60 and -60 pass. An
// interval of 0 is not checked.
TEST(MasterFile, IntervalCheckBoundaries) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"59", true}, {"-59", true}, {"60", false}, {"-60", false}, {"0", false}};
    for (const auto& [value, fatal] : cases) {
        SCOPED_TRACE(value);
        Master m;
        m.params = "3600 0 0 2 0";
        m.route = {"300 300 " + value + " 300 300", "0 0 0 0 0"};
        auto r = read_master(m.text());
        EXPECT_EQ(r->log.find("Master File Error " + right(110010, 12)) != std::string::npos,
                  fatal);
    }
}

// The perception error spreads a class's link costs by that share, normally
// or (negative) log-normally; beyond one either way it is refused, since a
// share far beyond turns the perceived costs into no numbers.
TEST(MasterFile, PerceptionErrorWithinMinusOneToOne) {
    // Shares of exactly 1 and -1 are allowed. 1.01, -1.5 and 1e30 are refused with code 110017.
    const std::vector<std::pair<std::string, bool>> cases = {{"1", false},    {"-1", false},
                                                             {"0.25", false}, {"1.01", true},
                                                             {"-1.5", true},  {"1e30", true}};
    for (const auto& [value, refused] : cases) {
        // The same limit holds whether the share comes from format 2's second line or format 3's
        // eighth line.
        for (const int format : {2, 3}) {
            SCOPED_TRACE(value + " in format " + std::to_string(format));
            Master m;
            m.params = "3600 0 0 " + std::to_string(format) + " 0";
            m.route = format == 2
                          ? std::vector<std::string>{"300 300 300 300 300", "0 0 " + value + " 0 0"}
                          : format3("0 0 0 0 0", "0 0 0 0 0");
            if (format == 3) m.route[7] = "0 0 " + value + " 0 0";
            auto r = read_master(m.text());
            EXPECT_EQ(has_line(r->log, "  Master File Error " + right(110017, 12)), refused)
                << r->log;
            if (refused) {
                EXPECT_EQ(r->s->errcount.errt1, 1);
                // The bad value sits in the third column, so the message must name class 3.
                EXPECT_NE(r->log.find(" of vehicle class" + right(3, 12) + "  is outside -1 to 1"),
                          std::string::npos)
                    << r->log;
            }
        }
    }
}

// The prefix is the text before the first star. For example, "C:\runs\in\*" gives an 11-character
// prefix. A line with no star, or with a single character before its star, gives an empty prefix
// of length 0. With two stars only the first counts.
TEST(MasterFile, DirectoriesAreTheTextBeforeTheFirstStar) {
    struct Case {
        std::string line, prefix;
        int         lpath;
    };
    const std::vector<Case> cases = {
        {"C:\\runs\\in\\* input folder", "C:\\runs\\in\\", 11},
        {"a* one character", "", 0},
        {"runs\\in\\ without a star", "", 0},
        {"in\\*out\\*", "in\\", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Master m;
        m.in_dir = c.line;
        auto r = read_master(m.text());
        EXPECT_EQ(r->s->filenam.path1, c.prefix);
        EXPECT_EQ(r->s->pathnam.lpath[1], c.lpath);
        // The log shows the line as read, star included.
        EXPECT_NE(r->log.find("     - Input  Subdirectory  : " + c.line), std::string::npos);
    }
}

// Slots 20 to 31 that the file omits default to "none". The exceptions are 28, 30 and 31, which
// get their own output names.
TEST(MasterFile, OptionalSlotsTakeTheirDefaultsWhenMissing) {
    Master      m; // 19 names, then the end of the file
    auto        r = read_master(m.text());
    const auto& files = r->s->filenam.files;
    for (int k : {20, 21, 22, 23, 24, 25, 26, 27, 29}) EXPECT_EQ(files(k), "none") << k;
    EXPECT_EQ(files(28), "summary.out");
    EXPECT_EQ(files(30), "timespac.out");
    EXPECT_EQ(files(31), "assign.out");
    EXPECT_NE(r->log.find("     - Summary output   : summary.out"), std::string::npos);

    // Twelve blank lines, given rather than missing, keep their blank names. Defaults apply only
    // past the end of the file.
    Master blanks_given;
    blanks_given.extra = std::vector<std::string>(12, "");
    auto b = read_master(blanks_given.text());
    for (int k = 20; k <= 31; ++k) EXPECT_EQ(b->s->filenam.files(k), "") << k;
}

// A name is its line without the blanks and tabs around it.
TEST(MasterFile, SlotNamesAreLinesWithoutTheBlanksAroundThem) {
    // The tab and blank before "none" are both stripped, so slot 22 reads as "none".
    Master m;
    m.extra = {"  lanes.dat  ", "none", "\t none", "none", "departures.out"};
    auto r = read_master(m.text());
    EXPECT_EQ(r->s->filenam.files(20), "lanes.dat");
    EXPECT_EQ(r->s->filenam.files(22), "none");
    EXPECT_EQ(r->s->filenam.files(24), "departures.out");
    EXPECT_EQ(r->s->filenam.files(28), "summary.out");
}

TEST(MasterFile, ReadFailuresShowTheirBoxAndErrorKind) {
    struct Case {
        std::string name;
        std::string text;
        bool        present;
        std::string box_line, error, line;
    };
    Master eighteen;
    eighteen.names = 18;
    Master bad_params;
    bad_params.params = "600 abc 0 1 0";
    Master real_interval;
    real_interval.params = "3600 0 0 2 0";
    real_interval.route = {"300 300.0 300 300 300", "0 0 0 0 0"};
    const std::vector<Case> cases = {
        {"names", eighteen.text(), true, "- Error while reading names in master file", "ERROR 1022",
         " Attempting to read to LINE" + right(24, 12)},
        {"empty", "", true, "- Error while reading line 1", "ERROR 1021", ""},
        {"params", bad_params.text(), true, "- Error while reading line 2 to 5", "ERROR 1022",
         " Attempting to read to LINE" + right(2, 12)},
        {"integer", real_interval.text(), true, "- Ensure numeric data on line 2 and 3",
         "ERROR 1022", " Attempting to read to LINE" + right(3, 12)},
        {"missing", "", false, "- Master file on command line could not be found", "ERROR 1020",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_master(c.text, c.present);
        ASSERT_EQ(r->fe.boxes.size(), 1u);
        EXPECT_NE(r->fe.boxes[0].text.find(c.box_line), std::string::npos);
        EXPECT_NE(r->log.find(c.error), std::string::npos);
        if (!c.line.empty()) {
            EXPECT_NE(r->log.find(c.line), std::string::npos);
        }
        EXPECT_EQ(r->s->errcount.errt1, 1);
        EXPECT_NE(r->log.find(">> PROGRAM TO BE TERMINATED  <<"), std::string::npos);
        // No master file read, no report: not even the summary output.
        EXPECT_FALSE(r->s->units.exists("DEFAULT.U10"));
        EXPECT_EQ(r->summary, "");
    }
}

// An empty name, a name starting with a blank, and a one-character name all take the no-name path.
// Each gives one box, the "No Master file specified" log line and ERROR 1020.
TEST(MasterFile, NoNameIsItsOwnFailure) {
    for (const std::string name : {"", " leading.master", "a"}) {
        SCOPED_TRACE(name);
        auto r = std::make_unique<MasterRun>();
        r->s = memory_sim(nullptr, &r->fe);
        r->s->units.open_write(kUnitRunLog, "runerr.out");
        r->s->master.mastfile = name;
        readdata(*r->s);
        const std::string log = r->s->units.file_text("runerr.out");
        ASSERT_EQ(r->fe.boxes.size(), 1u);
        EXPECT_NE(r->fe.boxes[0].text.find("- No master file specified on command line"),
                  std::string::npos);
        EXPECT_TRUE(has_line(log, "      - No Master file specified "));
        EXPECT_NE(log.find("ERROR 1020"), std::string::npos);
        EXPECT_FALSE(r->s->units.exists("DEFAULT.U10"));
    }
}

// A slot holds up to 200 characters. A 201-character name is a read error naming slot 20, and no
// output file is opened.
TEST(MasterFile, NameLongerThanASlotIsAnError) {
    Master ok;
    ok.extra = {std::string(200, 'x')};
    EXPECT_EQ(read_master(ok.text())->s->filenam.files(20), std::string(200, 'x'));

    Master m;
    m.extra = {std::string(201, 'x')};
    auto r = read_master(m.text());
    EXPECT_EQ(r->s->errcount.errt1, 1);
    EXPECT_NE(r->log.find(" Master File Error: the name of file" + right(20, 12)),
              std::string::npos);
    EXPECT_NE(r->log.find("ERROR 1022"), std::string::npos);
    ASSERT_EQ(r->fe.boxes.size(), 1u);
    EXPECT_EQ(r->summary, ""); // no output file was opened
}

// The state is given route-choice settings and a slot flag as if from an earlier run. Format 4
// then reads no route-choice lines, so the zeros checked below can only come from the reset at the
// start of the run.
TEST(MasterFile, ARunStartsFromCleanRouteChoiceSettingsAndSlotFlags) {
    // A format code other than 1, 2 or 3 reads no route-choice lines: the
    // settings must not be those of an earlier run of the same state.
    auto s = memory_sim();
    s->set1.tremet(1) = 9;
    s->set1.trefrq(1, 1) = 600;
    s->set1.trnd(1) = 0.5f;
    s->pathnam.filuse[20] = 1;
    Master m;
    m.params = "600 0 0 4 0";
    s->units.put_file("run.master", m.text());
    s->master.mastfile = "run.master";
    // This runs the whole entry point rather than readdata alone. The reset it checks is part of
    // that call.
    velmorantis(*s, 0);
    EXPECT_EQ(s->set1.tremet(1), 0);
    EXPECT_EQ(s->set1.trefrq(1, 1), 0);
    EXPECT_EQ(s->set1.trnd(1), 0.0f);
    EXPECT_EQ(s->pathnam.filuse[20], 0);
    EXPECT_NE(s->units.file_text("runerr.out").find("     - Master File Format   : "),
              std::string::npos);
}

// The opening line pads the master file name with 50 blanks. The format number is right-aligned in
// 12 columns, behind a six-blank indent instead of five.
TEST(MasterFile, EchoOnTheRunLogAndTheSummaryOutput) {
    Master m;
    auto   r = read_master(m.text());
    EXPECT_TRUE(has_line(r->log, "     - Opening Master file: " + std::string("run.master") +
                                     std::string(50, ' ')));
    EXPECT_NE(r->log.find("     - Master file title: Test master file"), std::string::npos);
    EXPECT_TRUE(has_line(r->log, "     - Output Rate 1 (sec)  :      300"));
    EXPECT_TRUE(has_line(r->log, "      - Master File Format   : " + right(1, 12)));
    EXPECT_TRUE(has_line(r->summary, "     - Simulation Time   :      600"));
    EXPECT_TRUE(has_line(r->summary, "     - Data Output Rate 1:      300"));
    EXPECT_TRUE(
        has_line(r->summary, "     - vt=  1       2       0     0     1    20     2     1  0.00"));
    EXPECT_TRUE(has_line(r->summary, "     - Err check level 2 :        0"));
    // Five vehicle classes, matching the five columns of every route-choice line.
    EXPECT_EQ(r->s->set2.nvehtyp, 5);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
