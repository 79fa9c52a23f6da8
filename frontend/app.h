#pragma once
// The desktop program's state: the main window, the progress and message
// windows, the run controller and the core's current run. One App lives for
// the whole program; GTK handlers reach it through their user data.
#include "core/driver/run_control.h"
#include "core/model/frontend.h"
#include "core/model/sim.h"
#include "frontend/commands.h"
#include "frontend/config.h"
#include "frontend/locks.h"
#include "frontend/message.h"
#include "frontend/paced_action.h"
#include "frontend/progress.h"
#include "frontend/report_texts.h"
#include "frontend/run_controller.h"
#include "frontend/run_steering.h"
#include "frontend/ui_dispatcher.h"
#include "frontend/view.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velm::gui {

inline constexpr int kStatusTickMs = 1500;
inline constexpr int kCommandLineDelayMs = 1000; // start-up to the command-line run
inline constexpr int kQuickRunDelayMs = 1500;    // master-file copy to the run's start
inline constexpr int kProgressHideDelayMs = 1500;
// The message window's title for a failed run that showed no box of its own.
inline constexpr const char* kRunEndedTitle = "Velmorantis Run Ended";

struct gui_data {
    std::atomic<int> gui_draw_width{kDrawWidth};
    std::atomic<int> gui_draw_height{kDrawHeight};
    GtkWidget*       window = nullptr;
    GtkWidget*       menu_bar = nullptr;
    GtkWidget*       file_menu = nullptr;
    GtkWidget*       box = nullptr;
    GtkWidget*       hbox = nullptr;
    GtkWidget*       DrawingArea = nullptr;
    GtkWidget*       Separator = nullptr;
    GtkWidget*       StatusLabel = nullptr;
    GtkWidget*       RunSimulation_Button = nullptr;
    double           gui_user_surface_colors[kOverlayColourCount][3] = {};
};

struct progress_window_widgets {
    GtkWidget* window = nullptr;
    GtkWidget* vbox = nullptr;
    GtkWidget* hbox = nullptr;
    GtkWidget* label_line[5] = {};
    GtkWidget* pause_button = nullptr;
    GtkWidget* screenshot_button = nullptr;
};

struct message_window_widgets {
    GtkWidget* window = nullptr;
    GtkWidget* vbox = nullptr;
    GtkWidget* message_holder = nullptr;
    GtkWidget* close_button = nullptr;
};

// What the program runs on the core thread: one whole run on a fresh Sim.
using CoreRun = std::function<void(Sim&)>;

struct AppOptions {
    CoreRun                  core_run; // the core's entry (tests give their own)
    std::function<void(int)> sleep_ms; // replaces the controllers' waits (tests)
    std::string              config_name = kInterfaceConfigFile;
    bool                     read_config = true;
    // Replace the modal dialogs and file choosers (tests): a message dialog's
    // title and text, and a chooser's title to the chosen path ("" = cancel).
    std::function<void(const std::string&, const std::string&)> dialog_sink;
    std::function<std::string(const std::string&)>              choose_file;
    // Replace the input dialogs (tests): given the title and the labels, the
    // entries' texts, or nothing when the dialog is cancelled or closed.
    std::function<std::optional<std::vector<std::string>>(const std::string&,
                                                          const std::vector<std::string>&)>
        input_sink;
    // Replaces the exit dialog (tests): true answers "yes".
    std::function<bool()> exit_sink;
};

class App final : public FrontEnd {
  public:
    explicit App(AppOptions options);
    ~App() override;

    // Start-up up to the main loop (the toolkit must be initialised).
    // master_file: the command line's first argument, empty when none.
    void start(const std::string& master_file);
    // After the main loop has ended: asks a run still active to stop at its
    // next tick (no further batch entry starts) and waits for its threads, so
    // the run's files end with its run summary.
    void shut_down();

    // --- core-callable (any thread) ---------------------------------------
    void core_message(std::string_view title, std::string_view text) override;
    void dlg_progress_lines_nt(int t10, int tdep, int totin, int tenr, int tarr, int clock,
                               int indstp, int clocks, std::span<const int, 21> symb) override;
    void destroy_default_progress_window() override;

    // --- nearest-object reports (window thread, the run parked) -------------
    void show_nearest_link(const LinkReport& r) override;
    void show_nearest_node(const NodeReport& r) override;
    void show_nearest_veh(const VehicleReport& r) override;
    void show_nearest_signal(const SignalReport& r) override;
    void show_nearest_stop_sign(int link, float wx, float wy) override;
    void show_nearest_yield_sign(int link, float wx, float wy) override;
    void show_nearest_incident(int incident, float wx, float wy) override;
    void show_nearest_loop_detector(int station, float wx, float wy) override;
    void show_no_nearest_link(float px, float py, float wx, float wy) override;
    void show_no_nearest_node(float px, float py, float wx, float wy) override;
    void show_no_nearest_veh(float px, float py, float wx, float wy) override;
    void show_no_nearest_signal(float px, float py, float wx, float wy) override;
    void show_no_nearest_stop_sign(float px, float py, float wx, float wy) override;
    void show_no_nearest_yield_sign(float px, float py, float wx, float wy) override;
    void show_no_nearest_incident(float px, float py, float wx, float wy) override;
    void show_no_nearest_loop_detector(float px, float py, float wx, float wy) override;

    // --- dialogs (main thread) ------------------------------------------------
    // A whole number asked for under `label`; ok is 1 on OK (value the number
    // at the start of the entry, 0 when none), 0 on cancel or close.
    void show_input_dlg_one(const std::string& title, const std::string& label, int& value,
                            int& ok);
    void show_input_dlg_two(const std::string& title, const std::string& label1,
                            const std::string& label2, int& value1, int& value2, int& ok);
    // "Sure about exiting ?": yes ends the main loop.
    void show_exit_dlg();
    // The primary text (title markup), the secondary text, or both of a
    // message dialog.
    static void set_show_dlg_title(GtkWidget* dialog, const std::string& title);
    static void set_show_dlg_msg(GtkWidget* dialog, const std::string& text);
    static void set_show_dlg_info(GtkWidget* dialog, const std::string& title,
                                  const std::string& text);

    // --- handlers (main thread) --------------------------------------------
    void simulation_button_clicked();
    void choose_single_mode();
    void choose_batch_mode();
    // The pause button: holds a running run, lets a held one go on.
    void pause_resume_simulation();
    // A held run's picture, or the last picture of the run that ended, drawn
    // anew from its state (after a view change).
    void repaint_held_run();
    // The run's state as the window steers it: every command that changes it
    // goes through here (main thread), and the labels follow.
    template <class Fn> void steer(Fn fn);
    RunShown                 shown();
    // The pause button's label, the progress window's step and speed and the
    // status line, from the run's state.
    void refresh_shown();
    void quick_velmorantis_run(const std::string& master_file);
    // A run that ends the program: at once with status 0, else once the user
    // has closed the message window, which says how the run failed.
    void quit_after_run(int status);
    void quit_main_loop(int status);
    bool status_bar_updater();
    void update_labels();
    void message_window_update_text_on_screen();
    void hide_default_message_window();
    void progress_window_show();
    void hide_progress_window();
    // The active run's tracking choice, shown in the progress window at once.
    void show_tracking();
    // "Take ScreenShot": the three layers as PNGs in the working directory.
    void screen_shot();
    bool is_velmorantis_running() const { return controller_.is_running(); }

    // Calls fn with the run state of the active run; false when no run is active.
    bool with_current_sim(const std::function<void(Sim&)>& fn);
    // True while a run is active or the run that ended last left a state
    // whose picture can be drawn.
    bool has_run_state();
    // How a call into the core's state from the window thread went.
    enum class CoreCall { done, busy, not_running };
    // Calls fn (repaint, centring, a pick) with the run state once the core
    // is parked in its pause, waiting at most `limit`, or, with no run active,
    // with the state the run that ended last left; otherwise the call is not
    // made and the message window says the run is busy or not running. The
    // caller resumes or steps the run only after this has returned.
    CoreCall call_core_parked(const std::function<void(Sim&)>& fn,
                              std::chrono::milliseconds        limit = kParkWait);

    // --- read by tests -------------------------------------------------------
    gui_data                gui_main_data;
    progress_window_widgets p_window;
    message_window_widgets  message_window;
    ProgressTexts           p_window_data;         // guarded by progress_window_lock
    MessageTexts            non_modal_message_box; // guarded by message_box_lock
    InterfaceFlags          interface_flags;
    RunController&          controller() { return controller_; }
    const ProgressHook&     progress_hook() const { return progress_hook_; }
    const std::string&      version_text() const { return version_text_; }
    int                     exit_status() const { return exit_status_; }
    bool                    quit_requested() const { return quit_requested_; }
    int                     tmp_var = 0; // status timer ticks
    // The drawing layers, the overlay and the view box; the core's drawing bridge.
    View& view() { return view_; }
    // The menus', keys' and mouse's commands.
    Commands& commands() { return commands_; }
    // The drawing area is being drawn: what the layers hold so far is shown.
    void note_frame_drawn() { shown_calls_ = view_.layers.calls(); }
    // The layers' primitive calls that the drawing area showed when it was
    // last drawn (main thread).
    long shown_calls() const { return shown_calls_; }

  private:
    void build_main_window();
    // The menu bar: every menu and item of menu_tree(), in its order.
    void gui_build_menues();
    void create_progress_window();
    void create_message_window();
    void show_dlg(const std::string& title, const std::string& text);
    void show_text(const DialogText& t);
    // Runs an input dialog with one row per label; the entries' texts, or
    // nothing when it was cancelled or closed.
    std::optional<std::vector<std::string>> run_input_dlg(const std::string&              title,
                                                          const std::vector<std::string>& labels);
    std::string                             fetch_file(const char* title);
    void                                    show_message(std::string title, std::string text);
    bool                                    prepare_master_copy(const std::string& master_file);
    CoreEnd                                 run_core_once();
    void                                    make_snapshot_folder();
    void                                    reset_view();
    void                                    log_screen_shot(int second);

    AppOptions           options_;
    View                 view_; // outlives every run (the core draws into it)
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // posted tasks run only while set
    UiDispatcher         ui_;
    // The main loop as the paced actions use it.
    PacedAction::Loop main_loop();
    // The drawing area's repaint and the progress labels, as the run asks.
    PacedAction   repaint_pacer_;
    PacedAction   labels_pacer_;
    guint         status_timer_ = 0;
    guint         command_line_timer_ = 0;
    ProgressHook  progress_hook_;
    RunController controller_;

    // The commands' way into the active run.
    class ActiveRun final : public RunLink {
      public:
        explicit ActiveRun(App& app) : app_(app) {}
        bool running() override;
        bool has_run_state() override;
        bool simulation_paused() override;
        void pause_simulation() override;
        void resume_simulation() override;
        void set_next_time_step(int value) override;
        void set_next_sim_time(int value) override;
        void track_stuff(int mode, int vehicle, int vehicle_class, int origin, int destination,
                         int zone) override;
        void diable_all_tracking() override;
        void suspend() override;
        void release() override;
        bool findcent_new(int mode, int& x, int& y, int number) override;
        bool nearest(NearestQuery kind, float x, float y) override;

      private:
        App& app_;
    };
    // The steering's way into the active run; used with current_sim_mutex_
    // held (inside steer()).
    class SteeredActiveRun final : public SteeredRun {
      public:
        explicit SteeredActiveRun(App& app) : app_(app) {}
        long run_number() override;
        void set_start(int word, int pacing) override;
        void set_step_word(int word) override;
        int  step_word() override;
        void wait_left_hold() override;
        void set_pacing(int clocks) override;
        bool set_step_count(int ticks) override;
        int  hold_tick() override;

      private:
        App& app_;
    };
    // The core of run s holds at the head of tick t10 under step word `word`
    // (core thread): the hold is noted with the count of word writes it was
    // reached under, and the steering hears of it on the main thread.
    void post_hold(Sim& s, int t10, int word);
    // The active run's state as its own core thread reaches it.
    std::atomic<Sim*> core_sim_{nullptr};
    SteeredActiveRun  steered_run_{*this};
    RunSteering       steering_{steered_run_}; // main thread, under current_sim_mutex_
    // What a run that starts takes (written under current_sim_mutex_).
    std::atomic<int> start_word_{0};
    std::atomic<int> start_pacing_{0};
    // Runs started so far; the active run's number (0: none), under
    // current_sim_mutex_ and readable on the core thread.
    long              runs_started_ = 0;
    std::atomic<long> active_run_number_{0};
    HoldRecord        holds_; // the active run's hold
    ActiveRun         active_run_{*this};
    Commands          commands_;
    std::string       version_text_;
    std::string       title_;
    std::string       special_batch_mode_master_file_;
    std::string       screen_shot_folder_name_;
    long              shown_calls_ = 0; // main thread
    // The status line shows the run's state (not the start or launch text).
    bool status_from_state_ = false;
    int  exit_status_ = 0;
    bool quit_requested_ = false;
    // Closing the message window ends the program (with exit_status_).
    bool quit_on_message_close_ = false;

    // The run state of the active run; the core thread publishes it.
    CountedMutex current_sim_mutex_;
    Sim*         current_sim_ = nullptr;
    // The run state of the run that ended last (under the same mutex), kept
    // until the next run starts: the window draws its picture anew from it
    // after a view change, and a run stopped by closing the window releases
    // its tables with the App rather than while the closing window waits.
    // Its core thread has returned, so only the window thread uses it.
    std::unique_ptr<Sim> ended_sim_;
    // The ended run returned normally after drawing its network.
    bool ended_drawable_ = false;
    // While a call into the run state holds the mutex, the reports it makes
    // are kept here and shown after it has let the mutex go (main thread).
    bool                    composing_reports_ = false;
    std::vector<DialogText> composed_reports_;
    // The state whose picture the window may draw now: the active run's
    // while its core is parked, else the drawable ended run's; null when
    // neither. The caller holds current_sim_mutex_.
    Sim* still_sim();
};

template <class Fn> void App::steer(Fn fn) {
    {
        std::lock_guard<CountedMutex> hold(current_sim_mutex_);
        fn(steering_);
    }
    refresh_shown();
}

} // namespace velm::gui
