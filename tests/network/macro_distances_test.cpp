// The per-node overrides of "macrdist.dat" and "cms_lag.dat" and the per-link
// driver-dispersion factors of "plt_dsp.dat".
#include "core/network/network.h"
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace velm {
namespace {

using testing_network::contains;
using testing_network::has_line;
using testing_network::NetRun;

// Tests three optional override readers, rdmacdst for "macrdist.dat", rdcmsdst for "cms_lag.dat"
// and rdpltdsp for "plt_dsp.dat", on a fresh NetRun for each case. The node cases are OverrideCase
// rows passed to check_case, which reads the stored value through a caller-supplied lambda and
// checks values, the summary line, the stop message and the error counters together. A file that
// stops part-way leaves every value at its default and adds one optional-input error (errt3),
// never a fatal one (errt1). The dispersion cases use their own Case struct and probe link 12
// only, which the test first presets as the link file would leave it.
struct OverrideCase {
    const char*                name;
    std::optional<std::string> file;     // none: the file is absent
    std::map<int, float>       expected; // node -> value; every other node: `others`
    float                      others;
    std::string                summary_line; // a line the summary must hold
    int                        stopped_at;   // the line of a file not read whole; 0 none
    int                        refused = 0;  // records refused for their value
};

// A file not read whole keeps none of its values: every node keeps the default.
void check_case(const OverrideCase& c, const NetRun& r, const char* file, int code, auto&& value) {
    // Nodes 1, 2, 17, 25 and 2996 are always probed, so one node each of the low end, the
    // overridden ones and the table's top is checked against `expected` or else `others`.
    SCOPED_TRACE(c.name);
    for (int node : {1, 2, 17, 25, 2996}) {
        const auto it = c.expected.find(node);
        EXPECT_FLOAT_EQ(value(node), it == c.expected.end() ? c.others : it->second)
            << "node " << node;
    }
    // Expected nodes outside the probe list, such as node 18 in the lag cases, are checked here.
    for (const auto& [node, v] : c.expected) EXPECT_FLOAT_EQ(value(node), v) << "node " << node;
    EXPECT_TRUE(has_line(r.summary(), c.summary_line)) << r.summary();
    // The stop message is matched without its line number first, so a stop at the wrong line still
    // fails on presence rather than silently matching.
    const std::string stop = free_line(std::string(" ") + file + " Error", code, "at line");
    EXPECT_EQ(contains(r.log(), stop), c.stopped_at > 0) << r.log();
    if (c.stopped_at > 0) {
        EXPECT_TRUE(contains(
            r.log(), free_line(std::string(" ") + file + " Error", code, "at line", c.stopped_at)))
            << r.log();
    }
    // Each refused record and the stop each count once, so a stop plus two refusals must give 3 in
    // both errt3 and numerr.
    const int errors = (c.stopped_at > 0 ? 1 : 0) + c.refused;
    EXPECT_EQ(r.s.errcount.errt1, 0);
    EXPECT_EQ(r.s.errcount.errt3, errors);
    EXPECT_EQ(r.s.errcount.numerr, errors);
}

TEST(MacroDistances, FileCases) {
    const OverrideCase cases[] = {
        {"absent",
         std::nullopt,
         {},
         50.0f,
         free_line("     - No Macro node Distances file used"),
         0},
        {"global and node values; node 3000 skipped",
         "distances\n2 4.5\n17 1.2\n3000, 9\n",
         {{17, 120.0f}},
         450.0f,
         free_line("     - Read in ", 2, " overrides "),
         0},
        {"no global value keeps the default",
         "t\n0 0\n",
         {},
         50.0f,
         free_line("     - Read in ", 0, " overrides "),
         0},
        {"negative global value keeps the default",
         "t\n1 -3\n25 2\n",
         {{25, 200.0f}},
         50.0f,
         free_line("     - Read in ", 1, " overrides "),
         0},
        {"file ends early: no line is used, not even the global value",
         "t\n3 1\n2 0.5\n",
         {},
         50.0f,
         free_line("     - Macro node Distances file not read whole (see the run log): none used"),
         4},
        {"node value not a number",
         "t\n2 0\n17 1\n25 x\n",
         {},
         50.0f,
         free_line("     - Macro node Distances file not read whole (see the run log): none used"),
         4},
        {"node number with a decimal point",
         "t\n1 0\n17.0 1\n",
         {},
         50.0f,
         free_line("     - Macro node Distances file not read whole (see the run log): none used"),
         3},
        {"title only",
         "t\n",
         {},
         50.0f,
         free_line("     - Macro node Distances file not read whole (see the run log): none used"),
         2},
        {"empty",
         "",
         {},
         50.0f,
         free_line("     - Macro node Distances file not read whole (see the run log): none used"),
         1},
    };
    // Each case gets its own NetRun so no value or counter carries over from the case before.
    for (const auto& c : cases) {
        NetRun r;
        if (c.file) r.s.units.put_file("macrdist.dat", *c.file);
        rdmacdst(r.s);
        // 212410 is the error code expected in the stop message for this file.
        check_case(c, r, "macrdist.dat", 212410, [&](int n) { return r.s.graph1.macdst(n); });
        EXPECT_TRUE(has_line(r.summary(), free_line(" 13. Macro distance customization  ")));
        // The run log holds this heading only when a file was present, whether or not it was read
        // whole.
        EXPECT_EQ(contains(r.log(), "Macro/Micro Zone Custom Distances"), c.file.has_value());
    }
}

// The file is stored only under "in/macrdist.dat", so reading it at all shows that path1 is
// prefixed to the name. lpath[1] is set to 3, the length of "in/".
TEST(MacroDistances, TitleIsEchoedAndDirectoryIsUsed) {
    NetRun r;
    r.s.filenam.path1 = "in/";
    r.s.pathnam.lpath[1] = 3;
    r.s.units.put_file("in/macrdist.dat", "Downtown thresholds\n0 0\n");
    rdmacdst(r.s);
    // The title is echoed padded by fmt_a to 40 characters.
    EXPECT_TRUE(has_line(r.summary(), free_line("     - Macro node Distances file:",
                                                fmt_a("Downtown thresholds", 40))));
}

TEST(MessageSignLags, FileCases) {
    // The lag file has a title, a count line with no global value, then "node lag" lines. Lags are
    // truncated to whole seconds (30.9 becomes 30). Nodes 0 and 2997 fall outside the table and
    // are skipped, yet they still count among the 3 overrides reported.
    const OverrideCase cases[] = {
        {"absent", std::nullopt, {}, 60.0f, free_line("     - No CMS Lag Time file used"), 0},
        {"lag truncated",
         "lags\n1\n25 30.9\n",
         {{25, 30.0f}},
         60.0f,
         free_line("     - Read in ", 1, " overrides "),
         0},
        {"nodes outside the table skipped",
         "lags\n3\n0 5\n2997 5\n17, 12\n",
         {{17, 12.0f}},
         60.0f,
         free_line("     - Read in ", 3, " overrides "),
         0},
        {"file ends early",
         "lags\n2\n17 5\n",
         {},
         60.0f,
         free_line("     - CMS Lag Time file not read whole (see the run log): none used"),
         4},
        {"count missing",
         "lags\n",
         {},
         60.0f,
         free_line("     - CMS Lag Time file not read whole (see the run log): none used"),
         2},
        // The lag is added to the clock second: outside 0 s to a day it is
        // refused with its value, and the node keeps the default.
        {"lags out of range refused, the rest kept",
         "lags\n6\n1 2147483647\n2 -1\n17 1e30\n25 -2147483647\n2996 86401\n18 86400\n",
         {{18, 86400.0f}},
         60.0f,
         free_line("     - Read in ", 6, " overrides "),
         0,
         5},
    };
    for (const auto& c : cases) {
        NetRun r;
        if (c.file) r.s.units.put_file("cms_lag.dat", *c.file);
        rdcmsdst(r.s);
        // cmslag is integral, so it is cast to float for the shared comparison in check_case.
        check_case(c, r, "cms_lag.dat", 212420,
                   [&](int n) { return static_cast<float>(r.s.graph1.cmslag(n)); });
        EXPECT_TRUE(has_line(r.summary(), free_line(" 14. CMS Lag distance customization ")));
        if (c.refused > 0) {
            // Five of the six records are refused, but only four messages are checked; 1e30 is
            // logged in the stream form "1e+30".
            for (const char* v : {"lag 2147483647 s", "lag -1 s", "lag 1e+30 s", "lag 86401 s"})
                EXPECT_TRUE(contains(r.log(), std::string(v) + " is outside 0..86400")) << v;
            EXPECT_TRUE(contains(
                r.log(), free_line(" cms_lag.dat Error", 212421, "at record", 1, "line", 3)))
                << r.log();
        }
    }
}

TEST(DriverDispersion, FileCases) {
    struct Case {
        const char*                name;
        std::optional<std::string> file;
        // Slots 1 to 3 of pltdsp for link 12; slot 4 is checked separately for every case.
        float                      link12[3]; // expected pltdsp(12, 1..3)
        std::string                echo;      // expected echo line; "" none
        const char*                log_part;  // expected in the run log; "" nothing
        const char*                last_line;
        int                        errors = 0; // optional-input errors counted
    };
    // Records are "link f1 f2 f3". Link numbers 0 and 4488 are outside the table, which ends at
    // 4487; each skipped link counts as one optional-input error. A first factor of -0.4 is
    // refused because it is at or below -1/3. A stop discards even the complete records read
    // before it.
    const Case cases[] = {
        {"absent",
         std::nullopt,
         {0.2f, 0.0f, 0.0f},
         "",
         "",
         "       - no platoon dispersion file completed"},
        {"link 12 replaced",
         "factors\n1\n12 0.15 0.1 0.05\n",
         {0.15f, 0.1f, 0.05f},
         "   12   0.150   0.100     0.1",
         "",
         "       - platoon dispersion file completed "},
        {"links outside the table skipped",
         "factors\n3\n0 0.1 0.1 0.1\n4488 0.1 0.1 0.1\n12 0 0 0\n",
         {0.0f, 0.0f, 0.0f},
         "   12   0.000   0.000     0.0",
         "link        4488  is outside",
         "       - platoon dispersion file completed ",
         2},
        {"free-speed factor of -1/3 or below skipped",
         "factors\n1\n12 -0.4 0.1 0.1\n",
         {0.2f, 0.0f, 0.0f},
         "",
         "would give drivers no speed",
         "       - platoon dispersion file completed ",
         1},
        {"file ends early: the complete line is not used either",
         "factors\n2\n12 0.1 0.1 0.1\n13 0.1\n",
         {0.2f, 0.0f, 0.0f},
         "",
         "plt_dsp.dat Error      212430 at line           5",
         "       - platoon dispersion file not read whole (see the run log): none used",
         1},
        {"count not a number",
         "factors\nx\n",
         {0.2f, 0.0f, 0.0f},
         "",
         "plt_dsp.dat Error      212430 at line           2",
         "       - platoon dispersion file not read whole (see the run log): none used",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r;
        auto&  p = r.s.link4.pltdsp;
        // The preset 0.2 is what the absent, refused and stopped cases must still show afterwards.
        p(12, 1) = 0.2f; // as the link file left it
        if (c.file) r.s.units.put_file("plt_dsp.dat", *c.file);
        rdpltdsp(r.s);
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(p(12, k), c.link12[k - 1]) << k;
        // Slot 4 reads 1000 for links 1, 12 and 4487 in every case, including the absent file, so
        // it does not depend on the file's records.
        for (int l : {1, 12, 4487}) EXPECT_FLOAT_EQ(p(l, 4), 1000.0f) << l;
        // Link 1 is never named in any file, so its slot 1 must stay at zero.
        EXPECT_FLOAT_EQ(p(1, 1), 0.0f);
        if (!c.echo.empty()) {
            EXPECT_TRUE(has_line(r.summary(), c.echo)) << r.summary();
        }
        // log_part is a C string, so an empty one is detected by its first character.
        if (*c.log_part) {
            EXPECT_TRUE(contains(r.log(), c.log_part)) << r.log();
        }
        EXPECT_TRUE(has_line(r.summary(), free_line(c.last_line))) << r.summary();
        const std::string done = "       - platoon dispersion file completed ";
        // The "completed" line must appear exactly when it is the expected last line. This rules
        // it out for the absent and stopped cases, whose own last lines differ from it.
        EXPECT_EQ(has_line(r.summary(), free_line(done)), c.last_line == done);
        EXPECT_TRUE(has_line(r.summary(), free_line(" 19. Platoon dispersion customization ")));
        // No case may echo link 12 with a first factor of 0.100, so the record read before a stop
        // is never echoed.
        EXPECT_FALSE(contains(r.summary(), "   12   0.100"));
        // errt3 counts skipped links and stops; errt1 must stay zero because none of these faults
        // is fatal.
        EXPECT_EQ(r.s.errcount.errt3, c.errors) << r.log();
        EXPECT_EQ(r.s.errcount.errt1, 0);
    }
}

} // namespace
} // namespace velm
