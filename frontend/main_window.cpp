// The main window: the menu bar, the drawing area with its mouse and keys,
// the status line and the "Run Simulation" button, and the run modes its
// menus and button start.
#include "frontend/app.h"
#include "frontend/batch_list.h"
#include "frontend/widgets.h"

#include "core/display/display.h"

#include <iostream>

namespace velm::gui {

namespace {

constexpr const char* kStatusStart = "Velmorantis Interface Starting ... Done.";
constexpr const char* kStatusLaunch = "Starting Velmorantis ...";

gboolean on_delete_main(GtkWidget*, GdkEvent*, gpointer app) {
    static_cast<App*>(app)->quit_main_loop(0);
    return TRUE; // the window is destroyed at shut-down, after the core has stopped
}

// on_draw_event: the layers over a white ground, the overlay on top.
gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* app = static_cast<App*>(data);
    app->note_frame_drawn();
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    app->view().compose(cr);
    return TRUE;
}

void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* app = static_cast<App*>(data);
    if (allocation->width <= 0 || allocation->height <= 0) return;
    app->gui_main_data.gui_draw_width.store(allocation->width);
    app->gui_main_data.gui_draw_height.store(allocation->height);
    app->view().my_getsize(allocation->width, allocation->height);
    // The new layers are empty: a held run fills them at once.
    app->repaint_held_run();
}

void on_run_clicked(GtkButton*, gpointer app) {
    static_cast<App*>(app)->simulation_button_clicked();
}

// The handler of every connected menu item.
void menu_response(GtkMenuItem* item, gpointer data) {
    auto* app = static_cast<App*>(data);
    app->commands().menu_response(gtk_menu_item_get_label(item));
    app->refresh_shown(); // an armed query shows in the status line
}

// Keys act on release; presses go no further.
gboolean key_event(GtkWidget*, GdkEventKey* event, gpointer data) {
    return static_cast<App*>(data)->commands().key_event(event->keyval) ? TRUE : FALSE;
}

gboolean key_event_press(GtkWidget*, GdkEventKey*, gpointer) {
    return TRUE;
}

gboolean button_press_callback(GtkWidget*, GdkEventButton* event, gpointer data) {
    static_cast<App*>(data)->commands().button_press(event->button, event->type == GDK_BUTTON_PRESS,
                                                     event->x, event->y);
    return TRUE;
}

gboolean motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer data) {
    double x = event->x, y = event->y;
    auto   state = static_cast<GdkModifierType>(event->state);
    if (event->is_hint != 0) {
        int ix = 0, iy = 0;
        gdk_window_get_device_position(event->window, event->device, &ix, &iy, &state);
        x = ix, y = iy;
    }
    static_cast<App*>(data)->commands().motion((state & GDK_BUTTON1_MASK) != 0, x, y);
    return TRUE;
}

gboolean button_release_callback(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* app = static_cast<App*>(data);
    app->commands().button_release(event->button, event->x, event->y);
    app->refresh_shown();
    return TRUE;
}

// The key values the commands know are the toolkit's.
static_assert(keys::a == GDK_KEY_a && keys::c == GDK_KEY_c && keys::p == GDK_KEY_p &&
              keys::r == GDK_KEY_r && keys::x == GDK_KEY_x && keys::z == GDK_KEY_z &&
              keys::P == GDK_KEY_P && keys::R == GDK_KEY_R && keys::kp_add == GDK_KEY_KP_Add &&
              keys::kp_subtract == GDK_KEY_KP_Subtract && keys::left == GDK_KEY_Left &&
              keys::up == GDK_KEY_Up && keys::right == GDK_KEY_Right && keys::down == GDK_KEY_Down);

// Appends the items of a menu node to a menu shell, their menus below them.
void append_items(GtkWidget* shell, const std::vector<MenuNode>& nodes, gpointer app) {
    for (const MenuNode& node : nodes) {
        GtkWidget* item = gtk_menu_item_new_with_label(node.label.c_str());
        if (!node.items.empty()) {
            GtkWidget* menu = gtk_menu_new();
            append_items(menu, node.items, app);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
        }
        if (node.connected) g_signal_connect(item, "activate", G_CALLBACK(menu_response), app);
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
}

} // namespace

void App::build_main_window() {
    auto& g = gui_main_data;
    g.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(g.window), title_.c_str());
    g_signal_connect(g.window, "delete-event", G_CALLBACK(on_delete_main), this);
    g_signal_connect(g.window, "key-release-event", G_CALLBACK(key_event), this);
    g_signal_connect(g.window, "key-press-event", G_CALLBACK(key_event_press), this);
    gui_build_menues();

    g.DrawingArea = gtk_drawing_area_new();
    g.StatusLabel = gtk_label_new(kStatusStart);
    g.Separator = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    g.RunSimulation_Button = gtk_button_new_with_label("Run Simulation");
    gtk_widget_set_size_request(g.DrawingArea, kDrawWidth, kDrawHeight);

    g.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g.hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_pack_start(GTK_BOX(g.box), g.menu_bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(g.box), g.DrawingArea, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(g.box), g.Separator, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(g.box), g.hbox, FALSE, FALSE, 0);
    gtk_widget_set_halign(g.StatusLabel, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(g.hbox), g.StatusLabel, TRUE, TRUE, 5);
    gtk_box_pack_start(GTK_BOX(g.hbox), g.RunSimulation_Button, FALSE, FALSE, 0);

    gtk_widget_add_events(g.DrawingArea, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                             GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK |
                                             GDK_KEY_RELEASE_MASK);
    g_signal_connect(g.DrawingArea, "draw", G_CALLBACK(on_draw), this);
    g_signal_connect(g.DrawingArea, "size-allocate", G_CALLBACK(on_size_allocate), this);
    g_signal_connect(g.DrawingArea, "button-press-event", G_CALLBACK(button_press_callback), this);
    g_signal_connect(g.DrawingArea, "motion-notify-event", G_CALLBACK(motion_notify_event), this);
    g_signal_connect(g.DrawingArea, "button-release-event", G_CALLBACK(button_release_callback),
                     this);
    g_signal_connect(g.RunSimulation_Button, "clicked", G_CALLBACK(on_run_clicked), this);

    gtk_widget_set_sensitive(g.RunSimulation_Button, FALSE);
    gtk_container_add(GTK_CONTAINER(g.window), g.box);
    gtk_widget_show_all(g.window);
    // The message window opens low, the progress window high.
    if (message_window.window != nullptr) place_beside(message_window.window, g.window, true);
}

void App::gui_build_menues() {
    auto& g = gui_main_data;
    g.menu_bar = gtk_menu_bar_new();
    // The top-level items carry their menus, an empty one included.
    for (const MenuNode& top : menu_tree()) {
        GtkWidget* item = gtk_menu_item_new_with_label(top.label.c_str());
        GtkWidget* menu = gtk_menu_new();
        append_items(menu, top.items, this);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(g.menu_bar), item);
        if (top.label == "File") g.file_menu = menu;
    }
}

void App::choose_single_mode() {
    if (is_velmorantis_running()) {
        show_dlg("Warning", "Velmorantis already running");
        return;
    }
    controller_.run_mode = kRunModeSingle;
    const std::string path = fetch_file("Choose Master File");
    if (path.empty()) {
        std::cout << "No File Selected\n";
        return;
    }
    const bool ready = prepare_master_copy(path);
    gtk_widget_set_sensitive(gui_main_data.RunSimulation_Button, ready ? TRUE : FALSE);
}

void App::choose_batch_mode() {
    if (is_velmorantis_running()) {
        show_dlg("Warning", "Velmorantis already running");
        return;
    }
    controller_.run_mode = kRunModeBatch;
    const std::string path = fetch_file("Choose Batch File");
    controller_.files_to_run.clear();
    if (path.empty()) {
        std::cout << "No File Selected\n";
    } else {
        int count = 0;
        controller_.files_to_run = read_batch_file(path, count, std::cout);
    }
    gtk_widget_set_sensitive(gui_main_data.RunSimulation_Button, TRUE);
}

void App::simulation_button_clicked() {
    debug_write_to_console("Simulation Button Clicked !\n");
    gtk_widget_set_sensitive(gui_main_data.RunSimulation_Button, FALSE);
    {
        Held held(LockId::gui, "simulation_button_clicked");
        set_label(gui_main_data.StatusLabel, kStatusLaunch);
        status_from_state_ = false;
    }
    create_progress_window();
    if (!controller_.launch())
        show_dlg("Velmorantis Launch Error", "Internal Error: Unknown Velmorantis launch Mode");
}

bool App::status_bar_updater() {
    ++tmp_var;
    const std::string text = status_text(shown(), commands_.armed_query());
    Held              held(LockId::gui, "status_bar_updater");
    set_label(gui_main_data.StatusLabel, text);
    return TRUE;
}

void App::refresh_shown() {
    const RunShown r = shown();
    if (p_window.pause_button != nullptr)
        gtk_button_set_label(GTK_BUTTON(p_window.pause_button), pause_button_text(r));
    progress_hook_.show_state(r.step_word, r.pacing);
    const std::string armed = commands_.armed_query();
    // The start and launch texts stay until the status timer's next tick,
    // unless a run or a query has something to say.
    if (!r.active && armed.empty() && !status_from_state_) return;
    status_from_state_ = true;
    const std::string text = status_text(r, armed);
    Held              held(LockId::gui, "refresh_shown");
    set_label(gui_main_data.StatusLabel, text);
}

void App::repaint_held_run() {
    // While the core is parked, or after its run has ended, the window thread
    // may draw from its state: the view mapped anew and everything drawn as
    // it stands.
    std::lock_guard<CountedMutex> hold(current_sim_mutex_);
    Sim*                          s = still_sim();
    if (s == nullptr) return;
    viewport(*s, 0);
    repaint(*s);
}

} // namespace velm::gui
