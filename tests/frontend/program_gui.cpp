// The program itself: run from the command line, ended by a missing master
// file, closed by its window during a run, and given a step and a speed.
#include "window_support.h"

#include "core/base/errors.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace velm::gui {
namespace {

using namespace wt;

// The tiny sample copied into a folder without its external signal control,
// whose switch and controllers a run reads from its working folder: so it is
// run from that folder.
void copy_tiny_into(const fs::path& folder) {
    fs::copy(fs::path(VELM_SOURCE_DIR) / "samples" / "tiny", folder / "tiny",
             fs::copy_options::recursive);
    fs::remove(folder / "tiny" / "signals.dat");
    fs::remove_all(folder / "tiny" / "interact");
}

// Processor time (clock ticks) the process has used so far, all its threads
// together; -1 when it cannot be read.
long cpu_ticks(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string   text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto    name_end = text.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 2));
    std::string        f;
    long               utime = -1, stime = -1;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::atol(f.c_str());
        if (i == 15) stime = std::atol(f.c_str());
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// True once the process has used under a tenth of a second of processor
// time over a whole second: a held run only waits for its window.
bool went_idle(long pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    const long per_second = sysconf(_SC_CLK_TCK);
    while (std::chrono::steady_clock::now() < until) {
        const long before = cpu_ticks(pid);
        std::this_thread::sleep_for(1s);
        const long after = cpu_ticks(pid);
        if (before >= 0 && after >= 0 && (after - before) * 10 < per_second) return true;
    }
    return false;
}

TEST(Program, CommandLineRunOfTheSmallestSampleQuitsWithItsOutputs) {
    REQUIRE_DISPLAY();
    const fs::path sample = smallest_sample();
    ASSERT_FALSE(sample.empty()) << "no sample network under samples/";
    support::TempDir work;
    fs::copy(sample, work.path() / sample.filename(), fs::copy_options::recursive);
    const fs::path master = fs::relative(master_of(work.path() / sample.filename()), work.path());
    const auto     start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_program(work.path(), "'" + master.string() + "'"), 0)
        << support::slurp(work.file("console.txt"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 240s);
    // The run read the copy, wrote its run log in the working directory and
    // its summary output into the sample's output folder.
    EXPECT_TRUE(fs::exists(work.path() / kDefaultMasterFile));
    EXPECT_GT(fs::file_size(work.path() / "runerr.out"), 0u);
    bool summary = false;
    for (const auto& e : fs::directory_iterator(work.path() / sample.filename() / "output"))
        summary = summary || (e.is_regular_file() && e.file_size() > 0);
    EXPECT_TRUE(summary) << "no output written";
}

// A master file that is not there: its box is shown, with a console line,
// and stays until it is closed; the program then ends with 1. A named pipe
// in its place is looked at, never opened (that would hold the window until
// something writes into it): refused as a file that cannot be read.
TEST(Program, MissingCommandLineMasterFileEndsTheProgramOnceItsBoxIsClosed) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* master;
        const char* title;
        const char* console;
    } const cases[] = {
        {"no_such.master", "Master File Non Existant",
         "the master file no_such.master does not exist"},
        {"pipe.master", "Master File Copy Failed", "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master);
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr) << "no X display: the windows cannot be looked at";
        support::TempDir work;
        ASSERT_EQ(::mkfifo((work.path() / "pipe.master").c_str(), 0644), 0);
        ProgramRun program(work.path(), {c.master});
        ASSERT_TRUE(program.started());
        const auto output = [&] { return support::slurp(work.file("console.txt")); };
        ASSERT_TRUE(
            program.wait_for([&] { return window_of(x, program.pid(), c.title) != 0; }, 60s))
            << "no box; the program " << (program.ended() ? "ended" : "still runs") << "\n"
            << output();
        std::this_thread::sleep_for(2s);
        ASSERT_FALSE(program.ended()) << "the program ended under its box\n" << output();
        send_close(x, window_of(x, program.pid(), "Velmorantis Interface"));
        XCloseDisplay(x);
        program.wait_for([] { return false; }, 30s);
        ASSERT_TRUE(program.ended()) << "the program did not end when its window was closed";
        ASSERT_TRUE(WIFEXITED(program.status())) << output();
        EXPECT_EQ(WEXITSTATUS(program.status()), kExitFatal) << output();
        EXPECT_NE(output().find(c.console), std::string::npos) << output();
        EXPECT_FALSE(fs::exists(work.path() / "runerr.out"));
    }
}

// A stop signal before the command-line run has started (it starts a second
// or two after the window): the program ends with the status of a stopped
// run, says on its standard error that nothing was run, and writes nothing.
TEST(Program, AStopSignalBeforeTheRunHasStartedEndsWithTheStoppedStatus) {
    REQUIRE_DISPLAY();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr) << "no X display: the windows cannot be looked at";
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        support::TempDir work;
        copy_tiny_into(work.path());
        ProgramRun program(work.path(), {"tiny/tiny.master"});
        ASSERT_TRUE(program.started());
        const auto output = [&] { return support::slurp(work.file("console.txt")); };
        ASSERT_TRUE(program.wait_for(
            [&] { return window_of(x, program.pid(), "Velmorantis Interface") != 0; }, 60s))
            << output();
        ASSERT_EQ(kill(static_cast<pid_t>(program.pid()), signo), 0);
        program.wait_for([] { return false; }, 30s);
        ASSERT_TRUE(program.ended()) << output();
        ASSERT_TRUE(WIFEXITED(program.status())) << output();
        EXPECT_EQ(WEXITSTATUS(program.status()), kExitStopped) << output();
        EXPECT_NE(output().find("before a run had started; nothing was run"), std::string::npos)
            << output();
        EXPECT_FALSE(fs::exists(work.path() / "runerr.out"));
    }
    XCloseDisplay(x);
}

// A run started from the window that ends on a fatal error: its box shows,
// and closing the window ends the program with the run's status, 1, as a
// command-line run of it does.
TEST(Window, ClosingTheWindowAfterAFatalRunEndsWithItsStatus) {
    REQUIRE_DISPLAY();
    Fixture f;
    // Every required input "none": fatal in the input phase.
    f.chosen = f.dir.write("run.master", tiny_master("Failing run"));
    App app(f.options([](Sim& s) { velmorantis_main_file_input(s); }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 120s));
    ASSERT_TRUE(pump_until([&] {
        Held held(LockId::message_box, "test");
        return app.non_modal_message_box.is_hidden == 0 &&
               app.non_modal_message_box.message_title == "VELMORANTIS TERMINATION REPORT";
    }));
    EXPECT_FALSE(app.quit_requested()) << "a window run ends the program only when it is closed";
    app.quit_main_loop(0); // as closing the main window does
    app.shut_down();
    EXPECT_EQ(app.exit_status(), kExitFatal);
}

// The corridor, run from its own folder without the "interact" folder its
// detector reports go to, fails at its second 0. Run as the console runs it,
// the same run ends with the console's status (1), and the window stays open
// on the termination box until the user closes it (here by closing the main
// window).
TEST(Program, AFailedCommandLineRunEndsWithTheConsolesStatusAfterItsBox) {
    REQUIRE_DISPLAY();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr) << "no X display: the windows cannot be looked at";
    support::TempDir work;
    for (const char* where : {"console", "window"}) {
        fs::copy(fs::path(VELM_SOURCE_DIR) / "samples" / "corridor", work.path() / where,
                 fs::copy_options::recursive);
        fs::remove_all(work.path() / where / "interact");
    }
    const std::string console_command = "cd '" + (work.path() / "console").string() +
                                        "' && '" VELMORANTIS_PROGRAM
                                        "' --master corridor.master > console.txt 2>&1";
    const int console_status = WEXITSTATUS(std::system(console_command.c_str()));
    ASSERT_NE(console_status, 0) << support::slurp(work.file("console/console.txt"));

    ProgramRun program(work.path() / "window", {"--speed", "max", "corridor.master"});
    ASSERT_TRUE(program.started());
    const auto output = [&] { return support::slurp(work.file("window/console.txt")); };
    ASSERT_TRUE(program.wait_for(
        [&] { return window_of(x, program.pid(), "VELMORANTIS TERMINATION REPORT") != 0; }, 120s))
        << "no termination box; the program " << (program.ended() ? "ended" : "still runs")
        << " (status " << WEXITSTATUS(program.status()) << ")\n"
        << output();
    std::this_thread::sleep_for(2s);
    ASSERT_FALSE(program.ended()) << "the program ended under its termination box\n" << output();
    const Window main_window = window_of(x, program.pid(), "Velmorantis Interface");
    ASSERT_NE(main_window, 0u);
    send_close(x, main_window);
    XCloseDisplay(x);
    program.wait_for([] { return false; }, 30s); // returns when the program ends
    ASSERT_TRUE(program.ended()) << "the program did not end when its window was closed";
    ASSERT_TRUE(WIFEXITED(program.status())) << output();
    EXPECT_EQ(WEXITSTATUS(program.status()), console_status) << output();
}

// A command-line run that fails, or is not started, leaves the program open
// on the message window that says why until the user closes it; the program
// then ends with the run's status. A run whose working-folder inputs lie
// beside its master file but not where the program was started (the arterial
// from its parent folder) is not started: nothing is written, the box names
// what is missing and where to start instead.
TEST(Program, ACommandLineRunThatFailsStaysOpenOnItsBoxUntilItIsClosed) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* what;
        std::string master;
        CoreRun     core;
        int         status;
        const char* title;
        const char* says;
    };
    const Case cases[] = {
        {"reports lost", "run.master", [](Sim& s) { s.errcount.errt2 = 1; }, 3,
         "Velmorantis Run Ended",
         "exit status 3: completed, but some reports could not be written"},
        // Every required input "none": fatal in the input phase, ended by the
        // run summary as every fatal run is.
        {"a fatal error", "run.master", [](Sim& s) { velmorantis_main_file_input(s); }, 1,
         "VELMORANTIS TERMINATION REPORT", "Traffic Simulation is Terminating Pre-Maturely"},
        {"the arterial from its parent folder", "arterial/arterial.master",
         [](Sim& s) { velmorantis_main_file_input(s); }, 2, "Run Not Started",
         "lacks what the run would read from there and finds beside the master file: accirate.dat, "
         "interact."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.dir.write("run.master", tiny_master("Failing run"));
        fs::copy(fs::path(VELM_SOURCE_DIR) / "samples" / "arterial", f.dir.path() / "arterial",
                 fs::copy_options::recursive);
        App app(f.options(c.core));
        app.start(c.master);
        const auto box_shown = [&] {
            Held held(LockId::message_box, "test");
            return app.non_modal_message_box.is_hidden == 0 &&
                   app.non_modal_message_box.message_title == c.title;
        };
        ASSERT_TRUE(pump_until([&] { return box_shown() || app.quit_requested(); }, 120s));
        ASSERT_TRUE(box_shown()) << "no box; quit with status " << app.exit_status();
        EXPECT_NE(app.non_modal_message_box.the_message.find(c.says), std::string::npos)
            << app.non_modal_message_box.the_message;
        pump_for(2s);
        EXPECT_FALSE(app.quit_requested()) << "the program ended under the box";
        EXPECT_TRUE(gtk_widget_get_visible(app.message_window.window));
        gtk_button_clicked(GTK_BUTTON(app.message_window.close_button));
        EXPECT_TRUE(app.quit_requested());
        EXPECT_EQ(app.exit_status(), c.status);
        if (c.status == 2) {
            EXPECT_FALSE(fs::exists(f.dir.path() / kDefaultMasterFile));
            EXPECT_FALSE(fs::exists(f.dir.path() / "runerr.out"));
        }
        app.shut_down();
    }
}

// The same refusal for a master file chosen in the window: the dialog says
// why and "Run Simulation" stays off.
TEST(Window, AMasterFileWhoseWorkingFolderInputsAreLeftBehindIsNotRun) {
    REQUIRE_DISPLAY();
    Fixture f;
    fs::copy(fs::path(VELM_SOURCE_DIR) / "samples" / "arterial", f.dir.path() / "arterial",
             fs::copy_options::recursive);
    f.chosen = "arterial/arterial.master";
    App app(f.options([](Sim&) { ADD_FAILURE() << "the run started"; }));
    app.start("");
    app.choose_single_mode();
    ASSERT_EQ(f.dialogs.size(), 1u);
    EXPECT_EQ(f.dialogs[0].rfind("Run Not Started: The run of \"arterial/arterial.master\"", 0), 0u)
        << f.dialogs[0];
    EXPECT_FALSE(gtk_widget_get_sensitive(app.gui_main_data.RunSimulation_Button));
    EXPECT_FALSE(fs::exists(f.dir.path() / kDefaultMasterFile));
    app.shut_down();
}

// The program runs the tiny network with demand for a whole week-long horizon
// (it cannot end by itself during the test); once the run is past a given
// second the user closes the main window, or the program is sent SIGTERM or
// SIGHUP (its terminal closed), running or held by a step mode. The program
// must end within a second or two, with the console program's status for a
// run stopped before its horizon (6) and every file the run wrote complete:
// the run log ends with the run summary of the second the run stopped at,
// and the vehicles then on the network are all listed.
TEST(Program, ClosingTheWindowOrAStopSignalStopsTheRunAndEndsEveryFile) {
    REQUIRE_DISPLAY();
    struct Case {
        const char*              how;
        int                      signo; // 0: the window is closed
        std::vector<std::string> options;
        long        reached; // the run is past this second (the progress log's, every 1000 s)
        long        held_at; // the second the step holds the run at, 0: running
        const char* stop_line;
    } const cases[] = {
        {"the window closed", 0, {}, 2000, 0, " Run stopped on request at simulation clock"},
        {"SIGTERM", SIGTERM, {}, 1000, 0, " Run stopped by SIGTERM at simulation clock"},
        {"SIGHUP", SIGHUP, {}, 1000, 0, " Run stopped by SIGHUP at simulation clock"},
        {"SIGTERM to a held run",
         SIGTERM,
         {"--step", "3600"},
         3000,
         3600,
         " Run stopped by SIGTERM at simulation clock"},
    };
    constexpr int  kHorizon = 604000;
    const fs::path tiny = fs::path(VELM_SOURCE_DIR) / "samples" / "tiny";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        support::TempDir work;
        copy_tiny_into(work.path());
        {
            // The sample's master file and demand stretched over the horizon.
            std::string master = support::slurp((tiny / "tiny.master").string());
            master.replace(master.find('\n') + 1, 3, std::to_string(kHorizon));
            work.write("tiny/tiny.master", master);
            work.write("tiny/input/demand.dat", "Tiny demand over the whole horizon\n1  0  0  1.0\n"
                                                "1  1  2  300  0  0  " +
                                                    std::to_string(kHorizon) +
                                                    "   1  0  0  0  0   0  1\n");
            work.write("velmsims_interface.config", "log_file = on\n");
            // What an earlier run in the same folder left.
            work.write("tiny/output/summary.out", "Summary of an earlier run: 3374 trips\n");
        }
        std::vector<std::string> args = c.options;
        args.emplace_back("tiny/tiny.master");
        ProgramRun program(work.path(), args);
        ASSERT_TRUE(program.started());
        const auto console = [&] { return support::slurp(work.file("console.txt")); };

        ASSERT_TRUE(program.wait_for(
            [&] { return last_logged_second(work.path() / kProgressLogFile) >= c.reached; }, 240s))
            << "the run did not reach its second " << c.reached << "\n"
            << console();
        // Six hundred seconds on, the step holds the run: it is stopped once
        // it waits there.
        if (c.held_at > 0) {
            ASSERT_TRUE(went_idle(program.pid(), 120s)) << "the run was never held\n" << console();
        }
        const auto ended_at = std::chrono::steady_clock::now();
        if (c.signo == 0) {
            Display* x = XOpenDisplay(nullptr);
            ASSERT_NE(x, nullptr) << "no X display: the close request cannot be sent";
            const Window main_window = window_of(x, program.pid(), "Velmorantis Interface");
            if (main_window != 0) send_close(x, main_window);
            XCloseDisplay(x);
            ASSERT_NE(main_window, 0u) << "the main window of the program was not found";
        } else {
            ASSERT_EQ(kill(static_cast<pid_t>(program.pid()), c.signo), 0);
        }
        while (!program.ended() && std::chrono::steady_clock::now() - ended_at < 30s)
            std::this_thread::sleep_for(5ms);
        const auto took = std::chrono::steady_clock::now() - ended_at;
        ASSERT_TRUE(program.ended()) << "the program did not end\n" << console();
        const int status = program.status();
        // Prompt: a run that ignored the request would go on for minutes, and
        // one that stops writes its end-of-run reports first (a few seconds
        // under the sanitizers on a loaded machine).
        EXPECT_LT(took, 10s) << "ended " << std::chrono::duration<double>(took).count()
                             << " s after\n"
                             << console();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n"
                                       << console();
        EXPECT_EQ(WEXITSTATUS(status), kExitStopped) << console();

        // The run log: the stop line, then the run summary as its last lines.
        const std::string              log = support::slurp(work.file("runerr.out"));
        const std::vector<std::string> lines = text_lines(log);
        ASSERT_GE(lines.size(), 14u) << log;
        const long clock = summary_value(lines, "- Simulation clock time");
        EXPECT_GE(clock, c.reached);
        if (c.held_at > 0) {
            EXPECT_EQ(clock, c.held_at) << "the run was not held by its step";
        }
        EXPECT_LT(clock, kHorizon);
        EXPECT_NE(log.find(c.stop_line), std::string::npos) << log;
        EXPECT_EQ(lines[lines.size() - 14], "  D. Simulation summary statistics: ");
        EXPECT_NE(lines[lines.size() - 2].find("- last vehicle exit at"), std::string::npos);
        EXPECT_EQ(summary_value(lines, "- Number of errors found"), 0);

        // The end-of-run reports (the summary output and summary.out) cover
        // the run up to that second and say so; none is left from an earlier
        // run.
        for (const char* report : {"tiny.u10", "summary.out"}) {
            const std::string text =
                support::slurp((work.path() / "tiny" / "output" / report).string());
            const std::string note = "Run stopped at simulation clock";
            const auto        at = text.find(note);
            ASSERT_NE(at, std::string::npos) << report << " does not say the run was stopped";
            EXPECT_EQ(std::atol(text.c_str() + at + note.size()), clock) << report;
        }

        // Every vehicle on the network when the run stopped is listed.
        const long en_route = summary_value(lines, "- Current vehicles en-route");
        ASSERT_GT(en_route, 0);
        const std::vector<std::string> listed =
            text_lines(support::slurp((work.path() / "tiny" / "output" / "en-route.out").string()));
        EXPECT_EQ(static_cast<long>(listed.size()), en_route + 2);

        // Every file the program wrote ends with a whole line.
        int written = 0;
        for (const auto& e : fs::recursive_directory_iterator(work.path())) {
            if (!e.is_regular_file() || e.file_size() == 0) continue;
            const std::string text = support::slurp(e.path().string());
            ++written;
            EXPECT_EQ(text.back(), '\n') << e.path() << " ends in the middle of a line";
        }
        EXPECT_GE(written, 4);
    }
}

// Step and speed given on the command line apply to the command-line run
// from its first tick: the progress log's lines of second 0 show them. A
// value the options do not take ends the program at once with status 2,
// naming the values they take.
TEST(Program, StepAndSpeedGivenOnTheCommandLineApplyToItsRun) {
    REQUIRE_DISPLAY();
    support::TempDir work;
    copy_tiny_into(work.path());
    work.write("velmsims_interface.config", "log_file = on\n");
    ProgramRun program(work.path(), {"--speed", "10", "--step", "60", "tiny/tiny.master"});
    ASSERT_TRUE(program.started());
    const auto     console = [&] { return support::slurp(work.file("console.txt")); };
    const fs::path log = work.path() / kProgressLogFile;
    ASSERT_TRUE(program.wait_for([&] { return last_logged_second(log) >= 0; }, 120s))
        << "no progress line was logged\n"
        << console();
    const std::string first = text_lines(support::slurp(log.string())).at(0);
    EXPECT_EQ(first.rfind("[0] = ", 0), 0u) << first;
    EXPECT_NE(first.find("Time Step: 1 Minute"), std::string::npos) << first;
    EXPECT_NE(first.find("Target Speed: Real Time x10.0"), std::string::npos) << first;

    support::TempDir refused;
    EXPECT_EQ(run_program(refused.path(), "--step 2 tiny.master"), 2);
    EXPECT_NE(support::slurp(refused.file("console.txt"))
                  .find("--step takes 0.1, 1, 10, 60, 600, 3600 or end"),
              std::string::npos)
        << support::slurp(refused.file("console.txt"));
}

// A command-line run held at the end of its first step of a minute: a pick
// there, answered by its report, leaves it held (it does not run to its end
// and end the program under the user's eyes); "r" runs one more step, and
// once the user lets it run to its end the program quits.
TEST(Program, ACommandLineRunQuitsOnlyOnceTheUserLetsItRunToItsEnd) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.fourleg_run(300));
    app.commands().menu_response("60 Seconds"); // as --step 60 chooses it
    app.start((fs::path("fourleg") / "fourleg.master").string());
    const auto held_at = [&](int tick) {
        return pump_until([&] { return app.shown().held && app.shown().hold_tick == tick; }, 120s);
    };
    ASSERT_TRUE(held_at(600)) << "held at " << app.shown().hold_tick;
    app.commands().menu_response("Vehicle");
    send_mouse(app.gui_main_data.DrawingArea, GDK_BUTTON_PRESS, 320, 240);
    send_mouse(app.gui_main_data.DrawingArea, GDK_BUTTON_RELEASE, 320, 240);
    ASSERT_EQ(f.dialogs.size(), 1u) << "the pick's report";
    pump_for(1500ms);
    EXPECT_TRUE(app.shown().held);
    EXPECT_EQ(app.shown().hold_tick, 600) << "the pick let the run go on";
    EXPECT_FALSE(app.quit_requested());
    send_key(app.gui_main_data.window, GDK_KEY_r);
    ASSERT_TRUE(held_at(1200)) << "held at " << app.shown().hold_tick;
    EXPECT_FALSE(app.quit_requested());
    app.commands().menu_response("To End Of Simulation");
    EXPECT_TRUE(pump_until([&] { return app.quit_requested(); }, 120s))
        << "the program did not quit at the end of its run";
    EXPECT_EQ(app.exit_status(), 0);
    app.shut_down();
}

} // namespace
} // namespace velm::gui
