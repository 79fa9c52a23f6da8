// End to end: an actuated junction under demand above what its plan can
// discharge, and a two-signal corridor whose offsets bring platoons on red,
// with and without online offset optimisation.
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "core/model/step_probe.h"
#include "support/loop_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

std::string master_text(int horizon) {
    std::string m = "Signal control\n" + std::to_string(horizon) + ".123  0  0  2  0\n";
    m += "0  0  0  0  0\n0.0  0.0  0.0  0.0  0.0\n";
    m += "input\\*   folder of the input files\noutput\\*  folder of the reports\n";
    m += "nodes.dat\nlinks.dat\nsignals.dat\ndemand.dat\nincidents.dat\n";
    m += "none\nnone\nnone\nnone\nsummary.u10\n";
    for (int k = 11; k <= 19; ++k) m += "none\n";
    return m;
}

// Zone 1 - node 11 (signal 1) - node 12 (signal 2) - zone 2; link 2 is the
// 500-m block between the signals, link 4 the cross approach of signal 2's
// second phase (no traffic on it).
const char* kNodes = "Two signals\n4  1.0  1.0\n"
                     "1   0.5  1.0  1  -1  0\n"
                     "11  1.0  1.0  4   0  0\n"
                     "12  1.5  1.0  4   0  0\n"
                     "2   2.0  1.0  1  -2  0\n";

std::string links_text(int first_signal) {
    // Node 11 carries signal 1 when first_signal is set; node 12 the next one.
    const std::string s1 = std::to_string(first_signal) + (first_signal ? "  1" : "  0");
    const std::string s2 = std::to_string(first_signal + 1);
    return "Two signals\n6  1.0  1.0  1.0  1.0  1.0\n"
           "1  1  11  0.5  60  1800  1  0  40  150  0  0  0  0  0  " +
           s1 +
           "  0  0  0  West\n"
           "2  11 12  0.5  60  1800  1  0  40  150  0  0  0  0  0  " +
           s2 +
           "  1  0  0  0  Block\n"
           "3  12  2  0.5  60  1800  1  0  40  150  0  0  0  0  0  0  0  0  0  0  Zone 2 east\n"
           "4  2  12  0.5  60  1800  1  0  40  150  0  0  0  0  0  " +
           s2 +
           "  2  0  0  0  Zone 2 west\n"
           "5  12 11  0.5  60  1800  1  0  40  150  0  0  0  0  0  0  0  0  0  0  Back west\n"
           "6  11  1  0.5  60  1800  1  0  40  150  0  0  0  0  0  0  0  0  0  0  Zone 1 west\n";
}

// Extended-layout record: 60-s cycle, two phases of 25 s green and 5 s
// intergreen, minimum green 5, maximum green 40, extension 5.
std::string signal_record(const std::string& number, int cluster, int offset) {
    return number + "  60  40  120  " + std::to_string(cluster) + "  " + std::to_string(offset) +
           "  2   25 5 40 5 5   25 5 40 5 5   0  0.1 1.0  1 1 1 1 1  0\n";
}

std::string demand_text(float rate) {
    return "One stream\n1  0  0  1.0\n1  1  2  " + std::to_string(rate) +
           "  -1  0  3600  1 0 0 0 0  0  1\n";
}

// Each tick, just before the vehicles move: the indications of two links and
// the vehicles that have left link `watched`.
struct Tick {
    int t10, shown1, shown2, left;
};

class Watch : public StepProbe {
  public:
    Watch(Sim& s, int l1, int l2) : s_(s), l1_(l1), l2_(l2) {}
    void step(std::string_view name) override {
        if (name != velm::testing::step::moveveh) return;
        ticks.push_back(
            {s_.control.t10, s_.link3.signal(l1_, 1), s_.link3.signal(l2_, 1), s_.link1.flow(l1_)});
        for (int n = 1; n <= 2; ++n) offsets[n].push_back(s_.signal.offset(n));
        // Time each trip spends on the block between the signals.
        for (int i = 1; i <= s_.link2.ntqu(2); ++i) {
            const int car = s_.vehicle.big(s_.link2.nbqu(2) + i);
            auto&     span = on_block[car];
            if (span.first == 0) span.first = s_.control.t10;
            span.second = s_.control.t10;
        }
    }
    std::vector<Tick>                  ticks;
    std::vector<float>                 offsets[3];
    std::map<int, std::pair<int, int>> on_block; // trip -> first and last tick on link 2
  private:
    Sim& s_;
    int  l1_, l2_;
};

std::unique_ptr<Sim> network(int horizon, const std::string& signals, float rate,
                             int first_signal) {
    auto s = std::make_unique<Sim>();
    s->units.use_memory_files();
    s->units.set_console([](std::string_view) {});
    s->units.put_file("test.master", master_text(horizon));
    s->units.put_file("input/nodes.dat", kNodes);
    s->units.put_file("input/links.dat", links_text(first_signal));
    s->units.put_file("input/signals.dat", signals);
    s->units.put_file("input/demand.dat", demand_text(rate));
    s->units.put_file("input/incidents.dat", "No incidents\n0\n");
    s->master.mastfile = "test.master";
    return s;
}

TEST(ActuatedJunctionEndToEnd, EveryCycleStretchesThePhaseWithCallsToItsMaximumGreen) {
    // Link 1 ends unsignalised; link 2 is signal 1's phase-1 approach, fed
    // with 1500 veh/h on one lane; link 4 (phase 2) has no traffic.
    const std::string signals = "Actuated junction\n-1\n1\n" + signal_record("1.1", 0, 0);
    auto              sim = network(900, signals, 1500.0f, 0);
    Sim&              s = *sim;
    Watch             watch(s, 2, 4);
    s.probe = &watch;
    velmorantis(s, 1);
    const std::string log = s.units.file_text("runerr.out");
    ASSERT_EQ(s.errcount.errt1, 0) << log;
    ASSERT_EQ(s.lnkvdet.actsig(1), 10000) << log;

    // From 300 s on, by cycle position in tenths: the green of each link.
    int              checked = 0, red_exits = 0;
    std::vector<int> late_green_exits(15, 0); // per cycle
    int              prev_left = -1;
    for (const Tick& k : watch.ticks) {
        const int pos = k.t10 % 600;
        if (k.t10 >= 3000) {
            ++checked;
            const bool green1 = k.shown1 >= 1 && k.shown1 <= 4;
            const bool green2 = k.shown2 >= 1 && k.shown2 <= 4;
            EXPECT_EQ(green1, pos < 400) << "t10 " << k.t10;
            EXPECT_EQ(green2, pos >= 450 && pos < 550) << "t10 " << k.t10;
            if (prev_left >= 0 && k.left > prev_left) {
                if (pos > 260 && pos <= 410) ++late_green_exits[k.t10 / 600];
                if (pos > 470) ++red_exits;
            }
        }
        prev_left = k.left;
    }
    EXPECT_EQ(checked, 6001);
    // The queue keeps discharging through the stretched green (a fixed plan
    // would stop it at 25 s) and stands while the cross street has green.
    for (int c = 5; c < 15; ++c) EXPECT_GE(late_green_exits[c], 4) << "cycle " << c;
    EXPECT_EQ(red_exits, 0);
}

struct CorridorRun {
    double mean_block_s = 0; // mean time on the block, trips leaving it in the last 15 min
    int    trips = 0, moves = 0, largest_move = 0;
};

CorridorRun corridor(int cluster) {
    // Both signals start with offset 0: the platoon released at 0-25 s
    // reaches signal 2 after about 30 s, on its red.
    const std::string signals =
        "Corridor\n-2\n1\n" + signal_record("1", cluster, 0) + signal_record("2", cluster, 0);
    auto  sim = network(2700, signals, 600.0f, 1);
    Sim&  s = *sim;
    Watch watch(s, 2, 4);
    s.probe = &watch;
    velmorantis(s, 1);
    EXPECT_EQ(s.errcount.errt1, 0) << s.units.file_text("runerr.out");

    CorridorRun r;
    double      sum = 0;
    for (const auto& [car, span] : watch.on_block) {
        if (span.second < 18000 || span.second >= 27000 - 1) continue;
        sum += (span.second - span.first) / 10.0;
        ++r.trips;
    }
    r.mean_block_s = r.trips ? sum / r.trips : 0;
    for (int n = 1; n <= 2; ++n) {
        const auto& o = watch.offsets[n];
        for (std::size_t i = 1; i < o.size(); ++i) {
            const float d = std::fabs(o[i] - o[i - 1]);
            // The minute's timing pass may leave an offset a rounding away.
            if (std::min(d, 60.0f - d) < 0.01f) continue;
            const int step = static_cast<int>(std::lround(std::min(d, 60.0f - d)));
            ++r.moves;
            r.largest_move = std::max(r.largest_move, step);
        }
    }
    return r;
}

TEST(OffsetOptimisationEndToEnd, CoordinatedOffsetsMoveAtMostFourSecondsAndCutTheDelay) {
    const CorridorRun off = corridor(0);
    const CorridorRun on = corridor(1);
    std::printf("[ offsets ] mean time on the block, last 15 of 45 min: coordination off %.1f s "
                "(%d trips), on %.1f s (%d trips, %d offset moves)\n",
                off.mean_block_s, off.trips, on.mean_block_s, on.trips, on.moves);
    EXPECT_EQ(off.moves, 0);
    EXPECT_GT(on.moves, 2);
    EXPECT_LE(on.largest_move, 4);
    ASSERT_GT(off.trips, 100);
    ASSERT_GT(on.trips, 100);
    EXPECT_LT(on.mean_block_s, off.mean_block_s);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
