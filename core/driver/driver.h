#pragma once
// Entries of the run driver that the hosting programs and other subsystems
// call: the core-thread entry, the main routine, the console entry, and the
// master-file reading with the numbered output files.
#include "core/model/sim.h"

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace velm {

// The desktop program's core-thread entry: runs "Default_Master_File.master".
void velmorantis_main_file_input(Sim& s);

// One simulation run of the master file named by s.master.mastfile: run logs,
// banner, input phase, time loop, end of run. g1 is 1 for a single run and 0
// for a run of a batch list; the run does not depend on it.
void velmorantis(Sim& s, int g1);

// Zeroes t, simtim1 and the error counters, sets indstp to the step mode the
// host chose for the start (free running unless it chose one), and writes the
// capacity banner to the run log.
void setup(Sim& s, int& t, int& simtim1, std::atomic<int>& indstp);

// Reads the master file, the option switches, opens the numbered output files
// and reads the numbered input files 1 to 7.
void readdata(Sim& s);

// A master-file error found by a value check: its two run-log lines (" FATAL
// ERROR", the code), counted as a fatal error.
void master_check_error(Sim& s, int code);

// Compares every report the run writes (the named output slots and the
// program's fixed-name files) as a file with every other one and with every
// file the run reads (the master file, the named input slots, the
// fixed-name inputs), and looks at what stands under each report's name: a
// link to another file, or an existing file of the input folder that is
// none of the program's reports. Each match is a fatal master-file error
// naming both; the number of matches.
int check_report_names(Sim& s);

// Tries the folder and file of every named report and of the list of
// vehicles en route: each that cannot be written is said on the console and
// in the run log and counted as a report not written. Their number.
int check_report_folders(Sim& s);

// A run holds its output folder from the moment its master file has named it
// to its end, as it holds its working folder: two runs whose master files
// name one output folder would write into each other's reports. False when
// another run holds it: the run log and the console (or the window) name the
// folder and, where it can be told, the run that holds it; the run counts a
// fatal error and ends before it writes a report, with status 8.
bool claim_output_folder(Sim& s);

// A report of another run is that run's as much as its output folder is: a
// report that leads into another run's held output folder, onto a file
// another run holds, or onto another run's run log or movement log refuses
// the run as claim_output_folder does (status 8), before it writes a report.
bool claim_report_files(Sim& s);

// Refuses a run that would write where another run writes: the run log
// says `why`, the console (or the window) `why` and `remedy`; a fatal error
// is counted and the run ends with status 8.
void refuse_busy(Sim& s, const std::string& why, const std::string& remedy);

// Who holds a file or folder another run holds, as a refusal adds it; empty
// when that cannot be told.
std::string held_by(const Sim& s, std::string_view name);

// Opens the summary output (slot 10) and slots 11 to 19 and 25 in the output
// directory, writes the summary output's banner, and creates the file of
// every other named report (empty until its writer fills it).
void filename(Sim& s);

// Reads and checks the numbered input files 1 to 7 in their fixed order, each
// step behind the fatal-error guard (the second half of readdata).
void read_numbered_inputs(Sim& s);

// --- console entry -----------------------------------------------------------

// What the console entry needs from the program that hosts it.
struct ConsoleHost {
    // A fresh run state: every run, and the console entry itself, gets its own.
    std::function<std::unique_ptr<Sim>()> new_sim;
    // The run itself (velmorantis unless a test records the runs instead).
    std::function<void(Sim&, int)> run = velmorantis;
};

// Exit statuses of the console entry.
inline constexpr int kExitCompleted = 0;      // every run ended without fatal errors
inline constexpr int kExitFatal = 1;          // a run ended with fatal errors
inline constexpr int kExitNoRun = 2;          // nothing was run (no master file, bad batch list)
inline constexpr int kExitReportsLost = 3;    // completed, but some reports were not written
inline constexpr int kExitTripsLost = 4;      // completed, but trips were lost without a path
inline constexpr int kExitNoSignalStates = 5; // under external signal control, no state ever read
inline constexpr int kExitStopped = 6;        // stopped before its horizon (a stop signal)
inline constexpr int kExitInputErrors = 7;    // completed, but optional inputs held errors
inline constexpr int kExitBusy = 8; // not run: another run is using the working or output folder

// What an exit status means, in a few words (the usage and the console's
// last line of a run say it).
std::string_view exit_meaning(int status);

// The console program's usage: its options, its exit statuses and where the
// documentation is.
std::string usage_text();

// The exit status of one finished run: a run not started (another run in its
// working folder, a master file that is a run log) first, then fatal errors,
// then a stop before
// the horizon, then a run under external signal control that never read a
// state, then lost reports, then lost trips, then errors in optional inputs
// (seconds under external control without a usable state file among them).
int run_status(const Sim& s);

// The master-file name that follows the last "--master" of the arguments, or
// an empty name when there is none.
std::string read_cmdl_masterfile(std::span<const std::string> args);

// Threads a class tree build may spread its destinations over, from the last
// "--tree-threads N" of the arguments: 1 without one, 0 when N is not a whole
// number from 1 to kMaxTreeThreads. The trees are the same for every N.
inline constexpr int kMaxTreeThreads = 64;
int                  read_cmdl_tree_threads(std::span<const std::string> args);

// True when the arguments hold "--traces": every run then writes its trace
// files (lane targeting, plug-in hybrid modes) beside its run log.
bool read_cmdl_traces(std::span<const std::string> args);

// The console entry: "--master NAME" runs NAME once; without it the list
// "batch.vlm" in the working directory is run file by file. "--tree-threads N"
// sets the tree-build threads of every run, "--traces" asks every run for its
// trace files. "--help" (or "-h") prints the usage and returns 0; any other
// argument, or an option without its value, prints the usage and returns
// kExitNoRun. The console says when each run has finished: its status, the
// trips completed and where its run log is.
int velmorantis_main(std::span<const std::string> args, const ConsoleHost& host);

} // namespace velm
