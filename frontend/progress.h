#pragma once
// The progress texts of a run and the progress hook the core calls from its
// time loop. The hook formats the five lines on the core thread under the
// progress-window lock, records the reported tick for screen-shot names, writes
// the periodic log line (and snapshot) when the configuration asks for them and
// posts the label update to the main thread. The lines name the step mode and
// pacing the window shows the run in, rather than each report's own.
#include "frontend/config.h"

#include <functional>
#include <string>

namespace velm::gui {

inline constexpr const char* kProgressLogFile = "velmsims_log.txt";
// Product name and release shown in the first progress line.
inline constexpr const char* kProductVersionText = "VELMORANTIS 3.3.58";
// Simulated seconds between two log lines (and snapshots).
inline constexpr int kProgressLogPeriod = 1000;

// Processor time the calling thread has used, tenths of a second.
int thread_processor_tenths();

// One progress call, as the core reports it.
struct ProgressReport {
    int t10 = 0;          // tick, tenths of a second
    int tdep = 0;         // vehicles departed
    int totin = 0;        // vehicles deferred at their origins
    int tenr = 0;         // vehicles en route
    int tarr = 0;         // vehicles arrived
    int clock = 0;        // processor time of the run, tenths of a second
    int indstp = 0;       // step mode
    int clocks = 0;       // pacing value
    int track_mode = 0;   // tracking mode (display array element 11)
    int track_first = 0;  // first tracked number (element 12)
    int track_second = 0; // second tracked number (element 13)
};

// The texts of the progress window; every access holds progress_window_lock.
struct ProgressTexts {
    int         is_running = 0;   // 1 while the labels are to be updated
    std::string string1, string2; // simulated and processor time
    std::string str1, str2;       // step and speed texts (kept over unknown values)
    std::string line[5];          // the five label texts
};

// "%8i.%1i - %02i:%02i:%02i.%1i" of a tick count.
std::string time_text(int ticks);
// The step text of a step mode; false (text unchanged) for a value outside the table.
bool step_text(int indstp, std::string& text);
// The speed text of a pacing value; false (text unchanged) for another value.
bool speed_text(int clocks, std::string& text);
// The tracking line of a tracking mode.
std::string tracking_text(int mode, int first, int second);
// Formats the five lines of one progress call into the texts.
void format_progress_lines(const ProgressReport& r, ProgressTexts& texts);
// "[%d] = %s | %s | %s | %s": the second and lines 1 to 4.
std::string progress_log_line(int second, const ProgressTexts& texts);
// Appends the text and a line end to the file; false (line dropped) when the
// file cannot be opened.
bool write_info_to_file(const std::string& name, const std::string& text);

class ProgressHook {
  public:
    struct Actions {
        // The texts changed, on the thread that changed them: the program
        // shows them on its main loop.
        std::function<void()>    labels_changed;
        std::function<void(int)> snapshot; // periodic snapshot for a second (core thread)
    };
    ProgressHook(ProgressTexts& texts, const InterfaceFlags& flags, Actions actions,
                 std::string log_name = kProgressLogFile);

    // dlg_progress_lines_nt: called on the core thread.
    void report(const ProgressReport& r);

    // A run is about to start: its lines read "Initializing Simulation" and
    // ".." until its first report, and its log starts afresh.
    void run_starting();
    // The step mode and pacing the lines name (-1: each report's own): the
    // run's state as the window steers it. The lines of the last report show
    // them at once.
    void show_state(int step_word, int pacing);
    // The tracking the user chose, shown at once in the lines of the last
    // report (a held run reports again only when it goes on).
    void show_tracking(int mode, int first, int second);

    // Global_Simulation_Time: the tick of the last progress call.
    int  global_simulation_time() const;
    void reset_global_simulation_time();

  private:
    // The report with the step mode and pacing the lines name (p_window held).
    ProgressReport        as_shown(ProgressReport r) const;
    ProgressTexts&        texts_;
    const InterfaceFlags& flags_;
    Actions               actions_;
    std::string           log_name_;
    // Guarded by p_window: the last report of the run (when `reported_`),
    // the state the lines name and the tick of the last log line.
    ProgressReport last_;
    bool           reported_ = false;
    int            shown_step_ = -1;
    int            shown_pacing_ = -1;
    int            logged_t10_ = -1;
    int            global_simulation_time_ = 0; // guarded by core_data_transfer
};

} // namespace velm::gui
