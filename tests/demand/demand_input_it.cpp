// The sample network's master file through the numbered-file chain, then the
// departure list, in memory.
#include "core/demand/demand.h"
#include "core/driver/driver.h"
#include "demand_fixture.h"
#include "support/memory_run.h"
#include "support/samples.h"

#include <gtest/gtest.h>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing::contains;

// Each call builds its own logged Sim, so the two runs in the reproducibility test share no state;
// the master file name has to be set before readdata runs.
std::unique_ptr<Sim> sample_run() {
    auto s = support::logged_sim();
    support::put_sample(*s, "tiny");
    s->master.mastfile = "tiny.master";
    readdata(*s);
    return s;
}

TEST(DemandInput, SampleRunsThroughTheNumberedFiles) {
    auto s = sample_run();
    // Stops here on a fatal error, so the summary checks below never run against a half-read
    // input; the run log is printed to show why.
    ASSERT_EQ(s->errcount.errt1, 0) << s->units.file_text("runerr.out");
    EXPECT_EQ(s->errcount.numerr, 0) << s->units.file_text("runerr.out");
    const std::string sum = s->units.file_text("output/tiny.u10");
    // Eight slots, 0 through 7 inclusive, must each have a completion line in the summary.
    for (int slot = 0; slot <= 7; ++slot) {
        const std::string line = "     - Complete file: " + fmt_i(slot, 3) + "   ";
        EXPECT_TRUE(contains(sum, line)) << "slot " << slot << "\n" << sum;
    }
    EXPECT_TRUE(contains(sum, "  6. Average link flows and travel times:\n"));
    EXPECT_TRUE(contains(sum, "  7. Read Expected Future Travel Costs on Links:\n"));
    EXPECT_TRUE(contains(sum, "     - Total number of vehicles=           50\n")) << sum;
    EXPECT_EQ(s->pathnam.filuse[4], 1);
    EXPECT_EQ(s->pathnam.filuse[6], 0);
    EXPECT_EQ(s->link5.ng_flag, 0);
    EXPECT_EQ(s->oddat.treereq(2, 1), 1);
}

// The same master file gives the same departures, byte for byte.
TEST(DemandInput, SampleDeparturesAreReproducible) {
    std::string listing[2];
    for (auto& l : listing) {
        auto s = sample_run();
        ASSERT_EQ(s->errcount.errt1, 0);
        // Setting files(24) to a name is what makes genod write the listing, which appears under
        // output/.
        s->filenam.files(24) = "departures.out";
        genod(*s);
        // Matches the 50 vehicles the summary reports in the first test.
        EXPECT_EQ(s->set2.tdemand, 50);
        l = s->units.file_text("output/departures.out");
    }
    EXPECT_TRUE(contains(listing[0], "      50       1       2 1   594.0\n")) << listing[0];
    EXPECT_EQ(listing[0], listing[1]);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
