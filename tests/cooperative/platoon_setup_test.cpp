// Cooperative platooning set-up: the reader of "platoon.dat" (classes, lanes,
// settings, what it writes), the switch-off without "veh_parameters.dat", bad
// files and records, the link-membership test and the work tables' lifetime.
#include "core/cooperative/cooperative.h"
#include "core/cooperative/platoon.h"
#include "core/energy/energy.h"

#include "support/memory_run.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using support::lines_of;

// The nine settings in order: target time gap 0.8 s, standstill spacing 7, gain 5, epsilon 0.2,
// reduction factor 0.9, next-link flag 1, lanes flag 1, class code 11000 and tight-platoon
// threshold 1.5.
constexpr const char* kSettings = "0.8 7.0 5.0 0.2 0.9 1 1 11000 1.5\n";

// Each test gets a memory run whose console text is captured line by line, so tests can check that
// setup messages go to the run log only.
struct Setup : ::testing::Test {
    support::MemoryRun run;
    std::string        console;

    Setup() {
        // Twenty coded links, so a record for link 999 or 5000 names no network link.
        code_links(20);
        run.s.units.set_console([this](std::string_view t) {
            console.append(t);
            console.push_back('\n');
        });
        // Without this file, reading "platoon.dat" switches platooning off.
        run.s.units.put_file("veh_parameters.dat", "types\n");
    }
    // Reads a platoon file of the given settings line, count and records.
    void read(const std::string& settings, const std::string& count,
              const std::vector<std::string>& records) {
        // File layout: a title line that the summary echoes, the settings line (it brings its own
        // newline), the record count, then one record per link: its id followed by its lane flags.
        std::string text = "Platoons on the test links\n" + settings + count + "\n";
        for (const auto& r : records) text += r + "\n";
        run.s.units.put_file("platoon.dat", text);
        // Every read runs the whole activation again, so lane flags and link lists from an earlier
        // read do not survive.
        platoon_activation(run.s);
    }
    // Links 1 to n are links of the network.
    void code_links(int n) {
        run.s.link2.mlnum = n;
        for (int l = 1; l <= n; ++l) run.s.link4.llength(l) = 0.5f;
    }
    const mod_platoon& pl() const { return run.s.platoon; }
    // The result starts at -1 so an untouched value would show; the reader reports 1 for a listed
    // link and 0 otherwise.
    int                member(int l) {
                       int res = -1;
                       link_tobe_platooned(run.s, l, res);
                       return res;
    }
    // Lane flags of link l, lanes 1 to kPlatoonLanes, in lane order.
    std::vector<int> lanes(int l) const {
        std::vector<int> out;
        for (int k = 1; k <= kPlatoonLanes; ++k) out.push_back(pl().platooning_on_lanes_flag(l, k));
        return out;
    }
    // The log keeps growing over reads, so callers compare this count before and after a read.
    int errors_711210() const {
        int n = 0;
        for (const auto& line : lines_of(run.log()))
            if (line.find("platoon.dat Error") != std::string::npos &&
                line.find("711210") != std::string::npos)
                ++n;
        return n;
    }
};

// The class code is read as a number whose last digit is the last class: "1" selects class 5 only,
// and "11000" selects classes 1 and 2.
TEST_F(Setup, ClassCodeDigitsSelectClassesLeftToRight) {
    const struct {
        const char* code;
        int         want[kClasses];
    } cases[] = {{"11000", {1, 1, 0, 0, 0}},
                 {"1", {0, 0, 0, 0, 1}},
                 {"0", {0, 0, 0, 0, 0}},
                 {"10101", {1, 0, 1, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared for each case, so the empty-console check below covers this read only.
        console.clear();
        read(std::string("0.6 6 10 0.1 0.8 0 1 ") + c.code + " 1.0\n", "1", {"3 1 0 0 0 0 0 0 0"});
        EXPECT_EQ(pl().platoon_activation_flag, 1);
        for (int k = 1; k <= kClasses; ++k) {
            // The class table starts at 1; entry 0 is not a class.
            EXPECT_EQ(pl().target_veh_class_2[static_cast<std::size_t>(k)], c.want[k - 1]) << k;
            // Lines per class belong in the run log, not on the console.
            EXPECT_NE(run.log().find(
                          free_line("platooning class " + std::to_string(k) + ":", c.want[k - 1])),
                      std::string::npos)
                << k;
        }
        EXPECT_EQ(console, "");
    }
}

TEST_F(Setup, LaneFlagsApplyOnlyUnderTheLanesFlag) {
    const std::vector<int> lane1{1, 0, 0, 0, 0, 0, 0, 0}, all(kPlatoonLanes, 1),
        none(kPlatoonLanes, 0);
    // With the lanes flag 0, every lane of a listed link platoons, whatever the record's flags
    // say.
    read("0.6 6 10 0.1 0.8 0 0 10000 1.0\n", "1", {"3 1 0 0 0 0 0 0 0"});
    EXPECT_EQ(lanes(3), all);
    // With the lanes flag 1, the record's flags apply: lane 1 only.
    read("0.6 6 10 0.1 0.8 0 1 10000 1.0\n", "1", {"3 1 0 0 0 0 0 0 0"});
    EXPECT_EQ(lanes(3), lane1);
    EXPECT_EQ(lanes(4), none); // flags of an earlier read are gone
    // A link listed twice: the second record's flags; the list holds it twice.
    read("0.6 6 10 0.1 0.8 0 1 10000 1.0\n", "2", {"3 1 0 0 0 0 0 0 0", "3 0 1 1 0 0 0 0 0"});
    EXPECT_EQ(lanes(3), (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(pl().number_links, 2);
    EXPECT_EQ(member(3), 1);
    EXPECT_EQ(member(4), 0);
}

// A count of 0 is valid: platooning stays on, but no link passes the membership test.
TEST_F(Setup, EmptyListPlatoonsNoLink) {
    read(kSettings, "0", {});
    EXPECT_EQ(pl().platoon_activation_flag, 1);
    for (int l : {1, 3, 20}) EXPECT_EQ(member(l), 0) << l;
}

TEST_F(Setup, SettingsAndWhatTheReaderWrites) {
    read(kSettings, "2", {"3 1 0 0 0 0 0 0 0", "7 1 1 0 0 0 0 0 0"});
    const auto& p = pl();
    EXPECT_FLOAT_EQ(p.target_t_hat, 0.8f);
    EXPECT_FLOAT_EQ(p.sj, 7.0f);
    EXPECT_FLOAT_EQ(p.lambda, 5.0f);
    EXPECT_FLOAT_EQ(p.epsilon_factor, 0.2f);
    EXPECT_FLOAT_EQ(p.reduction_factor, 0.9f);
    EXPECT_EQ(p.next_link_flag, 1);
    EXPECT_EQ(p.lanes_flag, 1);
    EXPECT_FLOAT_EQ(p.t_hat_threshold, 1.5f);
    EXPECT_EQ(p.link_ids_for_platoon(1), 3);
    EXPECT_EQ(p.link_ids_for_platoon(2), 7);
    // The summary gets only the checking lines and the echoed title. The settings values go to the
    // run log.
    EXPECT_EQ(
        lines_of(run.summary()),
        (std::vector<std::string>{" Checking the platoon.dat", "      Reading Platoon File",
                                  free_line("     - Platoon File:", "Platoons on the test links"),
                                  " Checking the veh_parameters.dat"}));
    EXPECT_NE(run.log().find(free_line("Target t^ = ", 0.8f)), std::string::npos);
    EXPECT_EQ(console, "");
    EXPECT_EQ(run.s.errcount.numerr, 0);
}

TEST_F(Setup, WithoutItsFilesPlatooningStaysOff) {
    // No "platoon.dat": the two checking lines only, and the built-in settings.
    platoon_activation(run.s);
    // A failed activation leaves the built-in values, such as 0.6 s and 0.1, in place.
    EXPECT_EQ(pl().platoon_activation_flag, 0);
    EXPECT_FLOAT_EQ(pl().target_t_hat, 0.6f);
    EXPECT_FLOAT_EQ(pl().epsilon_factor, 0.1f);
    EXPECT_EQ(lines_of(run.summary()),
              (std::vector<std::string>{" Checking the platoon.dat",
                                        " Checking the veh_parameters.dat"}));
    // Neither file: platooning was never asked for, and nothing says it is off.
    run.s.units.remove("veh_parameters.dat");
    platoon_activation(run.s);
    EXPECT_EQ(pl().platoon_activation_flag, 0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(run.log().find("veh_parameters.dat"), std::string::npos) << run.log();
    // "platoon.dat" without "veh_parameters.dat": off, and the console and
    // the run log say so.
    read(kSettings, "1", {"3 1 0 0 0 0 0 0 0"});
    EXPECT_EQ(pl().platoon_activation_flag, 0);
    const std::string off = " File veh_parameters.dat is unavailable to read veh Parameters ... "
                            "Platooning deactivated.";
    EXPECT_NE(console.find(off), std::string::npos);
    EXPECT_NE(run.log().find(off), std::string::npos);
}

// Each case writes one line with code 711210 and adds one to the error count. A bad settings line
// or count rejects the whole file (flag 0, no links). A bad link id skips only that record, so
// link 4 is still kept.
TEST_F(Setup, BadFilesAndRecordsGiveTheirCode) {
    const struct {
        const char*              label;
        std::string              settings, count;
        std::vector<std::string> records;
        int                      flag;  // platooning on afterwards
        int                      links; // links kept
    } cases[] = {
        {"settings line short", "0.6 6 10 0.1 0.8 0 1\n", "1", {"3 1 0 0 0 0 0 0 0"}, 0, 0},
        {"class code not whole", "0.6 6 10 0.1 0.8 0 1 1.5e4 1.0\n", "1", {"3 1"}, 0, 0},
        {"target time gap 0", "0 6 10 0.1 0.8 0 1 10000 1.0\n", "1", {"3 1 0 0 0 0 0 0 0"}, 0, 0},
        {"count negative", kSettings, "-2", {}, 0, 0},
        {"record with too few values", kSettings, "2", {"3 1 0 0 0 0 0 0 0", "4 1 0"}, 0, 0},
        {"records missing", kSettings, "3", {"3 1 0 0 0 0 0 0 0"}, 0, 0},
        {"link 5000 skipped", kSettings, "2", {"5000 1 0 0 0 0 0 0 0", "4 1 0 0 0 0 0 0 0"}, 1, 1},
        {"link 0 skipped", kSettings, "2", {"0 1 0 0 0 0 0 0 0", "4 1 0 0 0 0 0 0 0"}, 1, 1},
        {"link 999, not a link of the network, skipped",
         kSettings,
         "2",
         {"999 1 0 0 0 0 0 0 0", "4 1 0 0 0 0 0 0 0"},
         1,
         1},
        // Settings the following law cannot work with.
        {"target time gap 1e30",
         "1e30 6 10 0.1 0.8 0 1 10000 1.0\n",
         "1",
         {"4 1 0 0 0 0 0 0 0"},
         0,
         0},
        {"standstill spacing -1",
         "0.6 -1 10 0.1 0.8 0 1 10000 1.0\n",
         "1",
         {"4 1 0 0 0 0 0 0 0"},
         0,
         0},
        {"gain 2147483647",
         "0.6 6 2147483647 0.1 0.8 0 1 10000 1.0\n",
         "1",
         {"4 1 0 0 0 0 0 0 0"},
         0,
         0},
        {"acceleration share 2",
         "0.6 6 10 0.1 2 0 1 10000 1.0\n",
         "1",
         {"4 1 0 0 0 0 0 0 0"},
         0,
         0},
        {"class code 2147483647",
         "0.6 6 10 0.1 0.8 0 1 2147483647 1.0\n",
         "1",
         {"4 1 0 0 0 0 0 0 0"},
         0,
         0},
        {"class code -1", "0.6 6 10 0.1 0.8 0 1 -1 1.0\n", "1", {"4 1 0 0 0 0 0 0 0"}, 0, 0},
        {"count below the whole numbers", kSettings, "-2147483648", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The log and the error counters carry over from case to case, so each case checks only
        // its own increase.
        const int lines_before = errors_711210(), count_before = run.s.errcount.numerr;
        read(c.settings, c.count, c.records);
        EXPECT_EQ(errors_711210() - lines_before, 1);
        EXPECT_EQ(run.s.errcount.numerr - count_before, 1);
        // Every error counted so far is also counted under errt3.
        EXPECT_EQ(run.s.errcount.errt3, run.s.errcount.numerr);
        EXPECT_EQ(pl().platoon_activation_flag, c.flag);
        EXPECT_EQ(pl().number_links, c.links);
        int listed = 0;
        // Link 4 is in every case that keeps a link, so its membership shows whether the records
        // were kept.
        link_tobe_platooned(run.s, 4, listed);
        EXPECT_EQ(listed, c.links);
        // Nothing stops the run: the vehicle parameter check still follows.
        EXPECT_NE(lines_of(run.summary()).back().find("Checking the veh_parameters.dat"),
                  std::string::npos);
    }
}

TEST_F(Setup, MoreThanAThousandLinksKeepTheFirstThousand) {
    std::vector<std::string> records;
    // More links are coded, so that every record names a network link and only the cap can drop
    // records.
    code_links(kPlatoonLinks + 2);
    for (int i = 1; i <= kPlatoonLinks + 2; ++i)
        records.push_back(std::to_string(i) + " 1 0 0 0 0 0 0 0");
    read(kSettings, std::to_string(kPlatoonLinks + 2), records);
    // The records past the cap give a single error, not one for each record dropped.
    EXPECT_EQ(errors_711210(), 1);
    EXPECT_EQ(pl().platoon_activation_flag, 1);
    EXPECT_EQ(pl().number_links, kPlatoonLinks);
    EXPECT_EQ(member(kPlatoonLinks), 1);
    EXPECT_EQ(member(kPlatoonLinks + 1), 0);
}

// Activation and the two init calls size the per-lane work tables. The first dimension of the
// per-lane platoon data is twice the lane count. end_platoon empties all of them, together with
// the link list and the lane flags.
TEST_F(Setup, WorkTablesLiveFromInitToEnd) {
    read(kSettings, "1", {"3 1 0 0 0 0 0 0 0"});
    init_platoon(run.s);
    init_cd_platooning_data(run.s);
    EXPECT_EQ(pl().respective_table_length.hi(), kPlatoonLanes);
    EXPECT_EQ(pl().vehicle_ids_per_lane.hi2(), kPlatoonLaneVehicles);
    EXPECT_EQ(pl().vehicle_data_platoon_per_lane.hi1(), 2 * kPlatoonLanes);
    end_platoon(run.s);
    EXPECT_EQ(pl().respective_table_length.hi(), 0);
    EXPECT_EQ(pl().vehicle_ids_per_lane.hi1(), 0);
    EXPECT_EQ(pl().vehicle_acc_per_lane_flag.hi1(), 0);
    EXPECT_EQ(pl().vehicle_data_per_lane.hi1(), 0);
    EXPECT_EQ(pl().vehicle_data_platoon_per_lane.hi1(), 0);
    EXPECT_EQ(pl().link_ids_for_platoon.hi(), 0);
    EXPECT_EQ(pl().platooning_on_lanes_flag.hi1(), 0);
    // The link list is empty now, so link 3, listed before, no longer counts as a member.
    EXPECT_EQ(member(3), 0);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
