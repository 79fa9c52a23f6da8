#include "core/driver/run_control.h"

#include "core/base/profiler.h"
#include "core/display/display.h"
#include "core/io/writers.h"
#include "core/platform/platform.h"

#include <atomic>
#include <csignal>
#include <signal.h>
#include <thread>

namespace velm {

namespace {

inline constexpr long long kUsPerMs = 1000;
// Two ticks take clocks / 5 cs when paced: 2 ms per unit of clocks.
inline constexpr long long kPacedPairUsPerClock = 2 * kUsPerMs;

// The tracking words live in the display switches, which the core reads as
// plain integers elsewhere; the front end's writes and the core's reads of
// elements 11..13 go through atomic_ref so they never tear or race.
std::atomic_ref<int> word(Sim& s, int i) {
    return std::atomic_ref<int>(s.graph1.symb(i));
}

void store(Sim& s, int i, int v) {
    word(s, i).store(v, std::memory_order_relaxed);
}

} // namespace

void pause_simulation(Sim& s) {
    s.subtim.set_step_mode(kPaused);
}

void resume_simulation(Sim& s) {
    s.subtim.set_step_mode(kRunFree);
}

void simulation_paused(Sim& s, int& value_x) {
    value_x = s.subtim.step_mode() == kPaused ? 1 : 0;
}

void set_next_time_step(Sim& s, int set_value) {
    s.subtim.set_step_mode(set_value);
}

void set_next_sim_time(Sim& s, int set_value) {
    s.subtim.set_pacing(set_value);
}

void stop_simulation(Sim& s) {
    s.subtim.stpreq.store(1, std::memory_order_release);
}

namespace {

extern "C" void on_stop_signal(int signo) {
    if (note_stop_signal(signo)) return; // the run stops at its next tick
    // A second signal: its default action ends the process now, and a
    // management program the run waits on ends with it, not after it.
    end_running_command();
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

} // namespace

void install_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int signo : kStopSignals) sigaction(signo, &sa, nullptr);
}

void keep_writing_past_size_limits() {
    // By default a write past the file-size limit ends the process, every
    // file cut mid-line; ignored, the write fails with EFBIG like a write to
    // a full disk, and the unit table names and counts the file. Likewise a
    // console line written into a pipe whose reader has gone (`| head`)
    // would end the process, every report written or not: ignored, the
    // console line is lost and the run goes on with its status.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void track_stuff(Sim& s, int track_id, int veh_id, int veh_type_id, int iorg, int idst, int izon) {
    store(s, kTrackMode, track_id);
    switch (track_id) {
    case 1:
        store(s, kTrackFirst, veh_id);
        break;
    case 2:
        store(s, kTrackFirst, veh_type_id);
        break;
    case 3:
        store(s, kTrackFirst, iorg);
        store(s, kTrackSecond, idst);
        break;
    case 4:
    case 5:
        store(s, kTrackFirst, izon);
        break;
    default:
        break;
    }
    // The trace goes to the run log, which only the core thread writes: ask
    // the core to write it at its next poll.
    if (s.errflg.errchk[kTrackTraceSwitch] == 2)
        s.subtim.trktrace.store(1, std::memory_order_relaxed);
}

void diable_all_tracking(Sim& s) {
    store(s, kTrackMode, 0);
}

namespace {

// Writes the tracking trace the front end asked for (core thread only).
void poll_trace(Sim& s) {
    if (s.subtim.trktrace.load(std::memory_order_relaxed) == 0) return;
    s.subtim.trktrace.store(0, std::memory_order_relaxed);
    wfree(s.units, kUnitRunLog, " vehcol3:", tracking_word(s.graph1, kTrackMode),
          tracking_word(s.graph1, kTrackFirst));
}

// One poll interval of a wait: kHoldPollMs when the host gives short waits,
// else a second.
void wait_one_poll(Sim& s) {
    if (s.platform.wait_us)
        s.platform.wait_us(kUsPerMs * kHoldPollMs);
    else
        s.platform.sleep(1);
    poll_trace(s);
}

// Waits while the step word holds `mode`. The core is parked meanwhile: the
// window thread may use the run state until it changes the word or asks the
// run to stop, so the core leaves only after such a change.
void hold(Sim& s, int mode) {
    auto& st = s.subtim;
    if (st.step_mode() != mode || st.stop_requested()) return;
    show_hold(s);
    st.parked.store(1, std::memory_order_release);
    while (st.step_mode() == mode && !st.stop_requested()) wait_one_poll(s);
    st.parked.store(0, std::memory_order_relaxed);
}

} // namespace

void check_pause(Sim& s) {
    auto& st = s.subtim;
    poll_trace(s);
    hold(s, kPaused);
    for (int n : kStepModes) {
        if (st.step_mode() != n) continue;
        if (st.nstep == n) {
            st.nstep = 0;
            hold(s, n);
        } else {
            ++st.nstep;
        }
    }
}

bool core_parked(const Sim& s) {
    return s.subtim.is_parked();
}

bool call_when_parked(Sim& s, std::chrono::milliseconds limit,
                      const std::function<void(Sim&)>& fn) {
    constexpr std::chrono::milliseconds kPoll{5};
    const auto                          end = std::chrono::steady_clock::now() + limit;
    while (!core_parked(s)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
    fn(s);
    return true;
}

void pace_tick(Sim& s) {
    auto&     st = s.subtim;
    const int clocks = st.pacing();
    if (s.platform.wait_us) {
        // Sleeps until the pair of ticks is due on the fine clock, then
        // charges the wait. A wake-up within a millisecond of its deadline
        // keeps the schedule, so such lateness never adds up over the run;
        // a deadline reached late (a run slower than the chosen speed, a
        // hold, a late wake-up) starts the schedule again from now, so the
        // run is never hurried to catch up.
        const auto&     now = s.platform.fine_clock;
        const long long due = st.pace_due_us;
        long long       t = now();
        const bool      slept = t < due;
        while (t < due) {
            s.platform.wait_us(due - t);
            t = now();
        }
        stim(s, Activity::pacing_wait);
        const bool on_time = slept && t - due <= kUsPerMs;
        st.pace_due_us = (on_time ? due : t) + kPacedPairUsPerClock * clocks;
    } else {
        do {
            stim(s, Activity::pacing_wait);
        } while (st.cclock < st.lclock);
    }
    st.lclock = static_cast<int>(static_cast<float>(st.cclock) + static_cast<float>(clocks) / 5.0f);
}

} // namespace velm
