// The 0.1-s tick: every subsystem's per-tick entry in its fixed order, the
// once-per-second block, the pause-request file, pacing, the progress report,
// the fatal-error tests and the stop request that end the loop.
#include "core/driver/time_loop.h"

#include "core/base/errors.h"
#include "core/base/profiler.h"
#include "core/base/run_files.h"
#include "core/control/control.h"
#include "core/cooperative/cooperative.h"
#include "core/display/display.h"
#include "core/driver/per_second.h"
#include "core/driver/run_control.h"
#include "core/driver/run_step.h"
#include "core/energy/energy.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/movement/movement.h"
#include "core/network/network.h"
#include "core/reports/reports.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace velm {

namespace {

inline constexpr int         kPauseShown = 9999999; // nxt_ptime once its box was shown
inline constexpr const char* kPauseFile = kFilePauseRequest;
inline constexpr int         kFlowDecaySteps = 5; // dynflow's decay argument
inline constexpr int kProgressEvery = 100; // ticks between progress reports of an empty network
inline constexpr int kPauseFileEvery = 10 * kTicksPerSecond; // ticks between reads of "pause.vlm"
inline constexpr int kStopPollCs = 10; // cs of processor time between stop polls

// "pause.vlm" names a second at which to show a message box; it is read every
// 10 s, so only a multiple of 10 can match. A file that does not hold a whole
// number is ignored and reported once; the report comes again only when the
// file's text changes, so a stale file does not flood the run log.
void pause_request(Sim& s) {
    auto& m = s.mainrun;
    auto& nxt_ptime = m.nxt_ptime;
    if (!s.units.exists(kPauseFile)) return;
    if (!s.units.open_read(kUnitPauseFile, kPauseFile)) return;
    std::ostringstream text;
    text << s.units.in(kUnitPauseFile).rdbuf();
    s.units.close(kUnitPauseFile);
    std::istringstream file(text.str());
    FreeReader         in(file);
    int                second = 0;
    if (in.record(second) == ReadResult::ok) {
        nxt_ptime = second;
        m.pause_reported = false;
    } else if (!m.pause_reported || m.pause_rejected != text.str()) {
        wfree(s.units, kUnitRunLog, " pause.vlm does not hold a whole number; ignored");
        m.pause_rejected = text.str();
        m.pause_reported = true;
    }
    if (s.control.t != nxt_ptime) return;
    nxt_ptime = kPauseShown;
    auto& title = s.mainrun.title;
    auto& mes = s.mainrun.mes;
    title = "VELMORANTIS PAUSE";
    mes[0] = "VELMORANTIS PAUSE ON REQUEST";
    mes[1] = "No Error";
    mes[2] = "";
    mes[3] = "Please click OK";
    pop_box(s, 4, title, std::span<const std::string>(mes.data(), mes.size()));
}

// Every 10 s while the network is empty, every second while vehicles are on
// it, and every tick while the run is paced, held or stepped by 0.1 or 1 s.
bool progress_due(int t10, int tenr, int indstp, int clocks) {
    return t10 % kProgressEvery == 0 || (tenr > 0 && t10 % kTicksPerSecond == 0) || clocks > 0 ||
           (indstp >= 1 && indstp <= 10);
}

bool each_second(const Sim& s) {
    return s.control.t10 % kTicksPerSecond == 0;
}
// The first tick of a second: the signal states read from outside and the
// link lists' re-sort come then.
bool first_tick_of_second(const Sim& s) {
    return s.control.t10 % kTicksPerSecond == 1;
}
bool external_states(const Sim& s) {
    return s.atms.mitrefl(1) > 0;
}
// The display keeps both periods at least 1; a zero would divide by zero.
int clear_every(const Sim& s) {
    return std::max(1, s.subtim.animspd(3));
}
int redraw_every(const Sim& s) {
    return std::max(1, s.subtim.animspd(2));
}

// The front end asked the run to end (its window is closing), or the process
// was sent a stop signal: leave by the stop exit, so the end-of-run reports
// and the run summary are written for this second and every file is closed
// on a whole line.
StepEnd stop_request(Sim& s) {
    auto&     st = s.subtim;
    const int t = s.control.t;
    const int signo = stop_signal();
    if (!st.stop_requested() && signo == 0) return StepEnd::next;
    if (signo != 0)
        wfree(s.units, kUnitRunLog,
              " Run stopped by " + stop_signal_name(signo) + " at simulation clock", t);
    else
        wfree(s.units, kUnitRunLog, " Run stopped on request at simulation clock", t);
    st.stopped_at = t;
    stim(s, Activity::diversion_and_end);
    return StepEnd::stop;
}

// Trips end only in the link transfers: the second of the last one is what
// the run summary reports as the last vehicle exit.
StepEnd last_exit(Sim& s) {
    auto& st = s.subtim;
    if (s.set1.tarr != st.tarr_seen) {
        st.tarr_seen = s.set1.tarr;
        st.lastext = s.control.t;
    }
    return StepEnd::next;
}

// The stop key is polled every second, on every tick of a held or paced run,
// and otherwise once kStopPollCs of processor time have passed.
bool stop_poll_due(const Sim& s) {
    const auto& st = s.subtim;
    return each_second(s) || st.step_mode() == kPaused || st.pacing() > 0 || st.cclock >= st.nxtchk;
}
StepEnd stop_poll(Sim& s) {
    note_step(s, "checkkey");
    checkkey(s, s.control.t10, s.subtim.stop_key, s.trees.pd_ot3);
    s.subtim.nxtchk = s.subtim.cclock + kStopPollCs;
    return StepEnd::next;
}
// A stop the key poll asked for ends the tick after the flow decay.
StepEnd stop_key(Sim& s) {
    auto&     st = s.subtim;
    const int key = st.stop_key;
    st.stop_key = 0;
    if (key != 1) return StepEnd::next;
    st.stopped_at = s.control.t;
    stim(s, Activity::diversion_and_end);
    return StepEnd::stop;
}

// The tick, in its binding order.
// clang-format off
constexpr RunStep kTickSteps[] = {
    // --- head of the tick ----------------------------------------------------
    {VELM_RUN_STEP(sub_dyn_lnk_spd_ctrl, s), .activity = Activity::speeds_and_queues},
    {VELM_RUN_STEP(check_pause, s)},
    {.name = "stop request", .call = stop_request, .own = true},
    {VELM_RUN_STEP(calc_seg_lane_speed, s),
     .when = [](const Sim& s) { return s.lane_target.lane_tar_enbld == 1 && each_second(s); }},
    {VELM_RUN_STEP(print_segemnt_data, s, t10),
     .when = [](const Sim& s) { return s.lane_target.lane_tar_enbld == 1 && each_second(s); }},
    {VELM_RUN_STEP(pause_request, s),
     .when = [](const Sim& s) { return s.control.t10 % kPauseFileEvery == 0; }},
    // A paced run waits once for each pair of ticks, on the second of them.
    {VELM_RUN_STEP(pace_tick, s),
     .when = [](const Sim& s) {
         return s.control.t10 % kPacedTicks == kPacedTicks - 1 && s.subtim.pacing() > 0;
     }},
    {.name = "pause checks", .activity = Activity::pause_checks, .own = true},
    {VELM_RUN_STEP(setrmpmet, s, t10)},
    {VELM_RUN_STEP(prmpmet, s), .activity = Activity::ramp_indications},
    {VELM_RUN_STEP(update, s, t10, s.set1.tdep, s.set1.totin, s.set1.tenr, s.set1.tarr,
                    s.subtim.cpu_tenths(), s.subtim.step_mode(), s.subtim.pacing(),
                    s.filenam.mastitle),
     .when = [](const Sim& s) {
         return progress_due(s.control.t10, s.set1.tenr, s.subtim.step_mode(), s.subtim.pacing());
     },
     .checkpoint = 1, .activity = Activity::progress_report},
    {VELM_RUN_STEP(settrn, s, 2), .activity = Activity::turning_lanes},
    {VELM_RUN_STEP(dis_rep, s, t10),
     .when = [](const Sim& s) { return s.control.t10 % kTicksPerDistanceSample == 0; }},

    // --- once per second ---------------------------------------------------------
    {.name = "per_second",
     .call = [](Sim& s) { return run_steps(s, per_second_steps()); },
     .when = each_second},

    // --- signal-side strategies and signal states ----------------------------------
    // Queue reward lays out the phase it chose at its decision instants.
    {VELM_RUN_STEP(fun_nbsig, s, t10), .when = [](const Sim& s) { return s.nbsig.fmt_nbsig == 1; }},
    {VELM_RUN_STEP(highway_spd_harm_run, s, t10),
     .when = [](const Sim& s) {
         return s.highway_spdharm.highway_spdharm_activation_flag == 1;
     }},
    // Distributed control decides at its intervals and writes its windows every tick.
    {VELM_RUN_STEP(fun_divc, s, t10), .when = [](const Sim& s) { return s.divc.fmt_divc == 1; }},
    // Signal states read from outside come once a second; otherwise the
    // indications are set every tick.
    {VELM_RUN_STEP(prepsignal, s),
     .when = [](const Sim& s) { return external_states(s) && first_tick_of_second(s); }},
    {VELM_RUN_STEP(setsignal1, s), .when = [](const Sim& s) { return !external_states(s); }},
    {VELM_RUN_STEP(setsignal2, s),
     .when = [](const Sim& s) { return !external_states(s) || first_tick_of_second(s); }},
    {.name = "signal states", .activity = Activity::signal_states, .own = true},

    // --- vehicle step (order binding) --------------------------------------------
    {VELM_RUN_STEP(sortlist, s, t, s.set2.mnodenum, s.link2.nlact), .when = first_tick_of_second,
     .checkpoint = 400},
    // The lane heads and ranks of every link (kEveryLink), twice a tick: here
    // for the link transfers, from the lists as the last tick left them; again
    // below for the lane decisions and the speeds, once the transfers and
    // new vehicles have changed the lists and srtque has re-sorted them.
    {VELM_RUN_STEP(lanpos, s, kEveryLink, t10), .checkpoint = 410},
    {VELM_RUN_STEP(moveveh, s, t, t10), .checkpoint = 420, .activity = Activity::link_transfers},
    {.name = "last exit", .call = last_exit, .own = true},
    {VELM_RUN_STEP(enternet, s, t, t10), .checkpoint = 500, .activity = Activity::network_entry,
     .guard = true},
    {VELM_RUN_STEP(vehpos2, s, t10), .checkpoint = 600, .activity = Activity::position_update},
    {VELM_RUN_STEP(srtque, s), .checkpoint = 610, .activity = Activity::list_sort},
    {VELM_RUN_STEP(vehpos2b, s, t10), .checkpoint = 620, .activity = Activity::follower_search},
    {VELM_RUN_STEP(spilback, s), .checkpoint = 630, .activity = Activity::entry_space},
    {VELM_RUN_STEP(vehpos7, s, t, 2),
     .when = [](const Sim& s) { return s.vehplot.timspc == 1 && each_second(s); },
     .checkpoint = 640, .activity = Activity::time_space_and_trees},
    {VELM_RUN_STEP(lanpos, s, kEveryLink, t10), .checkpoint = 700,
     .activity = Activity::lane_heads},
    {VELM_RUN_STEP(vehpos5, s, t10), .activity = Activity::lane_decisions},
    {VELM_RUN_STEP(shw_veh, s), .checkpoint = 800},
    {VELM_RUN_STEP(vehpos1, s, t10), .checkpoint = 810, .activity = Activity::speed_update},

    // --- per-second statistics and drawing ------------------------------------------
    {VELM_RUN_STEP(updtacci, s), .when = each_second, .checkpoint = 820,
     .activity = Activity::exposure_and_decay},
    {VELM_RUN_STEP(chkanimspd, s, t10), .when = each_second, .checkpoint = 900},
    {VELM_RUN_STEP(clearscrn, s),
     .when = [](const Sim& s) { return s.control.t10 % clear_every(s) == 1; },
     .activity = Activity::layer_clearing},
    {VELM_RUN_STEP(pdetloc, s),
     .when = [](const Sim& s) { return s.control.t10 % clear_every(s) == 0; },
     .activity = Activity::detector_drawing},
    {VELM_RUN_STEP(vehpos3, s, 2),
     .when = [](const Sim& s) { return s.control.t10 % redraw_every(s) == 0; },
     .activity = Activity::vehicle_drawing},
    {VELM_RUN_STEP(compfuel, s, s.mainrun.temp, t), .when = each_second, .checkpoint = 1100,
     .activity = Activity::fuel_and_emissions},

    // --- stop check, flow decay, display ---------------------------------------------
    {.name = "stop key poll", .call = stop_poll, .when = stop_poll_due, .checkpoint = 1110,
     .activity = Activity::stop_check, .own = true},
    {VELM_RUN_STEP(dynflow, s, t10, s.link2.mlnum, kFlowDecaySteps),
     .when = [](const Sim& s) { return s.control.t10 % kFlowDecaySteps == 0; },
     .checkpoint = 1120, .activity = Activity::exposure_and_decay},
    {.name = "stop on key", .call = stop_key, .checkpoint = 1130, .activity = Activity::listings,
     .own = true},
    {VELM_RUN_STEP(redraw_and_adjust, s), .checkpoint = 1200},
};
// clang-format on

} // namespace

std::span<const RunStep> tick_steps() {
    return kTickSteps;
}

const RunStep* loop_step(std::string_view name) {
    for (const auto steps : {tick_steps(), per_second_steps()})
        for (const RunStep& step : steps)
            if (step.name == name) return &step;
    return nullptr;
}

bool time_loop(Sim& s) {
    // The horizon is read once; the master file keeps it below 10^7 s, so
    // simtim10 fits 32 bits.
    const int simtim10 = s.set1.simtim10;
    s.subtim.tarr_seen = s.set1.tarr;
    s.subtim.stop_key = 0;
    for (int t10 = 0; t10 <= simtim10; ++t10) {
        s.control.t10 = t10;
        s.control.t = t10 / kTicksPerSecond;
        if (run_steps(s, tick_steps()) != StepEnd::next) return false;
    }
    return run_steps(s, horizon_steps()) == StepEnd::next;
}

} // namespace velm
