#pragma once
// The small portable layer for what the host lacks or what tests must replace:
// backslash paths, running an external command, the processor-time clock,
// and whole-second sleep (the console is unit 6 of the unit table). Each service is a replaceable
// function so that tests neither sleep nor spawn processes.
#include <functional>
#include <string>
#include <string_view>

namespace velm {

// Turns the backslash separators of the model's file names into the host's
// separator. Used only where a file is opened, tested or removed, so texts in
// the run log keep the names as the user wrote them.
std::string native_path(std::string_view name);

// True when the (model) name is an existing regular file of the host.
bool file_exists(std::string_view name);

// True when two (model) names denote the same file: the same path once "."
// and ".." are resolved, or, on the host, the same existing file reached by
// different paths.
bool same_file(std::string_view a, std::string_view b);

// The name as an absolute path of the host (for the console to show where a
// file is); the name itself when the working folder cannot be told.
std::string absolute_path(std::string_view name);

// Deletes a file of the host; false when there was none. Stands in for the
// command interpreter's "erase".
bool remove_file(std::string_view name);

// Why a file could not be created or replaced under this (model) name, in a
// few words ("its folder does not exist", "it is a folder", ...); empty when
// nothing stands in the way. Tells nothing about a full disk.
std::string write_obstacle(std::string_view name);

// Where a (model) name that is a symbolic link to a file leads, as the link
// says: to a regular file, or to nothing yet (a write would create it).
// Empty when the name is no link, or a link to a device or a pipe.
std::string link_to_file(std::string_view name);

// What tells one writing of a file from another: its modification time (ns),
// its file number and its size. A file written again gets another stamp,
// whatever it holds.
struct FileStamp {
    long long          time = 0;
    unsigned long long id = 0;
    long long          size = 0;
    bool               operator==(const FileStamp&) const = default;
};

// The stamp of an existing file of the host; false when there is none.
bool file_stamp(std::string_view name, FileStamp& stamp);

// Why what stands under this (model) name cannot be read as a file, in a few
// words ("it is a folder", "it cannot be read: Permission denied", ...);
// empty when nothing stands there (a missing file) or it is a readable file.
std::string read_obstacle(std::string_view name);

// An exclusive hold on a file of the host (created when missing, never
// emptied) that other processes asking for it see, kept until released or
// the process ends, however it ends.
enum class FileHold { held, busy, unavailable };
// Takes the hold: `busy` when another process keeps one on the file,
// `unavailable` when the file cannot be opened (no hold then). `handle` is
// what release_file() gives back, -1 without a hold.
FileHold hold_file(std::string_view name, int& handle);
// The same hold on a folder (nothing is created in it): `unavailable` when
// there is no such folder or it cannot be opened.
FileHold hold_folder(std::string_view name, int& handle);
void     release_file(int& handle);
// Whether another process keeps such a hold on the file or folder (a hold of
// this process taken through another handle counts too); false when nothing
// stands under the name or it cannot be opened. Nothing is created.
bool held_elsewhere(std::string_view name);
// Readies a named pipe for writing: a pipe that no program reads would hold
// whoever opens it until one does, so it is refused at once (false). For a
// pipe that has a reader, `handle` keeps a write end open while the caller
// opens it (release_file gives it back); -1 for anything else.
bool pipe_ready(std::string_view name, int& handle);
// How many names the existing file under this (model) name has (its hard
// links); 0 when there is none or it is no regular file.
int hard_links(std::string_view name);
// The process that keeps the hold on a file or folder, in a few words
// ("process 4711, velmorantis --master a.master, working folder /runs/a");
// empty when it cannot be told.
std::string hold_holder(std::string_view name);

// How a command's run ended.
enum class CommandEnd {
    finished,    // it ran to its end (its exit status is not used)
    not_started, // the program could not be started
    stopped,     // the run was asked to stop meanwhile: the program was ended
    overran,     // it ran longer than its limit: it was ended
};

// What a command is watched for while the run waits on it.
struct CommandWatch {
    int                   limit_s = 0; // s the program may run; 0: no limit
    std::function<bool()> stop;        // true once the run is asked to stop
};

// Runs a command line such as "interact\atms1      60" and waits for it. The
// text holds no shell syntax: the program (a native path) is split from its
// blank-separated arguments and started without a shell, in a process group
// of its own. Trailing blanks are removed first. While it runs, the watch is
// looked at every few milliseconds: when the run is asked to stop or the
// program outlives its limit, the program and everything it started are
// ended (asked to terminate, then killed after a short grace) and waited
// for, so none is left running. The interpreter's own "erase" (or "del")
// deletes the named files instead of starting a program.
CommandEnd run_command_line(std::string_view command, const CommandWatch& watch = {});

// Kills the process group of the command being waited on, if any, at once.
// Safe inside a signal handler: the program ends before the process does.
void end_running_command() noexcept;

// Elapsed time in microseconds since the first read in this process, from the
// monotonic clock, which is read without a system call.
long long run_clock_us();

// The same elapsed time in whole centiseconds: the profiler reads it about
// twenty times a tick.
long run_clock_cs();

// Sleeps whole seconds.
void sleep_seconds(int seconds);

struct Platform {
    std::function<CommandEnd(std::string_view, const CommandWatch&)> run_command = run_command_line;
    std::function<long()>    cpu_clock = run_clock_cs; // the profiler's clock, cs
    std::function<void(int)> sleep = sleep_seconds;
    // Short waits in microseconds for a watched run: when set, a held run
    // polls its step word every kHoldPollMs and pacing sleeps until the next
    // tick is due on `fine_clock` instead of reading the clock until it is;
    // null (the console and the tests of whole-second waits): `sleep` and a
    // clock loop serve.
    std::function<void(long long)> wait_us;
    // The clock a watched run's pacing sleeps by, in microseconds.
    std::function<long long()> fine_clock = run_clock_us;
};

inline constexpr int kHoldPollMs = 20;

// Sleeps the given microseconds.
void sleep_microseconds(long long us);

} // namespace velm
