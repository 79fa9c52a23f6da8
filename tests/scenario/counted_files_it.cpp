// Every input file whose header counts its records holds that many and no
// more: a record written after the last counted one is a fatal error that
// names the file, the count and the line, and the run stops after the input
// phase. Each row takes a sample that reads the file (its own copy, or a
// small valid one put over it) and repeats the file's last line after its
// end.
#include "core/base/errors.h"
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "support/samples.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

constexpr int kSeconds = 30;

using File = std::pair<std::string, std::string>; // run-folder name, text

struct Counted {
    const char*       sample;
    const char*       path;  // the counted file, in the run's folder
    const char*       named; // its name in the error line
    int               code;
    const char*       count;    // the count the error line gives
    std::string       text;     // "" : the sample's own file
    std::vector<File> also;     // other files the run needs
    int               slot = 0; // the master slot naming the file, 0 none
};

// The sample's master file with `slot` naming `name` (the slot lines follow
// the output folder's line).
std::string with_slot(const std::string& master, int slot, const std::string& name) {
    auto       lines = support::lines_of(master);
    const auto out = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("output", 0) == 0; });
    const auto at = static_cast<std::size_t>(out - lines.begin() + slot);
    while (lines.size() <= at) lines.emplace_back("none");
    lines[at] = name;
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// The last line of the text that holds anything.
std::string last_record(const std::string& text) {
    const auto lines = support::lines_of(text);
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        if (l->find_first_not_of(" \t") != std::string::npos) return *l;
    return {};
}

std::vector<Counted> counted_files() {
    return {
        {"fourleg", "input/nodes.dat", "nodes.dat", 111110, "9", "", {}},
        {"fourleg", "input/links.dat", "links.dat", 121140, "16", "", {}},
        {"fourleg", "input/signals.dat", "signals.dat", 131030, "1 signal", "", {}},
        {"fourleg", "input/demand.dat", "demand.dat", 141080, "12", "", {}},
        {"fourleg", "input/incidents.dat", "incidents.dat", 151020, "0", "", {}},
        {"fourleg",
         "input/earlier.dat",
         "earlier.dat",
         161030,
         "0 periods of 16 link records",
         "Link times of an earlier run\n0  3600  16  16\n",
         {},
         6},
        {"fourleg",
         "input/future.dat",
         "future.dat",
         171020,
         "0 periods of 16 link records",
         "Future link costs\n0  3600  16  16\n",
         {},
         7},
        {"grid", "input/grid_trees.dat", "grid_trees.dat", 181050, "2 periods", "", {}},
        {"fourleg", "input/lanes.dat", "lanes.dat", 213210, "4", "", {}},
        {"fourleg", "input/stations.dat", "stations.dat", 411410, "4", "", {}},
        {"fourleg",
         "input/stops.dat",
         "stops.dat",
         212320,
         "1",
         "Four-leg intersection: a stop on the west bay\n1\n1  2  0.10  1  20  0.3  00001  0.03\n",
         {},
         22},
        {"corridor-meters", "input/meters.dat", "meters.dat", 610710, "2", "", {}},
        {"fourleg", "input/lnklos.dat", "lnklos.dat", 213450, "1", "", {}},
        {"fourleg",
         "input/lnkgrade.dat",
         "lnkgrade.dat",
         213440,
         "2",
         "Four-leg intersection: North St climbs 4 %\n2\n7   0.04\n8   0.04\n",
         {}},
        {"fourleg",
         "input/lanebias.dat",
         "lanebias.dat",
         213310,
         "1",
         "Four-leg intersection: lane bias\n1\n1  1  10000  01  2  0.3  2.0\n",
         {}},
        {"fourleg",
         "input/ops_gaps.dat",
         "ops_gaps.dat",
         211310,
         "1",
         "Four-leg intersection: gaps\n1  4.5  120.0  0.2\n2   4 5.0   0 0   0 0   0 0   0 0\n",
         {}},
        {"fourleg",
         "input/plt_dsp.dat",
         "plt_dsp.dat",
         212431,
         "1",
         "Four-leg intersection: dispersion\n1\n1  0.1  0.1  0.05\n",
         {}},
        {"fourleg",
         "input/atis_msg.dat",
         "atis_msg.dat",
         212520,
         "1",
         "Four-leg intersection: a message\n1\n1  4  600  1800  2  60.0\n",
         {}},
        {"fourleg",
         "input/cms_lag.dat",
         "cms_lag.dat",
         212422,
         "1",
         "Four-leg intersection: sign lags\n1\n11  20\n",
         {}},
        {"fourleg",
         "input/macrdist.dat",
         "macrdist.dat",
         212411,
         "1",
         "Four-leg intersection: macro distances\n1  0\n100  1.5\n",
         {}},
        {"fourleg",
         "input/biasfact.dat",
         "biasfact.dat",
         510940,
         "1",
         "Four-leg intersection: bias\n1\n8  30.0  1.5\n",
         {}},
        {"fourleg",
         "input/multi_objective_routing.dat",
         "multi_objective_routing.dat",
         510930,
         "1",
         "Four-leg intersection: a toll\n10 10 10 10 10\n0.2 0.2 0.2 0.2 0.2\n0 0 0 0 0\n"
         "0.5  0.008\n1\n1  2  1  0  1800   1.0 0 0 0 0\n",
         {}},
        {"fourleg",
         "input/trp_gen.dat",
         "trp_gen.dat",
         311010,
         "1 land use, two records each",
         "Four-leg intersection: trips from homes\n1  4  900  1.0\n"
         "1  0  0.6   0.2 0.3 0.3 0.2\n1  0  0.6   0.2 0.3 0.3 0.2\n",
         {{"input/nodes.dat", support::kFourlegNodesWithHomes}}},
        {"corridor", "input/subnet.dat", "subnet.dat", 810730, "3", "", {}},
        {"corridor", "input/spd_ctrl.dat", "spd_ctrl.dat", 610910, "3", "", {}},
        {"corridor",
         "input/spd_highway.dat",
         "spd_highway.dat",
         650540,
         "7 links and their feeder matrix",
         "",
         {}},
        {"corridor", "input/input_SpdHarmHw.dat", "input_SpdHarmHw.dat", 650630, "1", "", {}},
        {"corridor", "input/shcontrol.dat", "shcontrol.dat", 634100, "1", "", {}},
        {"corridor", "input/input_shql.dat", "input_shql.dat", 636110, "1", "", {}},
        {"corridor", "input/platoon.dat", "platoon.dat", 711220, "4", "", {}},
        {"corridor", "input/input_eccs.dat", "input_eccs.dat", 711150, "1", "", {}},
        {"corridor", "input/ola.dat", "ola.dat", 711440, "2", "", {}},
        {"corridor-coop", "input/emission.dat", "emission.dat", 711160, "1", "", {}},
        {"corridor-plain",
         "input/windhead.dat",
         "windhead.dat",
         710540,
         "2 stations and 2 readings",
         "",
         {}},
        {"arterial-signals", "input/input_NBsig.dat", "input_NBsig.dat", 611090, "1", "", {}},
        {"arterial", "input/veh_parameters.dat", "veh_parameters.dat", 311210, "1", "", {}},
        {"arterial", "input/ecodrive.dat", "ecodrive.dat", 710930, "3", "", {}},
        {"arterial", "input/ecaccms.dat", "ecaccms.dat", 711030, "2", "", {}},
        {"grid-static", "input/input_divc.dat", "input_divc.dat", 639090, "2", "", {}},
    };
}

TEST(CountedFiles, ARecordBeyondTheCountIsAFatalErrorNamingFileCountAndLine) {
    for (const Counted& c : counted_files()) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.path);
        auto        s = support::sample_sim(c.sample, kSeconds);
        std::string text = c.text.empty() ? s->units.file_text(c.path) : c.text;
        ASSERT_FALSE(text.empty());
        if (text.back() != '\n') text += '\n';
        const std::string extra = last_record(text);
        const int         line = static_cast<int>(support::lines_of(text).size()) + 1;
        s->units.put_file(c.path, text + extra + "\n");
        for (const auto& [path, also] : c.also) s->units.put_file(path, also);
        if (c.slot > 0) {
            const std::string master = std::string(c.sample) + ".master";
            s->units.put_file(master,
                              with_slot(s->units.file_text(master), c.slot,
                                        std::string(c.path).substr(std::string("input/").size())));
        }
        try {
            velmorantis(*s, 1);
        } catch (const FatalRunError&) {
            // a reader that ends the run at once, as the console program ends it
        }
        const std::string log = s->units.file_text("runerr.out");
        EXPECT_GE(s->errcount.errt1, 1) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex("Error +" + std::to_string(c.code) + "\\b")))
            << log;
        const std::string named = "File " + std::string(c.named) +
                                  " holds more records than its count of " + c.count +
                                  ": the first extra at line " + std::to_string(line) + " reads " +
                                  extra.substr(extra.find_first_not_of(" \t"), 20);
        EXPECT_TRUE(support::contains(log, named)) << named << "\n" << log;
        EXPECT_EQ(s->control.t10, 0) << "the run went past the input phase";
    }
}

// The line of the header: the first after the title that holds a value.
std::size_t header_line(const std::vector<std::string>& lines) {
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k].find_first_not_of(" \t,") != std::string::npos) return k;
    return lines.size();
}

// The sample run with `files` put over its own, stopped by the error.
struct Spoilt {
    std::unique_ptr<Sim> s;
    std::string          log;
};
Spoilt run_with(const char* sample, const std::vector<File>& files) {
    Spoilt r{support::sample_sim(sample, kSeconds), {}};
    for (const auto& [path, text] : files) r.s->units.put_file(path, text);
    try {
        velmorantis(*r.s, 1);
    } catch (const FatalRunError&) {
        // a reader that ends the run at once, as the console program ends it
    }
    r.log = r.s->units.file_text("runerr.out");
    return r;
}

// A header line holding more numbers than the header takes would have the
// records read out of step: it is the file's error, with its line, whatever
// the file (a required file's error ends the run, an optional file is left
// unused and its error counted). The files of slots 6 and 7, listings of
// another run whose records go on past the values read, are left out.
TEST(CountedFiles, AHeaderLineWithMoreNumbersThanItHoldsIsTheFilesError) {
    for (const Counted& c : counted_files()) {
        if (c.slot == 6 || c.slot == 7) continue;
        SCOPED_TRACE(std::string(c.sample) + " " + c.path);
        auto        s = support::sample_sim(c.sample, kSeconds);
        std::string text = c.text.empty() ? s->units.file_text(c.path) : c.text;
        auto        lines = support::lines_of(text);
        const auto  at = header_line(lines);
        ASSERT_LT(at, lines.size());
        lines[at] += "  7 7";
        std::vector<File> files = c.also;
        std::string       spoilt;
        for (const auto& l : lines) spoilt += l + "\n";
        files.emplace_back(c.path, spoilt);
        if (c.slot > 0) {
            const std::string master = std::string(c.sample) + ".master";
            files.emplace_back(master, with_slot(s->units.file_text(master), c.slot,
                                                 std::string(c.path).substr(6)));
        }
        const Spoilt r = run_with(c.sample, files);
        EXPECT_GE(r.s->errcount.errt1 + r.s->errcount.errt3, 1) << r.log;
        const std::string said =
            "line " + std::to_string(at + 1) + " holds more numbers than its record takes";
        EXPECT_TRUE(support::contains(r.log, said)) << said << "\n" << r.log;
    }
}

// A count one off reads records across line ends, and so does a count line
// deleted or repeated: the file's error names where its records went out of
// step, and none of it is used.
TEST(CountedFiles, ACountOneOffIsTheFilesErrorWhereTheRecordsGoOutOfStep) {
    struct Case {
        const char* sample;
        const char* path;
        std::string (*spoil)(std::string);
        const char* said;
    } const cases[] = {
        {"corridor-plain", "input/windhead.dat",
         [](std::string t) { return t.replace(t.find("\n2  2  4"), 8, "\n1  2  4"); },
         "the record that starts at line 4 holds 3 of its 4 values there and ends on line 5"},
        {"arterial", "input/ecaccms.dat",
         [](std::string t) { return t.erase(t.find("\n2  1\n"), 5); },
         "line 2 holds more numbers than its record takes (2 values)"},
        {"fourleg", "input/lnklos.dat",
         [](std::string t) { return t.replace(t.find("\n1\n"), 3, "\n1\n1\n"); },
         "the record that starts at line 3 holds 1 of its 5 values there and ends on line 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string own = support::sample_sim(c.sample, kSeconds)->units.file_text(c.path);
        const Spoilt      r = run_with(c.sample, {{c.path, c.spoil(own)}});
        EXPECT_EQ(r.s->errcount.errt3, 1) << r.log;
        EXPECT_TRUE(support::contains(r.log, c.said)) << c.said << "\n" << r.log;
        EXPECT_TRUE(support::contains(r.log, "none of its records is used")) << r.log;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
