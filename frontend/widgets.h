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

// Where a small window opens: beside the main window, right of it where the
// screen has room (level with its top, or with its bottom for `low`), else
// below it (at its left, or its right for `low`), else over its lower right
// corner; never over its menu bar. A window manager may place it its own way;
// without one a new window would open at the screen's top left corner, where
// the main window's menu bar is.
void place_beside(GtkWidget* window, GtkWidget* main_window, bool low);

// The small windows' size, pixels.
inline constexpr int kSmallWindowWidth = 300, kSmallWindowHeight = 100;

} // namespace velm::gui
