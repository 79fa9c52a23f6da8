// The input phase: from the run logs to the start of the time loop.
#include "core/driver/input_phase.h"

#include "core/base/profiler.h"
#include "core/base/run_files.h"
#include "core/control/control.h"
#include "core/cooperative/cooperative.h"
#include "core/demand/demand.h"
#include "core/display/display.h"
#include "core/driver/driver.h"
#include "core/driver/run_step.h"
#include "core/energy/energy.h"
#include "core/io/writers.h"
#include "core/movement/movement.h"
#include "core/network/network.h"
#include "core/reports/reports.h"
#include "core/routing/routing.h"

namespace velm {

namespace {

constexpr int kDistanceTreeSlot = 19;

// The run logs live in the working directory. When one cannot be created its
// lines go to the standard error the process already has (with a word and the
// reason on the console), so no message of the run is lost. A log that is a
// symbolic link to a file is not written through: the file may lie anywhere
// (the run then refuses it with its other reports).
void open_run_log(Sim& s, int unit, const char* name) {
    const std::string path = fixed_path(s, fixed_file(name, RunFileUse::written));
    const std::string link = s.units.link_to_file(path);
    const bool        other_names = s.units.names_of_file(path) > 1;
    if (link.empty() && !other_names && s.units.open_write(unit, path)) return;
    const std::string why = !link.empty() ? "it is a symbolic link to " + link
                            : other_names ? std::string("it has other names (hard links)")
                                          : s.units.write_obstacle(name);
    wfree(s.units, kUnitConsole, "[WARNING] ", name,
          " cannot be created" + (why.empty() ? std::string() : " (" + why + ")") +
              "; its lines go to " + std::string(kStandardError));
    s.units.open_standard_error(unit);
    if (unit == kUnitRunLog) s.mainrun.log_on_standard_error = true;
}

bool synthesis_on(const Sim& s) {
    return s.landuse.step8 == 1;
}

// The driver's own steps, each named for what it does.
StepEnd open_run_logs(Sim& s) {
    open_run_log(s, kUnitRunLog, kFileRunLog);
    open_run_log(s, kUnitMoveLog, kFileMoveLog);
    return StepEnd::next;
}

StepEnd no_link_costs(Sim& s) {
    s.mainrun.object1.fill(kNoLinkCost);
    return StepEnd::next;
}

StepEnd profiler_reset(Sim& s) {
    stim(s, kStimReset);
    return StepEnd::next;
}

// The banner zeroes the error counts: it runs also where a test replaces the
// calls out of the driver.
StepEnd banner(Sim& s) {
    VELM_STEP(setup, s, s.control.t, s.set1.simtim1, s.subtim.indstp);
    return StepEnd::next;
}

StepEnd clock_to_zero(Sim& s) {
    s.control.t = 0;
    return StepEnd::next;
}

StepEnd platooning_line(Sim& s) {
    wfree(s.units, kUnitConsole, "Platooning is Activated.");
    return StepEnd::next;
}

StepEnd input_done_lines(Sim& s) {
    wfree(s.units, kUnitRunLog, " ");
    wfree(s.units, kUnitRunLog, "    - Completed data input phase   ");
    wfree(s.units, kUnitRunLog, "   ");
    wfree(s.units, kUnitRunLog, "    - Initiating minimum path calculations ");
    wfree(s.units, kUnitSummary, "---------------------------------------------");
    wfree(s.units, kUnitSummary, "  ");
    wfree(s.units, kUnitSummary, " 200. Starting Minimum Path Calculations ");
    return StepEnd::next;
}

StepEnd simulation_start_lines(Sim& s) {
    wfree(s.units, kUnitRunLog, " ");
    wfree(s.units, kUnitRunLog, "    - Initiating simulation logic ");
    wfree(s.units, kUnitRunLog, " ");
    wfree(s.units, kUnitRunLog, " B. Simulation speed : ");
    wfree(s.units, kUnitRunLog);
    return StepEnd::next;
}

StepEnd no_pause_asked(Sim& s) {
    s.mainrun.nxt_ptime = kNoPauseAsked;
    return StepEnd::next;
}

bool platooning(const Sim& s) {
    return s.platoon.platoon_activation_flag == 1;
}

bool distance_listing(const Sim& s) {
    return s.pathnam.filuse[kDistanceTreeSlot] == 1;
}

// The phase, in its fixed order. A profiler call is named as the probe sees
// it, "stim(N)" with N its argument.
// clang-format off
constexpr RunStep kInputSteps[] = {
    {.name = "open_run_logs", .call = open_run_logs, .own = true},
    {.name = "no_link_costs", .call = no_link_costs, .own = true},
    {.name = "stim(0)", .call = profiler_reset, .own = true},
    {.name = "setup", .call = banner, .own = true},
    {VELM_RUN_STEP(readdata, s), .guard = true},
    {.name = "stim(110)", .activity = Activity::inputs, .own = true},

    // --- optional inputs and initialisers ---------------------------------------
    {VELM_RUN_STEP(initvid, s)},
    {VELM_RUN_STEP(rdtolplz, s)},
    {VELM_RUN_STEP(settolplz, s, 0)},
    {VELM_RUN_STEP(rdmacdst, s), .guard = true},
    {VELM_RUN_STEP(rdcmsdst, s), .guard = true},
    {VELM_RUN_STEP(readacci, s), .guard = true},
    {VELM_RUN_STEP(readbias, s), .guard = true},
    {VELM_RUN_STEP(rdsubnet, s, s.link2.mlnum), .guard = true},
    {VELM_RUN_STEP(rdpltdsp, s), .guard = true},
    {VELM_RUN_STEP(rdlanshf, s), .guard = true},
    {VELM_RUN_STEP(flanot, s, s.errcount.errt1), .guard = true},
    {VELM_RUN_STEP(dolanper, s), .guard = true},
    {VELM_RUN_STEP(rddetloc, s), .guard = true},
    {VELM_RUN_STEP(rdbusstp, s), .guard = true},
    {VELM_RUN_STEP(rdrmpmtr, s), .guard = true},
    {VELM_RUN_STEP(updatrmp, s, 0)},
    {VELM_RUN_STEP(rdlanebias, s)},
    {VELM_RUN_STEP(rdwrgtrn, s), .guard = true},
    {VELM_RUN_STEP(init_veh_param, s)},
    {VELM_RUN_STEP(rd_veh_param, s), .guard = true},
    {VELM_RUN_STEP(rdwvedat, s), .guard = true},
    {VELM_RUN_STEP(rdopsgap, s), .guard = true},
    {VELM_RUN_STEP(plumset, s, 1, 0)},
    {VELM_RUN_STEP(travelset, s, 1, 0)},
    {VELM_RUN_STEP(infuel, s, s.mainrun.temp)},
    {VELM_RUN_STEP(epaconv, s)},
    {.name = "stim(120)", .activity = Activity::optional_inputs, .own = true},
    {VELM_RUN_STEP(rdmxvhsp, s)},
    {VELM_RUN_STEP(rdlos, s)},
    {VELM_RUN_STEP(rd_atis, s)},
    {VELM_RUN_STEP(rd_grade, s)},
    {VELM_RUN_STEP(readfuel, s)},
    {VELM_RUN_STEP(deffuel, s)},
    {VELM_RUN_STEP(rdpdescr, s), .guard = true},
    {VELM_RUN_STEP(rdwindhd, s), .guard = true},
    {VELM_RUN_STEP(rdtrpgen, s), .guard = true},
    // rdmodshf's guard holds also when synthesis is off and it does not run.
    {VELM_RUN_STEP(rdmodshf, s), .when = synthesis_on, .guard = true},
    {VELM_RUN_STEP(trp_gen, s), .when = synthesis_on},
    {VELM_RUN_STEP(rd_ecodrive, s), .guard = true},
    {VELM_RUN_STEP(rdshctl, s), .guard = true},
    {VELM_RUN_STEP(rd_eccs, s), .guard = true},
    {VELM_RUN_STEP(rd_shql, s), .guard = true},
    {VELM_RUN_STEP(rd_nbsig, s), .guard = true},
    {VELM_RUN_STEP(rd_spdharmhw, s), .guard = true},
    {VELM_RUN_STEP(rd_divc, s), .guard = true},
    {VELM_RUN_STEP(rd_ecaccms, s), .guard = true},
    {VELM_RUN_STEP(rd_ola, s)},
    {VELM_RUN_STEP(init_highway_spdharm, s)},
    {VELM_RUN_STEP(turnperm, s)},
    {VELM_RUN_STEP_AT(builddis, 1)},
    {VELM_RUN_STEP_AT(builddis, 2)},

    // --- the distance-tree listing, at second 0 ----------------------------------
    {.name = "clock_to_zero", .call = clock_to_zero, .own = true},
    {VELM_RUN_STEP(pminpath, s, kDistanceTreeSlot, s.control.t, 1, 1, 1, kDistanceTrees),
     .when = distance_listing},
    {.name = "stim(150)", .activity = Activity::distance_trees, .own = true},

    // --- demand synthesis, then the departures ------------------------------------
    {VELM_RUN_STEP(slice_trees, s), .when = synthesis_on},
    {VELM_RUN_STEP(trp_dis, s), .when = synthesis_on},
    {VELM_RUN_STEP(mod_shf, s), .when = synthesis_on},
    {VELM_RUN_STEP(peaksprd, s), .when = synthesis_on},
    {VELM_RUN_STEP(genfile4, s), .when = synthesis_on},
    {VELM_RUN_STEP(genod, s)},
    {.name = "stim(130)", .activity = Activity::departures, .own = true},

    // --- external control and cooperative driving -----------------------------------
    {VELM_RUN_STEP(chkatms, s)},
    {VELM_RUN_STEP(read_dyn_lnk_spd_ctrl, s)},
    {VELM_RUN_STEP(platoon_activation, s)},
    {VELM_RUN_STEP(init_platoon, s), .when = platooning},
    {VELM_RUN_STEP(init_cd_platooning_data, s), .when = platooning},
    {.name = "platooning_line", .call = platooning_line, .when = platooning, .own = true},

    {VELM_RUN_STEP(vehpos7, s, 0, 1)},
    {.name = "input_done_lines", .call = input_done_lines, .own = true},
    {VELM_RUN_STEP(initial_trees, s), .guard = true},
    {.name = "stim(160)", .activity = Activity::initial_trees, .own = true},
    {.name = "simulation_start_lines", .call = simulation_start_lines, .own = true},

    // --- the first drawing and the state at second 0 --------------------------------
    {VELM_RUN_STEP(viewport, s, s.control.t)},
    {VELM_RUN_STEP(incid, s)},
    {VELM_RUN_STEP(plotnet, s, 1, 1)},
    {VELM_RUN_STEP(detreset, s, 0)},
    {VELM_RUN_STEP(tr_tree, s, 0, 0, 0)},
    {.name = "stim(170)", .activity = Activity::first_drawing, .guard = true, .own = true},

    // --- paths given from outside, then the assignment before the run ----------------
    {VELM_RUN_STEP_AT(read_f, 8), .guard = true},
    {VELM_RUN_STEP_AT(read_f, 9), .guard = true},
    {VELM_RUN_STEP(preassign, s), .guard = true},
    {VELM_RUN_STEP(forecast, s)},
    {VELM_RUN_STEP(pforecast, s, 0, 0)},
    {.name = "stim(180)", .activity = Activity::assignment, .own = true},
    {VELM_RUN_STEP(adjust, s, 1)},
    {.name = "stim(190)", .activity = Activity::loading_adjustment, .own = true},

    {VELM_RUN_STEP(setanim_spd, s, s.link2.mlnum)},
    {.name = "no_pause_asked", .call = no_pause_asked, .own = true},
};
// clang-format on

} // namespace

std::span<const RunStep> input_steps() {
    return kInputSteps;
}

} // namespace velm
