// End to end over links of the longest length the link file accepts: every
// trip reaches its destination, whether the length is written as such or
// reached through the file's length scale. A length near 10 km once put the
// "no wall ahead" distance inside the link, and its first vehicle stood a few
// metres before the end for the rest of the run.
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "run_files.h"

#include "support/text.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::demand_file;
using testing_movement::master_file;

// The long-link network with the two long links given as `km` and the
// lengths scaled by `scale`.
std::string long_links(const std::string& km, const std::string& scale) {
    std::string text = support::data_file("longlink", "links.dat");
    const auto  replace = [&](const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, from.size(), to);
    };
    replace("6  1.0  1.0", "6  " + scale + "  1.0");
    replace("  10.0  80", "  " + km + "  80");
    if (scale != "1.0") replace("  0.5   80", "  0.25  80"); // the connectors stay 0.5 km
    return text;
}

TEST(LongLinks, EveryTripCompletesOnALinkOfTheLongestLength) {
    struct Case {
        const char* what;
        const char* km;
        const char* scale;
    } const cases[] = {
        {"10.0 km", "10.0", "1.0"},
        {"9.999 km", "9.999", "1.0"},
        {"5.0 km with a length scale of 2.0", "5.0", "2.0"},
    };
    for (const Case& c : cases) {
        auto sim = std::make_unique<Sim>();
        Sim& s = *sim;
        s.units.use_memory_files();
        s.units.set_console([](std::string_view) {});
        // About four trips each way in the first two minutes; 10.5 km at
        // 80 km/h take under 8 minutes.
        s.units.put_file("test.master", master_file(1200));
        for (const char* f : {"nodes.dat", "signals.dat", "incidents.dat"})
            s.units.put_file(std::string("input/") + f, support::data_file("longlink", f));
        s.units.put_file("input/links.dat", long_links(c.km, c.scale));
        s.units.put_file("input/demand.dat", demand_file({{1, 2, 120.0f}, {2, 1, 120.0f}}, 120));
        s.master.mastfile = "test.master";
        velmorantis(s, 1);
        const std::string log = s.units.file_text("runerr.out");
        ASSERT_EQ(s.errcount.errt1, 0) << c.what << "\n" << log;
        EXPECT_FLOAT_EQ(s.link4.llength(2), std::stof(c.km) * std::stof(c.scale)) << c.what;
        EXPECT_GE(s.set1.tdep, 4) << c.what;
        EXPECT_EQ(s.set1.tarr, s.set1.tdep) << c.what << ": trips left on the network";
        EXPECT_EQ(s.set1.tenr, 0) << c.what;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
