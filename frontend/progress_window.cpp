// The progress window: the run's lines, its pause button and its screen
// shots.
#include "frontend/app.h"
#include "frontend/widgets.h"

#include "core/display/display.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

namespace velm::gui {

namespace {

void on_screenshot_clicked(GtkButton*, gpointer app) {
    // Screen shots use the current local time and the tick of the last progress report.
    static_cast<App*>(app)->screen_shot();
}

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    // localtime_r fills a local structure instead of shared static storage.
    localtime_r(&now, &local);
    return local;
}

void on_pause_clicked(GtkButton*, gpointer app) {
    static_cast<App*>(app)->pause_resume_simulation();
}

gboolean on_progress_delete(GtkWidget*, GdkEvent*, gpointer) {
    // The window offers no close: it stays, and goes on showing the run (its
    // lines frozen would speak of a second the run has long left).
    return TRUE;
}

} // namespace

void App::create_progress_window() {
    auto& w = p_window;
    // The widgets are built only once. Later calls reset the labels and the is_running flag and
    // show the window again.
    if (w.window == nullptr) {
        w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        w.vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        w.hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        for (auto& label : w.label_line) {
            label = gtk_label_new("..");
            gtk_box_pack_start(GTK_BOX(w.vbox), label, TRUE, TRUE, 0);
        }
        w.pause_button = gtk_button_new_with_label(pause_button_text(RunShown{}));
        w.screenshot_button = gtk_button_new_with_label("Take ScreenShot");
        gtk_box_pack_start(GTK_BOX(w.hbox), w.pause_button, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(w.hbox), w.screenshot_button, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(w.vbox), w.hbox, TRUE, TRUE, 0);
        fit_small_window(w.window, w.vbox, "Simulation Progress", G_CALLBACK(on_progress_delete),
                         this);
        g_signal_connect(w.pause_button, "clicked", G_CALLBACK(on_pause_clicked), this);
        g_signal_connect(w.screenshot_button, "clicked", G_CALLBACK(on_screenshot_clicked), this);
        // Placed beside the main window, on the side the false argument selects.
        place_beside(w.window, gui_main_data.window, false);
    }
    {
        Held held(LockId::p_window, "create_progress_window");
        // While is_running is 1, update_labels writes the texts into the labels.
        p_window_data.is_running = 1;
    }
    set_label(w.label_line[0], kStartLabel);
    for (int k = 1; k < 5; ++k) set_label(w.label_line[k], "..");
    gtk_widget_show_all(w.window);
    refresh_shown();
}

void App::progress_window_show() {
    // The first call builds the window. Later calls keep the current labels and only re-enable
    // updates.
    if (p_window.window == nullptr) {
        create_progress_window();
        return;
    }
    {
        Held held(LockId::p_window, "progress_window_show");
        p_window_data.is_running = 1;
    }
    gtk_widget_show_all(p_window.window);
}

void App::update_labels() {
    Held held(LockId::p_window, "update_labels");
    // Does nothing once the run ended or before the window exists, so late posted updates are
    // dropped.
    if (p_window_data.is_running != 1 || p_window.window == nullptr) return;
    for (int k = 0; k < 5; ++k) set_label(p_window.label_line[k], p_window_data.line[k]);
}

void App::dlg_progress_lines_nt(int t10, int tdep, int totin, int tenr, int tarr, int clock,
                                int indstp, int clocks, std::span<const int, 21> symb) {
    // The tracking state lives in three fixed slots of the display array.
    const auto word = [&symb](int i) { return symb[static_cast<std::size_t>(i)]; };
    // Called on the run's own thread: its processor time is the run's, holds
    // and pacing waits not counted (the clock handed in is elapsed time).
    (void)clock;
    progress_hook_.report(ProgressReport{t10, tdep, totin, tenr, tarr, thread_processor_tenths(),
                                         indstp, clocks, word(kTrackMode), word(kTrackFirst),
                                         word(kTrackSecond)});
}

void App::destroy_default_progress_window() {
    // Closing the program does not wait to hide the window.
    if (!controller_.stop_requested()) {
        // A test hook can replace the real sleep. The delay leaves the run's last lines visible
        // before the window hides.
        if (options_.sleep_ms)
            options_.sleep_ms(kProgressHideDelayMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kProgressHideDelayMs));
    }
    // Widgets are hidden only on the UI thread.
    ui_.post([this] { hide_progress_window(); });
}

void App::hide_progress_window() {
    // Writes the final texts before is_running clears, after which update_labels would skip them.
    update_labels(); // the run's last lines, should the window be shown again
    {
        Held held(LockId::p_window, "hide_progress_window");
        p_window_data.is_running = 0;
    }
    if (p_window.window != nullptr) gtk_widget_hide(p_window.window);
}

void App::pause_resume_simulation() {
    // The button acts on the state the window shows, not on a state read afresh from the run.
    if (shown().held)
        active_run_.resume_simulation();
    else
        active_run_.pause_simulation();
}

void App::show_tracking() {
    int  mode = 0, first = 0, second = 0;
    auto read = [&](Sim& s) {
        mode = tracking_word(s.graph1, kTrackMode);
        first = tracking_word(s.graph1, kTrackFirst);
        second = tracking_word(s.graph1, kTrackSecond);
    };
    // The tracking is forwarded only when with_current_sim returns true, which is taken to mean it
    // ran the reader on a current simulation.
    if (with_current_sim(read)) progress_hook_.show_tracking(mode, first, second);
}
void App::screen_shot() {
    view_.screen_shot(
        local_now(), [this] { return progress_hook_.global_simulation_time(); }, std::cout);
}

void App::log_screen_shot(int second) {
    // The folder is named before the run's core thread starts.
    const std::filesystem::path folder = std::filesystem::current_path() / screen_shot_folder_name_;
    view_.log_screen_shot(folder, local_now(), second, std::cout);
}

void App::make_snapshot_folder() {
    // No folder is named or created unless screen-shot logging is on.
    if (interface_flags.log_screen_shots == 0) return;
    const std::tm local = local_now();
    char          name[128];
    // The name is made of the local year, month, day, hour, minute and second as fixed-width
    // digits, so folders sort by time.
    std::snprintf(name, sizeof name, "%04i%02i%02i_%02i%02i%02i", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    screen_shot_folder_name_ = name;
    std::error_code ec;
    // An existing folder or a failure is passed over; errors go to ec and are not checked.
    std::filesystem::create_directories(screen_shot_folder_name_, ec);
}

} // namespace velm::gui
