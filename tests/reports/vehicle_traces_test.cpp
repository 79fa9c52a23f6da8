// Vehicle traces: the time-space records of probe-class-3 vehicles and the
// file that holds them, the subnetwork marks of "subnet.dat" with the records
// it skips, and the crossing records of marked links.
#include "core/model/codes.h"
#include "core/reports/reports.h"

#include "movement/movement_fixture.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {

using support::count_of;
using support::has_line;
using support::lines_of;
using testing_movement::MoveRun;

// Checks three traces. Time-space records for vehicles of probe class 3 go to the file named in
// slot 30. rdsubnet reads link marks from "subnet.dat", refusing records that name links the
// network does not code. wrsubnet writes one crossing record per traced link a trip leaves.
// TimeSpace builds two links through the movement fixture; each of its tests calls vehpos7 once
// before placing vehicles and once after, and only the second call's output is checked. Subnet
// codes links 1 to 20 except 13 before each test, and reads the crossings back from "subnet.out".
struct TimeSpace : ::testing::Test {
    MoveRun r;
    Sim&    s = r.s;
    void    SetUp() override {
        s.filenam.files(30) = "timespac.out";
        r.link(1, 3);
        r.link(2, 2);
    }
};

TEST_F(TimeSpace, OneRecordPerProbeClassThreeVehicleWithTheLaneFromTheOtherSide) {
    s.vehplot.timspc = 1;
    vehpos7(s, 0, 1);
    // The speed and headway tables below are indexed by the value place returns, while the oddat
    // tables take the vehicle number 5.
    const int vid = r.place(5, 1, 1, 123.456f);
    r.place(6, 1, 2, 80.0f); // an ordinary probe
    r.place(7, 2, 2, 10.0f);
    s.oddat.probe(5) = 3;
    s.oddat.probe(6) = 1;
    s.oddat.probe(7) = 3;
    s.oddat.vtyp(5) = 2;
    s.oddat.vehper2(5) = 7;
    // This distance appears in the record as 1234.50, scaled by 1000; position and speed are
    // rounded to two decimals.
    s.vehplot.trpdst(5, 1) = 1.2345f;
    s.vehplot.spd(vid, 4) = 54.321f;
    s.vehplot.hdwy(vid, 1) = 25.5f;
    vehpos7(s, 17, 2);
    const auto l = lines_of(s.units.file_text("timespac.out"));
    // Vehicle 6 is probe class 1, so only vehicles 5 and 7 give a line.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0],
              "      17       5   2   7     1234.50    1    3      123.46     54.32     25.50");
    // Lane 2 of the two-lane link is lane 1 counted from the other side.
    EXPECT_EQ(l[1].substr(0, 16), "      17       7");
    // Columns 36 to 45 hold link and lane. The lane is counted from the far side as lanes + 1 -
    // lane: lane 2 of two gives 1, and vehicle 5's lane 1 of three gives 3.
    EXPECT_EQ(l[1].substr(36, 10), "    2    1");
}

TEST_F(TimeSpace, NoFileWithoutProbeClassThree) {
    vehpos7(s, 0, 1);
    r.place(5, 1, 1, 10.0f);
    vehpos7(s, 1, 2);
    EXPECT_FALSE(s.units.exists("timespac.out"));
}

struct Subnet : ::testing::Test {
    support::MemoryRun run;
    Sim&               s = run.s;
    void               SetUp() override { code_links(s); }
    // Links 1 to 20 are coded, all but link 13.
    static void code_links(Sim& sim) {
        sim.link2.mlnum = 20;
        for (int l = 1; l <= 20; ++l) sim.link4.llength(l) = l == 13 ? kLinkNotCoded : 0.5f;
    }
    std::vector<std::string> crossings() const { return lines_of(s.units.file_text("subnet.out")); }
};

// A record naming a link the network does not code (outside the table,
// beyond the link file, or a number the link file leaves out) is refused with
// its line and link, counted; the other marks are kept.
TEST_F(Subnet, MarkedLinksAreReadAndRecordsNamingNoLinkRefusedWithTheirLine) {
    // The title and count come first, so record n sits on line n + 2. "3.7 -2.9" truncates to zone
    // 3, type -2.
    s.units.put_file("subnet.dat", "Links around the ramp\n"
                                   "7\n"
                                   "10 3 1\n"
                                   "11 3.7 -2.9\n"
                                   "12 3 0\n"
                                   "5000 1 1\n"
                                   "999 1 1\n"
                                   "13 1 1\n"
                                   "14 4 2\n");
    rdsubnet(s, s.link2.mlnum);
    EXPECT_EQ(s.subnet.subnetty(10), 1);
    EXPECT_EQ(s.subnet.subnetty(11), -2);
    EXPECT_EQ(s.subnet.subnetzn(11), 3);
    EXPECT_EQ(s.subnet.subnetty(12), 0);
    EXPECT_EQ(s.subnet.subnetty(13), 0);
    EXPECT_EQ(s.subnet.subnetzn(13), -1);
    EXPECT_EQ(s.subnet.subnetty(14), 2);
    EXPECT_EQ(s.subnet.subnetzn(20), -1);
    // The kept marks are links 10, 11, 12 and 14; the type-0 record for 12 still counts.
    EXPECT_EQ(s.subnet.nsubnetl, 4);
    const std::string log = run.log();
    EXPECT_EQ(count_of(log, "810710"), 3) << log;
    // Each refusal is reported with its record, its line (record + 2) and its link.
    const struct { int record, line, link; } refused[] = {{4, 6, 5000}, {5, 7, 999}, {6, 8, 13}};
    for (const auto& r : refused)
        EXPECT_TRUE(has_line(log, free_line(" subnet.dat Error", 810710, "at record", r.record,
                                            "line", r.line,
                                            " - link " + std::to_string(r.link) +
                                                " is not a link of the network; the record is"
                                                " skipped")))
            << r.link << "\n"
            << log;
    EXPECT_EQ(s.errcount.errt3, 3);
    const std::string sum = run.summary();
    EXPECT_TRUE(has_line(sum, "  18. Subnetwork Input File Processing ")) << sum;
    EXPECT_TRUE(
        has_line(sum, "     - subnetwork file: Links around the ramp" + std::string(19, ' ')))
        << sum;
    // The header reports the file's record count of 7, not the 4 kept.
    EXPECT_TRUE(has_line(sum, "     - number of links:            7")) << sum;
    EXPECT_TRUE(has_line(sum, "      - subnetwork file input completed ")) << sum;
    EXPECT_TRUE(s.units.exists("subnet.out"));
}

TEST_F(Subnet, EachMarkedLinkLeftGivesOneRecord) {
    s.units.put_file("subnet.dat", "marks\n3\n10 3 1\n11 3 -2\n12 3 0\n");
    rdsubnet(s, s.link2.mlnum);
    // Trip 42 from zone 3 (scheduled at 95 s) to zone 17 leaves links 10,
    // 12 (type 0: not traced), 11 and 10 again.
    const int left[] = {10, 12, 11, 10};
    int       t = 100;
    // Crossings at 120, 140, 160 and 180 s. Link 12 at 140 s has type 0 and gives no record. The
    // columns are time, trip, origin, scheduled start, destination, link and mark type.
    for (int l : left) wrsubnet(s, t += 20, 42, 3, 95, 17, l);
    EXPECT_EQ(crossings(),
              (std::vector<std::string>{
                  "     120      42       3      95      17      10       1       0       0",
                  "     160      42       3      95      17      11      -2       0       0",
                  "     180      42       3      95      17      10       1       0       0"}));
}

TEST_F(Subnet, FileStatesDecideTheTrace) {
    const struct {
        const char* what;
        const char* file; // null: no file
        bool        read, out_file;
        int         traced; // records kept
    } cases[] = {
        {"no file", nullptr, false, false, 0},
        {"title only", "marks\n", false, false, 0},
        {"count not a number", "marks\nmany\n", false, false, 0},
        {"record count 0", "marks\n0\n", true, true, 0},
        {"negative record count", "marks\n-2\n", false, false, 0},
        // Nothing of a file that cannot be read whole is traced.
        {"file ends before the records", "marks\n3\n10 3 1\n", false, false, 0},
        {"a record that is not three numbers", "marks\n2\n10 3 1\n11 x 1\n", false, false, 0},
        {"a link of -2147483648", "marks\n1\n-2147483648 3 1\n", false, false, 0},
    };
    // Each case gets its own run, so no marks, files or error counts carry over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::MemoryRun r;
        Subnet::code_links(r.s);
        if (c.file) r.s.units.put_file("subnet.dat", c.file);
        rdsubnet(r.s, 20);
        EXPECT_EQ(has_line(r.summary(), "      - subnetwork file input completed "), c.read);
        EXPECT_EQ(has_line(r.summary(), "      - subnetwork file not read in     "), !c.read);
        EXPECT_EQ(r.s.units.exists("subnet.out"), c.out_file);
        // rdsubnet writes no crossings, so "subnet.out" is empty whether or not it exists; only a
        // record count of 0 reads the file and creates it.
        EXPECT_EQ(r.s.units.file_text("subnet.out"), "");
        EXPECT_EQ(r.s.subnet.nsubnetl, c.traced);
        EXPECT_EQ(r.s.subnet.subnetty(10), 0);
        EXPECT_FALSE(r.s.units.is_open(kUnitInput));
        // A file that exists but is not read counts exactly one error, 810720. A missing file
        // counts none.
        const bool broken = c.file != nullptr && !c.read;
        EXPECT_EQ(r.s.errcount.errt3, broken ? 1 : 0);
        EXPECT_EQ(count_of(r.log(), free_line(" subnet.dat Error", 810720, "at line")),
                  broken ? 1 : 0)
            << r.log();
    }
}

} // namespace
} // namespace velm
