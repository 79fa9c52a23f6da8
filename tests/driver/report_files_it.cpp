// The files a run writes belong to that run: no report over another one or
// over a file the run reads, every named report this run's own, one rule for
// a slot that names no file, one run at a time in a working folder, and a
// management program that never ends neither holds the run nor outlives it.
#include "core/base/run_files.h"
#include "core/driver/driver.h"
#include "core/io/writers.h"
#include "core/platform/platform.h"
#include "driver/driver_fixture.h"
#include "fuzz/tiny_sample.h"
#include "support/processes.h"
#include "support/samples.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

const fs::path kTiny = fs::path(VELM_SOURCE_DIR) / "samples" / "tiny";

// The master-file lines of the tiny samples: the title, the run line, the two
// folders, then slot k on line 4 + k (0-based index 3 + k).
std::size_t slot_line(int k) {
    return static_cast<std::size_t>(3 + k);
}

// A master file's lines with every slot line from 1 to 31 present (the
// sample's own up to its last line, then the defaults).
std::vector<std::string> full_master(const std::string& text) {
    std::vector<std::string> lines = testing::lines_of(text);
    for (int k = static_cast<int>(lines.size()) - 3; k <= kMasterSlots; ++k)
        lines.push_back(k == 28   ? "summary.out"
                        : k == 30 ? "timespac.out"
                        : k == 31 ? "assign.out"
                                  : "none");
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::map<std::string, std::string> folder_texts(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& f : fs::recursive_directory_iterator(dir))
        if (f.is_regular_file())
            out[fs::relative(f.path(), dir).string()] = testing::slurp(f.path());
    return out;
}

class RunFolder : public ::testing::Test {
  protected:
    int         run(const std::string& args) { return testing::run_console(work_, args); }
    std::string console() const { return testing::slurp(work_ / "console.txt"); }
    std::string log() const { return testing::slurp(work_ / "runerr.out"); }

    // A fresh copy of sample `name` whose master file has `edit` applied.
    void sample(const std::string&                                    name,
                const std::function<void(std::vector<std::string>&)>& edit = {}) {
        fs::remove_all(work_);
        testing::copy_sample(name, work_);
        const fs::path           master = work_ / (name + ".master");
        std::vector<std::string> lines = full_master(testing::slurp(master));
        if (edit) edit(lines);
        std::ofstream(master, std::ios::binary) << joined(lines);
    }

    testing::TempDir dir_;
    const fs::path   work_ = dir_.path() / "run";
};

// A report named over a file the run reads (the master file, an input slot's
// file, a fixed-name input of the input folder or of the working folder, the
// run log), over another report, or an input named over one of the run's own
// reports: a fatal error of the master file naming the slot and the file,
// before anything is written. The file is left as it was, and so is every
// report of the earlier run in the output folder.
TEST_F(RunFolder, AReportOverAFileTheRunReadsOrWritesIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        int         slot;
        const char* name;
        const char* victim; // the file that would be overwritten, in the working folder
        int         code;
        const char* says; // how the run log names what the file is
    } const cases[] = {
        {11, "..\\tiny-fixed.master", "tiny-fixed.master", 110015, "as the master file"},
        {11, "..\\input\\demand.dat", "input/demand.dat", 110015, "as slot 4"},
        {19, "..\\input\\ops_gaps.dat", "input/ops_gaps.dat", 110015, "the opposing-flow gaps"},
        {28, "..\\signals.dat", "signals.dat", 110015, "the external signal control switch"},
        {24, "..\\runerr.out", "runerr.out", 110014, "and the run log"},
        {12, "tiny-fixed.u10", "output/tiny-fixed.u10", 110014, "slot 10 and slot 12"},
        {26, "en-route.out", "output/en-route.out", 110014, "the list of vehicles en route"},
        {31, "summary.out", "output/summary.out", 110014, "slot 28 and slot 31"},
        // An input named over one of the run's own reports.
        {20, "..\\output\\en-route.out", "output/en-route.out", 110015,
         "the list of vehicles en route"},
        // The files of the exchange folder the run starts, reads or writes
        // under numbered names of their own.
        {11, "..\\interact\\atms1.exe", "interact/atms1.exe", 110015,
         "a management program the run starts"},
        {12, "..\\interact\\t0000060.sig", "interact/t0000060.sig", 110015,
         "a signal state file of the external controller"},
        {13, "..\\interact\\signals.001", "interact/signals.001", 110015, "a per-plan signal file"},
        {29, "../interact/t0000300.det", "interact/t0000300.det", 110014,
         "a detector exchange report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sample("tiny-fixed", [&c](std::vector<std::string>& m) {
            m[1] = "60.123  300  0  1  0";
            m[slot_line(c.slot)] = c.name;
        });
        // What an earlier run left, and the files the run would read.
        fs::create_directories(work_ / "interact");
        for (const char* f :
             {"output/tiny-fixed.u10", "output/en-route.out", "output/summary.out",
              "input/ops_gaps.dat", "signals.dat", "runerr.out", "interact/atms1.exe",
              "interact/t0000060.sig", "interact/signals.001", "interact/t0000300.det"})
            if (!fs::exists(work_ / f)) std::ofstream(work_ / f) << "kept " << f << "\n";
        const auto outputs = folder_texts(work_ / "output");
        const auto victim = testing::slurp(work_ / c.victim);

        EXPECT_EQ(run("--master tiny-fixed.master"), kExitFatal) << console();
        const std::string l = log();
        EXPECT_TRUE(testing::has_line(l, free_line(" Master File Error ", c.code))) << l;
        EXPECT_NE(l.find(std::string("slot ") + std::to_string(c.slot)), std::string::npos) << l;
        EXPECT_NE(l.find(c.says), std::string::npos) << l;
        EXPECT_NE(l.find(">> PROGRAM TO BE TERMINATED  <<"), std::string::npos) << l;
        if (std::string(c.victim) != "runerr.out") {
            EXPECT_EQ(testing::slurp(work_ / c.victim), victim);
        }
        EXPECT_EQ(folder_texts(work_ / "output"), outputs);
    }
}

// A misspelt output folder: before the first tick the console and the run
// log name every report that will not be written; the run still runs its
// whole horizon and ends with "some reports were not written", and writes
// nothing where the master file named nothing (no summary output in the
// working folder). A blank report name is an unused slot, not a report into
// the output folder's name.
TEST_F(RunFolder, AMisspeltOutputFolderIsSaidBeforeTheFirstTickAndNothingLandsElsewhere) {
    sample("tiny-fixed", [](std::vector<std::string>& m) {
        m[1] = "60.123  300  0  1  0";
        m[3] = "outptu\\*  misspelt";
        m[slot_line(11)] = "";
    });
    const auto before = folder_texts(work_);
    EXPECT_EQ(run("--master tiny-fixed.master"), kExitReportsLost) << console();

    const std::string l = log();
    const std::size_t said = l.find(" Error      110016");
    const std::size_t first_tick = l.find(" B. Simulation speed : ");
    ASSERT_NE(said, std::string::npos) << l;
    ASSERT_NE(first_tick, std::string::npos) << l;
    EXPECT_LT(said, first_tick);
    for (const char* report :
         {"outptu\\tiny-fixed.u10", "outptu\\summary.out", "outptu\\timespac.out",
          "outptu\\assign.out", "outptu\\en-route.out"}) {
        EXPECT_NE(l.find(std::string(" Output file not written: ") + report), std::string::npos)
            << report << l;
        EXPECT_NE(console().find(std::string("[WARNING] Report not written: ") + report),
                  std::string::npos)
            << report << console();
    }
    EXPECT_NE(l.find("     - Simulation clock time       :           60"), std::string::npos);
    EXPECT_NE(l.find("     - Number of errors found      :            5"), std::string::npos) << l;
    // Only the run log and the movement log are new.
    auto after = folder_texts(work_);
    EXPECT_TRUE(after.count("runerr.out") && after.count("moverr.out"));
    after.erase("runerr.out");
    after.erase("moverr.out");
    after.erase("console.txt");
    EXPECT_EQ(after, before);
}

// Every report the master file names is this run's, whatever the run had to
// put in it: a listing without a listing period, time-space records that are
// switched off, an assignment that did not run, no vehicle left en route (a
// run of 0 s) - each is created, empty or with its heading alone, over what
// an earlier run left.
TEST(RunReports, EveryNamedReportIsThisRunsOwn) {
    for (const int seconds : {0, 60}) {
        SCOPED_TRACE(seconds);
        auto                     s = support::sample_sim("tiny-fixed", seconds);
        std::vector<std::string> m = full_master(s->units.file_text("tiny-fixed.master"));
        m[1] = std::to_string(seconds) + ".123  0  0  1  0"; // no output periods
        std::vector<std::string> reports = {"output/en-route.out", "output/tiny-fixed.u10"};
        for (int k = 11; k <= kMasterSlots; ++k) {
            if (k >= 20 && k <= 23) continue; // input slots
            m[slot_line(k)] = "r" + std::to_string(k) + ".out";
            reports.push_back("output/r" + std::to_string(k) + ".out");
        }
        s->units.put_file("tiny-fixed.master", joined(m));
        for (const auto& r : reports) s->units.put_file(r, "an earlier run's report\n");
        velmorantis(*s, 1);
        EXPECT_EQ(run_status(*s), kExitCompleted) << s->units.file_text("runerr.out");
        for (const auto& r : reports) {
            EXPECT_TRUE(s->units.exists(r)) << r;
            EXPECT_EQ(s->units.file_text(r).find("an earlier run's report"), std::string::npos)
                << r;
        }
        EXPECT_EQ(testing::lines_of(s->units.file_text("output/en-route.out")).front(),
                  "  Report of vehicles en-route at end of simulation");
    }
}

// One rule for every slot: a blank name, or "none" in capitals or not,
// names no file - an input slot is not read and an output slot is not
// written, and neither is an error (slot 10 then writes DEFAULT.U10). A name
// with blanks around it names the file without them.
TEST(RunReports, OneRuleForASlotThatNamesNoFile) {
    const std::vector<std::string> blanks = {"", "  \t", "NONE", "None"};
    std::vector<int>               slots = {6, 7, 8, 9, 10};
    for (int k = 11; k <= kMasterSlots; ++k) slots.push_back(k);
    const std::string master = fuzz::read_text(kTiny / "tiny.master");
    for (const int k : slots) {
        for (const std::string& name : blanks) {
            SCOPED_TRACE("slot " + std::to_string(k) + " named \"" + name + "\"");
            std::vector<std::string> m = full_master(master);
            m[1] = "0.123  60  60  1  0"; // the listings of slots 12 to 14 are opened
            m[slot_line(k)] = name;
            auto s = fuzz::tiny_sim(kTiny, 0, joined(m));
            fuzz::input_phase(*s);
            const std::string l = s->units.file_text("runerr.out");
            EXPECT_EQ(s->errcount.errt1, 0) << l;
            EXPECT_EQ(s->errcount.errt2, 0) << l;
            EXPECT_EQ(s->errcount.errt3, 0) << l;
            EXPECT_FALSE(s->units.exists("output\\")) << "a report into the folder's name";
            EXPECT_FALSE(s->units.exists("output\\" + name));
            EXPECT_FALSE(s->units.exists("input\\" + name));
            EXPECT_EQ(s->units.exists("output\\DEFAULT.U10"), k == 10);
        }
    }
    // Blanks around a name are not part of it.
    std::vector<std::string> m = full_master(master);
    m[slot_line(5)] = "  incidents.dat\t ";
    m[slot_line(11)] = "   tiny.u11  ";
    auto s = fuzz::tiny_sim(kTiny, 0, joined(m));
    fuzz::input_phase(*s);
    EXPECT_EQ(s->errcount.errt1, 0) << s->units.file_text("runerr.out");
    EXPECT_TRUE(s->units.exists("output\\tiny.u11"));
}

// A second run in a working folder where a run is running is not started:
// it says why, ends with a status of its own and leaves the other run's log
// as it is; once the folder is free, the run starts.
TEST_F(RunFolder, ASecondRunInAFolderInUseIsRefusedAndLeavesTheRunLogAlone) {
    sample("tiny-fixed", [](std::vector<std::string>& m) { m[1] = "60.123  300  0  1  0"; });
    const std::string other = "the run log of the run that is running\n";
    std::ofstream(work_ / "runerr.out") << other;
    int       held = -1;
    const int hold = static_cast<int>(hold_file((work_ / "runerr.out").string(), held));
    ASSERT_EQ(hold, static_cast<int>(FileHold::held));

    EXPECT_EQ(run("--master tiny-fixed.master"), kExitBusy) << console();
    EXPECT_NE(console().find("another run is running in this working folder"), std::string::npos)
        << console();
    EXPECT_NE(console().find("status 8"), std::string::npos) << console();
    EXPECT_EQ(log(), other);
    EXPECT_FALSE(fs::exists(work_ / "moverr.out"));

    release_file(held);
    EXPECT_EQ(run("--master tiny-fixed.master"), kExitCompleted) << console();
    EXPECT_NE(log().find(" D. Simulation summary statistics: "), std::string::npos);
}

// A report, or the run log, that is a symbolic link is refused before
// anything is written through it (110018), and so is one that is a hard link
// (110019), a file with another name elsewhere: what it leads to, outside the
// run's folders or not, is left as it was, and no report of the run is
// written. The run log's lines then go to the standard error.
TEST_F(RunFolder, AReportThatIsASymbolicLinkIsRefusedAndWhatItLeadsToIsLeftAlone) {
    struct Case {
        const char* link;  // in the working folder
        const char* label; // how the run log names the report
        bool        hard;  // a hard link, not a symbolic one
    } const cases[] = {
        {"output/tiny-fixed.u11", "slot 11", false}, {"output/summary.out", "slot 28", false},
        {"runerr.out", "the run log", false},        {"output/tiny-fixed.u11", "slot 11", true},
        {"output/summary.out", "slot 28", true},     {"runerr.out", "the run log", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        sample("tiny-fixed", [](std::vector<std::string>& m) {
            m[1] = "60.123  300  0  1  0";
            m[slot_line(11)] = "tiny-fixed.u11";
        });
        const fs::path outside = dir_.path() / "outside.txt";
        fs::remove(outside);
        std::ofstream(outside) << "a file of nobody's run\n";
        if (c.hard)
            fs::create_hard_link(outside, work_ / c.link);
        else
            fs::create_symlink(outside, work_ / c.link);

        EXPECT_EQ(run("--master tiny-fixed.master"), kExitFatal) << console();
        // The console shows the standard error too.
        const std::string l = std::string(c.link) == "runerr.out" ? console() : log();
        EXPECT_NE(l.find(free_line(" Master File Error ", c.hard ? 110019 : 110018)),
                  std::string::npos)
            << l;
        EXPECT_NE(l.find(c.label), std::string::npos) << l;
        EXPECT_NE(l.find(c.hard ? std::string("other name(s) (hard links)")
                                : "a symbolic link to " + outside.string()),
                  std::string::npos)
            << l;
        EXPECT_EQ(testing::slurp(outside), "a file of nobody's run\n");
        if (c.hard) {
            EXPECT_EQ(fs::hard_link_count(outside), 2u);
        } else {
            EXPECT_TRUE(fs::is_symlink(work_ / c.link));
        }
        EXPECT_FALSE(fs::exists(work_ / "output" / "tiny-fixed.u10"));
    }
}

// A run holds its output folder as it holds its working folder: a run whose
// master file names an output folder another run is writing into is not
// started (status 8), says which folder and which run holds it, and writes
// no report there; once the folder is free, the run starts.
TEST_F(RunFolder, ARunWhoseOutputFolderAnotherRunWritesIntoIsRefused) {
    sample("tiny-fixed", [](std::vector<std::string>& m) { m[1] = "60.123  300  0  1  0"; });
    const auto before = folder_texts(work_ / "output");
    // This process stands for the other run: it holds the folder as a run does.
    const int held = ::open((work_ / "output").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(run("--master tiny-fixed.master"), kExitBusy) << console();
    EXPECT_NE(console().find("another run is writing its reports into the output folder output"),
              std::string::npos)
        << console();
    EXPECT_NE(console().find("process " + std::to_string(::getpid())), std::string::npos)
        << console();
    EXPECT_NE(console().find("status 8"), std::string::npos) << console();
    EXPECT_NE(log().find(" Not run: another run is writing its reports"), std::string::npos)
        << log();
    EXPECT_EQ(folder_texts(work_ / "output"), before);

    ::close(held);
    EXPECT_EQ(run("--master tiny-fixed.master"), kExitCompleted) << console();
    EXPECT_TRUE(fs::exists(work_ / "output" / "tiny-fixed.u10"));
}

// A master file whose input folder line is given twice: the repeat is read
// as the output folder, and every slot slides down one, so that a report
// slot names an input beside the others (slot 24 the ramp meters of slot
// 23). The run is refused naming the slot and the file before anything is
// written, and every input is left as it was. A master file that names one
// folder for its inputs and its reports, run again, replaces every report
// the run before wrote there.
TEST_F(RunFolder, AReportSlidOntoAnInputIsRefusedAndTheInputLeftAsItWas) {
    sample("tiny-fixed", [](std::vector<std::string>& m) {
        m[1] = "60.123  300  0  1  0";
        m[slot_line(23)] = "meters.dat";
        const std::string inputs_line = m[2];
        m.insert(m.begin() + 2, inputs_line); // the input folder line twice
    });
    std::ofstream(work_ / "input" / "meters.dat") << "Tiny ramp meters\n0\n";
    const auto inputs = folder_texts(work_ / "input");
    EXPECT_EQ(run("--master tiny-fixed.master"), kExitFatal) << console();
    const std::string l = log();
    EXPECT_TRUE(testing::has_line(l, free_line(" Master File Error ", 110020))) << l;
    EXPECT_NE(l.find("The report of slot 24 is the file input\\meters.dat, which is none of this "
                     "program's reports (it begins \"Tiny ramp meters\")"),
              std::string::npos)
        << l;
    EXPECT_EQ(folder_texts(work_ / "input"), inputs);

    // One folder for the inputs and the reports, every report named and the
    // listings written: the second run replaces what the first wrote.
    sample("tiny-fixed", [](std::vector<std::string>& m) {
        m[1] = "60.123  30  30  1  0";
        m[3] = "input\\*  the reports beside the inputs";
        for (int k = 11; k <= kMasterSlots; ++k)
            if (k < 20 || k > 23) m[slot_line(k)] = "r" + std::to_string(k) + ".out";
    });
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(run("--master tiny-fixed.master"), kExitCompleted) << log();
    }
}

// A report that is a named pipe no program reads fails at once: said and
// counted before the first tick, the run runs its horizon without it and ends
// with the status of reports not written. It never waits in the open, where
// no stop signal would reach it. A pipe that a program reads is written
// through.
TEST_F(RunFolder, AReportThatIsAPipeNoProgramReadsFailsAtOnce) {
    sample("tiny-fixed", [](std::vector<std::string>& m) {
        m[1] = "60.123  300  0  1  0";
        m[slot_line(11)] = "tiny-fixed.u11";
    });
    ASSERT_EQ(::mkfifo((work_ / "output" / "tiny-fixed.u11").c_str(), 0644), 0);
    const std::string cmd = "cd '" + work_.string() + "' && timeout -s KILL 120 '" +
                            VELM_CONSOLE_PROGRAM +
                            "' --master tiny-fixed.master > console.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(rc), kExitReportsLost) << "(137: killed, the run hung)\n" << console();
    const std::string l = log();
    const std::size_t said = l.find("it is a named pipe that no program reads");
    ASSERT_NE(said, std::string::npos) << l;
    EXPECT_LT(said, l.find(" B. Simulation speed : "));
    EXPECT_NE(console().find("[WARNING] Report not written: output\\tiny-fixed.u11"),
              std::string::npos)
        << console();
    EXPECT_NE(l.find("     - Simulation clock time       :           60"), std::string::npos);

    // With a reader, the report goes down the pipe.
    const std::string read =
        "cd '" + work_.string() +
        "' && { cat output/tiny-fixed.u11 > piped.txt & sleep 1; timeout -s KILL 120 '" +
        VELM_CONSOLE_PROGRAM +
        "' --master tiny-fixed.master > console.txt 2>&1; echo $? > "
        "status.txt; wait; }";
    ASSERT_EQ(std::system(read.c_str()), 0);
    EXPECT_EQ(std::atoi(testing::slurp(work_ / "status.txt").c_str()), kExitCompleted) << console();
    EXPECT_FALSE(testing::slurp(work_ / "piped.txt").empty());
}

// A report is another run's as its output folder is: a report named through
// ".." (however spelled) into the output folder another run holds, onto a
// file it holds, or onto its run log or movement log, refuses the run before
// anything is written (status 8), naming the report and the run that holds
// it; every file of the other run is left as it was. Once the other run has
// ended, the same master file runs.
TEST_F(RunFolder, AReportIntoAnotherRunsFilesIsRefusedAsItsOutputFolderIs) {
    struct Case {
        const char* name; // slot 11's report
        const char* says;
    } const cases[] = {
        {"..\\..\\b\\output\\tiny-fixed.u10", "lies in the output folder of another run"},
        {"..\\..\\b\\.\\output\\..\\output\\new.u11", "lies in the output folder of another run"},
        {"..\\..\\b\\runerr.out", "is a file another run holds"},
        {"..\\..\\b\\moverr.out", "is the movement log of another run"},
    };
    // This process stands for run b, in its own folder beside this run's: it
    // holds b's output folder and b's run log as a run does.
    const fs::path b = dir_.path() / "b";
    fs::create_directories(b / "output");
    for (const char* f : {"output/tiny-fixed.u10", "runerr.out", "moverr.out"})
        std::ofstream(b / f) << "run b's " << f << "\n";
    const int folder = ::open((b / "output").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int b_log = ::open((b / "runerr.out").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_GE(b_log, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::flock(b_log, LOCK_EX | LOCK_NB), 0);
    const auto b_files = folder_texts(b);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sample("tiny-fixed", [&c](std::vector<std::string>& m) {
            m[1] = "60.123  300  0  1  0";
            m[slot_line(11)] = c.name;
        });
        const auto outputs = folder_texts(work_ / "output");

        EXPECT_EQ(run("--master tiny-fixed.master"), kExitBusy) << console();
        EXPECT_NE(console().find(c.says), std::string::npos) << console();
        EXPECT_NE(console().find("process " + std::to_string(::getpid())), std::string::npos)
            << console();
        EXPECT_NE(console().find("status 8"), std::string::npos) << console();
        EXPECT_NE(log().find(" Not run: the report of slot 11"), std::string::npos) << log();
        EXPECT_EQ(folder_texts(b), b_files);
        EXPECT_EQ(folder_texts(work_ / "output"), outputs);
    }
    ::close(folder);
    ::close(b_log);
    EXPECT_EQ(run("--master tiny-fixed.master"), kExitCompleted) << console();
}

// A stop signal while the external controller program runs (one that never
// ends on its own, and has started a program of its own): the run stops as
// from anywhere else, with its whole run log and the status of a stopped
// run, and the controller and what it started are ended with it.
TEST_F(RunFolder, AStopSignalDuringTheControllerProgramEndsTheRunAndTheController) {
    sample("tiny");
    std::ofstream(work_ / "interact" / "atms1.exe")
        << "#!/bin/sh\n"
           "echo $$ > \"$(dirname \"$0\")/controller.pid\"\n"
           "sleep 120 &\n"
           "echo $! > \"$(dirname \"$0\")/child.pid\"\n"
           "wait\n";
    fs::permissions(work_ / "interact" / "atms1.exe", fs::perms::owner_all);
    const std::string cmd = "cd '" + work_.string() +
                            "' && { '" VELM_CONSOLE_PROGRAM
                            "' --master tiny.master > console.txt 2>&1 & pid=$!; "
                            "for i in $(seq 300); do [ -s interact/child.pid ] && break; "
                            "sleep 0.2; done; sleep 1; from=$(date +%s); kill -TERM $pid; "
                            "wait $pid; echo $? > status.txt; echo $(( $(date +%s) - from )) > "
                            "took.txt; }";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(std::atoi(testing::slurp(work_ / "status.txt").c_str()), kExitStopped) << console();
    // Not after the controller's own two minutes.
    EXPECT_LT(std::atoi(testing::slurp(work_ / "took.txt").c_str()), 30);
    const std::string l = log();
    EXPECT_NE(l.find(" Management program interact\\atms1 ended at simulation second"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find(" D. Simulation summary statistics: "), std::string::npos) << l;
    for (const char* f : {"controller.pid", "child.pid"}) {
        const int pid = std::atoi(testing::slurp(work_ / "interact" / f).c_str());
        ASSERT_GT(pid, 0) << f;
        EXPECT_FALSE(support::running(pid)) << f << " " << pid;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
