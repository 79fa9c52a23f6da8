/*
 * Turns each progress report from the core into the five label texts of the progress window. It
 * also writes a log line, with an optional snapshot, whenever the simulated second is a multiple
 * of kProgressLogPeriod. Small formatters render times, step and speed names and the tracking
 * line, and format_progress_lines joins them. ProgressHook keeps the last report, plus the step
 * mode and pacing the window wants shown, under the p_window lock, so show_state and show_tracking
 * can redraw the lines between reports. The tick of the last report is kept apart under
 * core_data_transfer. run_starting resets that state before a run.
 */
#include "frontend/progress.h"

#include "frontend/locks.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string_view>

namespace velm::gui {

int thread_processor_tenths() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
    // 2 s and 350 ms gives 20 + 3 = 23 tenths. When the clock cannot be read, the result is 0.
    return static_cast<int>(ts.tv_sec * 10 + ts.tv_nsec / 100000000);
}

namespace {

template <class... A> std::string format(const char* layout, A... values) {
    char buffer[512];
    // Output longer than 511 characters is cut off; snprintf still ends the buffer with a null.
    std::snprintf(buffer, sizeof buffer, layout, values...);
    return buffer;
}

struct Labelled {
    int              value;
    std::string_view text;
};

// Each step text is eleven characters wide, so the line keeps its width as the mode changes.
constexpr std::array<Labelled, 7> kStepTexts{{
    {0, "Continuous "},
    {1, "Deci-Second"},
    {10, "1 Second   "},
    {100, "10 Seconds "},
    {600, "1 Minute   "},
    {6000, "10 Minutes "},
    {36000, "1  Hour    "},
}};

constexpr std::array<Labelled, 6> kSpeedTexts{{
    {0, "Maximum"},
    {10, "Real Time x10.0"},
    {20, "Real Time x 5.0"},
    {50, "Real Time x 2.0"},
    {100, "Real Time x 1.0"},
    {200, "Real Time x 0.5"},
}};

template <std::size_t N>
bool pick(const std::array<Labelled, N>& table, int value, std::string& text) {
    // The first entry with the exact value wins. Otherwise the text is left as it was, so str1 and
    // str2 keep their previous wording.
    for (const auto& entry : table)
        if (entry.value == value) {
            text = entry.text;
            return true;
        }
    return false;
}

} // namespace

std::string time_text(int ticks) {
    const int t = ticks;
    // Hours do not wrap. For 37256 ticks, seconds = 3725, tenth = 6, hours = 1, minutes = 62 % 60
    // = 2 and seconds in the minute = 3725 % 60 = 5, giving "01:02:05.6".
    return format("%8i.%1i - %02i:%02i:%02i.%1i", t / 10, t % 10, t / 36000, (t / 600) % 60,
                  (t / 10) % 60, t % 10);
}

bool step_text(int indstp, std::string& text) {
    return pick(kStepTexts, indstp, text);
}
bool speed_text(int clocks, std::string& text) {
    return pick(kSpeedTexts, clocks, text);
}

std::string tracking_text(int mode, int first, int second) {
    switch (mode) {
    case 1:
        // Modes 1, 2, 4 and 5 show the first number, mode 3 shows both, and modes 6 to 13 show
        // none.
        return format(" Tracking Vehicle: %8i", first);
    case 2:
        return format(" Tracking Vehicle Class: %8i", first);
    case 3:
        return format(" Tracking O-D Pair: %8i - %8i", first, second);
    case 4:
        return format(" Tracking Origin  : %8i", first);
    case 5:
        return format(" Tracking Destination : %8i", first);
    case 6:
        return " Tracking Lane Changes";
    case 7:
        return " Tracking Stopped Vehicles";
    case 8:
        return " Tracking Decelerating Vehicles";
    case 9:
        return " Tracking Accelerating Vehicles";
    case 10:
        return " Probes Reporting Every Trip";
    case 11:
        return " Probes Reporting Every Link";
    case 12:
        return " Probes Reporting Every Second";
    case 13:
        return " Vehicles Diverted En-Route";
    default:
        return "No Special Tracking Active";
    }
}

void format_progress_lines(const ProgressReport& r, ProgressTexts& x) {
    x.line[0] = format(" Update: %s", kProductVersionText);
    // The intermediate texts are stored in x because the lines are built from their buffers.
    x.string1 = time_text(r.t10);
    x.string2 = time_text(r.clock);
    x.line[1] =
        format("TIME: Simulation:%s       -       CPU:%s", x.string1.c_str(), x.string2.c_str());
    x.line[2] = format("VEHICLES:  Departed:%8i Deferred:%8i En-route:%8i Arrived:%8i", r.tdep,
                       r.totin, r.tenr, r.tarr);
    step_text(r.indstp, x.str1);
    speed_text(r.clocks, x.str2);
    x.line[3] = format("Time Step: %s-  Target Speed: %s", x.str1.c_str(), x.str2.c_str());
    x.line[4] = tracking_text(r.track_mode, r.track_first, r.track_second);
}

std::string progress_log_line(int second, const ProgressTexts& x) {
    return "[" + std::to_string(second) + "] = " + x.line[1] + " | " + x.line[2] + " | " +
           x.line[3] + " | " + x.line[4];
}

bool write_info_to_file(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::app);
    if (!out) return false;
    out << text << '\n';
    return static_cast<bool>(out);
}

ProgressHook::ProgressHook(ProgressTexts& texts, const InterfaceFlags& flags, Actions actions,
                           std::string log_name)
    : texts_(texts), flags_(flags), actions_(std::move(actions)), log_name_(std::move(log_name)) {}

namespace {
constexpr const char* kStartLine = "Initializing Simulation";
constexpr const char* kNoLine = "..";
} // namespace

ProgressReport ProgressHook::as_shown(ProgressReport r) const {
    // A value of -1 keeps the report's own step mode and pacing.
    if (shown_step_ >= 0) r.indstp = shown_step_;
    if (shown_pacing_ >= 0) r.clocks = shown_pacing_;
    return r;
}

void ProgressHook::report(const ProgressReport& r) {
    std::string line;
    // Whole simulated seconds: t10 = 10000 gives 1000, which logs when kProgressLogPeriod divides
    // it.
    const int   second = r.t10 / 10;
    {
        Held held(LockId::p_window, "dlg_progress_lines_nt");
        last_ = r;
        reported_ = true;
        format_progress_lines(as_shown(r), texts_);
        // A run held at the head of a tick reports that tick twice: once
        // held, once going on. Its log line is written once.
        if (second % kProgressLogPeriod == 0 && r.t10 != logged_t10_) {
            logged_t10_ = r.t10;
            line = progress_log_line(second, texts_);
        }
    }
    {
        Held held(LockId::core_data_transfer, "dlg_progress_lines_nt");
        // The tick is kept under its own lock, so reading it does not wait on label formatting.
        global_simulation_time_ = r.t10;
    }
    // The file and the snapshot are written after both locks are released.
    if (!line.empty()) {
        if (flags_.log_screen_shots && actions_.snapshot) actions_.snapshot(second);
        if (flags_.log_file) write_info_to_file(log_name_, line);
    }
    if (actions_.labels_changed) actions_.labels_changed();
}

void ProgressHook::run_starting() {
    Held held(LockId::p_window, "run_starting");
    last_ = ProgressReport{};
    reported_ = false;
    // Resetting to -1 lets the first logged tick of the new run log again, even when it repeats
    // the last run's tick.
    logged_t10_ = -1;
    texts_.line[0] = kStartLine;
    for (int k = 1; k < 5; ++k) texts_.line[k] = kNoLine;
}

void ProgressHook::show_state(int step_word, int pacing) {
    {
        Held held(LockId::p_window, "show_state");
        // An unchanged state returns without notifying. Before the first report, the state is only
        // stored.
        if (shown_step_ == step_word && shown_pacing_ == pacing) return;
        shown_step_ = step_word;
        shown_pacing_ = pacing;
        if (!reported_) return;
        format_progress_lines(as_shown(last_), texts_);
    }
    if (actions_.labels_changed) actions_.labels_changed();
}

void ProgressHook::show_tracking(int mode, int first, int second) {
    {
        Held held(LockId::p_window, "show_tracking");
        last_.track_mode = mode;
        last_.track_first = first;
        last_.track_second = second;
        // The tracking is stored even before the first report, so that report's own tracking
        // fields replace it.
        if (!reported_) return;
        format_progress_lines(as_shown(last_), texts_);
    }
    if (actions_.labels_changed) actions_.labels_changed();
}

int ProgressHook::global_simulation_time() const {
    // Read under the same lock report writes it under, so the value is a whole tick.
    Held held(LockId::core_data_transfer, "global_simulation_time");
    return global_simulation_time_;
}

void ProgressHook::reset_global_simulation_time() {
    Held held(LockId::core_data_transfer, "reset_global_simulation_time");
    global_simulation_time_ = 0;
}

} // namespace velm::gui
