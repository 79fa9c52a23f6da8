// The samples over their whole horizon with every hour check observing each
// tick. A sample is run once per process and its findings are shared by the
// checks; ctest starts one process per sample (tests/hour/samples.txt).
#include "core/driver/driver.h"
#include "hour/hour_checks.h"
#include "support/samples.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velm::hour {
namespace {
namespace VELM_UNITY_ID {

// The runs listed in tests/hour/samples.txt, one a line ('#' starts a comment
// line): a sample, or a variant of one at another demand or seed
// (support::SampleVariant). VELM_HOUR_RUNS, a list separated by commas,
// replaces the file's list, to look at other variants with the same checks.
std::vector<std::string> hour_samples() {
    std::vector<std::string> names;
    if (const char* runs = std::getenv("VELM_HOUR_RUNS"); runs != nullptr && *runs != 0) {
        std::istringstream in(runs);
        for (std::string spec; std::getline(in, spec, ',');)
            if (!spec.empty()) names.push_back(spec);
        return names;
    }
    std::istringstream in(
        support::slurp(std::filesystem::path(VELM_SOURCE_DIR) / "tests" / "hour" / "samples.txt"));
    for (std::string line; std::getline(in, line);) {
        const auto end = line.find_last_not_of(" \t\r");
        if (line.empty() || line[0] == '#' || end == std::string::npos) continue;
        names.push_back(line.substr(0, end + 1));
    }
    return names;
}

struct HourRun {
    Findings    found;
    int         horizon = 0;
    int         errt1 = 0;
    int         trips = 0; // trips completed
    std::string log;
    double      seconds = 0.0; // processor-independent wall time of the run
};

// The run of sample `name` with the checks observing, made by the first
// check that asks for it.
const HourRun& hour_run(const std::string& name) {
    static std::map<std::string, std::unique_ptr<HourRun>> runs;
    auto&                                                  r = runs[name];
    if (r) return *r;
    r = std::make_unique<HourRun>();
    // A run that cannot be made fails every check of it.
    support::SampleVariant v;
    std::unique_ptr<Sim>   s;
    r->errt1 = -1;
    if (!support::parse_variant(name, v, r->log)) return *r;
    try {
        s = support::variant_sim(v);
    } catch (const std::runtime_error& e) {
        r->log = e.what();
        return *r;
    }
    r->horizon = support::master_horizon(s->units.file_text(s->master.mastfile));
    const auto start = std::chrono::steady_clock::now();
    // VELM_HOUR_ALL=1 keeps every fault text, for a closer look.
    if (const char* all = std::getenv("VELM_HOUR_ALL"); all != nullptr && *all == '1')
        r->found.kept = static_cast<std::size_t>(-1);
    HourChecks checks(*s, r->found);
    s->probe = &checks;
    velmorantis(*s, 1);
    s->probe = nullptr;
    checks.finish();
    r->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r->errt1 = s->errcount.errt1;
    r->trips = s->set1.tarr;
    r->log = s->units.file_text("runerr.out");
    return *r;
}

class Hour : public ::testing::TestWithParam<std::string> {
  protected:
    // No fault of check c over the sample's horizon, and something looked at
    // where the sample has something for the check.
    void expect_none(Check c) {
        const HourRun& r = hour_run(GetParam());
        ASSERT_EQ(r.errt1, 0) << r.log;
        const Finding& f = r.found[c];
        RecordProperty("looked_at", std::to_string(f.examined));
        RecordProperty("faults", std::to_string(f.faults));
        RecordProperty("run_seconds", std::to_string(r.seconds));
        std::cout << GetParam() << " (" << r.horizon << " s, run " << r.seconds
                  << " s): " << f.faults << " faults in " << f.examined << " looked at\n";
        if (!f.summary.empty()) std::cout << "  " << f.summary << "\n";
        if (std::getenv("VELM_HOUR_ALL") != nullptr)
            for (const auto& line : f.first) std::cout << "  " << line << "\n";
        EXPECT_EQ(verdict(f), "");
    }
};

TEST_P(Hour, ControlledJunctionsPassVehiclesWheneverVehiclesWait) {
    expect_none(Check::junctions);
}

TEST_P(Hour, GreensLastTheirMinimum) {
    expect_none(Check::min_green);
}

TEST_P(Hour, PhaseChangesKeepTheirIntergreen) {
    expect_none(Check::intergreen);
}

TEST_P(Hour, NoVehicleCrossesAStopLineOnRed) {
    expect_none(Check::red);
}

TEST_P(Hour, VehiclesKeepTheirOrderAndSpacingWithinLinks) {
    expect_none(Check::lane_order);
}

TEST_P(Hour, SpacingHoldsAcrossNodes) {
    expect_none(Check::across_nodes);
}

TEST_P(Hour, DetectorOccupancyNeverAboveFull) {
    expect_none(Check::occupancy);
}

TEST_P(Hour, NoVehicleFasterThanItsFreeSpeed) {
    expect_none(Check::speed);
}

TEST_P(Hour, PermittedTurnsAcceptNoLagBelowTheCritical) {
    expect_none(Check::lag);
}

TEST_P(Hour, NoLaneHeadStandsLongWhereItGivesWay) {
    expect_none(Check::lane_heads);
}

// The motion table of the hour is printed beside the check: hard
// decelerations by where they happen, stops from speed within one tick, the
// strongest deceleration and acceleration, the trips completed, and the hard
// decelerations and stops at conflicts at the line or node that came too late
// to brake for, by the kind of conflict. No vehicle-tick braking harder than
// a road vehicle can, those included.
TEST_P(Hour, NoVehicleBrakesHarderThanARoadVehicleCan) {
    const HourRun& r = hour_run(GetParam());
    ASSERT_EQ(r.errt1, 0) << r.log;
    const MotionTable& m = r.found.motion;
    const Finding&     f = r.found[Check::decel];
    char               line[256];
    std::snprintf(line, sizeof line,
                  "| %s | %ld | %ld / %ld / %ld | %ld | %.0f | %.1f | %d | %ld / %ld |\n",
                  GetParam().c_str(), m.hard, m.at_entry, m.near_end, m.mid_link, m.one_tick_stops,
                  m.max_decel, m.max_accel, r.trips, m.late_hard, m.late_stops);
    std::cout << line << "  late, by conflict (hard ticks / stops): " << late_by_kind(m) << "\n"
              << GetParam() << ": " << described(f) << "\n";
    if (std::getenv("VELM_HOUR_ALL") != nullptr)
        for (const auto& fault : f.first) std::cout << "  " << fault << "\n";
    RecordProperty("looked_at", std::to_string(f.examined));
    RecordProperty("faults", std::to_string(f.faults));
    EXPECT_GT(f.examined, 0) << "the check saw nothing to look at";
    EXPECT_EQ(m.hard, 0) << described(f);
    EXPECT_EQ(fails(r.found, Check::decel), HasFailure());
}

TEST_P(Hour, NoVehicleStandsAtAFreeLinkEnd) {
    expect_none(Check::stuck);
}

TEST_P(Hour, AllWayStopsLetNoCrossingPathsThroughTogether) {
    expect_none(Check::crossing);
}

TEST_P(Hour, EveryTripIsInOneStateEverySecond) {
    expect_none(Check::conserved);
}

TEST_P(Hour, NoLaneStandsWhileItsExitHasRoom) {
    expect_none(Check::lock);
}

TEST_P(Hour, NoMovementStarvesWhileItHasAGreenOrTheWay) {
    expect_none(Check::starved);
}

// Every tick at any speed: braking harder than 0.8 g is a fault but, up to
// what a car can, at a conflict at the stop line or node that appeared when
// 0.8 g could no longer stop the vehicle or behind a leader that appeared
// too close (counted apart).
TEST_P(Hour, NoVehicleBrakesHarderThanTheBoundAtAnySpeed) {
    const HourRun& r = hour_run(GetParam());
    ASSERT_EQ(r.errt1, 0) << r.log;
    const MotionTable& m = r.found.motion;
    std::cout << GetParam() << ": ticks above 0.8 g " << m.over_bound << ", at late conflicts "
              << m.late_over_bound << ", behind a leader that appeared too close "
              << m.leader_over_bound << "\n";
    expect_none(Check::bound);
}

TEST_P(Hour, NoVehicleIsFollowedAcrossItsPathWithin2sByOneItGaveWayTo) {
    expect_none(Check::pairs);
}

INSTANTIATE_TEST_SUITE_P(Samples, Hour, ::testing::ValuesIn(hour_samples()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             // Test names take letters, digits and '_' only.
                             std::string name = p.param;
                             for (char& c : name)
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                             return name;
                         });

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::hour
