// Vehicles cruising a long link burn, per km, what the level-cruise fuel table
// gives for the speed they drive: the car and every truck and bus type, at a
// free speed of 100 and of 120 km/h. The figures come from the run's own link
// probe records and from the output of the table program.
#include "core/driver/driver.h"
#include "core/model/sim.h"

#include "support/memory_run.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

constexpr int kLongLink = 3;
// Class c of the demand drives vehicle type kTypeOfClass[c - 1].
constexpr int kTypeOfClass[] = {1, 22, 23, 24, 25};

// Zone 1, a 3-km run-up to the free speed, the 5-km link measured, zone 2;
// one lane, every driver at the link's free speed. Each type leaves in a
// window of its own, five vehicles a minute apart, so that none follows a
// slower one; every vehicle writes a record on leaving each link.
std::unique_ptr<Sim> cruise_run(int free_speed) {
    auto              s = support::memory_sim();
    const std::string v = std::to_string(free_speed);
    s->units.put_file("input/nodes.dat", "Cruise: nodes\n5  1.0  1.0\n"
                                         "1   0.1  1.0  1  -1  0\n"
                                         "11  0.6  1.0  4   0  0\n"
                                         "12  3.6  1.0  4   0  0\n"
                                         "13  8.6  1.0  4   0  0\n"
                                         "2   9.1  1.0  1  -2  0\n");
    std::string links = "Cruise: links\n4  1.0  1.0  1.0  1.0  1.0\n";
    const char* ends[][3] = {
        {"1", "1", "11"}, {"2", "11", "12"}, {"3", "12", "13"}, {"4", "13", "2"}};
    const char* km[] = {"0.5", "3.0", "5.0", "0.5"};
    for (int k = 0; k < 4; ++k)
        links += std::string(ends[k][0]) + "  " + ends[k][1] + "  " + ends[k][2] + "  " + km[k] +
                 "  " + v + "  1800  1  0  40  150  0 0 0  0 0  0  0 0  0 0\n";
    s->units.put_file("input/links.dat", links);
    s->units.put_file("input/signals.dat", "Cruise: no signals\n0\n");
    s->units.put_file("input/incidents.dat", "Cruise: no incidents\n0\n");
    std::string demand = "Cruise: a window per vehicle type\n-5  0  0  1.0  1 1 1 1 1\n";
    for (int c = 1; c <= 5; ++c) {
        const int start = (c - 1) * 900;
        demand += std::to_string(c) + "  1  2  60  0  " + std::to_string(start) + "  " +
                  std::to_string(start + 300) + " ";
        for (int k = 1; k <= 5; ++k) demand += k == c ? " 1" : " 0";
        demand += "  1  1.0  1  " + std::to_string(kTypeOfClass[c - 1]) + "\n";
    }
    s->units.put_file("input/demand.dat", demand);
    s->units.put_file("cruise.master",
                      support::small_master("Cruise at " + v + " km/h", "4500.123  0  0  1  0",
                                            {{16, "cruise.u16"}}));
    s->master.mastfile = "cruise.master";
    velmorantis(*s, 1);
    return s;
}

struct Cruise {
    double km = 0.0, seconds = 0.0, litres = 0.0;
    int    vehicles = 0;
    double speed() const { return km / seconds * 3600.0; }
    double per_100km() const { return litres / km * 100.0; }
};

// The long link's link records (kind 11) by vehicle type: fields 5 link, 4
// class, 13 time on the link (s), 17 length (km), 20 fuel (l).
std::map<int, Cruise> long_link_cruise(const Sim& s) {
    std::map<int, Cruise> out;
    for (const auto& line : support::lines_of(s.units.file_text("output/cruise.u16"))) {
        std::istringstream  in(line);
        std::vector<double> f;
        for (double x = 0.0; in >> x;) f.push_back(x);
        if (f.size() < 20 || f[0] != 11.0 || f[4] != kLongLink) continue;
        Cruise& c = out[kTypeOfClass[static_cast<int>(f[3]) - 1]];
        c.seconds += f[12];
        c.km += f[16];
        c.litres += f[19];
        c.vehicles += 1;
    }
    return out;
}

// What the table program prints for vehicle type `type` at `speed` km/h.
double table_per_100km(int type, double speed) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, "'%s' %.1f", VELM_FUEL_TABLE_PROGRAM, speed);
    FILE* p = popen(cmd, "r");
    if (p == nullptr) return -1.0;
    std::string text;
    char        buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    if (pclose(p) != 0) return -1.0;
    for (const auto& line : support::lines_of(text)) {
        std::istringstream in(line);
        int                t = 0;
        double             value = -1.0;
        if (in >> t >> value && t == type) return value;
    }
    return -1.0;
}

TEST(CruiseFuel, EveryTypeBurnsTheTablesFuelAtTheSpeedItDrives) {
    for (const int free_speed : {100, 120}) {
        const auto s = cruise_run(free_speed);
        ASSERT_EQ(s->errcount.errt1, 0) << s->units.file_text("runerr.out");
        const auto cruise = long_link_cruise(*s);
        ASSERT_EQ(cruise.size(), std::size(kTypeOfClass)) << "free speed " << free_speed;
        for (const auto& [type, c] : cruise) {
            SCOPED_TRACE("type " + std::to_string(type) + " at free speed " +
                         std::to_string(free_speed) + " km/h, driving " +
                         std::to_string(c.speed()) + " km/h");
            EXPECT_EQ(c.vehicles, 5);
            // The car, the light truck and the bus reach the free speed; the
            // heavier trucks' engines hold them to 95 to 107 km/h.
            const bool reaches = type == 1 || type == 22 || type == 25;
            EXPECT_GT(c.speed(), reaches ? 0.97 * free_speed : 90.0);
            const double table = table_per_100km(type, c.speed());
            ASSERT_GT(table, 0.0);
            EXPECT_NEAR(c.per_100km(), table, 0.05 * table) << "l/100 km";
        }
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
