// No input is dropped without a word: what a file holds is read and used,
// or refused with its file and line (counted; fatal where the file's faults
// end the run). Each row spoils one file of a sample and runs it.
#include "core/base/errors.h"
#include "core/driver/driver.h"
#include "core/io/writers.h"
#include "core/model/sim.h"
#include "support/samples.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

constexpr int kSeconds = 30;

// The lines of a text, changed by `edit`, joined again.
std::string edited(const std::string&                                    text,
                   const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> lines = support::lines_of(text);
    edit(lines);
    std::string out;
    // Every line, the last one included, is closed with "\n" when the text is joined again.
    for (const auto& l : lines) out += l + "\n";
    return out;
}

using Edit = std::function<void(std::vector<std::string>&)>;

// One change to one file of the sample. It is applied before the run by replacing that file's
// whole text with the edited copy.
struct Spoil {
    const char* path; // in the run's folder
    Edit        edit;
};

// One table row: the sample to copy, the spoils made to it, the exit status expected and texts
// that must each appear somewhere in the run log.
struct Dropped {
    const char*              what;
    const char*              sample;
    std::vector<Spoil>       spoils;
    int                      status; // the run's exit status
    std::vector<std::string> says;   // in the run log
};

// A row's spoils are applied in order. A row may spoil two files, as the unknown-zone row does
// with the node file and the demand file, so that the fault is the one its message names.
std::vector<Dropped> dropped() {
    return {
        {"a record of layout 2 under a header of layout 1",
         "fourleg",
         {{"input/demand.dat",
           [](auto& l) {
               for (std::size_t k = 2; k < l.size(); ++k) l[k] += "  1.0  22";
           }}},
         kExitFatal,
         {"line 3 holds more numbers than its record takes (14 values): 1.0  22 is not read",
          free_line("Attempting to read to LINE", 3)}},
        {"a slash in place of a number of the master file's route-choice lines",
         "grid",
         {{"grid.master", [](auto& l) { l[8] = "1 1 / 1 1"; }}},
         kExitFatal,
         {"ERROR 1022", free_line("Attempting to read to LINE", 3)}},
        {"a switch of connected-vehicle harmonisation that is neither 1 nor 0",
         "corridor",
         {{"input/input_SpdHarmHw.dat", [](auto& l) { l[1].replace(0, 1, "2"); }}},
         kExitInputErrors,
         {free_line("input_SpdHarmHw.dat", " Error", 650610, "at line", 2,
                    "- " + free_line("switch", 2, "is neither 1 (on) nor 0 (off)") +
                        "; connected-vehicle speed harmonisation is off")}},
        {"connected-vehicle harmonisation switched off",
         "corridor",
         {{"input/input_SpdHarmHw.dat", [](auto& l) { l[1].replace(0, 1, "0"); }}},
         kExitCompleted,
         {" input_SpdHarmHw.dat: its first value is 0 (off) - connected-vehicle speed "
          "harmonisation is off"}},
        {"a negative count of detector stations",
         "fourleg",
         {{"input/stations.dat", [](auto& l) { l[1] = "-1  0"; }}},
         kExitFatal,
         {free_line(" Error", 411420, " "),
          free_line(" - Number of Detectors:", -1, " is negative and illegal ")}},
        {"a signal timed that no link names",
         "fourleg",
         {{"input/signals.dat",
           [](auto& l) {
               // The header now counts two signals. A copy of the line at l[3] is appended with
               // its first character set to 2, giving a timed signal 2 that no link's control
               // field names.
               l[1] = "2  1  3600";
               l.push_back(l[3]);
               l.back().replace(0, 1, "2");
           }}},
         kExitCompleted,
         {free_line(" Signal", 2,
                    " is timed in the signal-timing file, but no link names it in its control",
                    " field (16): its timing controls nothing")}},
        {"an external tree entry that is not a number",
         "grid",
         {{"input/grid_trees.dat", [](auto& l) { l[4].replace(l[4].find(" 3"), 2, " nan"); }}},
         kExitFatal,
         {free_line(" External tree file of slot", 8,
                    " ends early or holds a bad record at line 5")}},
        {"a demand record that names a zone the node file does not have",
         "fourleg",
         {{"input/nodes.dat",
           [](auto& l) {
               l[1].replace(0, 1, "10");
               l.insert(l.begin() + 6, "6  0.10  0.10  1  -5  0");
           }},
          {"input/demand.dat", [](auto& l) { l[2].replace(l[2].find("  2  "), 5, "  5  "); }}},
         kExitFatal,
         {"is invalid: the destination is not a node of the node file"}},
        {"a node at x = 0",
         "fourleg",
         {{"input/nodes.dat", [](auto& l) { l[2].replace(l[2].find("0.40"), 4, "0.00"); }}},
         kExitFatal,
         {free_line(" which is less than min x-cor=", 0, " on LINE=", 3, " (x must be above 0)")}},
        {"a signal file whose count is two above its records",
         "fourleg",
         {{"input/signals.dat", [](auto& l) { l[1] = "3  1  3600"; }}},
         kExitFatal,
         {free_line(" The header counts", 3, " signals;", " the file ends after", 1,
                    " of them (plan 1)")}},
        {"the node and link files named in each other's slots",
         "fourleg",
         {{"fourleg.master", [](auto& l) { std::swap(l[6], l[7]); }}},
         kExitFatal,
         {free_line(" Slot 1 holds what looks like a link file: its line 2 holds", 6,
                    " numbers, as a link file's header does (a node file's holds",
                    " 3 or 4); check the order of the master file's slot lines")}},
        {"a demand record one value short",
         "fourleg",
         {{"input/demand.dat", [](auto& l) { l[4] = l[4].substr(0, l[4].rfind("  ")); }}},
         kExitFatal,
         {"the record that starts at line 5 holds 13 of its 14 values there and ends on line 6",
          free_line(" The header counts", 12, " records;", " the file ends after", 11,
                    " of them")}},
    };
}

// Each row builds a fresh sample, so no spoil carries over into the next row. SCOPED_TRACE tags
// any failure with the row's what.
TEST(DroppedInputs, WhatAFileHoldsIsUsedOrRefusedWithItsLine) {
    for (const Dropped& d : dropped()) {
        SCOPED_TRACE(d.what);
        auto s = support::sample_sim(d.sample, kSeconds);
        for (const Spoil& f : d.spoils)
            s->units.put_file(f.path, edited(s->units.file_text(f.path), f.edit));
        try {
            // Fatal rows may throw here. Catching the throw lets the status and log checks below
            // still run for them.
            velmorantis(*s, 1);
        } catch (const FatalRunError&) {
            // a reader that ends the run at once, as the console program ends it
        }
        // The log is read whether the run ended normally or by the throw.
        const std::string log = s->units.file_text("runerr.out");
        EXPECT_EQ(run_status(*s), d.status) << log;
        // Each expected text needs only to appear as a substring of the log, in any order.
        for (const auto& text : d.says)
            EXPECT_TRUE(support::contains(log, text)) << text << "\n" << log;
    }
}

// Every level-of-service group read is listed in every summary, whatever its
// number; a group given twice, or of a type that is never reported, is
// refused with its line.
TEST(DroppedInputs, EveryLevelOfServiceGroupReadIsListed) {
    auto                   s = support::sample_sim("fourleg", 60);
    // These group numbers are out of order and run well past the count of eleven, so the summary
    // must list groups by number and not by position.
    const std::vector<int> numbers = {1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 5};
    std::string            groups =
        "Groups numbered beyond their count\n" + std::to_string(numbers.size() + 2) + "\n";
    for (std::size_t k = 0; k < numbers.size(); ++k)
        groups += std::to_string(numbers[k]) + "  1  1  " + std::to_string(2 * k % 16 + 1) + "\n";
    groups += "12  1  1  3\n";   // given twice
    groups += "30  3  1  1 5\n"; // a type never reported
    s->units.put_file("input/lnklos.dat", groups);
    velmorantis(*s, 1);
    const std::string log = s->units.file_text("runerr.out");
    // Both refused lines are counted here, one each, and neither ends the run.
    EXPECT_EQ(s->errcount.errt3, 2) << log;
    EXPECT_TRUE(
        support::contains(log, free_line(" lnklos.dat: group", 12,
                                         " is given twice - the second is skipped, line", 14)))
        << log;
    EXPECT_TRUE(
        support::contains(log, free_line(" lnklos.dat: group", 30, " type", 3, " is outside", 1,
                                         " to", 2, " - group skipped, line", 15)))
        << log;
    const std::string summary = s->units.file_text("output/fourleg.u10");
    // rfind takes the last summary block, so every group must still be listed at the final
    // reported time.
    const auto        at = summary.rfind(" LOS SUMMARIES AT TIME:");
    ASSERT_NE(at, std::string::npos) << summary;
    const std::string last = summary.substr(at);
    for (const int g : numbers) {
        // The leading "\n" makes each group's row begin a line of the block.
        const std::string row = "\n" + fmt_i(g, 5) + "         1";
        EXPECT_TRUE(support::contains(last, row)) << "group " << g << "\n" << last;
    }
    // The skipped group 30 must not show up as a row of its own.
    EXPECT_FALSE(support::contains(last, "\n   30 ")) << last;
}

// Demand beyond what a run holds is refused at the input phase, naming the
// limit and the record where it is passed, not dropped record by record.
TEST(DroppedInputs, DemandBeyondTheTripTableIsRefusedNamingTheRecord) {
    constexpr int kHours = 5;
    // The horizon is five hours, 5 * 3600 = 18000 seconds.
    auto          s = support::sample_sim("fourleg", kHours * 3600);
    s->units.put_file("input/demand.dat",
                      edited(s->units.file_text("input/demand.dat"), [](auto& l) {
                          for (std::size_t k = 2; k < l.size(); ++k) {
                              std::vector<std::string> f;
                              std::istringstream       in(l[k]);
                              for (std::string w; in >> w;) f.push_back(w);
                              f[3] = "10000";
                              f[6] = std::to_string(kHours * 3600);
                              l[k].clear();
                              for (const auto& w : f) l[k] += w + " ";
                          }
                      }));
    velmorantis(*s, 1);
    const std::string log = s->units.file_text("runerr.out");
    EXPECT_EQ(run_status(*s), kExitFatal) << log;
    // This text is matched exactly, spacing included.
    EXPECT_TRUE(support::contains(log, "Input File 4  Error       142600")) << log;
    // The limit and the record number that passes it are both checked, so the refusal has to name
    // one record rather than skip records one by one.
    EXPECT_TRUE(support::contains(log, free_line("The demand asks for more than", 559999,
                                                 " trips within the horizon: O-D record", 12,
                                                 " passes the limit, and neither it nor the",
                                                 " records after it are generated")))
        << log;
    // A zero here shows the refusal came before the run left its input phase.
    EXPECT_EQ(s->control.t10, 0) << "the run went past the input phase";
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
