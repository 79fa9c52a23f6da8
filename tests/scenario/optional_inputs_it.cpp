// The optional input files that no sample carries, each switched on over a
// sample in a short in-memory run and held against the same run without it:
// a file that changes behaviour moves the figures it is about, a file that is
// only read and echoed shows its echo and leaves every other report as it
// was, and a file no step of a run reads changes nothing at all.
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "support/samples.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

constexpr int kSeconds = 300; // long enough for every approach to queue and clear

using Files = std::map<std::string, std::string>; // name in the run's folder -> text

struct Outcome {
    int   errt1 = 0;
    Files out; // the reports below, "" when not written
};

const char* const kFourlegReports[] = {
    "runerr.out",          "rep_err.out",        "output/fourleg.u10", "output/fourleg.u11",
    "output/fourleg.u12",  "output/fourleg.u14", "output/fourleg.u15", "output/summary.out",
    "output/detector.out", "output/en-route.out"};
const char* const kGridReports[] = {"runerr.out", "output/grid.u10", "output/grid.u16"};

// Sample `name` cut to `seconds`, with `extra` files put into (or over) its
// folder, run in memory.
Outcome run(const std::string& name, int seconds, const Files& extra,
            const std::vector<std::string>& reports) {
    auto s = support::sample_sim(name, seconds);
    for (const auto& [file, text] : extra) s->units.put_file(file, text);
    velmorantis(*s, 1);
    Outcome r;
    r.errt1 = s->errcount.errt1;
    for (const auto& f : reports) r.out[f] = s->units.exists(f) ? s->units.file_text(f) : "";
    return r;
}

std::vector<std::string> fourleg_reports() {
    return {std::begin(kFourlegReports), std::end(kFourlegReports)};
}

// A figure of summary.out: row `row` of its "Total" or "Average" statistics,
// column 1-5 a class, 6 all classes.
double statistic(const std::string& summary, const char* block, int row, int column) {
    const auto at = summary.find(std::string(" ") + block + " Statistics");
    if (at == std::string::npos) return -1.0;
    std::istringstream in(summary.substr(at));
    std::string        line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int                r = 0;
        if (!(f >> r)) break;
        if (r != row) continue;
        double v = 0.0;
        for (int c = 1; c <= column; ++c) f >> v;
        return v;
    }
    return -1.0;
}

double average(const Outcome& r, int row, int column = 6) {
    return statistic(r.out.at("output/summary.out"), "Average", row, column);
}
double total(const Outcome& r, int row, int column = 6) {
    return statistic(r.out.at("output/summary.out"), "Total", row, column);
}

// Every report but the summary output, where the files echo themselves, and
// the run log, which names the files it opened.
void others_unchanged(const Outcome& base, const Outcome& with) {
    for (const auto& [f, text] : with.out) {
        if (f == "output/fourleg.u10" || f == "runerr.out") continue;
        EXPECT_TRUE(text == base.out.at(f)) << f << " changed";
    }
}

void all_unchanged(const Outcome& base, const Outcome& with) {
    for (const auto& [f, text] : with.out) {
        EXPECT_TRUE(text == base.out.at(f)) << f << " changed";
    }
}

void echoed(const Outcome& with, const char* line) {
    EXPECT_TRUE(support::contains(with.out.at("output/fourleg.u10"), line))
        << "no \"" << line << "\" in the summary output";
}

// The regression coefficients of type 1 with the fuel rows' constant raised
// by ln 2: twice the fuel at every speed and acceleration.
std::string doubled_fuel() {
    std::istringstream in(
        support::slurp(support::sample_dir("corridor") / "input" / "fuelemis.dat"));
    std::string out, line;
    std::getline(in, line);
    out = "Type 1 burning twice the fuel\n";
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int                type = 0, measure = 0, row = 0;
        double             c[4] = {};
        f >> type >> measure >> row >> c[0] >> c[1] >> c[2] >> c[3];
        if (measure == 1 && row == 1) c[0] += 0.693147;
        std::ostringstream l;
        l.precision(9);
        l << type << ' ' << measure << ' ' << row;
        for (double v : c) l << ' ' << v;
        out += l.str() + "\n";
    }
    return out;
}

struct Case {
    const char* file;
    Files       extra; // over the base run's folder
    std::function<void(const Outcome& base, const Outcome& with)> effect;
};

// Demand synthesised from the homes of the four zones (layout-2 node file).
const Files kSynthesis = {{"input/nodes.dat", support::kFourlegNodesWithHomes},
                          {"input/trp_gen.dat", "Four-leg intersection: trips from homes\n"
                                                "1  1  3600  1.0\n"
                                                "1  0  2.0   1.0\n"
                                                "1  0  2.0   1.0\n"}};

TEST(OptionalInputs, EachFileOverTheFourLegIntersection) {
    // Switch 30 writes a checkpoint trace of every tick.
    std::string switches = "Checkpoint trace of every tick\n";
    for (int k = 1; k <= 50; ++k) switches += k == 30 ? "1 " : "0 ";
    const std::vector<Case> cases{
        {"lanechange.dat",
         {{"input/lanechange.dat", "Slow lane changes\n5 5 0.5 15 25 5 0.05 2 0.5 0.5\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "Input of lane change data complete");
             EXPECT_TRUE(with.out.at("output/fourleg.u12") != base.out.at("output/fourleg.u12"))
                 << "link records unchanged by the lane-change parameters";
         }},
        {"ops_gaps.dat",
         {{"input/ops_gaps.dat", "Longer gaps across the two bays\n2  4.0  120.0  0.0\n"
                                 "2   4 8.0   0 0   0 0   0 0   0 0\n"
                                 "4   2 8.0   0 0   0 0   0 0   0 0\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "Opposing Gap file:Longer gaps across the two bays");
             // Left turns out of the east and west bays wait for 8-s gaps
             // in the opposing traffic instead of 4.5-s ones.
             EXPECT_GT(average(with, 8), average(base, 8)) << "delay per trip";
         }},
        {"lanebias.dat",
         {{"input/lanebias.dat",
           "Class 1 bound for East St keeps to the curb lane\n1\n1  1  10000  01  2  0.3  10.0\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "lanebias.dat");
             EXPECT_TRUE(with.out.at("output/fourleg.u12") != base.out.at("output/fourleg.u12"))
                 << "link records unchanged by the lane bias";
         }},
        {"lnkgrade.dat",
         {{"input/lnkgrade.dat", "Every approach climbs 8 %\n8\n1 0.08\n2 0.08\n3 0.08\n"
                                 "4 0.08\n5 0.08\n6 0.08\n7 0.08\n8 0.08\n"}},
         [](const Outcome& base, const Outcome& with) {
             EXPECT_GT(average(with, 12), average(base, 12)) << "fuel per trip";
         }},
        {"mxvehspd.dat",
         {{"input/mxvehspd.dat", "Class 1 held to 25 km/h\n25 120 120 120 120\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "Max. speed veh type:           1  =          25");
             EXPECT_GT(average(with, 6, 1), average(base, 6, 1) + 10.0)
                 << "class 1's time per trip";
         }},
        {"plt_dsp.dat",
         {{"input/plt_dsp.dat", "Drivers vary on every street\n4\n1 0.3 0.3 0.2\n3 0.3 0.3 0.2\n"
                                "5 0.3 0.3 0.2\n7 0.3 0.3 0.2\n"}},
         [](const Outcome& base, const Outcome& with) {
             EXPECT_TRUE(with.out.at("output/fourleg.u12") != base.out.at("output/fourleg.u12"))
                 << "link records unchanged by the driver dispersion";
         }},
        {"err_chk.dat",
         {{"input/err_chk.dat", switches}},
         [](const Outcome& base, const Outcome& with) {
             EXPECT_TRUE(
                 support::contains(with.out.at("runerr.out"), "Read in error check values"));
             EXPECT_TRUE(base.out.at("rep_err.out").empty());
             EXPECT_FALSE(with.out.at("rep_err.out").empty()) << "no checkpoint trace";
         }},
        {"multi_objective_routing.dat",
         {{"input/multi_objective_routing.dat", "A toll on the west bay\n10 10 10 10 10\n"
                                                "0.2 0.2 0.2 0.2 0.2\n0 0 0 0 0\n0.5 0.008\n1\n"
                                                "1  2  1  0  3600   1.0 1.0 1.0 1.0 1.0\n"}},
         [](const Outcome& base, const Outcome& with) {
             EXPECT_EQ(total(base, 25), 0.0);
             EXPECT_GT(total(with, 25), 0.0) << "no toll paid";
         }},
        {"fuelemis.dat",
         {{"input/fuelemis.dat", doubled_fuel()}},
         [](const Outcome& base, const Outcome& with) {
             EXPECT_NEAR(average(with, 12) / average(base, 12), 2.0, 0.01) << "fuel per trip";
             EXPECT_EQ(average(with, 8), average(base, 8)) << "the traffic moved";
         }},
        {"mod_shf.dat",
         {{"input/mod_shf.dat", "Class 1 takes most trips\n3 0 0 0 0\n0 0\n1 1 1 1 1\n"
                                "0 0 0 0 0\n0 0 0 0 0\n"}},
         [](const Outcome& base, const Outcome& with) {
             // Without the file each class takes a fifth of the trips.
             EXPECT_LT(total(base, 1, 1) / total(base, 1), 0.35);
             EXPECT_GT(total(with, 1, 1) / total(with, 1), 0.7);
         }},
        // Read and echoed; nothing else acts on them here.
        {"wrg_turn.dat",
         {{"input/wrg_turn.dat", "Wrong turns\n1 0 0 0 0 0\n2 0 0 0 0 0\n3 0 0 0 0 0\n"
                                 "4 0 0 0 0 0\n5 0.1 0.1 0.1 0.1 0.1\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "Read in Wrong Turn Probabilities");
             others_unchanged(base, with);
         }},
        {"pedes_cr.dat",
         {{"input/pedes_cr.dat", "Pedestrians\n0\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "Pedestrian file:Pedestrians");
             others_unchanged(base, with);
         }},
        {"macrdist.dat",
         {{"input/macrdist.dat", "Macro distances\n1  2.0\n100  1.0\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "Macro node Distances file:Macro distances");
             others_unchanged(base, with);
         }},
        {"windhead.dat",
         {{"input/windhead.dat", "One mast\n1  2  4\n1  1.0  1.0\n1  225.0  12.0  3.0\n"
                                 "2  230.0  14.0  4.0\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "- station:    1  heading:225.0  speeds:  12.0   3.0");
             EXPECT_FALSE(support::contains(with.out.at("runerr.out"), "710530"));
             others_unchanged(base, with);
         }},
        // Messages act on trees built from slot-7 future costs, which this
        // network has none of (see the grid below); message signs need a
        // node with a sign.
        {"atis_msg.dat",
         {{"input/atis_msg.dat", "Delay announced\n1\n1  4  0  3600  2  60.0\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "- msg:      1 -        4       0    3600       2   60.00");
             others_unchanged(base, with);
         }},
        {"cms_lag.dat",
         {{"input/cms_lag.dat", "Sign lags\n1\n100  30\n"}},
         [](const Outcome& base, const Outcome& with) {
             echoed(with, "CMS Lag Time File:Sign lags");
             others_unchanged(base, with);
         }},
        // No step of a run reads these: the run is the same to the byte.
        {"kzcpfm_config.dat",
         {{"input/kzcpfm_config.dat", "Power model\n1  0\n1  1  0.0004  0.0001  0.000001\n"}},
         all_unchanged},
        {"fut_wght.dat", {{"fut_wght.dat", "Weights\n0.5  0.9  0.1\n"}}, all_unchanged},
    };
    const Outcome base = run("fourleg", kSeconds, {}, fourleg_reports());
    ASSERT_EQ(base.errt1, 0) << base.out.at("runerr.out");
    ASSERT_GT(total(base, 1), 50.0) << "too few trips to compare";
    const Outcome synthesised = run("fourleg", kSeconds, kSynthesis, fourleg_reports());
    ASSERT_EQ(synthesised.errt1, 0) << synthesised.out.at("runerr.out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const bool     synthesis = std::string(c.file) == "mod_shf.dat";
        const Outcome& before = synthesis ? synthesised : base;
        Files          files = c.extra;
        if (synthesis) files.insert(kSynthesis.begin(), kSynthesis.end());
        const Outcome with = run("fourleg", kSeconds, files, fourleg_reports());
        ASSERT_EQ(with.errt1, 0) << with.out.at("runerr.out");
        c.effect(before, with);
    }
}

// Link records of class-1 trips on `link` in the probe file.
int class_one_records_on(const Outcome& r, int link) {
    std::istringstream in(r.out.at("output/grid.u16"));
    int                n = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        int                kind = 0, car = 0, cls = 0, l = 0;
        double             t = 0.0;
        if (f >> kind >> t >> car >> cls >> l && kind == 11 && cls == 1 && l == link) ++n;
    }
    return n;
}

// The grid's master file cut to `seconds` with a slot-7 file of expected
// link costs, each link's free-flow time, that class 1 builds its trees on
// (its "ignore future costs" digit set to 0).
Files with_future_costs(int seconds) {
    const std::string  links = support::slurp(support::sample_dir("grid") / "input" / "links.dat");
    std::istringstream in(links);
    std::string        line;
    std::vector<int>   times;
    int                count = 0, last = 0;
    std::getline(in, line);
    in >> count;
    std::getline(in, line);
    for (int k = 0; k < count && std::getline(in, line); ++k) {
        std::istringstream f(line);
        int                link = 0, from = 0, to = 0;
        double             km = 0.0, speed = 0.0;
        f >> link >> from >> to >> km >> speed;
        times.push_back(static_cast<int>(km * 3600.0 / std::abs(speed)));
        last = link;
    }
    std::string costs = "Free-flow link costs\n1  3600  " + std::to_string(count) + "  " +
                        std::to_string(last) + "\n1  0\n";
    for (std::size_t k = 0; k < times.size(); ++k) {
        costs += std::to_string(k + 1) + " 0 0 0 0 0 0 0 0 0 0";
        for (int c = 1; c <= 5; ++c) costs += " " + std::to_string(times[k]);
        costs += "\n";
    }
    std::istringstream master(support::short_master("grid", seconds));
    std::string        text;
    for (int n = 1; std::getline(master, line); ++n) {
        if (n == 6) line = "0 1 1 1 1";   // the route-choice line of future costs
        if (n == 19) line = "future.dat"; // slot 7
        text += line + "\n";
    }
    return {{"grid.master", text}, {"input/future.dat", costs}};
}

// The grid's row-2 stream has one shortest path, along row 2 from link 55
// on; class 1 follows free-flow trees. A route bias on link 55, or a message
// that announces it 1000 s long to trees built on future costs, sends it
// round.
TEST(OptionalInputs, RoutingFilesSendTheGridsStreamRound) {
    constexpr int kLink = 55, kShort = 240;
    struct GridCase {
        const char* file;
        Files       base; // over the grid's folder
        Files       extra;
        const char* echo; // in the summary output
    } const cases[] = {
        {"biasfact.dat",
         {},
         {{"input/biasfact.dat", "Link 55 looks slow\n1\n55  600.0  1.0\n"}},
         "Bias factor input complete"},
        {"atis_msg.dat",
         with_future_costs(kShort),
         {{"input/atis_msg.dat", "Link 55 closed\n1\n1  55  0  3600  1  1000.0\n"}},
         "- msg:      1 -       55       0    3600       1 1000.00"},
    };
    const std::vector<std::string> reports(std::begin(kGridReports), std::end(kGridReports));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Files files = c.extra;
        files.insert(c.base.begin(), c.base.end());
        const Outcome base = run("grid", kShort, c.base, reports);
        const Outcome with = run("grid", kShort, files, reports);
        ASSERT_EQ(base.errt1, 0) << base.out.at("runerr.out");
        ASSERT_EQ(with.errt1, 0) << with.out.at("runerr.out");
        EXPECT_TRUE(support::contains(with.out.at("output/grid.u10"), c.echo));
        ASSERT_GE(class_one_records_on(base, kLink), 3) << "too few class-1 crossings to compare";
        EXPECT_EQ(class_one_records_on(with, kLink), 0);
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
