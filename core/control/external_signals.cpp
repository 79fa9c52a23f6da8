// External control: which management programs and which exchange files are
// there at run start, and the signal states an outside controller writes into
// "interact" once per simulated second.
#include "core/base/charcon.h"
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/record_count.h"
#include "core/base/run_files.h"
#include "core/base/stop_signal.h"
#include "core/control/control.h"
#include "core/control/signal_clearances.h"
#include "core/control/signal_indications.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/codes.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velm {

namespace {

constexpr const char* kSignalsSwitch = kFileSignalsSwitch; // in the working directory
constexpr const char* kTriggerFile = kFileSignalTrigger;
constexpr int         kStateNameW = 60; // a state file name in the run log
constexpr int         kStateFields = 4; // per signal: two unused fields, phase, state
constexpr int         kWaitNotice = 30; // s of waiting between two console notices

// Reported like a reader's data error, but the run goes on: one bad exchange
// file costs the controller one second, not the run.
void report_damaged(Sim& s, const std::string& name, int line) {
    const int fatal_before = s.errcount.errt1;
    listerr(s, name, kFixedNameFile, line, kReadData, s.errcount.numerr);
    s.errcount.errt1 = fatal_before;
}

// Waits for the controller's trigger file: looks at once, then once a second
// (sleeping, not spinning). Consumes the file when it comes. False when it
// did not come within kControllerWaitS seconds (fatal error counted) or the run
// was asked to stop meanwhile (the window's stop, or a stop signal: the run
// then stops at the head of its next tick, not after the whole wait).
bool await_trigger(Sim& s, int t) {
    auto& u = s.units;
    for (int slept = 0;; ++slept) {
        if (u.exists(kTriggerFile) && u.open_read(kUnitInput, kTriggerFile)) {
            FreeReader in(u.in(kUnitInput));
            double     stamp = 0; // the controller's time stamp: not used
            if (in.record(stamp) != ReadResult::ok)
                wfree(u, kUnitRunLog,
                      " Trigger file " + std::string(kTriggerFile) + " holds no number at second",
                      t);
            u.close(kUnitInput);
            u.remove(kTriggerFile);
            return true;
        }
        if (s.subtim.stop_requested() || stop_signal() != 0) return false;
        if (slept == kControllerWaitS) break;
        // A wait is told on the console once a run, and then every
        // kWaitNotice seconds while one wait lasts, so that a run waiting
        // for its controller is not taken for a hung one.
        if (slept == 0 && !s.atms.wait_told) {
            s.atms.wait_told = true;
            wfree(u, kUnitConsole,
                  " Waiting for the external signal controller: no " + std::string(kTriggerFile) +
                      " yet at simulation second",
                  t);
        } else if (slept > 0 && slept % kWaitNotice == 0) {
            wfree(u, kUnitConsole, " Still waiting for the external signal controller after", slept,
                  "s at simulation second", t, "- the run gives up after", kControllerWaitS, "s");
        }
        s.platform.sleep(1);
    }
    listerr(s, kTriggerFile, kFixedNameFile, 0, kReadOpen, s.errcount.numerr);
    wfree(u, kUnitRunLog, " No trigger from the external signal controller within",
          kControllerWaitS, "s at simulation second", t);
    return false;
}

// The highest phase signal i may be given: the phases its plan runs, any
// phase a signal may have when the plan does not code it.
int last_phase(const Sim& s, int i) {
    const int np = s.signal.phases(i);
    return np >= 1 && np <= kMaxPhases ? np : kMaxPhases;
}

// Reads the state file of second t into sigread; the line of the first
// fault, 0 when every signal's phase and state were read. A record stamped
// with another second (a file left from an earlier run, or written for
// another second), a phase or state that is not a whole number, a phase the
// signal does not have, a state other than green, amber and red, or a record
// after the last signal's is named in the run log.
int read_states(Sim& s, FreeReader& in, int nsig, const std::string& name, int t) {
    auto&      r = s.atms.sigread;
    const auto refused = [&](int line, const auto&... why) {
        wfree(s.units, kUnitRunLog, " State file " + name + " line", line, why...);
        return line;
    };
    for (int i = 1; i <= nsig; ++i) {
        double f[kStateFields] = {};
        in.start_record();
        for (double& v : f)
            if (in.next(v) != ReadResult::ok) return std::max(in.line(), 1);
        if (in.slashed() || !truncate_to_int(f[2], r(i, 1)) || !truncate_to_int(f[3], r(i, 2)))
            return std::max(in.line(), 1);
        const int line = std::max(in.line(), 1);
        if (f[0] != static_cast<double>(t))
            return refused(line, "signal", i,
                           "time stamp " + netin::shown(f[0]) + " is not the file's second", t);
        if (f[2] != std::trunc(f[2]) || f[3] != std::trunc(f[3]))
            return refused(line, "signal", i,
                           "phase " + netin::shown(f[2]) + " and state " + netin::shown(f[3]) +
                               " must be whole numbers");
        if (r(i, 1) < 1 || r(i, 1) > last_phase(s, i))
            return refused(line, "signal", i, "phase", r(i, 1),
                           "is not a phase of the signal (1 to", last_phase(s, i), ")");
        if (r(i, 2) != kSignalGreen && r(i, 2) != kSignalIntergreen &&
            r(i, 2) != kSignalExternalRed)
            return refused(line, "signal", i, "state", r(i, 2),
                           "is not 1 (green), 2 (amber) or 3 (red)");
    }
    if (const auto extra = netin::record_beyond_count(in))
        return refused(extra->line, "holds a record beyond its", nsig, "signals:", extra->text);
    return 0;
}

// The state file of second t: "interact\t" and the second in seven digits.
std::string state_file(int t) {
    std::string digits;
    charcon7(t, digits, 0);
    return "interact\\t" + digits + ".sig";
}

// Notes the state files already in "interact" as the run starts: an earlier
// run's controller wrote them, and a controller that writes nothing this time
// must not pass for one that does.
void set_aside_earlier_states(Sim& s) {
    auto& found = s.atms.found_at_start;
    found.clear();
    for (const std::string& name : s.units.files_in("interact")) {
        const int t = exchange_file_number(name, ".sig");
        if (t < 0) continue;
        if (const auto st = s.units.stamp(state_file(t))) found[t] = *st;
    }
    if (!found.empty())
        wfree(s.units, kUnitRunLog, " ", static_cast<int>(found.size()),
              "signal state files were in interact before this run started: each is used only "
              "once the controller has written it again");
}

// The state file of second t stands as it stood before the run started.
bool written_before_run(const Sim& s, int t, const std::string& name) {
    const auto& found = s.atms.found_at_start;
    const auto  it = found.find(t);
    return it != found.end() && s.units.stamp(name) == it->second;
}

// A second whose states could not be used: the signals keep the states of
// the second before, and the second counts among the run's errors.
void state_missed(Sim& s, const std::string& name, int t) {
    auto& u = s.units;
    s.atms.states_missed += 1;
    if (s.atms.states_missed == 1)
        wfree(u, kUnitConsole, " No usable signal state file " + name + " at simulation second", t,
              "- the signals keep their states; every such second counts as an error");
}

// What a file holds after the value just read, without the blanks and
// separators around it: the rest of its line, or else the first line after
// it that is not blank. Empty when there is nothing.
std::string text_after(FreeReader& in) {
    auto trimmed = [](std::string_view t) {
        const std::size_t b = t.find_first_not_of(" \t,\r");
        if (b == std::string_view::npos) return std::string();
        return std::string(t.substr(b, t.find_last_not_of(" \t,\r") - b + 1));
    };
    std::string more = trimmed(in.rest());
    std::string line;
    while (more.empty() && in.text_line(line)) more = trimmed(line);
    return more;
}

} // namespace

void chkatms(Sim& s) {
    auto& u = s.units;
    auto& a = s.atms;
    section_heading(u, kUnitSummary, "102. Checking for presence of ATMS 1-5  ");
    for (int k = 1; k <= kAtmsPrograms; ++k) {
        const std::string name = "interact\\atms" + std::to_string(k) + ".exe";
        a.atmsfl(k) = u.exists(name) ? 1 : 0;
        wfree(u, kUnitSummary,
              "     - " + fmt_a(name, kAtmsNameChars) +
                  (a.atmsfl(k) == 1 ? " found " : " not found "));
    }
    wfree(u, kUnitSummary, "  ");

    a.mitrefl(1) = 0;
    a.mitrefl(2) = 0;
    a.states_read = a.states_missed = 0;
    a.wait_told = false;
    a.clearance_told = false;
    a.found_at_start.clear();
    // Something under the switch's name that cannot be read is named below.
    if (!u.exists(kSignalsSwitch) && u.read_obstacle(kSignalsSwitch).empty()) return;
    // The master file may keep its signal-timing file under the marker's
    // name beside it: that file is the plan, never a request for states.
    const std::string& timing = s.filenam.files(kSignalSlot);
    if (!timing.empty() &&
        same_file(input_path(s, netin::first_chars(timing, kOpenNameChars)), kSignalsSwitch)) {
        wfree(u, kUnitRunLog,
              " signals.dat is the signal-timing file of the master file:"
              " the signals run their timing plan");
        return;
    }
    // The file's presence asks for the states; a file without its number
    // still does, read without a trigger.
    auto read = [&](FreeReader& in, netin::OptionalStop& at) {
        int trigger = 0;
        if (in.record(trigger) == ReadResult::ok) {
            // One number and nothing after it: a file that holds more ("1 5",
            // "1,5", "1 x") was not meant as this switch, and a misread one
            // would wait on a trigger nobody writes. It switches nothing on.
            const std::string more = text_after(in);
            if (!more.empty()) {
                wfree(u, kUnitRunLog, " signals.dat Error at line", in.line(),
                      " - it holds \"" + more +
                          "\" after its one number; none of it is used: no external signal "
                          "control, the signals run their plans");
                optional_input_error(s);
                at.reported = true;
                return false;
            }
            a.mitrefl(1) = 1;
            a.mitrefl(2) = trigger;
            return true;
        }
        a.mitrefl(1) = 1;
        wfree(u, kUnitRunLog,
              " signals.dat holds no whole number: states are read without a trigger");
        optional_input_error(s);
        at.reported = true;
        return false;
    };
    netin::OptionalFile f(kSignalsSwitch, kSignalsSwitch);
    f.opened = {" Opening file signals.dat ", kUnitRunLog};
    // Only a file that opened asks for the states.
    netin::read_optional(s, f, read);
    if (a.mitrefl(1) == 0) return;
    wfree(u, kUnitRunLog, a.mitrefl(1));
    wfree(u, kUnitRunLog, a.mitrefl(2));
    wfree(u, kUnitRunLog, " fl1=1 - program using signals.dat ");
    wfree(u, kUnitRunLog, " fl2=1 - program using sigtrig.trg ");
    // State files hold signals 1..nsignals in order; a higher signal number
    // of the plan never gets a state from them.
    if (s.signal.msignal > s.signal.nsignals)
        wfree(u, kUnitRunLog, " Warning: signal numbers up to", s.signal.msignal,
              "but state files hold signals 1 to", s.signal.nsignals);
    set_aside_earlier_states(s);
}

void prepsignal(Sim& s) {
    auto&     u = s.units;
    auto&     sg = s.signal;
    const int t = s.control.t10 / kTicksPerSecond;
    s.control.t = t;

    if (s.atms.mitrefl(2) == 1 && !await_trigger(s, t)) return;

    const std::string name = state_file(t);
    if (written_before_run(s, t, name)) {
        wfree(u, kUnitRunLog,
              " State file " + name + " was written before this run started:", " not used");
        state_missed(s, name, t);
        return;
    }
    if (!u.exists(name) || !u.open_read(kUnitInput, name)) {
        wfree(u, kUnitRunLog, " Attempt to open:", fmt_a(name, kStateNameW), " was unsuccesful ");
        state_missed(s, name, t);
        return;
    }
    const int  nsig = std::clamp(sg.nsignals, 0, kMaxSignals);
    FreeReader in(u.in(kUnitInput));
    const int  bad_line = read_states(s, in, nsig, name, t);
    u.close(kUnitInput);
    if (bad_line > 0) {
        report_damaged(s, name, bad_line);
        wfree(u, kUnitRunLog, " Signal states of second", t, "not used: the previous ones stay");
        state_missed(s, name, t);
        return;
    }
    s.atms.states_read += 1;
    for (int i = 1; i <= nsig; ++i) {
        sg.sigstat(i, ss::kPhase) = s.atms.sigread(i, 1);
        sg.sigstat(i, ss::kState) = s.atms.sigread(i, 2);
    }
    watch_external_states(s, s.control.t10);
}

} // namespace velm
