#pragma once
// The files of a run beside the master file's numbered slots: the one rule of
// a slot that names no file, where an input or output name leads, and every
// file a run reads or writes under a fixed name, with the folder it lives in.
// Each reader and writer takes its fixed name from here, so that the check
// made before a run writes anything (no report over a file the run reads, no
// two reports in one file) sees every file the run touches.
#include "core/model/sim.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velm {

// The one rule of every slot, input or output: a name that is empty or blank,
// or "none" in any mix of capitals, names no file. An unused input slot is
// not read (slots 1 to 5 must name a file: their reader refuses the run), an
// unused output slot is not written (slot 10 then writes "DEFAULT.U10").
bool slot_unused(std::string_view name);

// The file an input name leads to: the input folder (the master file's
// prefix, cut to its recorded length) followed by the name.
std::string input_path(const Sim& s, std::string_view name);

// The file an output name leads to: the output folder followed by the name
// without the blanks around it. Every report of the run is opened under it.
std::string output_path(const Sim& s, std::string_view name);

// Where a fixed-name file lives.
enum class RunFolder { input, output, working };
// Whether the run reads the file or writes it.
enum class RunFileUse { read, written };

struct FixedFile {
    const char* name;
    RunFolder   folder;
    RunFileUse  use;
    const char* what; // what the file is, as the run log names it
};

// --- files the run reads -------------------------------------------------------
inline constexpr char kFileErrorSwitches[] = "err_chk.dat";
inline constexpr char kFileTolls[] = "multi_objective_routing.dat";
inline constexpr char kFileRouteBias[] = "biasfact.dat";
inline constexpr char kFileMacroDistances[] = "macrdist.dat";
inline constexpr char kFileSignLags[] = "cms_lag.dat";
inline constexpr char kFileSubnet[] = "subnet.dat";
inline constexpr char kFileDispersion[] = "plt_dsp.dat";
inline constexpr char kFileLaneBias[] = "lanebias.dat";
inline constexpr char kFileWrongTurns[] = "wrg_turn.dat";
inline constexpr char kFilePedestrians[] = "pedes_cr.dat";
inline constexpr char kFileVehicleParams[] = "veh_parameters.dat";
inline constexpr char kFileMaxAccelerations[] = "maxi_acc.dat";
inline constexpr char kFileLaneChange[] = "lanechange.dat";
inline constexpr char kFileOpposingGaps[] = "ops_gaps.dat";
// In the input folder the fuel and emission coefficients, in the working
// folder the speed-based model's environmental parameters.
inline constexpr char kFileFuelEmissions[] = "fuelemis.dat";
inline constexpr char kFileFuelFactors[] = "fuel.fac";
inline constexpr char kFileWind[] = "windhead.dat";
inline constexpr char kFileClassSpeeds[] = "mxvehspd.dat";
inline constexpr char kFileLosGroups[] = "lnklos.dat";
inline constexpr char kFileGrades[] = "lnkgrade.dat";
inline constexpr char kFileAtis[] = "atis_msg.dat";
inline constexpr char kFileTripGeneration[] = "trp_gen.dat";
inline constexpr char kFileModeSplit[] = "mod_shf.dat";
inline constexpr char kFileEcoDrive[] = "ecodrive.dat";
inline constexpr char kFileEcoAdvice[] = "ecaccms.dat";
inline constexpr char kFileEcoCruise[] = "input_eccs.dat";
inline constexpr char kFileCruiseFuel[] = "emission.dat";
inline constexpr char kFileCruiseAlpha[] = "kzcpfm_config.dat";
inline constexpr char kFilePlatoon[] = "platoon.dat";
inline constexpr char kFileLaneTargets[] = "ola.dat";
inline constexpr char kFileSpeedSchedule[] = "spd_ctrl.dat";
inline constexpr char kFileQueueReward[] = "input_NBsig.dat";
inline constexpr char kFileDetectorHarmonisation[] = "shcontrol.dat";
inline constexpr char kFileLearnedHarmonisation[] = "input_shql.dat";
inline constexpr char kFileLearnedTable[] = "shql_table.dat";
inline constexpr char kFileLearnedVisits[] = "shql_ar.dat";
inline constexpr char kFileHighwayHarmonisation[] = "spd_highway.dat";
inline constexpr char kFileDistributedControl[] = "input_divc.dat";
inline constexpr char kFileConnectedHarmonisation[] = "input_SpdHarmHw.dat";
inline constexpr char kFileCrashRates[] = "accirate.dat";
inline constexpr char kFileFutureWeights[] = "fut_wght.dat";
inline constexpr char kFileSignalsSwitch[] = "signals.dat";
inline constexpr char kFileSignalTrigger[] = "interact\\sigtrig.trg";
inline constexpr char kFilePauseRequest[] = "pause.vlm";
inline constexpr char kFileBatchList[] = "batch.vlm";

// --- files the run writes ------------------------------------------------------
// The summary output of a master file whose slot 10 names no file, and the
// names slots 28, 30 and 31 take when the master file ends before them.
inline constexpr char kFileDefaultSummary[] = "DEFAULT.U10";
inline constexpr char kFileDefaultGlobalSummary[] = "summary.out";
inline constexpr char kFileDefaultTimeSpace[] = "timespac.out";
inline constexpr char kFileDefaultAssignment[] = "assign.out";
inline constexpr char kFileRunLog[] = "runerr.out";
inline constexpr char kFileMoveLog[] = "moverr.out";
inline constexpr char kFileCheckpoint[] = "rep_err.out";
inline constexpr char kFileEnRoute[] = "en-route.out";
inline constexpr char kFileDetectorReport[] = "detector.out";
inline constexpr char kFileDetectorTrigger[] = "interact\\dettrig.trg";
inline constexpr char kFileSubnetTrace[] = "subnet.out";
inline constexpr char kFileQueueRewardMarker[] = "NB_output_Code.txt";
inline constexpr char kFileConnectedEcho[] = "SpdHarmHw_output_Code.txt";
inline constexpr char kFileLaneTargetTrace[] = "lane_targeting_trace.txt";
inline constexpr char kFilePhevModeTrace[] = "phev_mode_trace.txt";
inline constexpr char kFilePhevRateTrace[] = "phev_rate_trace.txt";

// Every fixed-name file of a run. The learned tables of the weaving
// harmonisation are read from the input folder and written, learned on, into
// the output folder.
inline constexpr FixedFile kFixedFiles[] = {
    {kFileErrorSwitches, RunFolder::input, RunFileUse::read, "option switches"},
    {kFileTolls, RunFolder::input, RunFileUse::read, "routing costs and tolls"},
    {kFileRouteBias, RunFolder::input, RunFileUse::read, "route-cost bias factors"},
    {kFileMacroDistances, RunFolder::input, RunFileUse::read, "macro distances"},
    {kFileSignLags, RunFolder::input, RunFileUse::read, "message-sign lags"},
    {kFileSubnet, RunFolder::input, RunFileUse::read, "subnetwork trace links"},
    {kFileDispersion, RunFolder::input, RunFileUse::read, "driver dispersion"},
    {kFileLaneBias, RunFolder::input, RunFileUse::read, "lane bias"},
    {kFileWrongTurns, RunFolder::input, RunFileUse::read, "wrong-turn probabilities"},
    {kFilePedestrians, RunFolder::input, RunFileUse::read, "pedestrian crossings"},
    {kFileVehicleParams, RunFolder::input, RunFileUse::read, "vehicle-type parameters"},
    {kFileMaxAccelerations, RunFolder::input, RunFileUse::read, "maximum accelerations"},
    {kFileLaneChange, RunFolder::input, RunFileUse::read, "lane-change parameters"},
    {kFileOpposingGaps, RunFolder::input, RunFileUse::read, "opposing-flow gaps"},
    {kFileFuelEmissions, RunFolder::input, RunFileUse::read, "fuel and emission coefficients"},
    {kFileFuelEmissions, RunFolder::working, RunFileUse::read, "environmental parameters"},
    {kFileFuelFactors, RunFolder::working, RunFileUse::read, "fuel factors"},
    {kFileWind, RunFolder::input, RunFileUse::read, "wind stations"},
    {kFileClassSpeeds, RunFolder::input, RunFileUse::read, "maximum speed per class"},
    {kFileLosGroups, RunFolder::input, RunFileUse::read, "level-of-service groups"},
    {kFileGrades, RunFolder::input, RunFileUse::read, "link grades"},
    {kFileAtis, RunFolder::input, RunFileUse::read, "traveller messages"},
    {kFileTripGeneration, RunFolder::input, RunFileUse::read, "trip-generation rates"},
    {kFileModeSplit, RunFolder::input, RunFileUse::read, "mode split and peak spreading"},
    {kFileEcoDrive, RunFolder::input, RunFileUse::read, "eco-driving approaches"},
    {kFileEcoAdvice, RunFolder::input, RunFileUse::read, "eco speed advice"},
    {kFileEcoCruise, RunFolder::input, RunFileUse::read, "eco cruise control"},
    {kFileCruiseFuel, RunFolder::input, RunFileUse::read, "eco cruise fuel coefficients"},
    {kFileCruiseAlpha, RunFolder::input, RunFileUse::read, "power-model fuel polynomials"},
    {kFilePlatoon, RunFolder::input, RunFileUse::read, "platooning"},
    {kFileLaneTargets, RunFolder::input, RunFileUse::read, "lane targeting"},
    {kFileSpeedSchedule, RunFolder::input, RunFileUse::read, "scheduled link speeds"},
    {kFileQueueReward, RunFolder::input, RunFileUse::read, "queue-reward signal control"},
    {kFileDetectorHarmonisation, RunFolder::input, RunFileUse::read,
     "detector-based speed harmonisation"},
    {kFileLearnedHarmonisation, RunFolder::input, RunFileUse::read, "learned speed harmonisation"},
    {kFileLearnedTable, RunFolder::input, RunFileUse::read, "learned table"},
    {kFileLearnedVisits, RunFolder::input, RunFileUse::read, "learned visit counts"},
    {kFileHighwayHarmonisation, RunFolder::input, RunFileUse::read, "highway speed harmonisation"},
    {kFileDistributedControl, RunFolder::input, RunFileUse::read,
     "distributed intersection control"},
    {kFileConnectedHarmonisation, RunFolder::input, RunFileUse::read,
     "connected-vehicle speed harmonisation"},
    {kFileCrashRates, RunFolder::working, RunFileUse::read, "crash rates"},
    {kFileFutureWeights, RunFolder::working, RunFileUse::read, "future-cost weights"},
    {kFileSignalsSwitch, RunFolder::working, RunFileUse::read, "external signal control switch"},
    {kFileSignalTrigger, RunFolder::working, RunFileUse::read, "external controller's trigger"},
    {kFilePauseRequest, RunFolder::working, RunFileUse::read, "pause request"},
    {kFileBatchList, RunFolder::working, RunFileUse::read, "batch list"},
    {kFileRunLog, RunFolder::working, RunFileUse::written, "run log"},
    {kFileMoveLog, RunFolder::working, RunFileUse::written, "movement log"},
    {kFileCheckpoint, RunFolder::working, RunFileUse::written, "checkpoint trace"},
    {kFileEnRoute, RunFolder::output, RunFileUse::written, "list of vehicles en route"},
    {kFileDetectorReport, RunFolder::output, RunFileUse::written, "detector report"},
    {kFileDetectorTrigger, RunFolder::working, RunFileUse::written, "detector trigger"},
    {kFileSubnetTrace, RunFolder::output, RunFileUse::written, "subnetwork trace"},
    {kFileQueueRewardMarker, RunFolder::output, RunFileUse::written, "queue-reward control marker"},
    {kFileConnectedEcho, RunFolder::output, RunFileUse::written,
     "connected-vehicle harmonisation echo"},
    {kFileLearnedTable, RunFolder::output, RunFileUse::written, "learned table"},
    {kFileLearnedVisits, RunFolder::output, RunFileUse::written, "learned visit counts"},
    {kFileLaneTargetTrace, RunFolder::working, RunFileUse::written, "lane-targeting trace"},
    {kFilePhevModeTrace, RunFolder::working, RunFileUse::written, "plug-in hybrid mode trace"},
    {kFilePhevRateTrace, RunFolder::working, RunFileUse::written, "plug-in hybrid rate trace"},
};

// The file a fixed-name file of this run leads to.
std::string fixed_path(const Sim& s, const FixedFile& f);
// The entry of kFixedFiles of the file `name` the run uses as `use`; a name
// the list does not hold is a fault of the program (std::logic_error).
const FixedFile& fixed_file(std::string_view name, RunFileUse use);

// --- the exchange folder of the external control -----------------------------
// In the working folder, beside the trigger files above, the run starts and
// reads files of the exchange folder whatever their number: the management
// programs "atms1.exe" to "atms5.exe", the controller's signal state files
// "tNNNNNNN.sig" (N a digit) and the per-plan signal files "signals.*", and it
// writes the detector exchange reports "tNNNNNNN.det".
inline constexpr char kExchangeFolder[] = "interact";

struct ExchangeFile {
    RunFileUse  use;  // read (or started) by the run, or written by it
    const char* what; // what the file is, as the run log names it
};

// What a file of the exchange folder named `file_name` (without its folder)
// is to the run; none for a name of no such shape.
std::optional<ExchangeFile> exchange_file(std::string_view file_name);

// The number a numbered exchange file's name stands for ("t", seven digits,
// then `ending`: t0000600.sig is 600); -1 for any other name.
int exchange_file_number(std::string_view name, std::string_view ending);

} // namespace velm
