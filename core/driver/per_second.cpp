// The once-per-second block of the time loop: signal control, statistics and
// histories, slot compaction, the external management programs, detectors,
// ramp metering, tolls and turn bans, signal-plan re-reads, queues, tree
// rebuilds and en-route diversion, periodic listings, incidents and signal
// optimisation, each on its period.
#include "core/driver/per_second.h"

#include "core/base/charcon.h"
#include "core/base/profiler.h"
#include "core/base/stop_signal.h"
#include "core/control/control.h"
#include "core/control/plan_writer.h"
#include "core/display/display.h"
#include "core/driver/run_step.h"
#include "core/energy/energy.h"
#include "core/io/writers.h"
#include "core/movement/movement.h"
#include "core/network/network.h"
#include "core/platform/platform.h"
#include "core/reports/reports.h"
#include "core/routing/routing.h"

#include <cstdlib>
#include <string>

namespace velm {

namespace {

inline constexpr int kProgressLineS = 600;        // s between run-log progress lines
inline constexpr int kCompactTicks = 60;          // ticks between vehicle-slot compactions (6 s)
inline constexpr int kDepartureCheck = 30;        // s between departure-list compactions
inline constexpr int kIncidentEvery = 5;          // s between incident updates
inline constexpr int kErrProgramOverran = 610310; // a management program outlived the wait

// Run-log progress line: simulated minutes and processor minutes.
void progress_line(Sim& s, int t) {
    s.units.line(kUnitRunLog,
                 "    - sim time:" + fmt_f(static_cast<float>(t) / 60.0f, 9, 2) + "  after " +
                     fmt_f(static_cast<float>(s.subtim.cclock) / 6000.0f, 9, 2) + " real mins. ");
}

// The current rate of every meter into its slot of the per-minute history.
void meter_history(Sim& s, int t10) {
    auto&     rm = s.rmpmeter;
    const int m = (t10 / kTicksPerMinute) % kRateHistoryMins + 1;
    for (int i = 1; i <= kMaxRampMeters; ++i) rm.rmphis(i, m) = rm.rmprat(i, 1);
}

// The tree listing carries the number of listed classes on its first call of
// the period and 0 on the others.
void tree_listing(Sim& s, int t, int pd_ot2) {
    auto& tremet = s.set1.tremet;
    int   n = 0;
    for (int vt = 1; vt <= kClasses; ++vt)
        if (tremet(vt) == 2 || tremet(vt) == 9) ++n;
    for (int vt = 1; vt <= kClasses; ++vt) {
        if (tremet(vt) != 2 && tremet(vt) != 9) continue;
        VELM_STEP(pminpath, s, kTreeListSlot, t, vt, n, pd_ot2, 2);
        n = 0;
    }
}

void periodic_listings(Sim& s, int t) {
    const int  pd_ot2 = s.trees.pd_ot2;
    const auto used = [&](int slot) {
        return s.pathnam.filuse[static_cast<std::size_t>(slot)] == 1;
    };
    if (used(kFlowListSlot)) VELM_STEP(pflow, s, t, pd_ot2);
    if (used(kTurnSlot)) VELM_STEP(pturn, s, t, pd_ot2);
    if (used(kTreeListSlot)) tree_listing(s, t, pd_ot2);
    if (used(kTimingSlot)) VELM_STEP(ptiming, s, t, pd_ot2, s.trees.np_ot2);
    if (used(kPlumeSlot)) VELM_STEP(plumwrt, s, t, pd_ot2, kSecondsPerMinute);
}

bool los_due(const Sim& s, int t) {
    const int pd_ot1 = s.trees.pd_ot1;
    return pd_ot1 != 0 && s.pathnam.filuse[kUnitSummary] == 1 && t % std::abs(pd_ot1) == 0 &&
           t < s.set1.simtim1 && (t > 0 || pd_ot1 > 0);
}

bool each_minute(const Sim& s) {
    return s.control.t % kSecondsPerMinute == 0;
}
bool after_start_each_minute(const Sim& s) {
    return s.control.t > 0 && each_minute(s);
}

// The meters' rates are recomputed every rmptm s.
bool metering_due(const Sim& s) {
    const int t = s.control.t;
    const int rmptm = s.rmpmeter.rmptm;
    return t > 0 && rmptm > 0 && t % rmptm == 0;
}

StepEnd management_programs(Sim& s) {
    run_external_hooks(s, s.control.t);
    return StepEnd::next;
}

StepEnd listings_due(Sim& s) {
    periodic_listings(s, s.control.t);
    return StepEnd::next;
}

bool listing_period(const Sim& s) {
    const int pd_ot2 = s.trees.pd_ot2;
    return pd_ot2 != 0 && s.control.t % std::abs(pd_ot2) == 0;
}

// The horizon second's detector records and periodic listings wait for its
// tick (horizon_steps): the vehicles that leave in it are counted there as
// every other report counts them.
bool before_horizon(const Sim& s) {
    return s.control.t < s.set1.simtim1;
}

// The block, in its order.
// clang-format off
constexpr RunStep kPerSecondSteps[] = {
    {VELM_RUN_STEP(sigact, s, t), .activity = Activity::actuated_signals},
    {VELM_RUN_STEP(comp_tcol, s, 1)},
    {VELM_RUN_STEP(progress_line, s, t),
     .when = [](const Sim& s) { return s.control.t % kProgressLineS == 0; }},
    {.name = "pause checks", .activity = Activity::pause_checks, .own = true},
    {VELM_RUN_STEP(cputime, s, t10), .when = each_minute},
    {VELM_RUN_STEP(arrival, s, t10, s.set1.tdep, s.set1.totin, s.set1.tenr, s.set1.tarr),
     .when = each_minute},
    {VELM_RUN_STEP(rsflwhis, s, t), .when = each_minute},
    {VELM_RUN_STEP(uptimhis, s, t), .activity = Activity::link_times},
    {VELM_RUN_STEP(offopt, s, t10), .when = [](const Sim& s) { return s.control.t10 > 0; },
     .activity = Activity::offset_optimisation},
    {VELM_RUN_STEP(resetvid, s), .when = [](const Sim& s) { return s.control.t10 % kCompactTicks == 0; },
     .activity = Activity::slot_compaction},
    {.name = "management programs", .call = management_programs, .when = each_minute,
     .activity = Activity::management_programs, .own = true},
    {VELM_RUN_STEP(detreset, s, t), .when = before_horizon},
    {VELM_RUN_STEP(det_sum, s, t), .when = before_horizon},
    {VELM_RUN_STEP(detreport, s, t), .when = before_horizon, .activity = Activity::detectors,
     .guard = true},
    {VELM_RUN_STEP(rampflow, s, t), .when = metering_due},
    {VELM_RUN_STEP(comprmp1, s, t), .when = metering_due},
    {VELM_RUN_STEP(updatrmp, s, 1), .when = metering_due},
    {VELM_RUN_STEP(meter_history, s, t10), .activity = Activity::ramp_metering},
    {VELM_RUN_STEP(settolplz, s, t), .when = after_start_each_minute},
    {VELM_RUN_STEP(addnfnt, s, t), .when = after_start_each_minute, .guard = true},
    // The signal plan is re-read from its file every dsigper s, or from a
    // per-plan file every -dsigper s, for the signals its owner lets it retime.
    {VELM_RUN_STEP(read3, s, s.filenam.files(kSignalSlot), takes_new_plan),
     .when = [](const Sim& s) {
         const int dsigper = s.signal.dsigper;
         return dsigper > 0 && s.control.t > 0 && s.control.t % dsigper == 0;
     }},
    {VELM_RUN_STEP(readsgnl, s, t, takes_new_plan),
     .when = [](const Sim& s) {
         const int dsigper = s.signal.dsigper;
         return dsigper < 0 && s.control.t % -dsigper == 0;
     }},
    {VELM_RUN_STEP(qtime, s), .activity = Activity::speeds_and_queues},
    {VELM_RUN_STEP(systimer, s), .when = [](const Sim& s) { return s.control.t % kDepartureCheck == 0; }},
    {VELM_RUN_STEP(decdept, s, t, s.set2.nondept, kMaxTrips),
     .when = [](const Sim& s) { return s.control.t % kDepartureCheck == 0; },
     .activity = Activity::system_link_times},
    {VELM_RUN_STEP(lossum, s, s.trees.pd_ot1), .when = [](const Sim& s) { return los_due(s, s.control.t); }},
    {VELM_RUN_STEP(rebuild_trees, s), .when = [](const Sim& s) { return s.control.t > 0; },
     .checkpoint = 100, .activity = Activity::time_space_and_trees},
    {VELM_RUN_STEP(chk_enrt, s, t), .activity = Activity::diversion_and_end},
    {.name = "periodic listings", .call = listings_due,
     .when = [](const Sim& s) { return listing_period(s) && before_horizon(s); },
     .checkpoint = 201, .activity = Activity::listings, .own = true},
    {VELM_RUN_STEP(plumset, s, 2, kSecondsPerMinute), .when = each_minute},
    {VELM_RUN_STEP(travelset, s, 2, kSecondsPerMinute), .when = each_minute,
     .activity = Activity::emission_grids},
    {VELM_RUN_STEP(incid, s), .when = [](const Sim& s) { return s.control.t % kIncidentEvery == 0; },
     .activity = Activity::incidents},
    {VELM_RUN_STEP(resetflow, s), .checkpoint = 300, .activity = Activity::link_accumulators},
    {VELM_RUN_STEP(optsignal, s), .when = after_start_each_minute},
    {VELM_RUN_STEP(sig_his, s, t10), .when = each_minute, .activity = Activity::signal_optimisation},
    {VELM_RUN_STEP(psignal, s, 1), .activity = Activity::signal_heads},
    {VELM_RUN_STEP(pincident, s), .activity = Activity::incident_display},
};

// After the last tick: what the block left for the horizon second.
constexpr RunStep kHorizonSteps[] = {
    {VELM_RUN_STEP(detreset, s, t)},
    {VELM_RUN_STEP(det_sum, s, t)},
    {VELM_RUN_STEP(detreport, s, t), .activity = Activity::detectors, .guard = true},
    {.name = "periodic listings", .call = listings_due, .when = listing_period,
     .checkpoint = 201, .activity = Activity::listings, .own = true},
};
// clang-format on

} // namespace

void run_external_hooks(Sim& s, int t) {
    std::string when;
    charcon7(t, when, 1);
    // The run waits on each program, watching for a stop (the window's stop
    // key or a stop signal), for as long as it would wait for a trigger.
    CommandWatch watch;
    watch.limit_s = kControllerWaitS;
    watch.stop = [&s] { return s.subtim.stop_requested() || stop_signal() != 0; };
    for (int k = 1; k <= kAtmsPrograms; ++k) {
        if (s.atms.atmsfl(k) != 1) continue;
        std::string hook;
        charcon2(k, hook, 1);
        const std::string program = "interact\\atms" + hook.substr(1, 1);
        const std::string command = program + " " + when;
        wfree(s.units, kUnitRunLog, " ATMS Routine Call:", fmt_a(command, kAtmsNameChars));
        note_step(s, "atms");
        // The log keeps the program's short name; the host runs the file that
        // was found at start, which it would not find without ".exe".
        const CommandEnd end = s.platform.run_command(program + ".exe " + when, watch);
        if (end == CommandEnd::stopped) {
            // The run stops at the head of its next tick, as from anywhere.
            wfree(s.units, kUnitRunLog,
                  " Management program " + program + " ended at simulation second", t,
                  "- the run was asked to stop");
            return;
        }
        if (end == CommandEnd::overran) {
            // A controller that does not end would hold the run for good.
            for (const int unit : {kUnitRunLog, kUnitConsole})
                wfree(s.units, unit, " Error", kErrProgramOverran,
                      "management program " + program + " still running after", kControllerWaitS,
                      "s at simulation second", t, "- it was ended, and the run ends here");
            ++s.errcount.errt1;
            ++s.errcount.numerr;
            return;
        }
    }
}

std::span<const RunStep> per_second_steps() {
    return kPerSecondSteps;
}

std::span<const RunStep> horizon_steps() {
    return kHorizonSteps;
}

bool per_second(Sim& s) {
    return run_steps(s, per_second_steps()) == StepEnd::next;
}

} // namespace velm
