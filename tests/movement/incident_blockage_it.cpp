// End to end: one two-lane link of 2 km under steady demand, blocked for a
// while in one place and to one share of its lanes at a time. The mean time
// on the link never falls as more of the lanes is blocked, and every
// blockage, whether it ends within the link or at its end, moves it from the
// run without an incident.
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "run_files.h"

#include "support/text.h"
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::demand_file;
using testing_movement::master_file;

constexpr int   kRoad = 2;          // the 2-km link from zone 1 toward zone 2
constexpr int   kDemandEnd = 360;   // s
constexpr int   kIncidentFrom = 30; // s
constexpr int   kIncidentTo = 390;  // s
constexpr int   kHorizon = 900;     // s: long enough for the queues to clear
constexpr float kFlow = 2400.0f;    // veh/h

// The long-link network of the tests' data with its two long links 2 km long.
std::string two_km_links() {
    std::string text = support::data_file("longlink", "links.dat");
    for (auto at = text.find("  10.0  80"); at != std::string::npos;
         at = text.find("  10.0  80", at + 1))
        text.replace(at, 10, "  2.0   80");
    return text;
}

// Mean time on the road over the vehicles that left it, s, with the
// incident file `incidents`.
float mean_road_time(const std::string& incidents) {
    auto sim = std::make_unique<Sim>();
    Sim& s = *sim;
    s.units.use_memory_files();
    s.units.set_console([](std::string_view) {});
    s.units.put_file("test.master", master_file(kHorizon));
    for (const char* f : {"nodes.dat", "signals.dat"})
        s.units.put_file(std::string("input/") + f, support::data_file("longlink", f));
    s.units.put_file("input/links.dat", two_km_links());
    s.units.put_file("input/demand.dat", demand_file({{1, 2, kFlow}}, kDemandEnd));
    s.units.put_file("input/incidents.dat", incidents);
    s.master.mastfile = "test.master";
    velmorantis(s, 1);
    EXPECT_EQ(s.errcount.errt1, 0) << s.units.file_text("runerr.out");
    const int n = s.link1.flow(kRoad);
    EXPECT_GT(n, 0);
    return n > 0 ? s.delay.flowt(kRoad) / static_cast<float>(n) : 0.0f;
}

std::string long_layout(const std::string& from_km, const std::string& to_km,
                        const std::string& code) {
    return "Road blocked\n-1\n1  2  " + from_km + "  " + to_km + "  " +
           std::to_string(kIncidentFrom) + "  " + std::to_string(kIncidentTo) + "  " + code + "\n";
}

std::string short_layout(const std::string& lanes) {
    return "Road blocked\n1\n1  2  " + lanes + "  " + std::to_string(kIncidentFrom) + "  " +
           std::to_string(kIncidentTo) + "\n";
}

const std::string kNoIncident = "Road open\n0\n";

// One section of the road under blockages that each block at least as much
// of every lane as the one before it in a chain.
struct Section {
    const char*                           name;
    std::map<std::string, std::string>    files; // by blockage
    std::vector<std::vector<std::string>> chains;
};

std::ostream& operator<<(std::ostream& o, const Section& sec) {
    return o << sec.name;
}

class IncidentBlockage : public ::testing::TestWithParam<Section> {};

TEST_P(IncidentBlockage, TheMoreOfTheLanesIsBlockedTheLongerTheTimeOnTheLink) {
    const Section&               sec = GetParam();
    const float                  open = mean_road_time(kNoIncident);
    std::map<std::string, float> time;
    for (const auto& [blockage, file] : sec.files) {
        time[blockage] = mean_road_time(file);
        EXPECT_GT(time[blockage], open)
            << blockage << " leaves the time at " << time[blockage] << " s, without: " << open;
    }
    for (const auto& chain : sec.chains)
        for (std::size_t k = 1; k < chain.size(); ++k)
            EXPECT_GE(time[chain[k]], time[chain[k - 1]])
                << chain[k] << ": " << time[chain[k]] << " s, less than " << chain[k - 1] << ": "
                << time[chain[k - 1]] << " s";
}

// The lane codes of the long layout on a section: both lanes two, five, seven
// and nine tenths blocked, then closed; the curb lane closed, then both.
Section long_section(const char* name, const std::string& from_km, const std::string& to_km) {
    Section sec{name, {}, {{"22", "55", "77", "99", "11"}, {"1", "11"}}};
    for (const char* code : {"22", "55", "77", "99", "1", "11"})
        sec.files[code] = long_layout(from_km, to_km, code);
    return sec;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, IncidentBlockage,
    ::testing::Values(long_section("MidLink", "0.80", "1.00"),
                      long_section("ToTheLinkEnd", "1.80", "2.00"),
                      Section{"ShortLayout",
                              {{"one lane", short_layout("1")}, {"two lanes", short_layout("2")}},
                              {{"one lane", "two lanes"}}}),
    [](const ::testing::TestParamInfo<Section>& p) { return std::string(p.param.name); });

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
