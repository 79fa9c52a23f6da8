// The console entry: "--master", the batch list "batch.vlm", exit statuses.
#include "core/driver/driver.h"
#include "core/driver/run_control.h"
#include "core/platform/platform.h"
#include "driver_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

struct RunRecord {
    std::string mastfile;
    int         g1;
    int         tree_threads;
    bool        traces;
};

// A console host whose runs are recorded instead of simulated; every state
// it hands out sees the same in-memory files.
struct FakeHost {
    std::string              console;
    std::string              batch; // text of "batch.vlm"; empty: no such file
    std::vector<RunRecord>   runs;
    std::vector<std::string> fatal;        // master files whose run ends with a fatal error
    std::vector<std::string> reports_lost; // ... whose run could not write a report
    std::vector<std::string> trips_lost;   // ... whose run lost a trip without a path
    std::vector<std::string> stopped;      // ... whose run was stopped at second 60
    std::vector<std::string> input_errors; // ... whose optional inputs held an error
    std::vector<std::string> signalled;    // ... during whose run a stop signal came
    std::vector<std::string> busy;         // ... whose working folder another run was using
    int                      sims = 0;     // run states created
    ConsoleHost              host;

    FakeHost() {
        host.new_sim = [this]() {
            ++sims;
            auto s = testing::memory_sim(&console);
            if (!batch.empty()) s->units.put_file("batch.vlm", batch);
            return s;
        };
        host.run = [this](Sim& s, int g1) {
            runs.push_back({s.master.mastfile, g1, s.trees.threads, s.write_traces});
            for (const auto& f : fatal)
                if (f == s.master.mastfile) s.errcount.errt1 = 1;
            for (const auto& f : reports_lost)
                if (f == s.master.mastfile) s.errcount.errt2 = 1;
            for (const auto& f : trips_lost)
                if (f == s.master.mastfile) s.set1.tmisr = 1;
            for (const auto& f : stopped)
                if (f == s.master.mastfile) s.subtim.stopped_at = 60;
            for (const auto& f : input_errors)
                if (f == s.master.mastfile) s.errcount.errt3 = 1;
            for (const auto& f : busy)
                if (f == s.master.mastfile) s.mainrun.refused = RunRefusal::busy;
            s.set1.tdep = 50;
            s.set1.tarr = 40;
            for (const auto& f : signalled)
                if (f == s.master.mastfile) {
                    note_stop_signal(SIGTERM);
                    s.subtim.stopped_at = 60;
                }
        };
    }
    int main(std::vector<std::string> args) { return velmorantis_main(args, host); }
};

TEST(ConsoleEntry, LastMasterOptionWins) {
    const std::vector<std::string> args = {"--master", "a.master", "--master", "b.master"};
    EXPECT_EQ(read_cmdl_masterfile(args), "b.master");
    FakeHost f;
    EXPECT_EQ(f.main(args), kExitCompleted);
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0].mastfile, "b.master");
    EXPECT_EQ(f.runs[0].g1, 1);
    EXPECT_NE(f.console.find("[INFO] Attempting to run using master file  b.master"),
              std::string::npos);
    EXPECT_EQ(f.sims, 1); // the single run's state is the console's
}

// "--help" prints the usage, naming every option, every exit status and
// where the documentation is, and runs nothing; an argument that is no option,
// or "--master" without its name, prints the usage too and runs nothing, with
// the status of a run that could not start.
TEST(ConsoleEntry, HelpAndArgumentsThatAreNoOption) {
    struct Case {
        std::vector<std::string> args;
        int                      status;
        const char*              says; // before the usage, when refused
    } const cases[] = {
        {{"--help"}, kExitCompleted, nullptr},
        {{"-h"}, kExitCompleted, nullptr},
        {{"--master", "a.master", "--help"}, kExitCompleted, nullptr},
        {{"--bogus"}, kExitNoRun, "\"--bogus\" is no option of the program"},
        {{"a.master"}, kExitNoRun, "\"a.master\" is no option of the program"},
        {{"--master", "a.master", "--verbose"}, kExitNoRun, "\"--verbose\" is no option"},
        {{"--master"}, kExitNoRun, "--master without its value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        FakeHost f;
        f.batch = "t\n1\na.master\n";
        EXPECT_EQ(f.main(c.args), c.status);
        EXPECT_TRUE(f.runs.empty());
        EXPECT_NE(f.console.find("Usage: velmorantis --master FILE"), std::string::npos)
            << f.console;
        for (const char* option : {"--tree-threads N", "--traces", "--help"})
            EXPECT_NE(f.console.find(option), std::string::npos) << option;
        for (int st = kExitCompleted; st <= kExitBusy; ++st)
            EXPECT_NE(
                f.console.find("  " + std::to_string(st) + "  " + std::string(exit_meaning(st))),
                std::string::npos)
                << st;
        EXPECT_NE(f.console.find("docs/outputs/logs.md"), std::string::npos);
        if (c.says) {
            EXPECT_NE(f.console.find(c.says), std::string::npos) << f.console;
        }
    }
}

// The console's last line of each run: how it ended, the trips completed of
// those scheduled, and where the run log is; a run that did not start says
// that instead.
TEST(ConsoleEntry, TheConsoleSaysWhenEachRunHasFinished) {
    FakeHost f;
    f.batch = "t\n3\na.master\nb.master\nc.master\n";
    f.fatal = {"b.master"};
    f.busy = {"c.master"};
    EXPECT_EQ(f.main({}), kExitFatal);
    const std::string log = absolute_path("runerr.out");
    EXPECT_NE(f.console.find("[INFO] Run of a.master finished: status 0 (" +
                             std::string(exit_meaning(0)) +
                             "); trips completed 40 of 50 scheduled; run log " + log),
              std::string::npos)
        << f.console;
    EXPECT_NE(f.console.find("[INFO] Run of b.master finished: status 1 ("), std::string::npos);
    EXPECT_NE(f.console.find("[INFO] Run of c.master not started: status 8 (" +
                             std::string(exit_meaning(kExitBusy)) + ")"),
              std::string::npos)
        << f.console;
}

TEST(ConsoleEntry, CommandLineNames) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, ""},
        {{"x.master"}, ""}, // a name alone is not an option
        {{"--master"}, ""}, // the option without a name
        {{"--master", "runs/one.master", "--verbose"}, "runs/one.master"},
        {{"--master  ", "padded.master"}, "padded.master"},
    };
    for (const auto& [args, name] : cases) EXPECT_EQ(read_cmdl_masterfile(args), name);
}

TEST(ConsoleEntry, TreeThreadsOptionReachesEveryRunAndBadCountsRunNothing) {
    struct Case {
        std::vector<std::string> args;
        int                      threads; // 0: refused
    };
    const Case cases[] = {
        {{}, 1},
        {{"--tree-threads", "8"}, 8},
        {{"--tree-threads", "2", "--tree-threads", "64"}, 64},
        {{"--tree-threads", "1"}, 1},
        {{"--tree-threads"}, 0},
        {{"--tree-threads", "0"}, 0},
        {{"--tree-threads", "65"}, 0},
        {{"--tree-threads", "-3"}, 0},
        {{"--tree-threads", "4x"}, 0},
        {{"--tree-threads", "99999999999"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(read_cmdl_tree_threads(c.args), c.threads);
        for (const bool batch : {false, true}) {
            FakeHost                 f;
            std::vector<std::string> args = c.args;
            if (batch)
                f.batch = "t\n2\na.master\nb.master\n";
            else
                args.insert(args.begin(), {"--master", "a.master"});
            const int status = f.main(args);
            if (c.threads == 0) {
                EXPECT_EQ(status, kExitNoRun);
                EXPECT_TRUE(f.runs.empty());
                EXPECT_NE(f.console.find("--tree-threads takes a whole number from 1 to"),
                          std::string::npos);
                continue;
            }
            EXPECT_EQ(status, kExitCompleted);
            ASSERT_EQ(f.runs.size(), batch ? 2u : 1u);
            for (const auto& r : f.runs) EXPECT_EQ(r.tree_threads, c.threads);
        }
    }
}

TEST(ConsoleEntry, TracesOptionReachesEveryRun) {
    for (const bool asked : {false, true}) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(::testing::Message() << asked << batch);
            FakeHost                 f;
            std::vector<std::string> args;
            if (batch)
                f.batch = "t\n2\na.master\nb.master\n";
            else
                args = {"--master", "a.master"};
            if (asked) args.insert(args.begin(), "--traces");
            EXPECT_EQ(read_cmdl_traces(args), asked);
            EXPECT_EQ(f.main(args), kExitCompleted);
            ASSERT_EQ(f.runs.size(), batch ? 2u : 1u);
            for (const auto& r : f.runs) EXPECT_EQ(r.traces, asked);
            if (!batch) {
                EXPECT_EQ(f.runs[0].mastfile, "a.master");
            }
        }
    }
}

TEST(ConsoleEntry, NoMasterAndNoBatchListRunsNothing) {
    FakeHost f;
    EXPECT_EQ(f.main({}), kExitNoRun);
    EXPECT_TRUE(f.runs.empty());
    EXPECT_NE(f.console.find("[INFO] No master file specified in the command line. Looking for "
                             "batch.vlm file..."),
              std::string::npos);
    EXPECT_NE(f.console.find("[INFO] batch.vlm file does not exist.  Simulation will stop "),
              std::string::npos);
}

TEST(ConsoleEntry, BatchListRunsEveryNameInOrder) {
    FakeHost f;
    f.batch = "My batch\n2\nfirst.master\n'second run.master'\n";
    EXPECT_EQ(f.main({}), kExitCompleted);
    ASSERT_EQ(f.runs.size(), 2u);
    EXPECT_EQ(f.runs[0].mastfile, "first.master");
    EXPECT_EQ(f.runs[1].mastfile, "second run.master");
    EXPECT_EQ(f.runs[0].g1, 0);
    EXPECT_NE(f.console.find("[INFO] batch.vlm file exists. Running the batch simulation...."),
              std::string::npos);
    EXPECT_EQ(f.sims, 3); // the console's, then a fresh one for each run
}

TEST(ConsoleEntry, UnusableBatchListsRunNothing) {
    for (const std::string batch :
         {"title\n10001\n", "title\n0\n", "title\ntwo\n", "title\n3\na.master\nb.master\n"}) {
        SCOPED_TRACE(batch);
        FakeHost f;
        f.batch = batch;
        EXPECT_EQ(f.main({}), kExitNoRun);
        EXPECT_TRUE(f.runs.empty());
        EXPECT_NE(f.console.find("Simulation will stop"), std::string::npos);
    }
}

TEST(ConsoleEntry, ExitStatusReportsFatalRuns) {
    FakeHost f;
    f.batch = "t\n3\na.master\nb.master\nc.master\n";
    f.fatal = {"b.master"};
    EXPECT_EQ(f.main({}), kExitFatal);
    EXPECT_EQ(f.runs.size(), 3u); // a failing run does not stop the batch

    FakeHost single;
    single.fatal = {"a.master"};
    EXPECT_EQ(single.main({"--master", "a.master"}), kExitFatal);
}

// One run's status, and a batch's: the worst of its runs, fatal errors before
// a stopped run before lost reports before lost trips before errors in
// optional inputs.
TEST(ConsoleEntry, ExitStatusOfRunsAndBatches) {
    struct Case {
        std::vector<std::string> fatal, reports_lost, trips_lost, stopped, input_errors;
        int                      status;
        std::vector<std::string> busy = {};
    };
    const std::vector<Case> cases = {
        {{}, {}, {}, {}, {}, kExitCompleted},
        {{}, {}, {"b.master"}, {}, {}, kExitTripsLost},
        {{}, {"c.master"}, {"a.master"}, {}, {}, kExitReportsLost},
        {{"c.master"}, {"a.master"}, {"b.master"}, {}, {}, kExitFatal},
        {{}, {"a.master"}, {"a.master"}, {}, {}, kExitReportsLost}, // one run, both faults
        {{}, {"a.master"}, {"b.master"}, {"c.master"}, {}, kExitStopped},
        {{}, {}, {}, {"a.master"}, {}, kExitStopped},
        {{"c.master"}, {}, {}, {"a.master"}, {}, kExitFatal},
        {{}, {"a.master"}, {}, {"a.master"}, {}, kExitStopped}, // one run, both
        {{}, {}, {}, {}, {"b.master"}, kExitInputErrors},
        {{}, {}, {"a.master"}, {}, {"b.master"}, kExitTripsLost},
        {{}, {}, {"b.master"}, {}, {"b.master"}, kExitTripsLost}, // one run, both
        // A run not started for a working folder in use: before a stop, after
        // fatal errors.
        {{}, {}, {}, {}, {}, kExitBusy, {"b.master"}},
        {{}, {"a.master"}, {}, {"c.master"}, {}, kExitBusy, {"b.master"}},
        {{"a.master"}, {}, {}, {}, {}, kExitFatal, {"b.master"}},
    };
    for (const auto& c : cases) {
        FakeHost f;
        f.batch = "t\n3\na.master\nb.master\nc.master\n";
        f.fatal = c.fatal;
        f.reports_lost = c.reports_lost;
        f.trips_lost = c.trips_lost;
        f.stopped = c.stopped;
        f.input_errors = c.input_errors;
        f.busy = c.busy;
        EXPECT_EQ(f.main({}), c.status) << "case with status " << c.status;
        EXPECT_EQ(f.runs.size(), 3u);
    }
    FakeHost single;
    single.trips_lost = {"a.master"};
    EXPECT_EQ(single.main({"--master", "a.master"}), kExitTripsLost);
}

// The stop signal is process-wide and kept once received: each case runs in a
// process of its own. The first SIGTERM, SIGINT or SIGHUP is kept (the runs stop at
// their next tick), a second one ends the process by its default action.
TEST(ConsoleEntryDeathTest, FirstStopSignalIsKeptTheSecondEndsTheProcess) {
    struct Case {
        int first, second;
    } const cases[] = {{SIGTERM, SIGTERM},
                       {SIGINT, SIGINT},
                       {SIGTERM, SIGINT},
                       {SIGHUP, SIGHUP},
                       {SIGHUP, SIGTERM}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                install_stop_signals();
                std::raise(c.first);
                if (stop_signal() != c.first) std::_Exit(10);
                std::raise(c.second);
                std::_Exit(11); // not reached
            },
            ::testing::KilledBySignal(c.second), "");
    }
    EXPECT_EQ(stop_signal_name(SIGTERM), "SIGTERM");
    EXPECT_EQ(stop_signal_name(SIGINT), "SIGINT");
    EXPECT_EQ(stop_signal_name(SIGHUP), "SIGHUP");
}

// A stop signal during a run of a batch list: that run ends as stopped and
// the rest of the list is not run.
TEST(ConsoleEntryDeathTest, StopSignalEndsTheBatchWithTheRunItStopped) {
    EXPECT_EXIT(
        {
            FakeHost f;
            f.batch = "t\n3\na.master\nb.master\nc.master\n";
            f.signalled = {"b.master"};
            const int  status = f.main({});
            const bool said = f.console.find("[INFO] Stopped by SIGTERM") != std::string::npos;
            std::_Exit(status == kExitStopped && f.runs.size() == 2 && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
