// A read of a unit with no input file open, or a write to a unit with no
// output file open, ends the run through the fatal-error path: counted and
// named in the run log; the run's end follows as for every fatal error.
#include "core/base/unit_faults.h"

#include "core/base/errors.h"
#include "core/driver/driver.h"
#include "core/io/writers.h"
#include "support/memory_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

struct UnitFaults : ::testing::Test {
    std::string          console;
    std::unique_ptr<Sim> s = support::memory_sim(&console);
};

// A read of a unit without an input file and a write to one without an
// output file (never opened, or open for reading) in every build.
TEST_F(UnitFaults, AFaultOfAUnitEndsTheRunAsAFatalError) {
    struct Case {
        const char*               what;
        std::function<void(Sim&)> act;
        std::string               line;
    };
    const Case cases[] = {
        {"read of an unopened unit", [](Sim& sim) { sim.units.in(kUnitInput); },
         free_line(" Unit", kUnitInput, " was read but holds no input file")},
        {"line written to an unopened unit", [](Sim& sim) { sim.units.line(77, "x"); },
         free_line(" Unit", 77, " was written but holds no output file")},
        {"text put on a unit open for reading",
         [](Sim& sim) {
             sim.units.put_file("in.dat", "1\n");
             ASSERT_TRUE(sim.units.open_read(kUnitInput, "in.dat"));
             sim.units.put(kUnitInput, "x");
         },
         free_line(" Unit", kUnitInput, " was written but holds no output file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        s = support::memory_sim(&console);
        ASSERT_TRUE(s->units.open_write(kUnitRunLog, "runerr.out"));
        route_unit_faults(*s);
        EXPECT_THROW(c.act(*s), FatalRunError);
        EXPECT_GE(s->errcount.errt1, 1);
        const std::string log = s->units.file_text("runerr.out");
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
}

// Without a run log the fault is still a fatal error, not an abort.
TEST_F(UnitFaults, WithoutARunLogTheFaultStillEndsTheRun) {
    route_unit_faults(*s);
    EXPECT_THROW(s->units.in(kUnitSignals), FatalRunError);
    EXPECT_THROW(s->units.line(kUnitRunLog, "lost"), FatalRunError);
    EXPECT_GE(s->errcount.errt1, 2);
}

// Every run sets the handlers before it opens a file.
TEST_F(UnitFaults, EveryRunRoutesItsUnitFaults) {
    s->master.mastfile = "absent.master";
    velmorantis(*s, 1);
    EXPECT_THROW(s->units.in(kUnitInput), FatalRunError);
    EXPECT_THROW(s->units.line(55, "x"), FatalRunError);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
