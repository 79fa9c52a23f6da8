// Route-input files: the earlier run's link times (slot 6), the future link
// costs (slot 7), the external trees (slots 8 and 9), and the tree check.
#include "core/routing/routing.h"
#include "route_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_routing::contains;
using testing_routing::fixture;
using testing_routing::has_line;
using testing_routing::RouteNet;

// The defined links of the grid in ascending order.
std::vector<int> defined(const Sim& s) {
    // Slots with a negative length are left out, so the numbers can have gaps; file 7's records
    // are matched against this list in order.
    std::vector<int> out;
    for (int l = 1; l <= s.link2.mlnum; ++l)
        if (s.link4.llength(l) >= 0.0f) out.push_back(l);
    return out;
}

// A link record of files 6 and 7: number, length, capacity, total flow,
// five class flows (base + c), free-flow time, mean time, five class times
// (base + 10 c + 0.7) and, in file 6, five tolls (base / 100 + c / 100).
std::string link_record(int l, int base, bool tolls) {
    // For example, link_record(5, 200, true) gives " 5 0.1 1800 500 201 202 203 204 205 7 8 210.7
    // 220.7 230.7 240.7 250.7 2.01 2.02 2.03 2.04 2.05".
    std::ostringstream r;
    r << " " << l << " 0.1 1800 500";
    for (int c = 1; c <= 5; ++c) r << " " << base + c;
    r << " 7 8";
    // The class times are written as text with ".7" appended, so base 500 and class 3 give 530.7;
    // the tests expect 530, with the fraction dropped.
    for (int c = 1; c <= 5; ++c) r << " " << base + 10 * c << ".7";
    if (tolls)
        for (int c = 1; c <= 5; ++c) r << " " << base / 100.0 + c / 100.0;
    r << "\n";
    return r.str();
}

// --- slot 6 -----------------------------------------------------------------

TEST(EarlierRunFile, NoneLeavesFreeFlowTimesInEveryPeriodAndClass) {
    RouteNet n(fixture("grid.net"));
    // With free-flow time 35.9, the expected 35 shows that the default of every period and class
    // is the free-flow time without its fraction.
    n.s.delay.fretim(n.link(14, 15)) = 35.9f;
    read6(n.s, "none");
    EXPECT_EQ(n.s.pathnam.filuse[6], 0);
    // Periods 1 and 24 and classes 1 and 5 are the ends of the ranges checked.
    for (int p : {1, 24})
        for (int c : {1, 5}) {
            EXPECT_EQ(n.s.feedback.histim(n.link(14, 15), c, p), 35);
            EXPECT_EQ(n.s.feedback.hisvol(n.link(14, 15), c, p), 0);
        }
    EXPECT_TRUE(has_line(n.summary(), "  6. Average link flows and travel times:"));
    EXPECT_TRUE(contains(n.summary(), "     - Complete file:   6   none"));
    EXPECT_EQ(n.s.errcount.errt1, 0);
}

TEST(EarlierRunFile, LaterRecordOfALinkWinsAndAnOmittedLinkKeepsItsDefault) {
    RouteNet    n(fixture("grid.net"));
    // The header gives period count, period length, link count and highest link number; the slot 7
    // log below names the last two.
    std::string text = "earlier run\n 2 900 30 36\n";
    for (int p = 1; p <= 2; ++p) {
        // Each period opens with its own line before the link records.
        text += " 900 " + std::to_string(p) + ".0\n";
        for (int l : defined(n.s)) {
            // Link 1's base-100 record is already in this period, so this base-500 record of link
            // 1 comes later and link 2 gets no record.
            if (l == 2)
                text += link_record(1, 500, true); // link 1 again in place of 2
            else
                text += link_record(l, 100 * p, true);
        }
    }
    n.s.units.put_file("h.dat", text);
    read6(n.s, "h.dat");
    auto& fb = n.s.feedback;
    EXPECT_EQ(n.s.pathnam.filuse[6], 1);
    EXPECT_EQ(fb.nperiods, 2);
    EXPECT_EQ(fb.perdur, 900);
    // The class 3 record of base 500 gives flow 503, time 530.7 (stored as 530) and toll 5.03,
    // stored as 503; link 5 in period 2 gives time 220 and toll 202 from 2.02.
    EXPECT_EQ(fb.histim(1, 3, 1), 530) << "the later record of link 1";
    EXPECT_EQ(fb.hisvol(1, 3, 1), 503);
    EXPECT_EQ(fb.histol(1, 3, 1), 503);
    EXPECT_EQ(fb.histim(2, 3, 1), 10) << "omitted: free-flow time";
    EXPECT_EQ(fb.histim(5, 2, 2), 220);
    EXPECT_EQ(fb.histol(5, 2, 2), 202);
    EXPECT_EQ(fb.histim(5, 2, 3), 35) << "periods after the file's last keep the default";
    EXPECT_TRUE(has_line(n.summary(), "     - Number of Periods      =           2"));
    EXPECT_EQ(n.s.errcount.errt1, 0);
}

TEST(EarlierRunFile, BadRecordsStopTheReaderAsFatalErrors) {
    struct Case {
        const char*                            name;
        std::function<std::string(const Sim&)> text;
        const char*                            code_line; // "" when only the listerr lines tell
        const char*                            error;
        int                                    line;
    };
    const Case cases[] = {
        {"link that is no link",
         [](const Sim& s) {
             std::string t = "x\n 1 900 30 36\n 900 1.0\n";
             for (int l : defined(s)) t += link_record(l == 36 ? 27 : l, 0, true);
             return t;
         },
         " Input File            6   Error       161020", " ERROR 1022", 33},
        {"25 periods", [](const Sim&) { return std::string("x\n 25 900 30 36\n"); },
         " Input File            6   Error       161010", " ERROR 1022", 2},
        {"file ends in a period",
         [](const Sim&) {
             return std::string("x\n 1 900 30 36\n 900 1.0\n") + link_record(1, 0, true);
         },
         "", " ERROR 1022", 5},
        {"no title", [](const Sim&) { return std::string(); }, "", " ERROR 1021", 1},
    };
    // Each case gets a fresh network, so error counts and logs do not carry over between cases.
    for (const auto& c : cases) {
        RouteNet n(fixture("grid.net"));
        n.s.units.put_file("h.dat", c.text(n.s));
        read6(n.s, "h.dat");
        EXPECT_EQ(n.s.pathnam.filuse[6], 0) << c.name;
        EXPECT_GE(n.s.errcount.errt1, 1) << c.name;
        EXPECT_TRUE(has_line(n.log(), c.error)) << c.name << "\n" << n.log();
        if (*c.code_line) {
            EXPECT_TRUE(has_line(n.log(), c.code_line)) << c.name << "\n" << n.log();
        }
        const std::string at = std::to_string(c.line);
        EXPECT_TRUE(has_line(n.log(), " Attempting to read to LINE" +
                                          std::string(12 - at.size(), ' ') + at) ||
                    c.line == 1)
            << c.name << "\n"
            << n.log();
    }
    // A file that does not exist logs ERROR 1020, not the read errors above.
    RouteNet n(fixture("grid.net"));
    read6(n.s, "missing.dat");
    EXPECT_TRUE(has_line(n.log(), " ERROR 1020"));
}

// --- slot 7 -----------------------------------------------------------------

TEST(FutureCostFile, RecordsFillTheDefinedLinksInOrderAndCountsAreOnlyNoted) {
    RouteNet    n(fixture("grid.net"));
    // The header's 29 links and highest link 40 differ from the network's 30 and 36; the log notes
    // both, but neither counts as an error.
    std::string text = "future\n 2 600 29 40\n";
    const auto  links = defined(n.s);
    for (int p = 1; p <= 2; ++p) {
        text += " 600 " + std::to_string(p) + "\n";
        // Records in reverse link order: each still fills the next defined link.
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            text += link_record(*it, 100 * p, false);
    }
    n.s.units.put_file("f.dat", text);
    read7(n.s, "f.dat");
    EXPECT_EQ(n.s.pathnam.filuse[7], 1);
    EXPECT_EQ(n.s.trees.np_in, 2);
    EXPECT_EQ(n.s.trees.pd_in, 600);
    // Link 1 took the first record, which names link 36.
    EXPECT_EQ(n.s.trees.futcost(1, 1, 1), 110);
    // Indexing is futcost(link, period, class): period 2 class 5 of the first record is 200 + 50 =
    // 250.
    EXPECT_EQ(n.s.trees.futcost(1, 2, 5), 250);
    // Link 36, the last defined link, takes the last record written, which is link 1's; class 2 of
    // period 1 gives 120.
    EXPECT_EQ(n.s.trees.futcost(36, 1, 2), 120);
    const std::string log = n.log();
    EXPECT_TRUE(has_line(log, "  Error in Reading File 7 "));
    EXPECT_TRUE(has_line(log, "    - number of links in file 7  :           29"));
    EXPECT_TRUE(has_line(log, "    - is not equal to # in file 2:           30"));
    EXPECT_TRUE(has_line(log, "    - maximum link #  in file 7    :           40"));
    EXPECT_EQ(n.s.errcount.errt1 + n.s.errcount.numerr, 0);
    EXPECT_TRUE(has_line(n.summary(), "     - reading in  time period number =           2"));

    // The costs of the period holding a second go to the tree's cost vector.
    Array1<float> cost{"cost", kMaxLinks};
    // 700 s falls in the second 600-s period, so cost(1) takes futcost(1, 2, 1) = 210.
    timecopy(n.s, 700, cost, 1);
    EXPECT_FLOAT_EQ(cost(1), 210.0f);
    timecopy(n.s, 99999, cost, 1);
    EXPECT_FLOAT_EQ(cost(1), 210.0f) << "past the last period: the last";
}

TEST(FutureCostFile, HeaderCases) {
    struct Case {
        const char* name;
        const char* text;
        // Only whether errt1 is positive is compared, so 2 and 1 both mean at least one fatal
        // error.
        int         filuse, errt1;
        const char* log_line;
    };
    const Case cases[] = {
        {"no periods: complete, not used", "future\n 0 600 30 36\n", 0, 0, ""},
        {"121 periods", "future\n 121 600 30 36\n", 0, 2,
         " Input File            7   Error       171010"},
        {"unreadable header", "future\n x 600 30 36\n", 0, 1, " ERROR 1021"},
        {"none", nullptr, 0, 0, ""},
    };
    for (const auto& c : cases) {
        RouteNet n(fixture("grid.net"));
        if (c.text) n.s.units.put_file("f.dat", c.text);
        // A null text reads the name "NONE" in capitals; like zero periods, it leaves the file
        // unused without an error.
        read7(n.s, c.text ? "f.dat" : "NONE");
        EXPECT_EQ(n.s.pathnam.filuse[7], c.filuse) << c.name;
        EXPECT_EQ(n.s.errcount.errt1 > 0, c.errt1 > 0) << c.name << "\n" << n.log();
        EXPECT_EQ(n.s.trees.np_in, 0) << c.name;
        if (*c.log_line) {
            EXPECT_TRUE(has_line(n.log(), c.log_line)) << c.name << "\n" << n.log();
        }
        // The summary's complete-file line appears exactly in the cases without a fatal error.
        EXPECT_EQ(contains(n.summary(), "     - Complete file:   7"), c.errt1 == 0) << c.name;
    }
}

// --- slots 8 and 9 ------------------------------------------------------------

// One entry: number, then one value per destination zone 1..16, 15 on the
// first line.
std::string tree_entry(int number, const std::vector<int>& to_zone) {
    std::string e = " " + std::to_string(number);
    for (int i = 1; i <= 16; ++i) {
        // The line break goes in before the sixteenth value, so the number and 15 values share the
        // first line. For example, tree_entry(3, {0, 33, 0, 33}) writes " 3 0 33 0 33" and eleven
        // zeros, then " 0".
        if (i == 16) e += "\n";
        // Zones past the given vector are written as 0.
        const auto v =
            i <= static_cast<int>(to_zone.size()) ? to_zone[static_cast<std::size_t>(i - 1)] : 0;
        e += " " + std::to_string(v);
    }
    return e + "\n";
}

// A period of trees; first_link, when not 0, numbers the link block's first
// entry in place of its link.
std::string tree_period(const Sim& s, int period, const std::vector<std::pair<float, int>>& trees,
                        int origin_zone = 1, int first_link = 0) {
    std::ostringstream t;
    // The period line holds the period number and its count of trees; each tree then opens with
    // its index and weight.
    t << " " << period << " " << trees.size() << "\n";
    for (std::size_t k = 0; k < trees.size(); ++k) {
        const int via = trees[k].second; // the connector zone 1 takes toward macro zone 1
        t << " " << k + 1 << " " << trees[k].first << "\n";
        // Zone 1 toward zones 2, 3 and 4; zone 3 toward zone 2.
        t << tree_entry(origin_zone, {0, via, 31, via});
        t << tree_entry(3, {0, 33, 0, 33});
        bool first = true;
        for (int l : defined(s)) {
            // The link block has one entry per defined link. Link 32 has -1 toward zone 2 and link
            // 35 has -1 toward zone 4, and first_link can replace the first number with an invalid
            // link.
            t << tree_entry(first && first_link != 0 ? first_link : l,
                            {0, l == 32 ? -1 : 0, 0, l == 35 ? -1 : 0});
            first = false;
        }
    }
    return t.str();
}

struct ExternalTrees : ::testing::Test {
    RouteNet n{fixture("grid.net")};
    Sim&     s = n.s;
    int      success = -1, nper = -1, perlen = -1, pernum = -1;
    void     SetUp() override {
        s.set2.maxdst = 16;   // two lines per entry
        s.set1.tremet(2) = 6; // class 2 follows slot 8's trees
        s.set1.tremet(4) = 6;
        s.set1.tremet(3) = 7;
        // Column 1 of every tree weight starts at 0.2, so classes the file does not feed can be
        // seen to keep it.
        for (int tr = 1; tr <= kStoredTrees; ++tr) s.trees.tree_wt(tr, 1) = 0.2f;
    }
    void read(int mode, int slot = 8) {
        read8(s, "ext.dat", mode, success, nper, perlen, pernum, slot);
    }
};

TEST_F(ExternalTrees, TwoTreesWithWeightsFillTheClassesThatTakeTheFile) {
    // Two periods of 1800 s; the last two fields are the network's link count and highest link.
    std::string text = "external trees\n 2 1800 2 3 4 30 36\n";
    text += tree_period(s, 1, {{0.3f, 31}, {0.7f, 36}});
    text += tree_period(s, 2, {{1.0f, 36}});
    s.units.put_file("ext.dat", text);
    read(1);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(nper, 2);
    EXPECT_EQ(perlen, 1800);
    EXPECT_EQ(pernum, 1);
    EXPECT_EQ(s.pathnam.filuse[8], 1);
    const auto& tr = s.trees;
    for (int c : {2, 4}) {
        // Class c's trees are stored from (c - 1) * 5 + 1 on, so class 2 uses 6 onward and class 4
        // uses 16 onward.
        const int first = (c - 1) * 5;
        // Column 1 holds each tree's weight and column 2 the running sum: 0.3, then 0.3 + 0.7 =
        // 1.0, which stays 1.0 for the unused trees 3 to 5.
        EXPECT_FLOAT_EQ(tr.tree_wt(first + 1, 1), 0.3f);
        EXPECT_FLOAT_EQ(tr.tree_wt(first + 1, 2), 0.3f);
        EXPECT_FLOAT_EQ(tr.tree_wt(first + 2, 1), 0.7f);
        EXPECT_FLOAT_EQ(tr.tree_wt(first + 2, 2), 1.0f);
        EXPECT_FLOAT_EQ(tr.tree_wt(first + 3, 1), 0.0f);
        EXPECT_FLOAT_EQ(tr.tree_wt(first + 5, 2), 1.0f);
        // Zone 4 (member of macro zone 1) comes after zone 2 and decides.
        EXPECT_EQ(tr.tree1o(1, 1, first + 1), 31);
        // Tree 2's connector is 36, its via in the file.
        EXPECT_EQ(tr.tree1o(1, 1, first + 2), 36);
        EXPECT_EQ(tr.tree1o(2, 1, first + 2), 31);
        EXPECT_EQ(tr.tree1o(1, 3, first + 1), 33);
        EXPECT_EQ(tr.tree1l(1, 35, first + 1), -1);
        EXPECT_EQ(tr.tree1l(1, 32, first + 1), 0) << "zone 4's value replaces zone 2's";
    }
    // Classes whose method takes other trees keep theirs and their weights.
    EXPECT_FLOAT_EQ(tr.tree_wt(1, 1), 0.2f);
    // Class 1 keeps tremet unset here and slot 11 belongs to class 3, so neither takes slot 8's
    // trees.
    EXPECT_EQ(tr.tree1o(1, 1, 1), 0);
    EXPECT_EQ(tr.tree1o(1, 1, 11), 0);
    EXPECT_TRUE(has_line(n.summary(), "        - Number lines per node  =           2"));
    EXPECT_TRUE(has_line(n.summary(), "     - Cumulative Weight      =   1.00000000    "));

    read(2); // the next period replaces the weights
    EXPECT_EQ(success, 1);
    EXPECT_EQ(pernum, 2);
    // Period 2 has one tree of weight 1.0, so class 2's first tree takes all the weight and its
    // second drops to 0.
    EXPECT_FLOAT_EQ(tr.tree_wt(6, 1), 1.0f);
    EXPECT_FLOAT_EQ(tr.tree_wt(7, 1), 0.0f);
    EXPECT_EQ(tr.tree1o(1, 1, 6), 36);
    // Periods are read one call at a time from the same unit, so the test closes it itself.
    s.units.close(kUnitInput);
    EXPECT_EQ(s.errcount.numerr, 0);
}

// A tree file that cannot be read whole is named with what stopped it; for
// a class routed on it the run ends after the input phase (its trips would
// follow trees that are not the file's), and a file no class uses is an
// error of an optional input.
TEST_F(ExternalTrees, FailuresAreLoggedAndEndTheRunOfAClassRoutedOnTheFile) {
    struct Case {
        const char* name;
        std::string text; // empty: no file
        const char* log_part;
    };
    const std::string header = "external trees\n 1 1800 2 3 4 30 36\n";
    const Case        cases[] = {
               {"no file", "", "cannot be opened"},
               {"six trees", header + " 1 6\n", "  Error       181010"},
               {"origin zone 500", header + tree_period(s, 1, {{1.0f, 31}}, 500), "  Error       181020"},
               {"link 4000 in the link block", header + tree_period(s, 1, {{1.0f, 31}}, 1, 4000),
                "  Error       181030"},
               {"link 4488 in an entry", header + tree_period(s, 1, {{1.0f, 4488}}),
                "  Error       181040"},
               {"file ends early", header + " 1 1\n 1 1.0\n",
                "ends early or holds a bad record at line 5"},
               {"an entry that is not a number", header + " 1 1\n 1 1.0\n nan\n",
                "ends early or holds a bad record at line 5"},
    };
    for (const auto& c : cases)
        for (const bool used : {true, false}) {
            RouteNet r(fixture("grid.net"));
            r.s.set2.maxdst = 16;
            r.s.set1.tremet(3) = used ? 7 : 2;
            if (!c.text.empty()) r.s.units.put_file("ext.dat", c.text);
            read8(r.s, "ext.dat", 1, success, nper, perlen, pernum, 9);
            r.s.units.close(kUnitInput);
            EXPECT_EQ(success, 0) << c.name;
            EXPECT_EQ(r.s.pathnam.filuse[9], 0) << c.name;
            EXPECT_EQ(r.s.errcount.numerr, 1) << c.name;
            EXPECT_EQ(r.s.errcount.errt1, used ? 1 : 0) << c.name;
            EXPECT_EQ(r.s.errcount.errt3, used ? 0 : 1) << c.name;
            EXPECT_TRUE(contains(r.log(), c.log_part)) << c.name << "\n" << r.log();
        }
    // Here the fixture's slot 8 is named "none": nothing is read, nper is 0 and no error is
    // counted.
    read8(s, "none", 1, success, nper, perlen, pernum, 8);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(nper, 0);
    EXPECT_EQ(s.errcount.numerr, 0) << "an unused slot is no error";
}

// --- the tree check -------------------------------------------------------------

TEST(CheckTree, ActiveRecordsWithoutAPathAreReportedWithTheirCodes) {
    // The trailing spaces are part of the logged line, which has_line matches in full.
    const std::string head = " Tree builder has detected an error in the input data    ";
    struct Case {
        const char*              name;
        int                      o, d;
        float                    rate, start;
        bool                     no_share; // class 1 has no share of the record
        bool                     cut;      // zone 2 closed to class 1
        bool                     distance; // distance trees built
        int                      errt1;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"path coded", 3, 2, 100, 0, false, false, true, 0, {}},
        {"micro destination 0",
         3,
         0,
         100,
         0,
         false,
         false,
         true,
         1,
         {head + "       2010",
          " Invalid micro destination for           3  to            0  for o-d pair:           1 "
          "and vehicle type           1",
          " Micro destination =            0"}},
        {"zone 5 in no macro zone",
         3,
         5,
         100,
         0,
         false,
         false,
         true,
         1,
         {head + "       2020", " Macro destination =            0"}},
        {"starts at the horizon", 3, 0, 100, 3600, false, false, true, 0, {}},
        {"no demand", 3, 0, 0, 0, false, false, true, 0, {}},
        {"no share of the class", 3, 2, 100, 0, true, true, true, 0, {}},
        {"closed connector, distance path",
         3,
         2,
         100,
         0,
         false,
         true,
         true,
         1,
         {head + "       2030",
          " No available path coded:            3  -            2  for o-d pair:           1 and "
          "vehicle type           1",
          " Macro destination =            1",
          "      Potential path along link           33  made infeasible due to link "
          "prohibitions "}},
        {"no path even by distance",
         3,
         2,
         100,
         0,
         false,
         true,
         false,
         1,
         {head + "       2030",
          "      No potential paths available  even if link prohibitions are ignored "}},
    };
    for (const auto& c : cases) {
        RouteNet n(fixture("grid.net"));
        auto&    od = n.s.oddat;
        // The horizon is 3600 s: a record starting at 3600, or one with no demand, is not active,
        // so its destination 0 goes unreported.
        n.s.set1.simtim1 = 3600;
        od.fodp = od.lodp = 1;
        od.o(1) = c.o;
        od.d(1) = c.d;
        od.numod(1) = c.rate;
        od.demstr(1) = c.start;
        // kvtyp(1, k, 2) is class k's share of the record; with no_share, class 1 gets 0 and its
        // closed zone 2 raises nothing.
        for (int k = 1; k <= kClasses; ++k) od.kvtyp(1, k, 2) = c.no_share && k == 1 ? 0.0f : 1.0f;
        // Setting hov on the connector from node 19 to zone 2 closes it to class 1.
        if (c.cut) n.s.link1.hov(n.link(19, 2), 1) = 1;
        if (c.distance) {
            // Without the distance trees checktree can report only that no path exists at all, as
            // the last case shows.
            builddis(n.s, 1);
            builddis(n.s, 2);
        }
        buildtree(n.s, 1, n.s.mainrun.object1, 0.0f, 1, n.s.mainrun.mes);
        checktree(n.s, 1);
        EXPECT_EQ(n.s.errcount.errt1, c.errt1) << c.name << "\n" << n.log();
        EXPECT_EQ(n.s.errcount.numerr, c.errt1) << c.name;
        for (const auto& l : c.lines)
            EXPECT_TRUE(has_line(n.log(), l)) << c.name << ": " << l << "\n" << n.log();
        EXPECT_EQ(contains(n.log(), "Tree builder"), !c.lines.empty()) << c.name;
        // A path found by distance is written into the origin tree.
        const int expect = c.distance && c.cut && !c.no_share ? n.link(3, 12)
                           : c.cut                            ? 0
                                                              : n.link(3, 12);
        // Only a closed connector changes the tree. With distance trees and a share, the path
        // found is written back as link 3 to 12; with no share, or no distance path, the entry
        // stays 0.
        EXPECT_EQ(n.s.trees.ortree(1, 3, 1), expect) << c.name;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
