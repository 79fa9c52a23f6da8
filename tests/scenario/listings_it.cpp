// The listings add up: what the per-period and end-of-run listings print
// for a link is what the vehicles that left it did, those that left in the
// last tick of the run included.
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "support/samples.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

// The numbers of a line.
std::vector<double> numbers(const std::string& line) {
    std::istringstream  in(line);
    std::vector<double> out;
    for (double x = 0.0; in >> x;) out.push_back(x);
    return out;
}

// The four-leg intersection with a line-2 of its master file and its demand
// file edited.
std::unique_ptr<Sim> fourleg(int seconds, const std::string& rates) {
    auto s = support::sample_sim("fourleg", seconds);
    auto m = support::lines_of(s->units.file_text("fourleg.master"));
    m[1] = std::to_string(seconds) + ".271  " + rates;
    std::string text;
    for (const auto& l : m) text += l + "\n";
    s->units.put_file("fourleg.master", text);
    return s;
}

// Every vehicle of class 1 pays 0.90 to enter link 1, of class 2 1.35: the
// end-of-run link listing (slot 11) gives each class that toll, however many
// vehicles are on the link when the run ends and however the toll rounds in
// cents.
TEST(Listings, TheMeanTollOfAClassIsWhatItsVehiclesPaid) {
    auto s = fourleg(240, "300  300  2  0");
    s->units.put_file("input/multi_objective_routing.dat",
                      "A toll on the west approach\n10 10 10 10 10\n0.2 0.2 0.2 0.2 0.2\n"
                      "0 0 0 0 0\n0.5  0.008\n1\n1  1  1  0  3600   0.90 1.35 0 0 0\n");
    velmorantis(*s, 1);
    ASSERT_EQ(run_status(*s), kExitCompleted) << s->units.file_text("runerr.out");
    ASSERT_GT(s->link2.ntqu(1), 0) << "no vehicle on the link at the end: nothing to show";
    bool listed = false;
    for (const auto& line : support::lines_of(s->units.file_text("output/fourleg.u11"))) {
        const auto f = numbers(line);
        // link, length, capacity, total, 5 flows, free and mean time, 5 class
        // times, 5 class tolls
        if (f.size() < 21 || f[0] != 1.0 || f[1] != 0.45) continue;
        ASSERT_GT(f[4], 0.0) << line;
        ASSERT_GT(f[5], 0.0) << line;
        EXPECT_EQ(f[16], 0.90) << line;
        EXPECT_EQ(f[17], 1.35) << line;
        listed = true;
    }
    EXPECT_TRUE(listed) << s->units.file_text("output/fourleg.u11");
}

// The periodic link listing (slot 12), listed every second, counts every
// vehicle that left a link once: its counts over the run are the link's
// flow, the vehicles that left in the run's last tick included. The demand
// is tripled so that most horizons see a vehicle leave a link in their last
// tick; those that do not are passed over.
TEST(Listings, ThePeriodicListingCountsTheVehiclesOfTheLastTick) {
    int checked = 0;
    for (int seconds = 200; seconds <= 240 && checked < 2; ++seconds) {
        auto s = fourleg(seconds, "300  1  2  0");
        auto d = support::lines_of(s->units.file_text("input/demand.dat"));
        d[1] = "12  0  0  3.0";
        std::string demand;
        for (const auto& l : d) demand += l + "\n";
        s->units.put_file("input/demand.dat", demand);
        velmorantis(*s, 1);
        ASSERT_EQ(run_status(*s), kExitCompleted) << s->units.file_text("runerr.out");
        // A lane's last exit is stamped with the start of its tick, in ms.
        const int last_tick = (10 * seconds - 1) * 100;
        bool      left = false;
        for (int lane = 1; lane <= kMaxLanes; ++lane)
            left = left || s->link3.lotfl(lane, 1) == last_tick;
        if (!left) continue;
        SCOPED_TRACE("horizon " + std::to_string(seconds));
        ++checked;
        std::map<int, long> listed; // link -> vehicles, from the hourly flows
        for (const auto& line : support::lines_of(s->units.file_text("output/fourleg.u12"))) {
            const auto f = numbers(line);
            if (f.size() < 20) continue; // the heading and the period lines
            listed[static_cast<int>(f[0])] += std::lround(f[3] / 3600.0);
        }
        for (int l = 1; l <= s->link2.mlnum; ++l)
            EXPECT_EQ(listed[l], s->link1.flow(l)) << "link " << l;
    }
    EXPECT_EQ(checked, 2) << "no two horizons from 200 to 240 s saw a vehicle leave a link in "
                             "their last tick";
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
