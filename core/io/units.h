#pragma once
// The unit table of one run: the model opens every file on a fixed unit number
// (inputs on 1 and 3, the run log on 9, the summary output on 10, ...), and
// every read and write goes through here. A run can keep its files in memory
// instead of on disk, which is how tests feed readers and look at reports.
// Every unit number of the program is declared here, and only here.
#include "core/platform/platform.h"

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velm {

// Output slot k of the master file (10 to 19 and 25) is written on unit k;
// the other units hold one file each, except unit 1, which serves one file at
// a time: the inputs while they are read and the files written whole.
inline constexpr int kUnitInput = 1;              // one file at a time, read or written whole
inline constexpr int kUnitSignals = 3;            // the signal-timing file, kept open
inline constexpr int kUnitConsole = 6;            // the process console
inline constexpr int kUnitMoveLog = 8;            // "moverr.out"
inline constexpr int kUnitRunLog = 9;             // "runerr.out"
inline constexpr int kUnitSummary = 10;           // summary output, master slot 10
inline constexpr int kUnitTripProbe = 15;         // trip records, master slot 15
inline constexpr int kUnitLinkProbe = 16;         // link and per-second records, master slot 16
inline constexpr int kUnitSliceTrees = 18;        // stored trees of each slice, master slot 18
inline constexpr int kUnitAssign = 21;            // "assign.out" (master slot 31)
inline constexpr int kUnitDetectorReport = 26;    // the current detector exchange report
inline constexpr int kUnitPlume = 27;             // plume output, master slot 27
inline constexpr int kUnitForecast = 29;          // forecast listing, master slot 29
inline constexpr int kUnitFuelParams = 30;        // the speed-based fuel model's parameters
inline constexpr int kUnitSubnet = 31;            // "subnet.out"
inline constexpr int kUnitDetectorOut = 32;       // "detector.out" in the output directory
inline constexpr int kUnitTimeSpace = 79;         // time-space records (master slot 30)
inline constexpr int kUnitCheckpoint = 100;       // "rep_err.out"
inline constexpr int kUnitPhevRate = 125;         // plug-in hybrid rate trace
inline constexpr int kUnitNbCode = 1000;          // queue-reward decision marker
inline constexpr int kUnitPauseFile = 1011;       // the pause request file
inline constexpr int kUnitCvEcho = 1100;          // connected-vehicle harmonisation echo
inline constexpr int kUnitHighway = 1122;         // "spd_highway.dat"
inline constexpr int kUnitPlatoon = 1234;         // "platoon.dat"
inline constexpr int kUnitPhevMode = 2598;        // plug-in hybrid mode trace
inline constexpr int kUnitLaneTargetTrace = 2599; // lane-targeting trace

namespace unit_register {
inline constexpr int kUnits[] = {
    kUnitInput,          kUnitSignals,   kUnitConsole,    kUnitMoveLog,    kUnitRunLog,
    kUnitSummary,        kUnitTripProbe, kUnitLinkProbe,  kUnitSliceTrees, kUnitAssign,
    kUnitDetectorReport, kUnitPlume,     kUnitForecast,   kUnitFuelParams, kUnitSubnet,
    kUnitDetectorOut,    kUnitTimeSpace, kUnitCheckpoint, kUnitPhevRate,   kUnitNbCode,
    kUnitPauseFile,      kUnitCvEcho,    kUnitHighway,    kUnitPlatoon,    kUnitPhevMode,
    kUnitLaneTargetTrace};
// The units of the output slots the run opens itself.
constexpr bool slot_unit(int u) {
    return (u >= 10 && u <= 19) || u == 25;
}
// No two entries share a number, and an entry on a slot unit is that slot's file.
constexpr bool one_file_per_unit() {
    for (int u : kUnits) {
        int same = 0;
        for (int v : kUnits) same += v == u ? 1 : 0;
        const bool slot_file =
            u == kUnitSummary || u == kUnitTripProbe || u == kUnitLinkProbe || u == kUnitSliceTrees;
        if (same != 1 || (slot_unit(u) && !slot_file)) return false;
    }
    return true;
}
static_assert(one_file_per_unit(), "two files on one unit");
} // namespace unit_register

// The name of a unit opened on the process's standard error.
inline constexpr std::string_view kStandardError = "standard error";

// A unit read while it holds no file open for reading, or written while it
// holds none open for writing: a fault of the program, not of its input.
class UnitNotReadable : public std::logic_error {
  public:
    explicit UnitNotReadable(int unit)
        : std::logic_error("unit " + std::to_string(unit) + " is not open for reading"),
          unit_(unit) {}
    int unit() const { return unit_; }

  private:
    int unit_;
};

class UnitNotWritable : public std::logic_error {
  public:
    explicit UnitNotWritable(int unit)
        : std::logic_error("unit " + std::to_string(unit) + " is not open for writing"),
          unit_(unit) {}
    int unit() const { return unit_; }

  private:
    int unit_;
};

class Units {
  public:
    Units();
    ~Units();
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

    // --- where files live -------------------------------------------------
    // From now on every file of this run lives in memory (tests).
    void use_memory_files();
    bool memory_files() const { return memory_; }
    // Puts a file into the file system (creating or replacing it): in memory
    // once use_memory_files() was called, else on disk.
    void put_file(std::string_view name, std::string_view text);
    // The whole text of a file, including what an open unit wrote so far.
    // Empty when the file does not exist.
    std::string file_text(std::string_view name) const;
    bool        exists(std::string_view name) const;
    // What tells this writing of a file from an earlier or later one (in
    // memory, the count of writes it was last written at); none when the
    // file does not exist.
    std::optional<FileStamp> stamp(std::string_view name) const;
    // The names of the files in a folder (without the folder), in no
    // particular order; none when there is no such folder.
    std::vector<std::string> files_in(std::string_view folder) const;
    // Deletes a file; false when there was none.
    bool remove(std::string_view name);
    // Replaces a file whole: the text goes to a temporary file beside it that
    // is renamed into place, so the old file stays intact until the new one is
    // complete. False (the old file untouched) when that fails.
    bool replace_file(std::string_view name, std::string_view text);
    // Why a file could not be created or replaced under the name (a folder
    // that does not exist or cannot be written, ...); empty when nothing
    // stands in the way, and always in memory.
    std::string write_obstacle(std::string_view name) const;
    // Why what stands under the name cannot be opened for reading as a file
    // (a folder, a device, a file without read permission, ...); empty when
    // nothing stands there or it is a readable file, and always in memory.
    std::string read_obstacle(std::string_view name) const;
    // Where a name that is a symbolic link to a file leads (link_to_file);
    // empty when it is none, and always in memory.
    std::string link_to_file(std::string_view name) const;
    // Holds the file against every other process (created when missing,
    // never emptied) until close_all(). False when another process holds it;
    // true also when no hold can be taken at all (a folder that cannot be
    // written). In memory every hold is granted.
    bool hold(std::string_view name);
    // The same hold on a folder, kept beside the file's: the output folder
    // of the run, so that two runs never write into one folder's reports.
    // True also when no hold can be taken (no such folder).
    bool hold_folder(std::string_view name);
    // Whether another run keeps such a hold on a file or folder (a hold of
    // this run counts too: ask only of what it does not hold); never in memory.
    bool held_elsewhere(std::string_view name) const;
    // How many names an existing file has (hard_links); 1 in memory.
    int names_of_file(std::string_view name) const;
    // Who keeps the hold on a file or folder (hold_holder), empty in memory.
    std::string holder(std::string_view name) const;

    // --- units ------------------------------------------------------------
    // Opens an existing file for reading; false when it does not exist or
    // cannot be read as a file (read_obstacle says why).
    bool open_read(int unit, std::string_view name);
    // Opens a file for writing, created or replaced (append keeps the text).
    bool open_write(int unit, std::string_view name, bool append = false);
    // Opens a unit whose lines go nowhere: for a report that cannot be
    // written where it is named while its writers still run.
    void open_discard(int unit);
    // Opens a unit on the process's standard error, as it is already open
    // (no file is opened for it): for a log that cannot be created where it
    // belongs. Its name is kStandardError.
    void open_standard_error(int unit);
    bool is_open(int unit) const;
    bool is_input(int unit) const;
    // The name a unit was opened with (as given, before native_path).
    std::string name(int unit) const;
    // The input stream of a unit opened for reading. Any other unit goes to
    // the read-fault handler, and UnitNotReadable is thrown if it returns or
    // none was set.
    std::istream& in(int unit);
    // What a run does on a read of a unit that is not open for reading.
    void on_read_fault(std::function<void(int unit)> handler) { read_fault_ = std::move(handler); }
    // Writes one line (a newline is added). Unit 6 is the console. Any other
    // unit that is not open for writing goes to the write-fault handler, and
    // UnitNotWritable is thrown if it returns or none was set.
    void line(int unit, std::string_view text);
    // Writes text without adding a newline.
    void put(int unit, std::string_view text);
    // What a run does on a write to a unit that is not open for writing.
    void on_write_fault(std::function<void(int unit)> handler) {
        write_fault_ = std::move(handler);
    }
    void flush(int unit);
    void close(int unit);
    void close_all();
    // Flushes every unit open for writing (the console too).
    void flush_all();

    // --- failed writes ----------------------------------------------------
    // A write, flush or close that the device refused (a full disk, a
    // file-size limit) leaves the file short: the unit's name is kept, once
    // per opening, until taken here, in the order the failures were seen.
    // The unit stays open and later writes to it are dropped.
    std::vector<std::string> take_write_failures();
    // True once a write to the unit failed since it was opened.
    bool write_failed(int unit) const;

    // The console sink for unit 6 (the process console by default).
    void set_console(std::function<void(std::string_view)> sink) { console_ = std::move(sink); }

  private:
    struct Open;
    std::ostream& out(int unit);
    // Notes a failed write of an open unit (its stream in a failed state).
    void check(Open& o);
    // Flushes and closes a unit's file, noting a failure.
    void finish(Open& o);

    bool memory_ = false;
    // In-memory files by native name. A unit writing a file holds its text too,
    // so a file removed while open takes the unit's later lines with it.
    std::map<std::string, std::shared_ptr<std::string>> files_;
    std::map<std::string, long long>                    written_at_; // in memory, by native name
    long long                                           writes_ = 0; // in memory, so far
    std::map<int, std::unique_ptr<Open>>                units_;
    std::function<void(std::string_view)>               console_;
    std::function<void(int)>                            read_fault_;
    std::function<void(int)>                            write_fault_;
    std::vector<std::string>                            write_failures_;
    int                                                 hold_ = -1; // the held file, -1: none
    int folder_hold_ = -1;                                          // the held folder, -1: none
};

} // namespace velm
