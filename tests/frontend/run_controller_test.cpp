/*
 * Drives RunController through batch, single, failing and stopped runs with a Harness whose
 * RunServices callbacks write each request, and the thread it came from, into a mutex-guarded
 * Recorder. Each test then compares that event list with the order it expects. The UiDispatcher
 * runs posted calls at once, so window-side requests land in the same list as the worker's. Tests
 * set run_mode, and for batches files_to_run, before launch(). They then block in wait_finished(),
 * whose time bound keeps a hung controller from hanging the test. Harness::core picks how each
 * core run ends.
 */
#include "frontend/run_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velm::gui {
namespace {
namespace VELM_UNITY_ID {

using namespace std::chrono_literals;

// Records, in order, what the controller asked for and on which thread.
class Recorder {
  public:
    // Called from both the test thread and the controller's worker thread, so every append and
    // every read takes the mutex.
    void add(std::string event) {
        std::lock_guard<std::mutex> hold(mutex_);
        events_.push_back(std::move(event));
    }
    // Returns a copy taken under the lock, so callers can inspect it while the worker may still be
    // appending.
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> hold(mutex_);
        return events_;
    }

  private:
    std::mutex               mutex_;
    std::vector<std::string> events_;
};

struct Harness {
    Recorder                 rec;
    std::ostringstream       console;
    UiDispatcher             now; // posted calls run at once
    std::vector<std::string> failing_copies;
    // The default core ending is a value-initialised CoreEnd; after a command-line start in single
    // mode it yields "quit 0".
    std::function<CoreEnd()> core = [] { return CoreEnd{}; };
    bool                     injected_sleep = true;

    RunServices services() {
        RunServices s;
        // Each callback records its event before doing anything else, so the list order is the
        // order of the controller's requests, and the thread name shows which thread made each
        // one.
        s.core_entry = [this] {
            rec.add("core " + current_thread_name());
            return core();
        };
        s.write_master_copy = [this](const std::string& f) {
            rec.add("copy " + f + " on " + current_thread_name());
            CopyResult result;
            // Any file named in failing_copies fails with cannot_read; every other file keeps the
            // CopyResult default.
            for (const auto& bad : failing_copies)
                if (bad == f) result.status = CopyStatus::cannot_read;
            return result;
        };
        s.show_progress = [this] { rec.add("show"); };
        s.quit_program = [this](int status) { rec.add("quit " + std::to_string(status)); };
        s.report_problem = [this](std::string title, std::string) { rec.add("problem " + title); };
        s.reset_view = [this] { rec.add("reset view"); };
        // With injected_sleep false, sleep_ms keeps its RunServices default, which the stop test
        // needs in order to reach the controller's own interruptible wait.
        if (injected_sleep) s.sleep_ms = [this](int ms) { rec.add("sleep " + std::to_string(ms)); };
        s.console = &console;
        return s;
    }
};

TEST(RunController, BatchCopiesWaitsRunsAndWaitsForEachEntryInOrder) {
    Harness       h;
    RunController c(h.services(), h.now);
    c.run_mode = kRunModeBatch;
    c.files_to_run = {"dir\\one.master", "dir\\two.master"};
    ASSERT_TRUE(c.launch());
    ASSERT_TRUE(c.wait_finished(10s));
    // Per entry: show, the copy on the helper thread, a pause, the core on a thread named by the
    // entry's 0-based index, then another pause; reset view comes once, before the first entry.
    const std::vector<std::string> expected{
        "reset view",
        "show",
        "copy dir\\one.master on Advanced_Velmorantis_Thread_Mode_1",
        "sleep 3000",
        "core velmorantis_main_batch_mode_0",
        "sleep 3000",
        "show",
        "copy dir\\two.master on Advanced_Velmorantis_Thread_Mode_1",
        "sleep 3000",
        "core velmorantis_main_batch_mode_1",
        "sleep 3000",
    };
    EXPECT_EQ(h.rec.events(), expected);
    EXPECT_FALSE(c.is_running());
}

TEST(RunController, BatchRunsTheListItWasStartedWith) {
    Harness                 h;
    std::mutex              m;
    std::condition_variable cv;
    bool                    list_changed = false;
    bool                    first_wait = true;
    RunServices             s = h.services();
    // Holds the worker in its first pause, after a.master is copied, until the main thread has
    // replaced files_to_run, so the change is sure to land mid-batch.
    s.sleep_ms = [&](int) {
        std::unique_lock<std::mutex> hold(m);
        if (first_wait) {
            first_wait = false;
            cv.wait(hold, [&] { return list_changed; });
        }
    };
    RunController c(s, h.now);
    c.run_mode = kRunModeBatch;
    c.files_to_run = {"a.master", "b.master"};
    ASSERT_TRUE(c.launch());
    {
        // Assigned under m so the new list and the flag are both set before the paused worker is
        // woken.
        std::lock_guard<std::mutex> hold(m);
        c.files_to_run = {"other.master"}; // a new choice while the batch runs
        list_changed = true;
    }
    cv.notify_all();
    ASSERT_TRUE(c.wait_finished(10s));
    const auto events = h.rec.events();
    // b.master still being copied shows that the batch kept the list it had at launch().
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "copy b.master on Advanced_Velmorantis_Thread_Mode_1"),
              events.end());
    for (const auto& e : events) EXPECT_EQ(e.find("other.master"), std::string::npos) << e;
}

TEST(RunController, BatchSkipsAnEntryWhoseCopyFailsAndStopsAtAFatalRun) {
    Harness h;
    h.failing_copies = {"b.master"};
    int runs = 0;
    // runs counts core calls; b is skipped, so the second call belongs to entry c and ends fatally
    // with status 1.
    h.core = [&] { return ++runs == 2 ? CoreEnd{CoreOutcome::fatal, 1} : CoreEnd{}; };
    RunController c(h.services(), h.now);
    c.run_mode = kRunModeBatch;
    c.files_to_run = {"a.master", "b.master", "c.master", "d.master"};
    ASSERT_TRUE(c.launch());
    ASSERT_TRUE(c.wait_finished(10s));
    std::vector<std::string> cores;
    bool                     problem = false, quit_fatal = false;
    for (const auto& e : h.rec.events()) {
        if (e.rfind("core ", 0) == 0) cores.push_back(e);
        problem = problem || e == "problem Master File Copy Failed";
        quit_fatal = quit_fatal || e == "quit 1";
    }
    // a runs, b is skipped, c fails fatally, d never runs.
    EXPECT_EQ(cores, (std::vector<std::string>{"core velmorantis_main_batch_mode_0",
                                               "core velmorantis_main_batch_mode_2"}));
    EXPECT_TRUE(problem);
    EXPECT_TRUE(quit_fatal);
    // The console numbers entries from 1, while core thread names use the 0-based index, so b is
    // "entry 2" here and c's thread ends in _2.
    EXPECT_NE(h.console.str().find("Batch entry 2 was skipped."), std::string::npos);
}

TEST(RunController, SingleRunMarksTheRunAndQuitsOnlyAfterACommandLineRun) {
    for (bool command_line : {false, true}) {
        Harness        h;
        // Set once c exists, so the core callback, running on the worker, can ask is_running()
        // mid-run.
        RunController* self = nullptr;
        bool           running_seen = false;
        char           system_name[32] = {};
        h.core = [&] {
            running_seen = self->is_running();
            // Reads the name the system keeps for the core thread rather than the controller's own
            // label.
            pthread_getname_np(pthread_self(), system_name, sizeof system_name);
            return CoreEnd{};
        };
        RunController c(h.services(), h.now);
        self = &c;
        c.run_mode = kRunModeSingle;
        if (command_line) {
            EXPECT_TRUE(c.start_special_batch_mode());
            EXPECT_FALSE(c.start_special_batch_mode()); // set once
        }
        ASSERT_TRUE(c.launch());
        ASSERT_TRUE(c.wait_finished(10s));
        EXPECT_TRUE(running_seen);
        EXPECT_FALSE(c.is_running());
        EXPECT_STREQ(system_name, "velmorantis_mai"); // the system keeps 15 characters
        // In single mode show comes before reset view, the reverse of the batch order.
        std::vector<std::string> expected{"show", "reset view",
                                          "core velmorantis_main_single_mode"};
        // Only a command-line start ends in a quit, here with the default ending's status 0.
        if (command_line) expected.push_back("quit 0");
        EXPECT_EQ(h.rec.events(), expected) << command_line;
    }
}

// A fatal error ends the program with a failing status; a command-line run
// ends it with the status of the run, whatever it is; a run from the window
// that ended on errors leaves it open.
TEST(RunController, FailuresOfTheCoreEndTheProgramWithAStatus) {
    struct Case {
        const char*              what;
        std::function<CoreEnd()> core;
        bool                     command_line;
        const char*              last; // the controller's last request
    };
    const Case cases[] = {
        {"fatal",
         [] {
             return CoreEnd{CoreOutcome::fatal, 1};
         },
         false, "quit 1"},
        {"fatal without a status",
         [] {
             // A fatal ending with status 0 still quits with 1, so a fatal run never exits with
             // status 0.
             return CoreEnd{CoreOutcome::fatal, 0};
         },
         false, "quit 1"},
        {"an unexpected error", []() -> CoreEnd { throw std::runtime_error("table full"); }, false,
         "quit 1"},
        {"reports lost, command line",
         [] {
             // From the command line, a returned status is passed on unchanged.
             return CoreEnd{CoreOutcome::returned, 3};
         },
         true, "quit 3"},
        {"errors, from the window",
         [] {
             // From the window, a run returning an error status leaves the program open, so the
             // core event stays last.
             return CoreEnd{CoreOutcome::returned, 1};
         },
         false, "core velmorantis_main_single_mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.core = c.core;
        RunController ctl(h.services(), h.now);
        ctl.run_mode = kRunModeSingle;
        if (c.command_line) ctl.start_special_batch_mode();
        ASSERT_TRUE(ctl.launch());
        ASSERT_TRUE(ctl.wait_finished(10s));
        EXPECT_EQ(h.rec.events().back(), c.last);
    }
}

TEST(RunController, UnknownModeStartsNothing) {
    Harness       h;
    RunController c(h.services(), h.now);
    // With run_mode never set, the controller's starting mode is not one that launch() accepts.
    EXPECT_FALSE(c.launch());
    c.run_mode = 5;
    EXPECT_FALSE(c.launch());
    // Nothing was started, so even a zero-length wait reports finished.
    EXPECT_TRUE(c.wait_finished(0ms));
    EXPECT_TRUE(h.rec.events().empty());
}

// A stop while the batch waits before its first run: the wait ends at the
// stop rather than after the batch pause, no run starts, and the next entry
// is neither shown nor copied.
TEST(RunController, StopCutsTheBatchWaitShortAndStartsNoFurtherRun) {
    Harness h;
    h.injected_sleep = false; // the controller's own interruptible wait
    std::mutex              m;
    std::condition_variable cv;
    bool                    copied = false;
    RunServices             services = h.services();
    // The recording callback is copied into the lambda before the member is overwritten; calling
    // services.write_master_copy inside would call this lambda again.
    services.write_master_copy = [&, record = services.write_master_copy](const std::string& f) {
        const CopyResult result = record(f);
        {
            std::lock_guard<std::mutex> hold(m);
            copied = true;
        }
        cv.notify_all();
        return result;
    };
    RunController c(std::move(services), h.now);
    c.run_mode = kRunModeBatch;
    c.files_to_run = {"a.master", "b.master"};
    ASSERT_TRUE(c.launch());
    {
        // The first copy is made; the batch pause follows it.
        std::unique_lock<std::mutex> hold(m);
        // Waits until the first copy is recorded, so the stop arrives during the pause that
        // follows it.
        cv.wait(hold, [&] { return copied; });
    }
    // The wait below allows only half of kBatchPauseMs, so it fails if the pause ran to its end.
    c.request_stop();
    // Left to run out, the pause would hold the controller for kBatchPauseMs.
    EXPECT_TRUE(c.wait_finished(std::chrono::milliseconds(kBatchPauseMs / 2)))
        << "the stop did not cut the batch pause short";
    c.join();
    const std::vector<std::string> expected{
        "reset view",
        "show",
        "copy a.master on Advanced_Velmorantis_Thread_Mode_1",
    };
    // Only the first entry's show and copy appear: there is no sleep event, since sleep_ms was not
    // injected, no core run, and nothing for b.master.
    EXPECT_EQ(h.rec.events(), expected) << "a run started or the next entry was taken up";
    EXPECT_FALSE(c.is_running());
    // The stop request still reads as set after the controller has finished.
    EXPECT_TRUE(c.stop_requested());
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::gui
