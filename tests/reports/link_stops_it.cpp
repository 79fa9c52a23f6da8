// A link's stops are those of the vehicles that left it, as its flow and its
// times are: on a signalised approach whose queue still stands when the run
// ends, the link flow summary's stop percentage and the run's link file's
// stops per vehicle agree with the link records the departed vehicles wrote,
// and the queued vehicles' stops are in neither.
#include "core/driver/driver.h"
#include "core/model/sim.h"

#include "support/memory_run.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using support::lines_of;

constexpr int kApproach = 2; // the signalised approach of the fixture
constexpr int kHorizon = 900;

std::vector<std::string> words(const std::string& line) {
    std::istringstream       in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The one-signal fixture (60 s cycle, 30 s of green and amber, 1800 veh/h on
// one lane: 900 veh/h) fed 1200 veh/h up to the end of the run, every trip
// writing a link record on leaving each link.
std::unique_ptr<Sim> queued_run() {
    auto s = support::memory_sim();
    for (const char* f : {"nodes.dat", "links.dat", "signals.dat", "incidents.dat"})
        s->units.put_file(std::string("input/") + f, support::data_file("stopline/signal", f));
    s->units.put_file("input/demand.dat", "Queue: east\n1  0  0  1.0\n"
                                          "1  1  2  1200  1.0  0  900  1 0 0 0 0  1  1.0\n");
    // Output rate 1 of the whole run: the link flow summary at its end.
    const std::string h = std::to_string(kHorizon);
    s->units.put_file(
        "queue.master",
        support::small_master("Queue at a signal", h + ".123  " + h + "  0  1  0",
                              {{10, "queue.u10"}, {11, "queue.u11"}, {16, "queue.u16"}}));
    s->master.mastfile = "queue.master";
    velmorantis(*s, 1);
    return s;
}

TEST(LinkStops, CountOnlyTheVehiclesThatLeftALinkWithAStandingQueue) {
    const auto s = queued_run();
    ASSERT_EQ(s->errcount.errt1, 0) << s->units.file_text("runerr.out");

    // The departed vehicles' own stops on the approach (field 16 of the link
    // records, 2 decimals).
    int    left = 0;
    double stops = 0.0;
    for (const auto& line : lines_of(s->units.file_text("output/queue.u16"))) {
        const auto w = words(line);
        if (w.size() < 16 || w[0] != "11" || std::stoi(w[4]) != kApproach) continue;
        left += 1;
        stops += std::stod(w[15]);
    }
    ASSERT_GT(left, 100);
    ASSERT_GT(stops, 0.5 * left); // most of them stopped at the red

    // Not vacuous: the queue at the end has stops of its own.
    const int on = s->link2.ntqu(kApproach);
    ASSERT_GT(on, 10);
    double queued = 0.0;
    for (int i = 1; i <= on; ++i)
        queued += s->link1.stops(s->vehicle.big(s->link2.nbqu(kApproach) + i), 2);
    ASSERT_GT(queued, 0.2 * stops / left * on);

    // Link flow summary (the link is named "Approach east"): Flow and Aver
    // Stops, whole percent.
    bool listed = false;
    for (const auto& line : lines_of(s->units.file_text("output/queue.u10"))) {
        const auto w = words(line);
        if (w.size() != 20 || w[0] != std::to_string(kApproach) || w[3] != "Approach") continue;
        listed = true;
        EXPECT_EQ(std::stoi(w[9]), left) << line;
        // Truncated, and the records' stops are rounded to hundredths.
        EXPECT_NEAR(std::stoi(w[16]), 100.0 * stops / left - 0.5, 1.0) << line;
    }
    EXPECT_TRUE(listed);

    // The run's link file: field 24, stops per vehicle (1 decimal).
    const auto u11 = lines_of(s->units.file_text("output/queue.u11"));
    ASSERT_GT(u11.size(), static_cast<std::size_t>(kApproach));
    const auto w = words(u11[kApproach]);
    ASSERT_GE(w.size(), 24u);
    ASSERT_EQ(w[0], std::to_string(kApproach));
    EXPECT_NEAR(std::stod(w[23]), stops / left, 0.06) << u11[kApproach];
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
