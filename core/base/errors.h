#pragma once
// Error reporting shared by every reader, check and run-time routine: the
// reader epilogue `listerr`, the message box `pop_box`, `fatal_error` and the
// checkpoint trace `rep_err`. Lines go to the run log "runerr.out" (unit 9)
// and, for completed files, to the summary output (unit 10).
#include "core/model/sim.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velm {

// Thrown by fatal_error. The run driver catches it where the run's stages
// meet, and the run ends as every run with fatal errors does: the run
// summary (of what was reached), the termination box, every file closed.
class FatalRunError : public std::runtime_error {
  public:
    FatalRunError() : std::runtime_error("VELMORANTIS TERMINATION REPORT") {}
};

// What a reader was doing when it stopped (listerr's typerr).
enum ReadStage : int {
    kReadComplete = 0,  // the whole file was read
    kReadOpen = 1,      // opening: "ERROR 1020"
    kReadTitle = 2,     // the title line: "ERROR 1021"
    kReadData = 3,      // a data line (bad value or early end): "ERROR 1022"
    kReadOutOfData = 4, // "ERROR 1023"
};

// The file number under which the fixed-name optional files of the input
// directory ("ops_gaps.dat", "veh_parameters.dat") are listed: they have no
// master slot, and 0 would name the master file.
inline constexpr int kFixedNameFile = 99;

// The reader epilogue. filnam: the name as the master file gives it; filnum:
// the master slot (0 for the master file); line: the line being read;
// typerr: a ReadStage (other values write nothing); errnum: the counter to
// raise (callers pass s.errcount.numerr).
void listerr(Sim& s, std::string_view filnam, int filnum, int line, int typerr, int& errnum);

// Hands a message box (title and iy1 lines, 1..10) to the front end, or
// without one shows it on the console, its title framed and each line on a
// line of its own. The title comes back with "*" after its last non-blank.
void pop_box(Sim& s, int iy1, std::string& title, std::span<const std::string> mes);

// The fatal errors of the run, each counted once: a required file whose
// reader stopped is in errt1 twice (where the reader stopped and for the
// file), and is shown as one error.
int fatal_errors(const Sim& s);

// Ends the run where it stands, counted as a fatal error (throws
// FatalRunError); the caller has named the error in the run log.
[[noreturn]] void fatal_error(Sim& s);

// An output file that could not be created where the run was told to write
// it: the run log names it (after the caller's own line), with `why` when
// given, and it counts among the run's errors (numerr, and errt2, the count
// of reports not written, which the run summary adds to its error count)
// without stopping the run; the exit status then says some reports were not
// written. A file is named and counted once, however often it fails.
void output_not_written(Sim& s, std::string_view name, std::string_view why = {});

// An error of an optional input that the run goes on without (a file that
// cannot be read whole, a record or value refused, a reference to something
// the network does not code), after the caller's run-log line naming file,
// line and value: counted among the run's errors (numerr, and errt3, which the
// run summary adds to its error count), so that the run ends with a status of
// its own instead of looking like a clean one.
void optional_input_error(Sim& s);

// Checkpoint trace into "rep_err.out": only the latest call is kept.
void rep_err(Sim& s, int t10, int iflag, std::span<std::string> mes);

} // namespace velm
