#pragma once
// What the window tests share: a display (or a failure under CI), the main
// loop pumped until a condition holds, the widgets looked up by label, a
// working folder with a sample or a tiny master file, runs of the real core
// held or probed at chosen ticks, the program started as a process, keys and
// mouse events as the toolkit delivers them, and the picture the drawing
// area shows.
#include "core/driver/driver.h"
#include "core/driver/run_control.h"
#include "core/model/step_probe.h"
#include "frontend/app.h"
#include "frontend/master_copy.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velm::gui::wt {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool display_ready();
// Without a display the window tests skip, except under CI (the CI variable
// set), where a window test that cannot run is a failure.
bool under_ci();

#define REQUIRE_DISPLAY()                                                                          \
    if (display_ready()) {                                                                         \
    } else if (under_ci())                                                                         \
        FAIL() << "no display can be opened under CI: the window tests cannot run";                \
    else                                                                                           \
        GTEST_SKIP() << "no display can be opened: window tests skipped"

// Runs the main loop until the condition holds or the time is up. What is
// pending runs at least once before the condition is looked at, however late
// a loaded machine lets this thread come back.
template <class Pred> bool pump_until(Pred pred, std::chrono::milliseconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (pred()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
}

bool display_ready();

// Without a display the window tests skip, except under CI (the CI variable
// set), where a window test that cannot run is a failure.
bool under_ci();

void pump_for(std::chrono::milliseconds span);

std::string label_text(GtkWidget* label);

// Pumps the main loop until the progress window's pause button reads `text`
// (false when it does not within 20 s).
bool pause_button_reads(App& app, const std::string& text);

std::vector<GtkWidget*> children(GtkWidget* container);

// The item of a menu shell with this label.
GtkWidget* menu_item(GtkWidget* shell, const std::string& label);

GtkWidget* submenu(GtkWidget* item);

// A master file of the smallest layout (format 1), titled so a run can tell
// which copy it read.
std::string tiny_master(const std::string& title);

std::string first_line(const std::string& name);

// Cuts the horizon of a master file (the first number of its line 2) to the
// given number of seconds.
void cut_horizon(const fs::path& master, int seconds);

// A latch the fake core waits on.
class Gate {
  public:
    void open() {
        {
            std::lock_guard<std::mutex> hold(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(m_);
        cv_.wait(hold, [this] { return open_; });
    }

  private:
    std::mutex              m_;
    std::condition_variable cv_;
    bool                    open_ = false;
};
// Opens its gate when it goes out of scope: should a check fail, the fake
// run waiting at the gate still ends.
struct OpenOnExit {
    Gate& gate;
    ~OpenOnExit() { gate.open(); }
};

// Ends the test program, with a line saying why, unless it is let go within
// its time: a window thread that waits on itself never comes back to fail a
// check, and a hung test would say nothing until the suite's time-out.
class Watchdog {
  public:
    Watchdog(std::chrono::seconds limit, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex              m_;
    std::condition_variable cv_;
    bool                    done_ = false;
    std::thread             thread_;
};

struct Fixture {
    support::TempDir         dir{true};
    std::vector<std::string> dialogs;
    std::string              chosen;
    AppOptions               options(CoreRun core) {
                      AppOptions o;
                      o.core_run = std::move(core);
                      o.read_config = false;
                      o.dialog_sink = [this](const std::string& t, const std::string& x) {
            dialogs.push_back(t + ": " + x);
        };
                      o.choose_file = [this](const std::string&) { return chosen; };
                      return o;
    }
    // The named sample copied into the working folder, its master file
    // chosen, with what a run reads from its working folder (the sample's
    // crash rates and "interact" folder, or an empty "interact" folder its
    // detector exchange files go to) copied there too; the copy's folder.
    fs::path place_sample(const std::string& name) {
        const fs::path copy = dir.path() / name;
        fs::copy(fs::path(VELM_SOURCE_DIR) / "samples" / name, copy, fs::copy_options::recursive);
        chosen = (fs::path(name) / (name + ".master")).string();
        for (const std::string& input : inputs_left_behind(chosen, dir.path()))
            fs::copy(copy / input, dir.path() / input, fs::copy_options::recursive);
        fs::create_directories(dir.path() / "interact");
        return copy;
    }
    // The four-leg sample placed, its horizon cut to `seconds`, and options
    // whose core runs it.
    AppOptions fourleg_run(int seconds) {
        cut_horizon(place_sample("fourleg") / "fourleg.master", seconds);
        return options([](Sim& s) { velmorantis_main_file_input(s); });
    }
};

std::uint32_t png_pixel(cairo_surface_t* s, int x, int y);

// The files of a folder whose names end in suffix.
std::vector<fs::path> files_ending(const fs::path& folder, const std::string& suffix);

struct Png {
    explicit Png(const fs::path& name)
        : s(cairo_image_surface_create_from_png(name.string().c_str())) {}
    ~Png() { cairo_surface_destroy(s); }
    bool             ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    cairo_surface_t* s;
};

// Pixels of an image that hold some colour.
int painted_pixels(cairo_surface_t* image);

int painted_pixels(const fs::path& png);

// Options whose core runs the chosen master file with a probe that
// make_probe(run state) builds for the run.
template <class MakeProbe> AppOptions probed_run(Fixture& f, MakeProbe make_probe) {
    return f.options([make_probe](Sim& s) {
        auto probe = make_probe(s);
        s.probe = &probe;
        velmorantis_main_file_input(s);
        s.probe = nullptr;
    });
}

// Holds the run, as the pause button does, at the end of the first tick after
// 30 s that redrew the vehicles with vehicles en route. `resumed` is called
// on the core thread as the run goes on from that hold, before it draws
// anything.
class HoldEnRoute : public StepProbe {
  public:
    HoldEnRoute(Sim& s, std::atomic<bool>& held, std::function<void()> resumed = {})
        : s_(s), held_(held), resumed_(std::move(resumed)) {}
    void step(std::string_view name) override {
        // A repaint from the window thread names its steps too.
        if (std::this_thread::get_id() != core_thread_) return;
        if (held_.load()) {
            // The hold is in the next check_pause; the step after it is the
            // first of the resumed run.
            if (name == "check_pause" && !in_hold_) {
                in_hold_ = true;
            } else if (in_hold_ && resumed_) {
                resumed_();
                resumed_ = nullptr;
            }
            return;
        }
        const int t10 = s_.control.t10;
        if (name != "redraw_and_adjust" || t10 < 300 || s_.set1.tenr == 0 ||
            t10 % s_.subtim.animspd(2) != 0)
            return;
        pause_simulation(s_);
        held_.store(true);
    }

  private:
    Sim&                  s_;
    std::atomic<bool>&    held_;
    std::function<void()> resumed_;
    bool                  in_hold_ = false;
    std::thread::id       core_thread_ = std::this_thread::get_id(); // made by the core thread
};

// The sample with the fewest bytes that has a master file.
fs::path smallest_sample();

fs::path master_of(const fs::path& folder);

int run_program(const fs::path& where, const std::string& args);

// The simulated time of the core's latest tick, published for the window thread.
class TickProbe : public StepProbe {
  public:
    TickProbe(const Sim& s, std::atomic<int>& t10) : s_(s), t10_(t10) {}
    void step(std::string_view) override { t10_.store(s_.control.t10); }

  private:
    const Sim&        s_;
    std::atomic<int>& t10_;
};

// The top-level window of process pid whose title begins with prefix (0 when
// there is none yet).
Window window_of(Display* d, long pid, const std::string& prefix);

// What a window manager sends when the user closes a window.
void send_close(Display* d, Window w);

// The last simulated second of the progress log ("[second] = ..." lines), -1
// before the first line.
int last_logged_second(const fs::path& log);

std::vector<std::string> text_lines(const std::string& text);

// The value at the end of a run-log line "    - <label> : value".
long summary_value(const std::vector<std::string>& lines, const std::string& label);

// The program started in a working folder with the given arguments, its
// console output going to console.txt there. Should a check fail, the
// program does not outlive the test.
class ProgramRun {
  public:
    ProgramRun(const fs::path& where, const std::vector<std::string>& args) {
        // Everything the child needs is made before the fork: after it, only
        // calls that are safe in a threaded process.
        std::vector<std::string> text{VELMSIMS_PROGRAM};
        text.insert(text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string folder = where.string();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(127);
            dup2(out, 1);
            dup2(out, 2);
            execv(VELMSIMS_PROGRAM, argv.data());
            _exit(127);
        }
        ended_ = pid_ < 0;
    }
    ~ProgramRun() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    bool        started() const { return pid_ > 0; }
    long        pid() const { return pid_; }
    // True once the program has ended (reaped here).
    bool ended() {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    int status() const { return status_; }
    // Waits until pred() holds (true), or the program ends or the time is up.
    template <class Pred> bool wait_for(Pred pred, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (ended() || std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

  private:
    pid_t pid_ = -1;
    bool  ended_ = false;
    int   status_ = 0;
};

// The core pixel of a world point (km) in the network window.
struct Click {
    float x = 0, y = 0;
};

Click pixel_of(const Sim& s, float wx, float wy);

bool shown(const std::vector<std::string>& dialogs, const std::string& start);

// The menu bar as text: one line per item, indented by its depth, "*" after
// the label of an item whose "activate" reaches a handler.
void describe_menu(GtkWidget* shell, int depth, std::string& out);

// The menu item at the end of a path of labels from the menu bar.
GtkWidget* menu_path(App& app, std::initializer_list<const char*> path);

void activate(App& app, std::initializer_list<const char*> path);

// Events as the toolkit delivers them from the keyboard and the mouse.
void send_key_event(GtkWidget* window, GdkEventType type, unsigned keyval);

void send_key(GtkWidget* window, unsigned keyval);

void send_mouse(GtkWidget* area, GdkEventType type, double x, double y);

void drag(GtkWidget* area, double x0, double y0, double x1, double y1);

void expect_view(App& app, float x0, float y0, float x1, float y1);

// A pixel's colour, not premultiplied, and its opacity.
struct Colour {
    int r = 0, g = 0, b = 0, a = 0;
};

Colour colour_at(cairo_surface_t* s, int x, int y);

// The green or amber of a head's arrows (white and grey are neither).
bool green_or_amber(const Colour& c);

bool reddish(const Colour& c);

// What the drawing area shows: the layers composed at the size of the area.
struct Picture {
    cairo_surface_t* s = nullptr;
    explicit Picture(View& view) {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.drawing_width(),
                                       view.drawing_height());
        cairo_t* cr = cairo_create(s);
        view.compose(cr);
        cairo_destroy(cr);
    }
    ~Picture() { cairo_surface_destroy(s); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    int      width() const { return cairo_image_surface_get_width(s); }
    int      height() const { return cairo_image_surface_get_height(s); }
};

// The bounding box of a layer's painted pixels: x0, y0, x1, y1 (rows down).
std::array<int, 4> painted_box(cairo_surface_t* image);

// Holds the run at the end of the first vehicle-redrawing tick at or after
// each of the given seconds at which `ready` (on the core thread) agrees.
class HoldAt : public StepProbe {
  public:
    HoldAt(Sim& s, std::vector<int> seconds, std::atomic<int>& holds,
           std::function<bool(Sim&)> ready = {})
        : s_(s), seconds_(std::move(seconds)), holds_(holds), ready_(std::move(ready)) {}
    void step(std::string_view name) override {
        const int         t10 = s_.control.t10;
        const std::size_t next = std::size_t(holds_.load());
        if (next >= seconds_.size() || name != "redraw_and_adjust" || t10 < 10 * seconds_[next] ||
            s_.set1.tenr == 0 || t10 % s_.subtim.animspd(2) != 0)
            return;
        if (ready_ && !ready_(s_)) return;
        pause_simulation(s_);
        holds_.store(int(next) + 1);
    }

  private:
    Sim&                      s_;
    std::vector<int>          seconds_;
    std::atomic<int>&         holds_;
    std::function<bool(Sim&)> ready_;
};

// Waits for hold number n and runs look() with the core parked. The run goes
// on at resume_held(), which does not repaint: the picture is the one the run
// drew by itself.
void at_hold(App& app, std::atomic<int>& holds, int n, const std::function<void(Sim&)>& look);

void resume_held(App& app);

// Starts the run of the chosen master file from the window, stepped by a
// minute: true once it holds at the end of its first step.
bool start_held_after_a_minute(App& app);

} // namespace velm::gui::wt
