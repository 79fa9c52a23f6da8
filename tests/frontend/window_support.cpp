#include "window_support.h"

#include "core/display/graphing.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velm::gui::wt {

bool display_ready() {
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

// Without a display the window tests skip, except under CI (the CI variable
// set), where a window test that cannot run is a failure.
bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

Watchdog::Watchdog(std::chrono::seconds limit, std::string what)
    : thread_([this, limit, what = std::move(what)] {
          std::unique_lock<std::mutex> hold(m_);
          if (cv_.wait_for(hold, limit, [this] { return done_; })) return;
          std::fprintf(stderr, "\n%s (no answer within %lld s)\n", what.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::_Exit(1);
      }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> hold(m_);
        done_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void pump_for(std::chrono::milliseconds span) {
    pump_until([] { return false; }, span);
}

std::string label_text(GtkWidget* label) {
    return gtk_label_get_text(GTK_LABEL(label));
}

void cut_horizon(const fs::path& master, int seconds) {
    std::string       text = support::slurp(master.string());
    const std::size_t line2 = text.find('\n') + 1;
    text.replace(line2, text.find_first_of(" \t", line2) - line2, std::to_string(seconds));
    std::ofstream(master) << text;
}

bool pause_button_reads(App& app, const std::string& text) {
    return pump_until(
        [&] {
            return app.p_window.pause_button != nullptr &&
                   text == gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button));
        },
        20s);
}

std::vector<GtkWidget*> children(GtkWidget* container) {
    std::vector<GtkWidget*> out;
    GList*                  list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l != nullptr; l = l->next) out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

// The item of a menu shell with this label.
GtkWidget* menu_item(GtkWidget* shell, const std::string& label) {
    for (GtkWidget* w : children(shell))
        if (GTK_IS_MENU_ITEM(w) && label == gtk_menu_item_get_label(GTK_MENU_ITEM(w))) return w;
    return nullptr;
}

GtkWidget* submenu(GtkWidget* item) {
    return gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
}

// A master file of the smallest layout (format 1), titled so a run can tell
// which copy it read.
std::string tiny_master(const std::string& title) {
    std::string text = title + "\n600 0 0 1 0\ninput\\*\noutput\\*\n";
    for (int k = 1; k <= 19; ++k) text += "none\n";
    return text;
}

std::string first_line(const std::string& name) {
    const std::string text = support::slurp(name);
    return text.substr(0, text.find('\n'));
}

std::uint32_t png_pixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// The files of a folder whose names end in suffix.
std::vector<fs::path> files_ending(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    return out;
}

// Pixels of an image that hold some colour.
int painted_pixels(cairo_surface_t* image) {
    int n = 0;
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(image); ++x)
            n += (png_pixel(image, x, y) >> 24) != 0;
    return n;
}

int painted_pixels(const fs::path& png) {
    Png image(png);
    return image.ok() ? painted_pixels(image.s) : -1;
}

// The sample with the fewest bytes that has a master file.
fs::path smallest_sample() {
    fs::path        best;
    std::uintmax_t  best_size = 0;
    const fs::path  root = fs::path(VELM_SOURCE_DIR) / "samples";
    std::error_code ec;
    for (const auto& d : fs::directory_iterator(root, ec)) {
        if (!d.is_directory()) continue;
        bool           has_master = false;
        std::uintmax_t size = 0;
        for (const auto& e : fs::recursive_directory_iterator(d.path())) {
            if (!e.is_regular_file()) continue;
            size += e.file_size();
            has_master = has_master || e.path().extension() == ".master";
        }
        if (has_master && (best.empty() || size < best_size)) {
            best = d.path();
            best_size = size;
        }
    }
    return best;
}

fs::path master_of(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".master") return e.path();
    return {};
}

int run_program(const fs::path& where, const std::string& args) {
    const std::string command = "cd '" + where.string() +
                                "' && timeout 300 '" VELMSIMS_PROGRAM "' " + args +
                                " > console.txt 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The top-level window of process pid whose title begins with prefix (0 when
// there is none yet).
Window window_of(Display* d, long pid, const std::string& prefix) {
    const Atom   pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    Window       root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
    unsigned int n = 0;
    Window       found = 0;
    if (pid_atom == None || !XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
    for (unsigned int k = 0; k < n && found == 0; ++k) {
        Atom           type = None;
        int            format = 0;
        unsigned long  items = 0, after = 0;
        unsigned char* data = nullptr;
        long           owner = -1;
        if (XGetWindowProperty(d, kids[k], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr && items == 1)
            owner = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr) XFree(data);
        char* name = nullptr;
        if (owner == pid && XFetchName(d, kids[k], &name) && name != nullptr) {
            if (std::string(name).rfind(prefix, 0) == 0) found = kids[k];
        }
        if (name != nullptr) XFree(name);
    }
    if (kids != nullptr) XFree(kids);
    return found;
}

// What a window manager sends when the user closes a window.
void send_close(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
}

// The last simulated second of the progress log ("[second] = ..." lines), -1
// before the first line.
int last_logged_second(const fs::path& log) {
    std::istringstream in(support::slurp(log.string()));
    int                last = -1;
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == '[') last = std::atoi(line.c_str() + 1);
    return last;
}

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream       in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The value at the end of a run-log line "    - <label> : value".
long summary_value(const std::vector<std::string>& lines, const std::string& label) {
    for (const auto& l : lines)
        if (l.find(label) != std::string::npos) return std::atol(l.c_str() + l.find(':') + 1);
    return -1;
}

Click pixel_of(const Sim& s, float wx, float wy) {
    Click c;
    EXPECT_TRUE(transform(s, 1, wx, wy, c.x, c.y));
    return c;
}

bool shown(const std::vector<std::string>& dialogs, const std::string& start) {
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [&](const std::string& d) { return d.rfind(start, 0) == 0; });
}

// The menu bar as text: one line per item, indented by its depth, "*" after
// the label of an item whose "activate" reaches a handler.
void describe_menu(GtkWidget* shell, int depth, std::string& out) {
    const guint activate = g_signal_lookup("activate", GTK_TYPE_MENU_ITEM);
    for (GtkWidget* w : children(shell)) {
        if (!GTK_IS_MENU_ITEM(w)) continue;
        out += std::string(std::size_t(depth), ' ') + gtk_menu_item_get_label(GTK_MENU_ITEM(w));
        if (g_signal_has_handler_pending(w, activate, 0, FALSE)) out += "*";
        out += "\n";
        if (GtkWidget* menu = submenu(w)) describe_menu(menu, depth + 1, out);
    }
}

// The menu item at the end of a path of labels from the menu bar.
GtkWidget* menu_path(App& app, std::initializer_list<const char*> path) {
    GtkWidget* shell = app.gui_main_data.menu_bar;
    GtkWidget* item = nullptr;
    for (const char* label : path) {
        item = shell != nullptr ? menu_item(shell, label) : nullptr;
        if (item == nullptr) {
            ADD_FAILURE() << "no menu item " << label;
            return nullptr;
        }
        shell = submenu(item);
    }
    return item;
}

void activate(App& app, std::initializer_list<const char*> path) {
    if (GtkWidget* item = menu_path(app, path)) gtk_menu_item_activate(GTK_MENU_ITEM(item));
}

// Events as the toolkit delivers them from the keyboard and the mouse.
void send_key_event(GtkWidget* window, GdkEventType type, unsigned keyval) {
    GdkSeat*  seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    e->key.send_event = TRUE;
    e->key.keyval = keyval;
    // Key bindings (Return activating an entry) look the key up by its code.
    GdkKeymapKey* keys = nullptr;
    gint          n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &n) &&
        n > 0)
        e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    e->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
    gtk_widget_event(window, e);
    gdk_event_free(e);
}

void send_key(GtkWidget* window, unsigned keyval) {
    send_key_event(window, GDK_KEY_PRESS, keyval);
    send_key_event(window, GDK_KEY_RELEASE, keyval);
}

void send_mouse(GtkWidget* area, GdkEventType type, double x, double y) {
    GdkSeat*  seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* e = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
        e->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        e->motion.send_event = TRUE;
        e->motion.x = x;
        e->motion.y = y;
        e->motion.state = GDK_BUTTON1_MASK;
    } else {
        e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        e->button.send_event = TRUE;
        e->button.button = 1;
        e->button.x = x;
        e->button.y = y;
    }
    gdk_event_set_device(e, gdk_seat_get_pointer(seat));
    gtk_widget_event(area, e);
    gdk_event_free(e);
}

void drag(GtkWidget* area, double x0, double y0, double x1, double y1) {
    send_mouse(area, GDK_BUTTON_PRESS, x0, y0);
    send_mouse(area, GDK_MOTION_NOTIFY, x1, y1);
    send_mouse(area, GDK_BUTTON_RELEASE, x1, y1);
}

void expect_view(App& app, float x0, float y0, float x1, float y1) {
    const gui_box b = app.view().view_box();
    EXPECT_NEAR(b.top.x, x0, 0.01);
    EXPECT_NEAR(b.top.y, y0, 0.01);
    EXPECT_NEAR(b.bottom.x, x1, 0.01);
    EXPECT_NEAR(b.bottom.y, y1, 0.01);
}

Colour colour_at(cairo_surface_t* s, int x, int y) {
    const std::uint32_t p = png_pixel(s, x, y);
    Colour              c;
    c.a = int(p >> 24);
    if (c.a == 0) return c;
    c.r = int((p >> 16) & 0xff) * 255 / c.a;
    c.g = int((p >> 8) & 0xff) * 255 / c.a;
    c.b = int(p & 0xff) * 255 / c.a;
    return c;
}

// The green or amber of a head's arrows (white and grey are neither).
bool green_or_amber(const Colour& c) {
    return c.a > 0x40 && c.g > 150 && c.b < 130;
}

bool reddish(const Colour& c) {
    return c.a > 0x40 && c.r > 180 && c.g < 100;
}

// The bounding box of a layer's painted pixels: x0, y0, x1, y1 (rows down).
std::array<int, 4> painted_box(cairo_surface_t* image) {
    std::array<int, 4> b{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(image); ++x)
            if ((png_pixel(image, x, y) >> 24) > 0x7f) {
                b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
            }
    return b;
}

// Waits for hold number n and runs look() with the core parked. The run goes
// on at resume_held(), which does not repaint: the picture is the one the run
// drew by itself.
void at_hold(App& app, std::atomic<int>& holds, int n, const std::function<void(Sim&)>& look) {
    ASSERT_TRUE(pump_until([&] { return holds.load() >= n; }, 300s)) << "no hold " << n;
    ASSERT_EQ(app.call_core_parked(look), App::CoreCall::done);
    pump_for(50ms);
}

void resume_held(App& app) {
    app.with_current_sim([](Sim& s) { resume_simulation(s); });
}

bool start_held_after_a_minute(App& app) {
    app.commands().menu_response("60 Seconds");
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    return pump_until([&] { return app.shown().held && app.shown().hold_tick == 600; }, 120s);
}

} // namespace velm::gui::wt
