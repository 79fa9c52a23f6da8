// Ramp meters through whole runs of the corridor with on-ramp B loaded above
// 1000 veh/h: a meter held at 600 veh/h releases about one vehicle per 6-s
// cycle; a meter under rule-based control keeps its rate within its bounds,
// stops the head vehicle on red, logs every control period and never locks
// its ramp; a meter file that is named but missing stops the run before the
// loop.
#include "core/driver/driver.h"
#include "core/driver/errors.h"
#include "core/io/writers.h"
#include "core/model/codes.h"
#include "core/model/sim.h"
#include "core/model/step_probe.h"
#include "movement/run_files.h"
#include "support/samples.h"

#include "support/text.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velm {
namespace {

using support::count_of;

constexpr int kRampB = 11;     // on-ramp B, 0.424 km, one lane
constexpr int kHorizon = 1200; // s
constexpr int kPeriod = 20;    // s between control steps

// Watches ramp B once per second: when each trip is first and last seen on
// it, the rate in force, and the stop code of the head vehicle while the
// meter showed red to the last lane pass.
class RampWatch : public StepProbe {
  public:
    explicit RampWatch(Sim& s) : s_(s) {}

    void step(std::string_view name) override {
        if (name == "comprmp1") control_times.push_back(s_.control.t);
        // The stop codes in the tables come from the last lane pass, which
        // saw the indication as it stands before this tick sets the meter.
        if (name == "setrmpmet") pass_saw_ = s_.rmpmeter.rmpset(kRampB);
        if (name != "detreset") return;
        const int   t = s_.control.t;
        const auto& rm = s_.rmpmeter;
        rates.push_back(rm.rmprat(1, kRateInForce));
        int   head = 0;
        float front = -1.0f;
        for (int i = 1; i <= s_.link2.ntqu(kRampB); ++i) {
            const int car = s_.vehicle.big(s_.link2.nbqu(kRampB) + i);
            const int vid = s_.vehindx.vehid(car);
            if (!entered.contains(car)) entered[car] = t;
            left[car] = t + 1; // gone by the next second unless seen again
            if (s_.vehplot.dis(vid, 1) > front) {
                front = s_.vehplot.dis(vid, 1);
                head = vid;
            }
        }
        // The head within the last 24 m, standing or closing up to the line.
        if (head > 0 && pass_saw_ == kMeterRed && front > 400.0f) {
            ++red_heads;
            if (s_.oddat.vsigstp(head, 1) % 10 == 1) ++red_stops;
        }
    }

    // Trips that left the ramp by second t.
    int left_by(int t) const {
        int n = 0;
        for (const auto& [car, when] : left)
            if (when <= t && when <= last_seen()) ++n;
        return n;
    }
    int last_seen() const { return static_cast<int>(rates.size()) - 1; }

    std::map<int, int> entered, left; // car -> second
    std::vector<float> rates;
    std::vector<int>   control_times;
    int                red_heads = 0, red_stops = 0;

  private:
    Sim& s_;
    int  pass_saw_ = 0;
};

// The corridor for kHorizon s with 2000 veh/h entering upstream and 1100
// veh/h on ramp B, the stations file and the meter file given.
std::unique_ptr<Sim> corridor(const std::string& stations, const std::string& meters) {
    auto  sim = support::sample_sim("corridor", kHorizon);
    auto& u = sim->units;
    u.put_file("input/demand.dat",
               testing_movement::demand_file({{1, 5, 2000.0f}, {3, 5, 1100.0f}}, kHorizon));
    if (!stations.empty()) u.put_file("input/stations.dat", stations);
    u.put_file("input/meters.dat", meters);
    // Lane targeting upstream plays no part here and only slows the run;
    // the platoons in the curb lane past the merge would hold back what the
    // meter releases.
    u.remove("input/ola.dat");
    u.remove("input/platoon.dat");
    return sim;
}

TEST(RampMeterRun, AMeterHeldAt600ReleasesOneVehiclePerCycle) {
    auto      sim = corridor("", "Held meter\n1  20\n"
                                      "1  11  1  0  600  600  600  300   0 5 0 0 6 7 8 0\n");
    Sim&      s = *sim;
    RampWatch watch(s);
    s.probe = &watch;
    velmorantis(s, 1);
    ASSERT_EQ(s.errcount.errt1, 0) << s.units.file_text("runerr.out");
    for (const float r : watch.rates) ASSERT_FLOAT_EQ(r, 600.0f);
    EXPECT_FLOAT_EQ(s.rmpmeter.rmpgrn(1), 1.5f);
    // 1200 s of 6-s cycles: 200 greens of 1.6 s, each long enough for the
    // one vehicle standing at the line. The first vehicles reach the meter
    // after about half a minute (a loss of up to 5 cycles), and a vehicle
    // arriving at speed during a green may follow the released one through
    // it: 200 within 15 either way.
    const int released = watch.left_by(kHorizon);
    EXPECT_NEAR(released, 200, 15);
    RecordProperty("released", released);
    // The ramp stays loaded: 1100 veh/h arrive, 600 leave.
    EXPECT_GT(static_cast<int>(watch.entered.size()), released + 20);
}

TEST(RampMeterRun, RuleBasedControlStaysInBoundsStopsOnRedAndNeverLocksTheRamp) {
    // The sample's stations of ramp B: Q1 up the ramp (12), Q2 (5), In just
    // before the meter (13) and Out past it (14).
    auto      sim = corridor("", "Controlled meter\n1  20\n"
                                      "1  11  1  0  900  300  1000  150   12 5 13 14 6 7 8 0\n");
    Sim&      s = *sim;
    RampWatch watch(s);
    s.probe = &watch;
    velmorantis(s, 1);
    const std::string log = s.units.file_text("runerr.out");
    ASSERT_EQ(s.errcount.errt1, 0) << log;

    // The maximum lies below the ramp's 1100 veh/h: the meter never rests.
    for (const float r : watch.rates) {
        ASSERT_GE(r, 300.0f);
        ASSERT_LE(r, 1000.0f);
    }
    // The rate moved: the control acted.
    EXPECT_GT(*std::max_element(watch.rates.begin(), watch.rates.end()) -
                  *std::min_element(watch.rates.begin(), watch.rates.end()),
              50.0f);
    // Head vehicles near the line obey the red.
    EXPECT_GT(watch.red_heads, 50);
    EXPECT_EQ(watch.red_stops, watch.red_heads);

    // One control step every 20 s from t = 20, one block each.
    std::vector<int> want;
    for (int t = kPeriod; t <= watch.last_seen(); t += kPeriod) want.push_back(t);
    EXPECT_EQ(watch.control_times, want);
    EXPECT_EQ(count_of(log, " Ramp metering at time :"), static_cast<int>(want.size()));
    EXPECT_EQ(count_of(log, "  - Ramp =      1 t="), static_cast<int>(want.size()));

    // No lock-out: every trip on the ramp by minute 15 has left by minute 20.
    int stuck = 0;
    for (const auto& [car, t] : watch.entered)
        if (t <= 900 && watch.left.at(car) > watch.last_seen()) ++stuck;
    EXPECT_EQ(stuck, 0);
}

// Records the steps a run takes.
class Steps : public StepProbe {
  public:
    void                     step(std::string_view name) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

TEST(RampMeterRun, AMissingOrFaultyMeterFileStopsTheRunBeforeTheLoop) {
    for (const bool missing : {true, false}) {
        auto sim =
            corridor("", "Short\n2  20\n1  11  1  0  900  300  1200  150  0 5 0 0 6 7 8 0\n");
        Sim& s = *sim;
        if (missing) s.units.remove("input/meters.dat");
        Steps steps;
        s.probe = &steps;
        try {
            velmorantis(s, 1);
        } catch (const FatalRunError&) {
        }
        const std::string log = s.units.file_text("runerr.out");
        EXPECT_GE(s.errcount.errt1, 1) << missing;
        EXPECT_TRUE(support::contains(log, missing ? "ERROR 1020" : "ramp meter data on line"))
            << log;
        EXPECT_EQ(std::count(steps.names.begin(), steps.names.end(), "vehpos2"), 0) << missing;
        EXPECT_EQ(std::count(steps.names.begin(), steps.names.end(), "setrmpmet"), 0) << missing;
    }
}

} // namespace
} // namespace velm
