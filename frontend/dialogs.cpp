// The modal dialogs: messages, number entries, the exit question, the file
// chooser and the nearest-object reports.
#include "frontend/app.h"

namespace velm::gui {

// When dialog_sink is set it receives the title and text and no window is made. Otherwise a modal
// message dialog blocks until OK is pressed and is then destroyed.
void App::show_dlg(const std::string& title, const std::string& text) {
    // This check must come first: gtk_dialog_run spins a nested main loop whose timers and idle
    // callbacks take these locks.
    check_no_lock_held("A message dialog");
    if (options_.dialog_sink) {
        options_.dialog_sink(title, text);
        return;
    }
    // The message is left empty here and set afterwards as escaped markup by set_show_dlg_info.
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(gui_main_data.window), GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK, nullptr);
    set_show_dlg_info(dialog, title, text);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// Returns nullopt on cancel or close. Otherwise it returns one text per label, in label order. A
// set input_sink replaces the whole dialog and its result is returned as given.
std::optional<std::vector<std::string>> App::run_input_dlg(const std::string&              title,
                                                           const std::vector<std::string>& labels) {
    check_no_lock_held("An input dialog");
    if (options_.input_sink) return options_.input_sink(title, labels);
    GtkWidget*              dialog = nullptr;
    std::vector<GtkWidget*> entries;
    {
        // The gui lock covers only building the widgets. It is released at the closing brace,
        // before gtk_dialog_run starts its nested loop.
        Held held(LockId::gui, "show_input_dlg");
        dialog = gtk_dialog_new_with_buttons(title.c_str(), GTK_WINDOW(gui_main_data.window),
                                             GTK_DIALOG_MODAL, "gtk-ok", GTK_RESPONSE_OK,
                                             "gtk-cancel", GTK_RESPONSE_CANCEL, nullptr);
        // Return in an entry answers OK, as a click on it does.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        for (const auto& label : labels) {
            // Each label gets a row with the label at its natural width and the entry taking the
            // rest, 6 pixels apart.
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            GtkWidget* entry = gtk_entry_new();
            gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
            gtk_box_pack_start(GTK_BOX(row), gtk_label_new(label.c_str()), FALSE, FALSE, 0);
            gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
            gtk_box_pack_start(GTK_BOX(area), row, FALSE, FALSE, 0);
            // The entries are kept in label order, so the returned texts line up index by index
            // with labels.
            entries.push_back(entry);
        }
        gtk_widget_show_all(dialog);
    }
    // Only OK reads the entries: cancel and the close control (which
    // answers GTK_RESPONSE_DELETE_EVENT) both cancel.
    std::optional<std::vector<std::string>> texts;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        // emplace makes an engaged vector even when there are no labels, so OK then yields an
        // empty vector rather than nullopt.
        texts.emplace();
        // The texts are copied into std::string before the dialog is destroyed, because the entry
        // owns the buffer it returns.
        for (GtkWidget* e : entries) texts->emplace_back(gtk_entry_get_text(GTK_ENTRY(e)));
    }
    gtk_widget_destroy(dialog);
    return texts;
}

void App::show_input_dlg_one(const std::string& title, const std::string& label, int& value,
                             int& ok) {
    const auto texts = run_input_dlg(title, {label});
    // A sink may return fewer texts than labels. That counts as not OK, and value then keeps its
    // old contents.
    ok = texts && !texts->empty() ? 1 : 0;
    if (ok == 1) value = leading_integer((*texts)[0]);
}

void App::show_input_dlg_two(const std::string& title, const std::string& label1,
                             const std::string& label2, int& value1, int& value2, int& ok) {
    const auto texts = run_input_dlg(title, {label1, label2});
    // Fewer than two texts gives ok 0 and leaves both values untouched.
    ok = texts && texts->size() >= 2 ? 1 : 0;
    if (ok == 1) {
        value1 = leading_integer((*texts)[0]);
        value2 = leading_integer((*texts)[1]);
    }
}

// Only a Yes answer, from exit_sink or the dialog, calls quit_main_loop(0). Any other answer
// leaves the program running.
void App::show_exit_dlg() {
    check_no_lock_held("The exit dialog");
    bool yes = false;
    if (options_.exit_sink) {
        yes = options_.exit_sink();
    } else {
        GtkWidget* dialog = nullptr;
        {
            Held held(LockId::gui, "show_exit_dlg");
            dialog = gtk_dialog_new_with_buttons("Exit", GTK_WINDOW(gui_main_data.window),
                                                 GTK_DIALOG_MODAL, "gtk-yes", GTK_RESPONSE_YES,
                                                 "gtk-no", GTK_RESPONSE_NO, nullptr);
            GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
            gtk_box_pack_start(GTK_BOX(area), gtk_label_new("Sure about exiting ?"), FALSE, FALSE,
                               0);
            gtk_widget_show_all(dialog);
        }
        // Closing the dialog answers GTK_RESPONSE_DELETE_EVENT, so it counts as No.
        yes = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_YES;
        gtk_widget_destroy(dialog);
    }
    if (yes) quit_main_loop(0);
}

void App::set_show_dlg_title(GtkWidget* dialog, const std::string& title) {
    // Escaping makes "A<B" show literally as A<B instead of being parsed as Pango markup. The
    // escaped copy is newly allocated and freed below.
    gchar* safe = g_markup_escape_text(title.c_str(), -1);
    gtk_message_dialog_set_markup(
        GTK_MESSAGE_DIALOG(dialog),
        (std::string("<span size='x-large' weight='ultrabold'>") + safe + "</span>").c_str());
    g_free(safe);
}

void App::set_show_dlg_msg(GtkWidget* dialog, const std::string& text) {
    gchar* safe = g_markup_escape_text(text.c_str(), -1);
    // The escaped text is passed as an argument to "%s", so a % in the message is never read as a
    // format directive.
    gtk_message_dialog_format_secondary_markup(GTK_MESSAGE_DIALOG(dialog), "%s", safe);
    g_free(safe);
}

void App::set_show_dlg_info(GtkWidget* dialog, const std::string& title, const std::string& text) {
    set_show_dlg_title(dialog, title);
    set_show_dlg_msg(dialog, text);
}

// --- nearest-object reports ------------------------------------------------------

void App::show_text(const DialogText& t) {
    // While composing_reports_ is set, reports are queued in composed_reports_ instead of each
    // opening its own modal dialog.
    if (composing_reports_)
        composed_reports_.push_back(t);
    else
        show_dlg(t.title, t.text);
}

// Each nearest-object report builds its DialogText with the matching dlg_message_ function and
// routes it through show_text.
void App::show_nearest_link(const LinkReport& r) {
    show_text(dlg_message_nearest_link(r));
}
void App::show_nearest_node(const NodeReport& r) {
    show_text(dlg_message_nearest_node(r));
}
void App::show_nearest_veh(const VehicleReport& r) {
    show_text(dlg_message_nearest_vehicle(r));
}
void App::show_nearest_signal(const SignalReport& r) {
    show_text(dlg_message_nearest_signal(r));
}
void App::show_nearest_stop_sign(int link, float wx, float wy) {
    show_text(dlg_message_nearest_stop_sign(link, wx, wy));
}
void App::show_nearest_yield_sign(int link, float wx, float wy) {
    show_text(dlg_message_nearest_yield_sign(link, wx, wy));
}
void App::show_nearest_incident(int incident, float wx, float wy) {
    show_text(dlg_message_nearest_incident(incident, wx, wy));
}
void App::show_nearest_loop_detector(int station, float wx, float wy) {
    show_text(dlg_message_nearest_loop_detector(station, wx, wy));
}

// The not-found reports differ only in the NearestKind they pass along with both coordinate pairs.
void App::show_no_nearest_link(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::link, px, py, wx, wy));
}
void App::show_no_nearest_node(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::node, px, py, wx, wy));
}
void App::show_no_nearest_veh(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::vehicle, px, py, wx, wy));
}
void App::show_no_nearest_signal(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::signal, px, py, wx, wy));
}
void App::show_no_nearest_stop_sign(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::stop_sign, px, py, wx, wy));
}
void App::show_no_nearest_yield_sign(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::yield_sign, px, py, wx, wy));
}
void App::show_no_nearest_incident(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::incident, px, py, wx, wy));
}
void App::show_no_nearest_loop_detector(float px, float py, float wx, float wy) {
    show_text(dlg_message_no_nearest(NearestKind::loop_detector, px, py, wx, wy));
}

// Returns the chosen path. It returns an empty string on cancel, on close, or when the chooser
// gives no filename, and callers read that as no file selected.
std::string App::fetch_file(const char* title) {
    check_no_lock_held("A file chooser");
    if (options_.choose_file) return options_.choose_file(title);
    GtkWidget* chooser = nullptr;
    {
        Held held(LockId::gui, "fetch_master_file");
        chooser = gtk_file_chooser_dialog_new(
            title, GTK_WINDOW(gui_main_data.window), GTK_FILE_CHOOSER_ACTION_OPEN, "gtk-ok",
            GTK_RESPONSE_ACCEPT, "gtk-cancel", GTK_RESPONSE_CANCEL, nullptr);
    }
    std::string path;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        // gtk_file_chooser_get_filename may return NULL. Otherwise it hands back a new string,
        // which is copied and then freed.
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            path = name;
            g_free(name);
        }
    }
    gtk_widget_destroy(chooser);
    return path;
}

} // namespace velm::gui
