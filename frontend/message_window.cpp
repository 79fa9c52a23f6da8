// The message window: the one non-modal box the core and the window speak
// through.
#include "frontend/app.h"
#include "frontend/widgets.h"

namespace velm::gui {

namespace {

// The Close button hides the window rather than destroying it. The hide also ends the main loop
// when the app is set to quit on close.
void on_message_close(GtkButton*, gpointer app) {
    static_cast<App*>(app)->hide_default_message_window();
}

// Returning TRUE stops the default delete handling, so a window-manager close leaves the window in
// place.
gboolean on_message_delete(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

} // namespace

void App::create_message_window() {
    auto& m = message_window;
    {
        Held held(LockId::message_box, "create_message_window");
        // Testing and setting was_created under one lock lets only the first call build the
        // widgets.
        if (non_modal_message_box.was_created == 1) return;
        non_modal_message_box.was_created = 1;
    }
    m.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m.vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    m.message_holder = gtk_label_new(kStartLabel);
    m.close_button = gtk_button_new_with_label("Close");
    gtk_box_pack_start(GTK_BOX(m.vbox), m.message_holder, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m.vbox), m.close_button, TRUE, TRUE, 0);
    fit_small_window(m.window, m.vbox, "Velmorantis Message -- Loading ...",
                     G_CALLBACK(on_message_delete), this);
    g_signal_connect(m.close_button, "clicked", G_CALLBACK(on_message_close), this);
    gtk_widget_show_all(m.window);
}

void App::hide_default_message_window() {
    {
        Held held(LockId::message_box, "hide_default_message_window");
        non_modal_message_box.is_hidden = 1;
    }
    if (message_window.window != nullptr) gtk_widget_hide(message_window.window);
    if (quit_on_message_close_) quit_main_loop(exit_status_);
}

void App::core_message(std::string_view title, std::string_view text) {
    {
        Held held(LockId::message_box, "core_message");
        // The text is stored on the caller's thread under the lock; the widgets are touched only
        // in the tasks posted to the UI loop.
        non_modal_message_box.set_text(title, text);
    }
    // The show task is posted before the text-update task.
    ui_.post([this] {
        {
            Held held(LockId::message_box, "message_window_show");
            non_modal_message_box.is_hidden = 0;
        }
        if (message_window.window != nullptr) gtk_widget_show_all(message_window.window);
    });
    ui_.post([this] { message_window_update_text_on_screen(); });
}

void App::message_window_update_text_on_screen() {
    // The lock stays held while title and message are read, so a concurrent core_message cannot
    // change them partway. Nothing is drawn before the window exists.
    Held held(LockId::message_box, "message_window_update_text_on_screen");
    if (message_window.window == nullptr) return;
    gtk_window_set_title(GTK_WINDOW(message_window.window),
                         non_modal_message_box.message_title.c_str());
    set_label(message_window.message_holder, non_modal_message_box.the_message);
}

} // namespace velm::gui
