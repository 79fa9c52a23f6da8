// End to end: the console program on the tiny sample network and on a master
// file that does not exist, in a temporary working directory.
#include "core/driver/driver.h"
#include "driver/driver_fixture.h"
#include "support/samples.h"
#include "support/temp_dir.h"

#include "support/text.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

int summary_figure(const std::string& log, const std::string& label);

class ConsoleProgram : public ::testing::Test {
  protected:
    // Runs the console program in the working folder; its exit status.
    int run(const std::string& args) { return testing::run_console(work_, args); }

    testing::TempDir dir_;
    const fs::path   work_ = dir_.path();
};

TEST_F(ConsoleProgram, TinySampleRunsThroughTheInputPhase) {
    testing::copy_sample("tiny", work_);
    EXPECT_EQ(run("--master tiny.master"), 0) << testing::slurp(work_ / "console.txt");

    const std::string log = testing::slurp(work_ / "runerr.out");
    EXPECT_NE(log.find(" A. Array dimensions : "), std::string::npos);
    EXPECT_NE(log.find("     - Opening Master file: tiny.master"), std::string::npos);
    EXPECT_NE(log.find("     - Master file title: Tiny sample network"), std::string::npos);
    EXPECT_NE(log.find("     - Seed Number is       :      123"), std::string::npos);
    EXPECT_NE(log.find("     - Input  Subdirectory  : input\\*"), std::string::npos);
    EXPECT_EQ(log.find("PROGRAM TO BE TERMINATED"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR 10"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(work_ / "moverr.out"));

    const std::string summary = testing::slurp(work_ / "output" / "tiny.u10");
    EXPECT_EQ(summary.rfind("  === VELMORANTIS FORMATTED OUTPUT FILE ===   \n", 0), 0u);
    EXPECT_NE(summary.find("     - File:  1 is: nodes.dat"), std::string::npos);
    EXPECT_NE(summary.find("     - Complete file:   0   tiny.master"), std::string::npos);
    EXPECT_NE(summary.find(" 200. Starting Minimum Path Calculations "), std::string::npos);
}

// A master file that cannot be read (missing, a folder, a named pipe) ends
// the run with the fatal status, and a run that has read no master file
// opens no report: what an earlier run left in the working folder under the
// default names is left as it was.
TEST_F(ConsoleProgram, MissingMasterFileEndsWithFatalStatus) {
    struct Case {
        const char*                          what;
        std::function<void(const fs::path&)> put;
    } const cases[] = {
        {"missing", [](const fs::path&) {}},
        {"a folder", [](const fs::path& m) { fs::create_directory(m); }},
        {"a named pipe", [](const fs::path& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work_ / "nothere.master");
        c.put(work_ / "nothere.master");
        for (const char* f : {"DEFAULT.U10", "en-route.out"})
            std::ofstream(work_ / f) << "an earlier run's " << f << "\n";
        EXPECT_EQ(run("--master nothere.master"), 1);
        const std::string log = testing::slurp(work_ / "runerr.out");
        EXPECT_NE(log.find("ERROR 1020"), std::string::npos);
        EXPECT_NE(log.find(">> PROGRAM TO BE TERMINATED  <<"), std::string::npos);
        for (const char* f : {"DEFAULT.U10", "en-route.out"}) {
            EXPECT_EQ(testing::slurp(work_ / f), std::string("an earlier run's ") + f + "\n");
        }
        const std::string console = testing::slurp(work_ / "console.txt");
        EXPECT_NE(console.find("Master file on command line could not be found"),
                  std::string::npos);
    }
}

// The output folder missing, or a plain file in its place: the run completes,
// but every output file not created where asked is named, counted and ends
// the run with the status "completed, but some reports were not written"; no
// summary output lands in the working directory instead. The four-leg sample
// (cut to a minute) has detector stations: their report too.
TEST_F(ConsoleProgram, OutputFolderUnusableCountsEveryReportNotWritten) {
    struct Case {
        const char* sample;
        const char* horizon; // line 2 of the master file, or "" to keep it
        const char* report;  // a report it names as not written
    } const cases[] = {{"tiny", "", "output\\tiny.u10"},
                       {"fourleg", "60.271  300  300  2  0", "output\\detector.out"}};
    for (const auto& c : cases)
        for (const bool plain_file : {false, true}) {
            SCOPED_TRACE(std::string(c.sample) + (plain_file
                                                      ? ": a plain file in place of the folder"
                                                      : ": no output folder"));
            fs::remove_all(work_);
            testing::copy_sample(c.sample, work_);
            fs::remove_all(work_ / "output");
            if (plain_file) std::ofstream(work_ / "output") << "not a folder\n";
            const fs::path master = work_ / (std::string(c.sample) + ".master");
            if (*c.horizon) {
                std::vector<std::string> lines = testing::lines_of(testing::slurp(master));
                lines[1] = c.horizon;
                std::ofstream out(master);
                for (const std::string& l : lines) out << l << "\n";
            }
            const std::string u10 = std::string(c.sample) + ".u10";

            EXPECT_EQ(run("--master " + std::string(c.sample) + ".master"), kExitReportsLost)
                << testing::slurp(work_ / "console.txt");
            EXPECT_FALSE(fs::exists(work_ / u10));

            const std::string log = testing::slurp(work_ / "runerr.out");
            const int         lost = testing::count_of(log, " Output file not written: ");
            EXPECT_GE(lost, 1) << log;
            EXPECT_NE(log.find(" Output file not written: output\\" + u10), std::string::npos)
                << log;
            EXPECT_NE(log.find(" Output file not written: " + std::string(c.report)),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("     - Number of errors found      :  " + testing::right(lost, 11)),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(" Run completed, but some reports were not written:"),
                      std::string::npos);
            EXPECT_EQ(log.find("PROGRAM TO BE TERMINATED"), std::string::npos) << log;
        }
}

// A report the device refuses (a full disk: /dev/full in its place, or a
// file-size limit it grows past) or that cannot be created (a folder that
// does not exist) is named in the run log,
// or on the console when it is the run log itself, counted among the errors,
// and the run completes with the status "some reports were not written".
TEST_F(ConsoleProgram, ReportsRefusedOrNotCreatedEndWithStatusThree) {
    ASSERT_TRUE(fs::exists("/dev/full")) << "the full-device cases need /dev/full";
    struct Case {
        const char* what;
        int         slot;       // master slot renamed (0: none)
        const char* slot_name;  // its new name
        const char* full;       // file linked to /dev/full (empty: none)
        const char* named;      // the name the run gives
        bool        on_console; // named on the console, not in the run log
        rlim_t      limit = 0;  // file-size limit the program runs under, bytes (0: none)
    } const cases[] = {
        {"run log on a full device", 0, "", "runerr.out", "runerr.out", true},
        {"summary output on a full device", 0, "", "output/tiny.u10", "output\\tiny.u10", false},
        {"link times on a full device", 11, "tiny.u11", "output/tiny.u11", "output\\tiny.u11",
         false},
        {"listing into a folder that does not exist", 12, "nosuchdir\\x.u11", "",
         "output\\nosuchdir\\x.u11", false},
        // 16 KB: the summary output (about 26 KB) grows past it, the run log
        // (about 9 KB) does not.
        {"summary output past a file-size limit", 0, "", "", "output\\tiny.u10", false, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work_);
        testing::copy_sample("tiny", work_);
        std::vector<std::string> master = testing::lines_of(testing::slurp(work_ / "tiny.master"));
        ASSERT_GT(master.size(), 20u);
        master[1] = "600.123  300  60  1  0"; // a listing period, so slot 12 is opened
        if (c.slot > 0) master[static_cast<std::size_t>(3 + c.slot)] = c.slot_name;
        std::ofstream out(work_ / "tiny.master");
        for (const std::string& l : master) out << l << "\n";
        out.close();
        if (*c.full) fs::create_symlink("/dev/full", work_ / c.full);

        // The limit is inherited by the program; this process writes less.
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        rlimit now = was;
        if (c.limit > 0) now.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &now), 0);
        const int status = run("--master tiny.master");
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
        EXPECT_EQ(status, kExitReportsLost) << testing::slurp(work_ / "console.txt");
        const std::string console = testing::slurp(work_ / "console.txt");
        const std::string line = " Output file not written: " + std::string(c.named);
        if (c.on_console) { // the run log reads back as endless zeros
            EXPECT_NE(console.find(line), std::string::npos) << console;
            continue;
        }
        const std::string log = testing::slurp(work_ / "runerr.out");
        EXPECT_NE(log.find(line), std::string::npos) << log << console;
        EXPECT_GE(summary_figure(log, "     - Number of errors found      :  "), 1) << log;
        EXPECT_NE(log.find(" Run completed, but some reports were not written:"),
                  std::string::npos);
        EXPECT_EQ(log.find("PROGRAM TO BE TERMINATED"), std::string::npos) << log;
    }
}

// SIGTERM, SIGINT or SIGHUP (a closed terminal) stops the console run at its
// next tick: the run log says so, the end-of-run reports are written for the
// second reached and say so, every file ends on a whole line, and the status
// says "stopped".
TEST_F(ConsoleProgram, StopSignalEndsTheRunAtATickWithWholeFiles) {
    for (const char* sig : {"TERM", "INT", "HUP"}) {
        SCOPED_TRACE(sig);
        fs::remove_all(work_);
        testing::copy_sample("tiny", work_);
        std::vector<std::string> master = testing::lines_of(testing::slurp(work_ / "tiny.master"));
        ASSERT_GT(master.size(), 2u);
        master[1] = "86000.123  300  0  1  0"; // far longer than the test waits
        std::ofstream out(work_ / "tiny.master");
        for (const std::string& l : master) out << l << "\n";
        out.close();
        // The program runs in the background; the signal comes a few seconds
        // later, in the time loop or, on a slow machine, still in the input
        // phase (the run then stops at its first tick).
        const std::string cmd = "cd '" + work_.string() +
                                "' && { '" VELM_CONSOLE_PROGRAM
                                "' --master tiny.master > console.txt 2>&1 & pid=$!; sleep 4; "
                                "kill -" +
                                std::string(sig) + " $pid; wait $pid; echo $? > status.txt; }";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(std::atoi(testing::slurp(work_ / "status.txt").c_str()), kExitStopped)
            << testing::slurp(work_ / "console.txt");

        const std::string log = testing::slurp(work_ / "runerr.out");
        const std::string stop = " Run stopped by SIG" + std::string(sig) + " at simulation clock";
        const std::size_t at = log.find(stop);
        ASSERT_NE(at, std::string::npos) << log;
        const int second = std::atoi(log.c_str() + at + stop.size());
        EXPECT_GE(second, 0);
        EXPECT_LT(second, 86000);
        EXPECT_EQ(summary_figure(log, "     - Simulation clock time       :  "), second) << log;
        EXPECT_EQ(log.find("PROGRAM TO BE TERMINATED"), std::string::npos) << log;
        const std::string summary = testing::slurp(work_ / "output" / "tiny.u10");
        EXPECT_NE(summary.find(" Run stopped at simulation clock " + testing::right(second, 11)),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find(" LINK FLOW SUMMARIES AT TIME:"), std::string::npos);
        std::vector<fs::path> written = {work_ / "runerr.out", work_ / "moverr.out"};
        for (const auto& e : fs::directory_iterator(work_ / "output")) written.push_back(e.path());
        for (const fs::path& p : written) {
            const std::string text = testing::slurp(p);
            if (!text.empty()) {
                EXPECT_EQ(text.back(), '\n') << p;
            }
        }
    }
}

// A console whose reader has gone (the output piped into a program that has
// ended) changes nothing of the run: its reports are written and its status
// is the run's own.
TEST_F(ConsoleProgram, AClosedPipeOnTheConsoleLeavesTheRunItsStatus) {
    testing::copy_sample("tiny", work_);
    const std::string cmd = "cd '" + work_.string() +
                            "' && { '" VELM_CONSOLE_PROGRAM
                            "' --master tiny.master; echo $? > status.txt; } | true";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(std::atoi(testing::slurp(work_ / "status.txt").c_str()), kExitCompleted);
    const std::string log = testing::slurp(work_ / "runerr.out");
    EXPECT_NE(log.find(" D. Simulation summary statistics: "), std::string::npos) << log;
    EXPECT_NE(testing::slurp(work_ / "output" / "tiny.u10").find(" LINK FLOW SUMMARIES AT TIME:"),
              std::string::npos);
}

// A master file run from another folder takes its names relative to the
// working folder: the console says where the inputs are read from.
TEST_F(ConsoleProgram, AMasterFileInAnotherFolderSaysWhereItsInputsAreRead) {
    testing::copy_sample("tiny", work_ / "tiny");
    testing::copy_sample("fourleg", work_ / "fourleg");
    testing::run_console(work_ / "fourleg", "--master ../tiny/tiny.master");
    const std::string console = testing::slurp(work_ / "fourleg" / "console.txt");
    const std::string said =
        "[INFO] The master file is in " + fs::weakly_canonical(work_ / "tiny").string() +
        "; its inputs are read from " + fs::weakly_canonical(work_ / "fourleg" / "input").string();
    EXPECT_NE(console.find(said), std::string::npos) << said << "\n" << console;
    // Run from its own folder, it says nothing of the kind.
    testing::run_console(work_ / "tiny", "--master tiny.master");
    EXPECT_EQ(testing::slurp(work_ / "tiny" / "console.txt").find("[INFO] The master file is in"),
              std::string::npos);
}

// The arterial sample cut to a minute as "arterial.master", and beside it
// "bad.master": the same network reading its inputs from "bad" (a copy of
// "input" that `spoil` changes) and writing its reports to "badout".
void arterial_and_a_spoiled_copy(const fs::path&                             work,
                                 const std::function<void(const fs::path&)>& spoil) {
    testing::copy_sample("arterial", work);
    std::vector<std::string> master = testing::lines_of(testing::slurp(work / "arterial.master"));
    ASSERT_GT(master.size(), 5u);
    master[1] = "60.311  300  300  2  0";
    const auto write = [&](const std::string& name) {
        std::ofstream out(work / name);
        for (const std::string& l : master) out << l << "\n";
    };
    write("arterial.master");
    master[4] = "bad\\*";
    master[5] = "badout\\*";
    write("bad.master");
    fs::copy(work / "input", work / "bad", fs::copy_options::recursive);
    fs::create_directory(work / "badout");
    spoil(work / "bad");
}

// Every fatal error ends its run the one way, whether its reader stops the
// input phase or ends the run where it is met: the run summary of zeros,
// the termination box once, the status line; and a batch list goes on with
// its next run.
TEST_F(ConsoleProgram, AFatalErrorEndsItsRunAndTheBatchGoesOn) {
    struct Case {
        const char*                              what;
        std::function<void(const fs::path& bad)> spoil;
        const char*                              named; // in the bad run's log
    } const cases[] = {
        {"a vehicle-type record beyond its count",
         [](const fs::path& bad) {
             std::ofstream(bad / "veh_parameters.dat", std::ios::app)
                 << "2 1 1220 4.81 0.58 0.5 85 80 0.8 0.34 2.73 1.75 0.0328 4.575 1 1164 -0.75 1 "
                    "0.2 0.95 0 1 1 0 86.4 0.7 0 0 0 0\n";
         },
         "311210"},
        {"vehicle types in a folder",
         [](const fs::path& bad) {
             fs::remove(bad / "veh_parameters.dat");
             fs::create_directory(bad / "veh_parameters.dat");
         },
         "veh_parameters.dat cannot be read: it is a folder"},
        {"a demand file that ends early",
         [](const fs::path& bad) {
             std::ofstream(bad / "demand.dat") << "Demand that ends early\n5  0  0  1.0\n";
         },
         "ERROR 1022"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work_);
        fs::create_directories(work_);
        arterial_and_a_spoiled_copy(work_, c.spoil);

        // Alone: the summary of zeros after the error, the box once.
        EXPECT_EQ(run("--master bad.master"), kExitFatal);
        const std::string log = testing::slurp(work_ / "runerr.out");
        std::string       console = testing::slurp(work_ / "console.txt");
        EXPECT_NE(log.find(c.named), std::string::npos) << log;
        EXPECT_GT(log.find(" D. Simulation summary statistics"), log.find(c.named)) << log;
        EXPECT_EQ(summary_figure(log, "     - Simulation clock time       :  "), 0) << log;
        EXPECT_EQ(summary_figure(log, "     - Scheduled departures        :  "), 0) << log;
        EXPECT_GE(summary_figure(log, "     - Number of errors found      :  "), 1) << log;
        EXPECT_EQ(testing::count_of(console, "==== VELMORANTIS TERMINATION REPORT ===="), 1)
            << console;
        EXPECT_NE(console.find("[INFO] Run of bad.master finished: status 1 "), std::string::npos)
            << console;

        // First in a batch list: the next run goes on and writes its reports.
        std::ofstream(work_ / "batch.vlm") << "Two runs\n2\nbad.master\narterial.master\n";
        fs::remove(work_ / "output" / "arterial.u10");
        EXPECT_EQ(run(""), kExitFatal);
        console = testing::slurp(work_ / "console.txt");
        EXPECT_NE(console.find("[INFO] Run of bad.master finished: status 1 "), std::string::npos)
            << console;
        EXPECT_NE(console.find("[INFO] Run of arterial.master finished: status 0 "),
                  std::string::npos)
            << console;
        const std::string summary = testing::slurp(work_ / "output" / "arterial.u10");
        EXPECT_NE(summary.find(" LINK FLOW SUMMARIES AT TIME:"), std::string::npos) << console;
        EXPECT_GT(summary_figure(testing::slurp(work_ / "runerr.out"),
                                 "     - Scheduled departures        :  "),
                  0);
    }
}

// Where "runerr.out" cannot be created (a folder of that name stands in the
// working folder), the run log goes to the standard error the program was
// given, whatever it is: here a socket, which cannot be opened again by
// name. The run completes, and the status line says where its log went.
TEST_F(ConsoleProgram, ARunLogThatCannotBeCreatedGoesToStandardError) {
    testing::copy_sample("tiny", work_);
    std::vector<std::string> master = testing::lines_of(testing::slurp(work_ / "tiny.master"));
    master[1] = "60.123  300  0  1  0";
    {
        std::ofstream out(work_ / "tiny.master");
        for (const std::string& l : master) out << l << "\n";
    }
    fs::create_directory(work_ / "runerr.out");

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pair[0]);
        const std::string out = (work_ / "console.txt").string();
        const int         console = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (console < 0 || dup2(console, 1) < 0 || dup2(pair[1], 2) < 0 ||
            chdir(work_.c_str()) != 0)
            _exit(120);
        execl(VELM_CONSOLE_PROGRAM, VELM_CONSOLE_PROGRAM, "--master", "tiny.master",
              static_cast<char*>(nullptr));
        _exit(121);
    }
    close(pair[1]);
    std::string err;
    char        buf[4096];
    for (ssize_t n; (n = read(pair[0], buf, sizeof buf)) > 0;)
        err.append(buf, static_cast<std::size_t>(n));
    close(pair[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string console = testing::slurp(work_ / "console.txt");
    EXPECT_EQ(WEXITSTATUS(status), kExitCompleted) << console << err;
    EXPECT_NE(console.find("[WARNING] runerr.out cannot be created (it names a folder, not a "
                           "file); its lines go to standard error"),
              std::string::npos)
        << console;
    EXPECT_NE(err.find(" A. Array dimensions : "), std::string::npos) << err;
    EXPECT_NE(err.find(" D. Simulation summary statistics"), std::string::npos) << err;
    EXPECT_GT(summary_figure(err, "     - Scheduled departures        :  "), 0) << err;
    EXPECT_NE(console.find(" finished: status 0 "), std::string::npos) << console;
    EXPECT_NE(console.find("; run log standard error\n"), std::string::npos) << console;
}

TEST_F(ConsoleProgram, WithoutMasterOrBatchListNothingRuns) {
    EXPECT_EQ(run(""), 2);
    EXPECT_NE(testing::slurp(work_ / "console.txt")
                  .find("[INFO] batch.vlm file does not exist.  Simulation will stop "),
              std::string::npos);
    EXPECT_FALSE(fs::exists(work_ / "runerr.out"));
}

// The number the run summary prints after `label` on the run log; -1 when
// the line is missing.
int summary_figure(const std::string& log, const std::string& label) {
    const std::size_t at = log.find(label);
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + at + label.size());
}

// Every routing method a class may name either is refused by the master-file
// check (a fatal error naming the class and the method, a fatal exit status)
// or routes every trip of the tiny sample to its zone: no run loses its trips
// and still reports success.
TEST_F(ConsoleProgram, EveryRoutingMethodIsRefusedOrDeliversEveryTrip) {
    struct Case {
        const char* name;
        int         format; // master-file format code
        const char* route;  // its route-choice lines
        int         method; // the method class 1 then has
        bool        refused;
    };
    const std::string rest = "0 0 0 0 0\n0 0 0 0 0\n1 1 1 1 1\n20 20 20 20 20\n"
                             "2 2 2 2 2\n1 1 1 1 1\n0 0 0 0 0\n";
    const std::string m0 = "0 0 0 0 0\n" + rest, m5 = "5 5 5 5 5\n" + rest,
                      m8 = "8 8 8 8 8\n" + rest, m9 = "9 9 9 9 9\n" + rest,
                      m2 = "2 2 2 2 2\n" + rest, m11 = "11 11 11 11 11\n" + rest,
                      m6 = "6 6 6 6 6\n" + rest, m7 = "7 7 7 7 7\n" + rest;
    const Case cases[] = {
        {"format code 4 leaves method 0", 4, "", 0, true},
        {"method 0", 3, m0.c_str(), 0, true},
        {"negative interval gives method 1", 2, "-300 -300 -300 -300 -300\n0 0 0 0 0\n", 1, false},
        {"format 2 with interval -120 gives method 1", 2, "-120 -120 -120 -120 -120\n0 0 0 0 0\n",
         1, false},
        {"method 5", 3, m5.c_str(), 5, false},
        {"method 8", 3, m8.c_str(), 8, false},
        {"method 9", 3, m9.c_str(), 9, false},
        {"method 11", 3, m11.c_str(), 11, true},
        // The sample names no external tree file in slot 8 or 9.
        {"method 6 with slot 8 none", 3, m6.c_str(), 6, true},
        {"method 7 with slot 9 none", 3, m7.c_str(), 7, true},
        {"method 2", 3, m2.c_str(), 2, false},
    };
    // The sample's trips depart over its first 600 s; twice that lets the
    // last of them arrive.
    constexpr int     kHorizon = 1200;
    const fs::path    sample = testing::sample_dir("tiny");
    std::string       master = testing::slurp(sample / "tiny.master");
    const std::size_t line2 = master.find('\n') + 1;
    const std::size_t line3 = master.find('\n', line2) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::copy(sample, work_, fs::copy_options::recursive);
        std::ofstream(work_ / "tiny.master", std::ios::binary)
            << master.substr(0, line2) << kHorizon << ".123  300  0  " << c.format << "  0\n"
            << c.route << master.substr(line3);
        const int         status = run("--master tiny.master");
        const std::string log = testing::slurp(work_ / "runerr.out");
        if (c.refused) {
            EXPECT_EQ(status, 1) << log;
            EXPECT_NE(log.find(" Master File Error       110012"), std::string::npos) << log;
            EXPECT_NE(log.find(" Vehicle class           1  uses routing method" +
                               std::string(12 - std::to_string(c.method).size(), ' ') +
                               std::to_string(c.method)),
                      std::string::npos)
                << log;
            EXPECT_LE(summary_figure(log, "    - Scheduled departures        : "), 0)
                << "a refused run schedules no trip";
        } else {
            EXPECT_EQ(status, 0) << log;
            const int due = summary_figure(log, "    - Scheduled departures        : ");
            EXPECT_GT(due, 0) << log;
            EXPECT_EQ(summary_figure(log, "    - Total trips completed       : "), due) << log;
            EXPECT_EQ(summary_figure(log, "    - Trips lost without a path   : "), 0) << log;
            EXPECT_EQ(summary_figure(log, "    - Number of errors found      : "), 0) << log;
        }
    }
}

// What docs/outputs/errors.md says each kind of error does ("What each kind
// does"): the exit status of a run that meets it alone (0 for "unchanged")
// and whether the run summary's "Number of errors found" counts it.
struct PageKind {
    int  status = -1;
    bool counted = false;
};

std::map<std::string, PageKind> page_kinds(const std::string& page) {
    const std::regex row(R"(\n\| \*\*([a-z ]+)\*\* \|[^|\n]*\|([^|\n]*)\|([^|\n]*)\|)");
    std::map<std::string, PageKind> kinds;
    for (std::sregex_iterator m(page.begin(), page.end(), row), end; m != end; ++m) {
        const std::string status = (*m)[3].str();
        kinds[(*m)[1].str()] = {
            status.find("unchanged") != std::string::npos ? 0 : std::atoi(status.c_str()),
            (*m)[2].str().find("the run summary's") != std::string::npos};
    }
    return kinds;
}

// The kind the page gives a code: the first cell of its table row that names
// a kind. "" when no row lists the code.
std::string kind_of_code(const std::string& page, const std::string& code,
                         const std::map<std::string, PageKind>& kinds) {
    const std::size_t at = page.find("\n| " + code + " |");
    if (at == std::string::npos) return "";
    std::istringstream cells(page.substr(at + 1, page.find('\n', at + 1) - at - 1));
    for (std::string cell; std::getline(cells, cell, '|');) {
        const std::size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
        if (b != std::string::npos && kinds.count(cell.substr(b, e - b + 1)) != 0)
            return cell.substr(b, e - b + 1);
    }
    return "";
}

// The kind "Lines without a code" gives a line the page quotes as it starts:
// ("quoted line", kind). "" when the page does not quote it there.
std::string kind_of_line(const std::string& page, const std::string& start) {
    const std::size_t section = page.find("\n## Lines without a code");
    const std::size_t at =
        section == std::string::npos ? section : page.find("(\"" + start, section);
    const std::size_t quote_end = at == std::string::npos ? at : page.find("\", ", at);
    if (quote_end == std::string::npos) return "";
    const std::size_t from = quote_end + 3;
    return page.substr(from, page.find_first_of("),", from) - from);
}

// One bad input of each kind the error page names, each in its own run of
// the tiny sample: the run log shows it, the page gives it that kind, and the
// exit status and the run summary's error count are the ones the page gives
// the kind.
TEST_F(ConsoleProgram, EachKindOfErrorEndsTheRunAsTheErrorPageSays) {
    const std::string page =
        testing::slurp(fs::path(VELM_SOURCE_DIR) / "docs" / "outputs" / "errors.md");
    const auto kinds = page_kinds(page);
    ASSERT_GE(kinds.size(), 5u) << "the page's table of kinds";
    const fs::path    tiny = testing::sample_dir("tiny");
    const std::string tiny_demand = testing::slurp(tiny / "input" / "demand.dat");
    struct Case {
        const char* kind;
        const char* listed; // its code, or how the page quotes its uncoded line
        bool        coded;
        const char* logged; // what the run log shows of it
        const char* file;   // the file of the sample copy it writes
        std::string text;
    };
    const Case cases[] = {
        {"fatal", "112270", true, "112270", "input/nodes.dat",
         testing::with_line(testing::slurp(tiny / "input" / "nodes.dat"), 4,
                            "11  1.0  1.0  5   0  0")},
        {"warning", "142320", true, "142320", "input/demand.dat",
         testing::with_line(tiny_demand, 2, "2  0  0  1.0") +
             "2  1  2  300  0  700  800   1  0  0  0  0   0  1\n"},
        {"refused", "213420", true, "213420", "input/lnkgrade.dat", "grades\n1\n2  1.5\n"},
        // Link 9 is not in the network: left out of the group, which still
        // reports link 2.
        {"refused", "Input error lnklos.dat", false,
         "which the network does not have - left out of the group", "input/lnklos.dat",
         "groups\n1\n1  1  2   2 9\n"},
        // The second approach has no link.
        {"noted", "810110", true, "810110", "input/lnklos.dat", "groups\n1\n1  2  2   1 2   0\n"},
        {"not written", "110016", true, "110016", "tiny.master",
         testing::with_line(testing::slurp(tiny / "tiny.master"), 15, "nosuchdir\\x.u11")},
    };
    std::set<std::string> tried;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.listed);
        fs::remove_all(work_);
        testing::copy_sample("tiny", work_);
        std::ofstream(work_ / c.file) << c.text;
        const int         status = run("--master tiny.master");
        const std::string log = testing::slurp(work_ / "runerr.out");
        ASSERT_NE(log.find(c.logged), std::string::npos) << log;

        const std::string kind =
            c.coded ? kind_of_code(page, c.listed, kinds) : kind_of_line(page, c.listed);
        ASSERT_EQ(kind, c.kind) << "the kind docs/outputs/errors.md gives it";
        tried.insert(kind);
        const PageKind& says = kinds.at(kind);
        EXPECT_EQ(status, says.status) << log;
        EXPECT_EQ(summary_figure(log, "    - Number of errors found      : "), says.counted ? 1 : 0)
            << log;
    }
    for (const auto& [kind, says] : kinds)
        EXPECT_EQ(tried.count(kind), 1u) << "no case of " << kind;
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
