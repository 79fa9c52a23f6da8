/*
 * Small GTK helpers that set a label's text, fit the small progress and message windows, and
 * choose where such a window opens next to the main window.
 */
#include "frontend/widgets.h"

#include <algorithm>

namespace velm::gui {

void set_label(GtkWidget* label, const std::string& text) {
    if (label != nullptr) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

void fit_small_window(GtkWidget* window, GtkWidget* content, const char* title, GCallback on_delete,
                      gpointer app) {
    gtk_container_add(GTK_CONTAINER(window), content);
    gtk_window_set_default_size(GTK_WINDOW(window), kSmallWindowWidth, kSmallWindowHeight);
    gtk_window_set_title(GTK_WINDOW(window), title);
    g_signal_connect(window, "delete-event", on_delete, app);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_MENU);
    gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
}

void place_beside(GtkWidget* window, GtkWidget* main_window, bool low) {
    constexpr int kGap = 8; // pixels between the windows
    GdkWindow*    main = gtk_widget_get_window(main_window);
    if (main == nullptr) return; // not on screen: the window opens where it would
    GdkRectangle frame{};
    gdk_window_get_frame_extents(main, &frame);
    // When no monitor is found, the main window's frame is used as the work area.
    GdkRectangle screen = frame;
    if (GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(main), main))
        gdk_monitor_get_workarea(m, &screen);
    // Not shown yet, the window knows its default size and its content's.
    GtkRequisition content{};
    gtk_widget_get_preferred_size(window, nullptr, &content);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(window), &w, &h);
    // Each side is the larger of the current size and the preferred size, so content wider than
    // the default size is still placed whole.
    w = std::max(w, content.width);
    h = std::max(h, content.height);
    const int right = frame.x + frame.width, bottom = frame.y + frame.height;
    // The first try is right of the main window. If that passes the work area's right edge, the
    // window goes below; if that then passes the bottom, it sits over the main window's lower
    // right corner.
    int       x = right + kGap, y = low ? bottom - h : frame.y;
    if (x + w > screen.x + screen.width) {
        x = low ? right - w : frame.x;
        y = bottom + kGap;
    }
    if (y + h > screen.y + screen.height) {
        x = right - w;
        y = bottom - h;
    }
    // This keeps the top left corner inside the work area even when the window is larger than the
    // work area.
    gtk_window_move(GTK_WINDOW(window), std::max(x, screen.x), std::max(y, screen.y));
}

} // namespace velm::gui
