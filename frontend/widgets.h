#pragma once
// What the desktop program's windows share: a label's text, the make of the
// small progress and message windows, and the label they start with.
#include <gtk/gtk.h>

#include <string>

namespace velm::gui {

inline constexpr const char* kStartLabel = "Initializing Simulation";

// Sets a label's text; a label not built yet is left alone.
void set_label(GtkWidget* label, const std::string& text);

// The progress and message windows: 300 x 100, a menu-like window without a
// close button and of fixed size; on_delete answers a close request.
void fit_small_window(GtkWidget* window, GtkWidget* content, const char* title, GCallback on_delete,
                      gpointer app);

} // namespace velm::gui
