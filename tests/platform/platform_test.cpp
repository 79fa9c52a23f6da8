#include "core/platform/platform.h"
#include "support/processes.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream     f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(Platform, NativePathTurnsBackslashesIntoSlashes) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"interact\\atms1", "interact/atms1"},
        {"C:\\data\\", "C:/data/"},
        {"plain.dat", "plain.dat"},
        {"a/b\\c", "a/b/c"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(native_path(c.in), c.out);
}

TEST(Platform, FileExistsAndRemove) {
    const fs::path dir = fs::temp_directory_path() / ("velm_fs_" + std::to_string(::getpid()));
    fs::create_directories(dir / "interact");
    std::ofstream(dir / "interact" / "sigtrig.trg") << "1\n";
    const std::string name = dir.string() + "\\interact\\sigtrig.trg";
    EXPECT_TRUE(file_exists(name));
    EXPECT_FALSE(file_exists(dir.string() + "\\interact")); // a directory is not a file
    EXPECT_TRUE(remove_file(name));
    EXPECT_FALSE(file_exists(name));
    EXPECT_FALSE(remove_file(name));
    fs::remove_all(dir);
}

// The one test that starts real processes: a script that records its
// arguments stands in for an external management program.
TEST(Platform, RunCommandStartsTheProgramWithoutAShell) {
    const fs::path dir = fs::temp_directory_path() / ("velm_run_" + std::to_string(::getpid()));
    fs::create_directories(dir / "interact");
    const fs::path script = dir / "interact" / "atms1";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$0.args\"\n";
    fs::permissions(script, fs::perms::owner_all);

    const std::string prog = dir.string() + "\\interact\\atms1";
    EXPECT_EQ(run_command_line(prog + "      60 $HOME;x   "), CommandEnd::finished);
    // Words split at blanks, trailing blanks gone, nothing expanded.
    EXPECT_EQ(read_all(dir / "interact" / "atms1.args"), "[60]\n[$HOME;x]\n");

    EXPECT_EQ(run_command_line(dir.string() + "\\interact\\missing 1"), CommandEnd::not_started);
    EXPECT_EQ(run_command_line("    "), CommandEnd::not_started);

    std::ofstream(dir / "interact" / "sigtrig.trg") << "1\n";
    EXPECT_EQ(run_command_line("ERASE " + dir.string() + "\\interact\\sigtrig.trg"),
              CommandEnd::finished);
    EXPECT_FALSE(fs::exists(dir / "interact" / "sigtrig.trg"));
    fs::remove_all(dir);
}

// A program that does not end on its own (and has started one of its own):
// a limit or a stop request ends both, soon, and says which; without either
// the program runs to its end.
TEST(Platform, RunCommandEndsAProgramThatOutlivesItsLimitOrIsAskedToStop) {
    const fs::path dir = fs::temp_directory_path() / ("velm_watch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "controller";
    std::ofstream(script) << "#!/bin/sh\necho $$ > \"$0.pid\"\nsleep \"$1\" &\necho $! > "
                             "\"$0.child\"\nwait\n";
    fs::permissions(script, fs::perms::owner_all);
    using Clock = std::chrono::steady_clock;
    Clock::time_point asked; // when the stop is asked for: half a second into each run
    struct Case {
        const char*  what;
        const char*  sleep_s;
        CommandWatch watch;
        CommandEnd   end;
        double       at_most_s; // how long the run may take
    } const cases[] = {
        {"limit", "60", {1, {}}, CommandEnd::overran, 10.0},
        {"stop", "60", {0, [&asked] { return Clock::now() >= asked; }}, CommandEnd::stopped, 10.0},
        {"neither", "1", {30, [] { return false; }}, CommandEnd::finished, 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "controller.pid");
        fs::remove(dir / "controller.child");
        const auto from = Clock::now();
        asked = from + std::chrono::milliseconds(500);
        EXPECT_EQ(run_command_line(script.string() + " " + c.sleep_s, c.watch), c.end);
        const std::chrono::duration<double> took = Clock::now() - from;
        EXPECT_LT(took.count(), c.at_most_s);
        for (const char* f : {"controller.pid", "controller.child"}) {
            const int pid = std::atoi(read_all(dir / f).c_str());
            ASSERT_GT(pid, 0) << f;
            // The program's own child may take a moment to be reaped.
            for (int i = 0; i < 50 && support::running(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(support::running(pid)) << f;
        }
    }
    fs::remove_all(dir);
}

TEST(Platform, RunClockCountsElapsedCentiseconds) {
    const long t0 = run_clock_cs();
    EXPECT_GE(t0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const long cs = run_clock_cs() - t0;
    EXPECT_GE(cs, 5);
    EXPECT_LE(cs, 100); // a loaded machine may hold the thread back a while
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
