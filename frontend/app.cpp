// The program and its runs: start-up and shut-down, the core thread's run,
// the calls from the window thread into a run's state, and the commands' and
// the steering's way into it. Each window has its own file: main_window.cpp,
// progress_window.cpp, message_window.cpp, dialogs.cpp.
#include "frontend/app.h"

#include "core/base/errors.h"
#include "core/display/display.h"
#include "core/display/picking.h"
#include "core/driver/driver.h"
#include "core/driver/run_control.h"
#include "core/platform/platform.h"
#include "frontend/batch_list.h"
#include "frontend/master_copy.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

namespace velm::gui {

namespace {

// Tasks for the main loop. The queue hands each task over under its own
// mutex, and the idle source only wakes the main loop, so the handover from a
// worker thread to the main thread is plain to see (no payload goes through
// the toolkit). A task runs only while the App that posted it still exists.
struct PostedTask {
    std::weak_ptr<int> alive;
    UiDispatcher::Task task;
};
std::mutex              g_posted_mutex;
std::vector<PostedTask> g_posted; // guarded by g_posted_mutex

gboolean run_posted_tasks(gpointer) {
    std::vector<PostedTask> tasks;
    {
        std::lock_guard<std::mutex> hold(g_posted_mutex);
        tasks.swap(g_posted);
    }
    for (auto& t : tasks)
        if (t.alive.lock()) t.task();
    return G_SOURCE_REMOVE;
}

void post_to_main_loop(std::weak_ptr<int> alive, UiDispatcher::Task task) {
    {
        std::lock_guard<std::mutex> hold(g_posted_mutex);
        g_posted.push_back({std::move(alive), std::move(task)});
    }
    g_idle_add(run_posted_tasks, nullptr);
}

// A task the main loop runs once after a delay (main thread only).
void run_on_main_loop_after(std::weak_ptr<int> alive, std::chrono::milliseconds delay,
                            UiDispatcher::Task task) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(0, delay.count())),
        [](gpointer data) -> gboolean {
            auto* t = static_cast<PostedTask*>(data);
            if (t->alive.lock()) t->task();
            return G_SOURCE_REMOVE;
        },
        new PostedTask{std::move(alive), std::move(task)},
        [](gpointer data) { delete static_cast<PostedTask*>(data); });
}

// Repaints of the drawing area and updates of the progress labels a run asks
// for: at most so many a second, the last one always shown.
constexpr std::chrono::milliseconds kFramePeriod{40};
constexpr std::chrono::milliseconds kLabelPeriod{100};

std::string format_version() {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d (%d)", kVersion[0], kVersion[1], kVersion[2],
                  kVersion[3]);
    return text;
}

} // namespace

App::App(AppOptions options)
    : options_(std::move(options)),
      ui_(UiDispatcher([alive = std::weak_ptr<int>(alive_)](UiDispatcher::Task task) {
          post_to_main_loop(alive, std::move(task));
      })),
      repaint_pacer_(
          kFramePeriod,
          [this] {
              view_.redraw_taken();
              if (gui_main_data.DrawingArea != nullptr)
                  gtk_widget_queue_draw(gui_main_data.DrawingArea);
          },
          main_loop()),
      labels_pacer_(
          kLabelPeriod, [this] { update_labels(); }, main_loop()),
      progress_hook_(p_window_data, interface_flags,
                     ProgressHook::Actions{[this] { labels_pacer_.request(); },
                                           [this](int second) { log_screen_shot(second); }}),
      controller_(
          RunServices{[this] { return run_core_once(); },
                      [](const std::string& master) { return prepare_run(master, std::cout); },
                      [this] { progress_window_show(); },
                      [this](int status) { quit_after_run(status); },
                      [this](std::string title, std::string text) { show_dlg(title, text); },
                      [this] { reset_view(); }, [this] { make_snapshot_folder(); },
                      options_.sleep_ms, &std::cout},
          ui_),
      commands_(
          view_, active_run_,
          CommandUi{[this](const std::string& t, const std::string& x) { show_dlg(t, x); },
                    [this](const std::string& t, const std::string& x) { core_message(t, x); },
                    [this](const std::string& t, const std::string& l, int& v, int& ok) {
                        show_input_dlg_one(t, l, v, ok);
                    },
                    [this](const std::string& t, const std::string& l1, const std::string& l2,
                           int& v1, int& v2,
                           int& ok) { show_input_dlg_two(t, l1, l2, v1, v2, ok); },
                    [this] { show_exit_dlg(); }, [this] { choose_single_mode(); },
                    [this] { choose_batch_mode(); },
                    [this] {
                        if (gui_main_data.DrawingArea != nullptr)
                            gtk_widget_queue_draw(gui_main_data.DrawingArea);
                    },
                    [this] { repaint_held_run(); }}) {}

PacedAction::Loop App::main_loop() {
    PacedAction::Loop loop;
    loop.post = [this](PacedAction::Task task) { ui_.post(std::move(task)); };
    loop.later = [alive = std::weak_ptr<int>(alive_)](std::chrono::milliseconds delay,
                                                      PacedAction::Task         task) {
        run_on_main_loop_after(alive, delay, std::move(task));
    };
    return loop;
}

App::~App() {
    shut_down(); // no core thread outlives the state it uses
    if (status_timer_ != 0) g_source_remove(status_timer_);
    if (command_line_timer_ != 0) g_source_remove(command_line_timer_);
    alive_.reset();
    for (GtkWidget* w : {p_window.window, message_window.window, gui_main_data.window})
        if (w != nullptr) gtk_widget_destroy(w);
}

void App::start(const std::string& master_file) {
    tmp_var = 0;
    version_text_ = format_version();
    title_ = std::string("Velmorantis Interface") + " - " + version_text_;
    set_default_config(interface_flags);
    if (options_.read_config)
        read_interface_config_file(options_.config_name, interface_flags, std::cout);
    {
        Held held(LockId::gui, "main");
        gui_main_data.gui_draw_width.store(kDrawWidth);
        gui_main_data.gui_draw_height.store(kDrawHeight);
        for (int c = 0; c < kOverlayColourCount; ++c)
            for (int k = 0; k < 3; ++k)
                gui_main_data.gui_user_surface_colors[c][k] = kOverlayColours[c][k] / 255.0;
    }
    view_.reset_view();
    view_.set_redraw_poster([this] { repaint_pacer_.request(); });
    // Called on the core thread of the run that holds.
    view_.set_hold_poster([this](int t10, int word) {
        if (Sim* s = core_sim_.load()) post_hold(*s, t10, word);
    });
    create_message_window();
    hide_default_message_window();
    {
        Held held(LockId::p_window, "init_progress_window_data");
        p_window_data = ProgressTexts{};
    }
    progress_hook_.reset_global_simulation_time();
    build_main_window();
    status_timer_ = g_timeout_add(
        kStatusTickMs,
        [](gpointer app) -> gboolean { return static_cast<App*>(app)->status_bar_updater(); },
        this);
    if (!master_file.empty()) {
        special_batch_mode_master_file_ = master_file;
        command_line_timer_ = g_timeout_add(
            kCommandLineDelayMs,
            [](gpointer data) -> gboolean {
                auto* app = static_cast<App*>(data);
                app->command_line_timer_ = 0;
                if (app->controller().start_special_batch_mode())
                    app->quick_velmorantis_run(app->special_batch_mode_master_file_);
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

// --- run modes ------------------------------------------------------------------

bool App::prepare_master_copy(const std::string& master_file) {
    const CopyResult copy = prepare_run(master_file, std::cout);
    if (copy.status == CopyStatus::ok) return true;
    show_dlg(copy_failure_title(copy.status), copy_failure_text(copy, master_file));
    return false;
}

void App::quick_velmorantis_run(const std::string& master_file) {
    // Looked at, never opened: something that is not there, or is no
    // readable file (a pipe would hold the window), is told below.
    if (!file_exists(master_file) && read_obstacle(master_file).empty()) {
        std::cout << "velmsims: the master file " << master_file << " does not exist\n"
                  << std::flush;
        core_message("Master File Non Existant", "The input master file does not exist");
        // The box stays until it is closed; the program then ends with the
        // status of a run that could not be read.
        exit_status_ = kExitFatal;
        quit_on_message_close_ = true;
        return;
    }
    const CopyResult copy = prepare_run(master_file, std::cout);
    if (copy.status != CopyStatus::ok) {
        core_message(copy_failure_title(copy.status), copy_failure_text(copy, master_file));
        const int status = copy.status == CopyStatus::inputs_left_behind ? kExitNoRun : kExitFatal;
        // After the message window has been shown.
        ui_.post([this, status] { quit_after_run(status); });
        return;
    }
    command_line_timer_ = g_timeout_add(
        kQuickRunDelayMs,
        [](gpointer data) -> gboolean {
            auto* app = static_cast<App*>(data);
            app->command_line_timer_ = 0;
            app->controller().run_mode = kRunModeSingle;
            app->simulation_button_clicked();
            return G_SOURCE_REMOVE;
        },
        this);
}

void App::quit_after_run(int status) {
    if (status == kExitCompleted) {
        quit_main_loop(status);
        return;
    }
    // A failed run leaves the program open on the box that says so (the
    // run's termination box, or its exit status when it showed none) until
    // the user has closed it; closing the main window ends it as well.
    exit_status_ = status;
    quit_on_message_close_ = true;
    bool shown = false;
    {
        Held held(LockId::message_box, "quit_after_run");
        shown = non_modal_message_box.is_hidden == 0;
    }
    if (!shown)
        core_message(kRunEndedTitle, "The run ended with exit status " + std::to_string(status) +
                                         ": " + std::string(exit_meaning(status)) + ".");
}

void App::quit_main_loop(int status) {
    if (status != 0) exit_status_ = status;
    quit_requested_ = true;
    if (gtk_main_level() > 0) gtk_main_quit();
}

CoreEnd App::run_core_once() {
    {
        // The state the run before left goes before this run's tables are made.
        std::unique_ptr<Sim> previous;
        {
            std::lock_guard<CountedMutex> hold(current_sim_mutex_);
            previous = std::move(ended_sim_);
            ended_drawable_ = false;
        }
    }
    auto s = std::make_unique<Sim>();
    s->fe = this;
    s->draw = &view_;
    // A held run resumes at once and pacing sleeps: short waits.
    s->platform.wait_us = sleep_microseconds;
    progress_hook_.run_starting();
    {
        std::lock_guard<CountedMutex> hold(current_sim_mutex_);
        // The step and pacing chosen before the run apply from its first tick.
        s->subtim.start_step = start_word_.load();
        s->subtim.start_pacing = start_pacing_.load();
        current_sim_ = s.get();
        active_run_number_.store(++runs_started_);
        holds_.new_run();
        core_sim_.store(s.get());
        // The window closed between the controller's last look and now.
        if (controller_.stop_requested()) stop_simulation(*s);
    }
    CoreOutcome outcome = CoreOutcome::returned;
    try {
        if (options_.core_run) options_.core_run(*s);
    } catch (const FatalRunError&) {
        outcome = CoreOutcome::fatal;
    }
    const CoreEnd end{outcome, run_status(*s)};
    {
        std::lock_guard<CountedMutex> hold(current_sim_mutex_);
        current_sim_ = nullptr;
        core_sim_.store(nullptr);
        active_run_number_.store(0);
        ended_drawable_ = outcome == CoreOutcome::returned && view_mapped(*s);
        ended_sim_ = std::move(s);
    }
    // A run that ended before its horizon (on errors, or stopped) closes its
    // progress window too, as one that reached it has done: the window's
    // button and lines would speak of a run that is no more.
    ui_.post([this] {
        hide_progress_window();
        refresh_shown();
    });
    return end;
}

bool App::with_current_sim(const std::function<void(Sim&)>& fn) {
    std::lock_guard<CountedMutex> hold(current_sim_mutex_);
    if (current_sim_ == nullptr) return false;
    fn(*current_sim_);
    return true;
}

bool App::has_run_state() {
    std::lock_guard<CountedMutex> hold(current_sim_mutex_);
    return current_sim_ != nullptr || ended_drawable_;
}

Sim* App::still_sim() {
    if (current_sim_ != nullptr) return core_parked(*current_sim_) ? current_sim_ : nullptr;
    return ended_drawable_ ? ended_sim_.get() : nullptr;
}

App::CoreCall App::call_core_parked(const std::function<void(Sim&)>& fn,
                                    std::chrono::milliseconds        limit) {
    CoreCall result = CoreCall::not_running;
    {
        // The run state stays published (the core thread cannot end its
        // run, nor the next one release the ended run's) while this holds
        // the mutex. A pick's report is composed meanwhile and shown only
        // once the mutex is let go: its dialog runs the main loop, whose
        // status timer and posted updates take the mutex too.
        std::lock_guard<CountedMutex> hold(current_sim_mutex_);
        composing_reports_ = true;
        if (current_sim_ != nullptr) {
            result = call_when_parked(*current_sim_, limit, fn) ? CoreCall::done : CoreCall::busy;
        } else if (ended_drawable_) {
            fn(*ended_sim_);
            result = CoreCall::done;
        }
        composing_reports_ = false;
    }
    // The run waits for the reports as its caller asked (a held run stays
    // held, a running one is suspended until the caller releases it).
    for (const DialogText& report : std::exchange(composed_reports_, {}))
        show_dlg(report.title, report.text);
    if (result == CoreCall::busy)
        core_message("Simulation Busy",
                     "The simulation did not pause in time; please pause it and try again.");
    else if (result == CoreCall::not_running)
        core_message(kNoRunTitle, kNoRunText);
    return result;
}

void App::reset_view() {
    view_.reset_view();
}

void App::shut_down() {
    // The controller starts no further run; a run already published is asked
    // to stop here, one published later by run_core_once (same mutex).
    controller_.request_stop();
    with_current_sim([](Sim& s) { stop_simulation(s); });
    controller_.join();
    // The last run ends the program with its status, as it ends the console
    // program: 6 for a run this stopped (the window closed) or a stop signal
    // stopped before its horizon, 1 for one that ended on fatal errors
    // before the window was closed. Its core thread has returned.
    std::lock_guard<CountedMutex> hold(current_sim_mutex_);
    if (ended_sim_ && exit_status_ == kExitCompleted) exit_status_ = run_status(*ended_sim_);
    // A stop signal before any run has ended (the command-line run not yet
    // started): nothing was run, and the program says so.
    if (stop_signal() != 0 && !ended_sim_ && exit_status_ == kExitCompleted) {
        exit_status_ = kExitStopped;
        std::cerr << "velmsims: stopped by " << stop_signal_name(stop_signal())
                  << " before a run had started; nothing was run\n";
    }
}

RunShown App::shown() {
    RunShown r;
    {
        std::lock_guard<CountedMutex> hold(current_sim_mutex_);
        r = steering_.shown();
    }
    // Between the runs of a batch, and before a run's state exists, the
    // controller's run is under way all the same.
    r.active = r.active || is_velmorantis_running();
    return r;
}

void App::post_hold(Sim& s, int t10, int word) {
    holds_.note_hold(t10, word, [&s] { return s.subtim.step_mode(); });
    ui_.post([this] { steer([](RunSteering& st) { st.run_held(); }); });
}

// --- the commands' way into the run -------------------------------------------------

bool App::ActiveRun::running() {
    return app_.with_current_sim([](Sim&) {});
}
bool App::ActiveRun::has_run_state() {
    return app_.has_run_state();
}
bool App::ActiveRun::simulation_paused() {
    return app_.shown().held;
}
void App::ActiveRun::pause_simulation() {
    app_.steer([](RunSteering& st) { st.hold(); });
}
void App::ActiveRun::resume_simulation() {
    if (!app_.shown().held) return;
    // Both layers drawn anew before the run goes on, when the core is parked.
    app_.with_current_sim([](Sim& s) {
        if (core_parked(s)) repaint(s);
    });
    app_.steer([](RunSteering& st) { st.go_on(); });
}
void App::ActiveRun::set_next_time_step(int value) {
    app_.steer([value](RunSteering& st) { st.set_next_time_step(value); });
}
void App::ActiveRun::set_next_sim_time(int value) {
    app_.steer([value](RunSteering& st) { st.set_pacing(value); });
}
void App::ActiveRun::suspend() {
    app_.steer([](RunSteering& st) { st.suspend(); });
}
void App::ActiveRun::release() {
    app_.steer([](RunSteering& st) { st.release(); });
}
void App::ActiveRun::track_stuff(int mode, int vehicle, int vehicle_class, int origin,
                                 int destination, int zone) {
    const auto track = [&](Sim& s) {
        velm::track_stuff(s, mode, vehicle, vehicle_class, origin, destination, zone);
    };
    if (mode == kTrackOneVehicle) {
        // As for Center On: a trip whose vehicle is not on the network (it has
        // arrived, or not yet departed) is refused, and the choice stays.
        app_.call_core_parked([&](Sim& s) {
            if (vehicle_shown(s, vehicle)) track(s);
        });
    } else {
        app_.with_current_sim(track);
    }
    app_.show_tracking();
    // A held run shows the new colours at once; a running one at its next
    // redraw.
    app_.repaint_held_run();
}
void App::ActiveRun::diable_all_tracking() {
    app_.with_current_sim([](Sim& s) { velm::diable_all_tracking(s); });
    app_.show_tracking();
    app_.repaint_held_run();
}

bool App::ActiveRun::findcent_new(int mode, int& x, int& y, int number) {
    return app_.call_core_parked([&](Sim& s) { velm::findcent_new(s, mode, x, y, number); }) ==
           CoreCall::done;
}
bool App::ActiveRun::nearest(NearestQuery kind, float x, float y) {
    using Entry = void (*)(Sim&, float, float, int&);
    static constexpr Entry kEntries[] = {nullptr,
                                         velm::nearest_link,
                                         velm::nearest_vehicle,
                                         velm::nearest_node,
                                         velm::nearest_signal,
                                         velm::nearest_stop_sign,
                                         velm::nearest_yield_sign,
                                         velm::nearest_incident,
                                         velm::nearest_loop_detector};
    if (kind <= kNoQuery || kind > kQueryLoopDetector) return false;
    int found = -1;
    return app_.call_core_parked([&](Sim& s) { kEntries[kind](s, x, y, found); }) == CoreCall::done;
}

// --- the steering's way into the run (current_sim_mutex_ held) ------------------------

long App::SteeredActiveRun::run_number() {
    return app_.current_sim_ != nullptr ? app_.active_run_number_.load() : 0;
}
void App::SteeredActiveRun::set_start(int word, int pacing) {
    app_.start_word_.store(word);
    app_.start_pacing_.store(pacing);
}
void App::SteeredActiveRun::set_step_word(int word) {
    if (app_.current_sim_ == nullptr) return;
    app_.holds_.write_word([&] { velm::set_next_time_step(*app_.current_sim_, word); });
}
void App::SteeredActiveRun::wait_left_hold() {
    if (app_.current_sim_ == nullptr) return;
    const auto end = std::chrono::steady_clock::now() + kParkWait;
    // Left: running, or parked at a new hold, reached under the new word.
    while (core_parked(*app_.current_sim_) && !app_.holds_.at_hold() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
int App::SteeredActiveRun::step_word() {
    return app_.current_sim_ != nullptr ? app_.current_sim_->subtim.step_mode() : kRunFree;
}
void App::SteeredActiveRun::set_pacing(int clocks) {
    if (app_.current_sim_ != nullptr) velm::set_next_sim_time(*app_.current_sim_, clocks);
}
int App::SteeredActiveRun::hold_tick() {
    if (app_.current_sim_ == nullptr) return -1;
    return app_.holds_.hold_tick();
}
bool App::SteeredActiveRun::set_step_count(int ticks) {
    if (app_.current_sim_ == nullptr) return false;
    return call_when_parked(*app_.current_sim_, kParkWait,
                            [ticks](Sim& s) { s.subtim.nstep = ticks; });
}

} // namespace velm::gui
