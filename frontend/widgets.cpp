#include "frontend/widgets.h"

namespace velm::gui {

void set_label(GtkWidget* label, const std::string& text) {
    if (label != nullptr) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

void fit_small_window(GtkWidget* window, GtkWidget* content, const char* title, GCallback on_delete,
                      gpointer app) {
    gtk_container_add(GTK_CONTAINER(window), content);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 100);
    gtk_window_set_title(GTK_WINDOW(window), title);
    g_signal_connect(window, "delete-event", on_delete, app);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_MENU);
    gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
}

} // namespace velm::gui
