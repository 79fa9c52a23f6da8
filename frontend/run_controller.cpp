/*
 * Runs a simulation on a controller thread and, from it, each core run on a core thread of its
 * own, one at a time. launch() checks the run mode, joins any previous controller, resets the stop
 * and active flags under done_mutex_ and starts the single or batch controller, which calls
 * finish() as its last step. request_stop(), pause_ms(), wait_finished() and join() share
 * done_mutex_ and done_cv_: a stop wakes the batch pauses, and a finished controller wakes the
 * waiters, which then join its thread. Anything that must happen on the main thread is posted
 * through ui_.
 */
#include "frontend/run_controller.h"

#include "core/driver/driver.h"

#include <exception>
#include <pthread.h>
#include <system_error>

namespace velm::gui {

namespace {
// The whole name, per thread; current_thread_name() reads the calling thread's own copy.
thread_local std::string t_thread_name;
// Linux keeps 15 characters of a thread's name.
constexpr std::size_t kSystemThreadNameMax = 15;

// The exit status of a run that ends the program: a fatal end is never a success.
int exit_status_of(const CoreEnd& end) {
    // A fatal end that reports kExitCompleted becomes kExitFatal; any other status, fatal or not,
    // is passed on unchanged.
    return end.outcome == CoreOutcome::fatal && end.status == kExitCompleted ? kExitFatal
                                                                             : end.status;
}
} // namespace

void name_this_thread(std::string_view name) {
    t_thread_name.assign(name);
    // substr keeps a shorter name whole; a longer one keeps its first 15 characters.
    const std::string system_name(name.substr(0, kSystemThreadNameMax));
    pthread_setname_np(pthread_self(), system_name.c_str());
}

std::string current_thread_name() {
    return t_thread_name;
}

RunController::RunController(RunServices services, const UiDispatcher& ui)
    : services_(std::move(services)), ui_(ui) {}

RunController::~RunController() {
    // Wakes a batch pause so the controller starts no further run; join still waits for a core run
    // under way to return.
    request_stop();
    if (controller_.joinable()) controller_.join();
}

void RunController::say(const std::string& text) {
    if (services_.console) *services_.console << text << std::flush;
}

void RunController::request_stop() {
    {
        std::lock_guard<std::mutex> hold(done_mutex_);
        // Stored under the mutex so that a waiter in pause_ms() cannot test the flag and then miss
        // the notification.
        stop_.store(true);
    }
    done_cv_.notify_all();
}

void RunController::pause_ms(int ms) {
    if (services_.sleep_ms) {
        // A test sleep: a stop request does not cut it short.
        services_.sleep_ms(ms);
        return;
    }
    std::unique_lock<std::mutex> hold(done_mutex_);
    // The predicate is checked first, so a stop already requested returns at once.
    done_cv_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

bool RunController::wait_finished(std::chrono::milliseconds limit) {
    {
        std::unique_lock<std::mutex> hold(done_mutex_);
        // On timeout the thread stays unjoined; after finish() it has only its exit left, so the
        // join below is short.
        if (!done_cv_.wait_for(hold, limit, [this] { return !controller_active_; })) return false;
    }
    if (controller_.joinable()) controller_.join();
    return true;
}

void RunController::join() {
    {
        std::unique_lock<std::mutex> hold(done_mutex_);
        done_cv_.wait(hold, [this] { return !controller_active_; });
    }
    if (controller_.joinable()) controller_.join();
}

void RunController::finish() {
    {
        std::lock_guard<std::mutex> hold(done_mutex_);
        controller_active_ = false;
    }
    done_cv_.notify_all();
}

bool RunController::launch() {
    // An unknown mode returns before any state changes.
    if (run_mode != kRunModeSingle && run_mode != kRunModeBatch) return false;
    if (controller_.joinable()) controller_.join(); // the previous controller has ended its run
    {
        std::lock_guard<std::mutex> hold(done_mutex_);
        // Reset before the thread starts, so a wait right after launch() waits for this run.
        stop_.store(false);
        controller_active_ = true;
    }
    try {
        if (run_mode == kRunModeSingle)
            controller_ = std::thread([this] {
                name_this_thread("Advanced_Velmorantis_Thread_Mode_0");
                advanced_velmorantis_thread();
                finish();
            });
        else
            controller_ = std::thread([this, files = files_to_run]() mutable {
                name_this_thread("Advanced_Velmorantis_Thread_Mode_1");
                advanced_velmorantis_thread_batch(std::move(files));
                finish();
            });
    } catch (const std::system_error& e) {
        say(std::string("Error Starting Simulation: ") + e.what() + "\n");
        finish();
    }
    return true;
}

bool RunController::run_core(const std::string& thread_name, CoreEnd& end) {
    CoreEnd     result;
    std::thread core;
    try {
        // result is captured by reference, which holds because the controller joins the core
        // before reading it.
        core = std::thread([this, &result, thread_name] {
            name_this_thread(thread_name);
            try {
                result = services_.core_entry();
            } catch (const std::exception& e) {
                say(std::string("Simulation ended by an unexpected error: ") + e.what() + "\n");
                result = CoreEnd{CoreOutcome::fatal, kExitFatal};
            }
        });
    } catch (const std::system_error& e) {
        say(std::string("Error Starting Simulation: ") + e.what() + "\n");
        return false;
    }
    core.join();
    end = result;
    return true;
}

void RunController::quit_program(int status) {
    if (services_.quit_program) ui_.post([q = services_.quit_program, status] { q(status); });
}

void RunController::advanced_velmorantis_thread() {
    if (services_.show_progress) ui_.post(services_.show_progress);
    // Set before the view reset and folder creation, so is_running() is already true during that
    // setup.
    running_.exchange(1);
    if (services_.reset_view) services_.reset_view();
    if (services_.make_snapshot_folder) services_.make_snapshot_folder();
    CoreEnd    end;
    const bool started = run_core("velmorantis_main_single_mode", end);
    running_.exchange(0);
    // A core that never started ends nothing, even in a command-line run.
    if (!started) return;
    // A fatal error ends the program; a command-line run ends it however it
    // went, with the status the console program gives the same run.
    if (end.outcome == CoreOutcome::fatal || special_batch_mode())
        quit_program(exit_status_of(end));
}

void RunController::advanced_velmorantis_thread_batch(std::vector<std::string> files) {
    if (services_.reset_view) services_.reset_view();
    // The stop flag is tested before each entry.
    for (std::size_t i = 0; i < files.size() && !stop_.load(); ++i) {
        if (services_.show_progress) ui_.post(services_.show_progress);
        running_.exchange(1);
        CopyResult copied;
        // Without a copy service every entry counts as unwritable and is skipped.
        if (services_.write_master_copy)
            copied = services_.write_master_copy(files[i]);
        else
            copied.status = CopyStatus::cannot_write;
        if (copied.status != CopyStatus::ok) {
            // The run of this entry would read an empty or stale copy, or go
            // without inputs: skip it.
            const std::string text = copy_failure_text(copied, files[i]) + "\nBatch entry " +
                                     std::to_string(i + 1) + " was skipped.";
            say(text + "\n");
            if (services_.report_problem)
                ui_.post([r = services_.report_problem, title = copy_failure_title(copied.status),
                          text] { r(title, text); });
            running_.exchange(0);
            continue;
        }
        // A stop during this pause ends the batch before the core is started.
        pause_ms(kBatchPauseMs);
        if (stop_.load()) {
            running_.exchange(0);
            break;
        }
        if (services_.make_snapshot_folder) services_.make_snapshot_folder();
        CoreEnd end;
        // Thread names count from 0 and messages from 1: the third file runs on "..._batch_mode_2"
        // and is reported as entry 3.
        if (!run_core("velmorantis_main_batch_mode_" + std::to_string(i), end)) {
            running_.exchange(0);
            break;
        }
        // Only a fatal end stops the batch; a returned run goes on to the next file whatever its
        // status.
        if (end.outcome == CoreOutcome::fatal) {
            running_.exchange(0);
            quit_program(exit_status_of(end));
            break;
        }
        pause_ms(kBatchPauseMs);
        running_.exchange(0);
    }
}

} // namespace velm::gui
