// The entries that start a run: the desktop program's core-thread entry, the
// main routine, and the console entry with its batch list.
#include "core/control/speed_harmonisation.h"
#include "core/driver/driver.h"

#include "core/base/errors.h"
#include "core/base/run_files.h"
#include "core/base/run_text.h"
#include "core/base/unit_faults.h"
#include "core/driver/end_of_run.h"
#include "core/driver/input_phase.h"
#include "core/driver/run_control.h"
#include "core/driver/time_loop.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velm {

namespace {

constexpr std::string_view kDesktopMaster = "Default_Master_File.master";
constexpr std::string_view kBatchList = kFileBatchList;
constexpr int              kMaxBatchRuns = 10000;

// A run starts from clean run-wide settings, whatever an earlier run of the
// same state left behind (readers reset their own tables before reading).
void start_clean(Sim& s) {
    s.control.t = 0;
    s.control.t10 = 0;
    s.subtim.stopped_at = -1;
    s.set1.tremet.zero();
    s.set1.trefrq.zero();
    s.set1.trnd.zero();
    s.set1.simtim1 = 0;
    s.set1.simtim10 = 0;
    // The threads a tree build may use are the caller's choice for the run
    // (--tree-threads), not something an earlier run left.
    const int tree_threads = s.trees.threads;
    s.trees = mod_trees{};
    s.trees.threads = tree_threads;
    s.errcount = mod_errcount{};
    s.filenam.mastitle.clear();
    s.filenam.path1.clear();
    s.filenam.path2.clear();
    s.filenam.files.clear();
    s.filenam.ftitle.clear();
    s.pathnam.reset();
    s.mainrun.reset();
}

// Shows why a run was not started: in the window, or on the console.
void refuse(Sim& s, RunRefusal why, const std::string& reason, const std::string& remedy) {
    s.mainrun.refused = why;
    std::string                    title = "VELMORANTIS RUN NOT STARTED";
    const std::vector<std::string> lines = {
        "The run of " + std::string(trim_right(s.master.mastfile)) + " was not started:", reason,
        "", remedy};
    pop_box(s, static_cast<int>(lines.size()), title, lines);
}

// A run owns the run log of its working folder while it runs: a second run
// there would empty it and write into it too, and a master file that is one
// of the logs would be emptied before it is read. False, with the reason
// shown, when the run must not start; nothing has been written then.
bool claim_working_folder(Sim& s) {
    const std::string master(trim_right(s.master.mastfile));
    for (const char* log : {kFileRunLog, kFileMoveLog}) {
        if (master.empty() || !same_file(master, log)) continue;
        refuse(s, RunRefusal::master_is_log,
               "it is the run's own log " + std::string(log) + ", which every run empties first",
               "Name the master file differently");
        return false;
    }
    if (!s.units.hold(kFileRunLog)) {
        refuse(s, RunRefusal::busy,
               "another run is running in this working folder (its run log " +
                   std::string(kFileRunLog) + " is in use)" + held_by(s, kFileRunLog),
               "Wait for that run to end, or run from another folder");
        return false;
    }
    return true;
}

} // namespace

std::string held_by(const Sim& s, std::string_view name) {
    const std::string who = s.units.holder(name);
    return who.empty() ? std::string() : "; it is held by " + who;
}

void refuse_busy(Sim& s, const std::string& why, const std::string& remedy) {
    wfree(s.units, kUnitRunLog, " FATAL ERROR");
    wfree(s.units, kUnitRunLog, " Not run: " + why + "; nothing of this run is written there");
    s.errcount.errt1 += 1;
    s.errcount.numerr += 1;
    refuse(s, RunRefusal::busy, why, remedy);
}

bool claim_output_folder(Sim& s) {
    const std::string prefix = output_path(s, "");
    const std::string folder = prefix.empty() ? std::string(".") : prefix;
    if (s.units.hold_folder(folder)) return true;
    const std::string shown = prefix.empty() ? "the working folder" : "the output folder " + prefix;
    refuse_busy(s, "another run is writing its reports into " + shown + held_by(s, folder),
                "Wait for that run to end, or give this run an output folder of its own");
    return false;
}

void velmorantis_main_file_input(Sim& s) {
    s.master.mastfile = std::string(kDesktopMaster);
    velmorantis(s, 1);
}

namespace {

// Runs one stage of a run; false also when a fatal error ended the run in
// it. The error was counted and named in the run log where it was met, and
// the run ends from here as every run with fatal errors does.
template <class Stage> bool until_fatal(Stage&& stage) {
    try {
        return stage();
    } catch (const FatalRunError&) {
        return false;
    }
}

} // namespace

void velmorantis(Sim& s, int g1) {
    (void)g1; // single run or batch member: the run is the same
    route_unit_faults(s);
    start_clean(s);
    if (!claim_working_folder(s)) return;
    if (until_fatal([&s] { return run_input_steps(s, input_steps()); })) {
        const bool ended = until_fatal([&s] { return time_loop(s); });
        shql_save(s); // learning carries over, whatever ended the loop
        // A stopped run reports the second it reached; a fatal error none.
        if (ended || s.subtim.stopped_at >= 0)
            until_fatal([&s] {
                end_of_run_reports(s);
                return true;
            });
    }
    run_summary(s);
}

std::string_view exit_meaning(int status) {
    switch (status) {
    case kExitCompleted:
        return "the run completed and wrote every report";
    case kExitFatal:
        return "fatal input or run-time errors; runerr.out says why";
    case kExitNoRun:
        return "nothing was run: no master file, no usable batch.vlm, a bad option, or a master "
               "file that is a run log";
    case kExitReportsLost:
        return "completed, but some reports could not be written";
    case kExitTripsLost:
        return "completed, but trips were lost without a path";
    case kExitNoSignalStates:
        return "under external signal control, and no controller state was ever read";
    case kExitStopped:
        return "stopped before its horizon by SIGTERM, SIGINT or SIGHUP (or its window closed)";
    case kExitInputErrors:
        return "completed, but an optional input held errors";
    case kExitBusy:
        return "not run: another run is running in the same working folder or writing into "
               "the same output folder";
    default:
        return "unknown status";
    }
}

std::string usage_text() {
    std::string text =
        "Usage: velmorantis --master FILE [--tree-threads N] [--traces]\n"
        "       velmorantis [--tree-threads N] [--traces]   (runs the list in ./batch.vlm)\n"
        "       velmorantis --help\n"
        "\n"
        "Run it from the master file's folder: the names inside the master file are\n"
        "relative to the working folder, where the run log runerr.out is written.\n"
        "\n"
        "Options:\n"
        "  --master FILE      run the master file FILE once (the last one given counts)\n"
        "  --tree-threads N   each class tree build works on N destinations at once,\n"
        "                     1 to 64 (default 1); the trees are the same for any N\n"
        "  --traces           also write the trace files (lane targeting, plug-in hybrids)\n"
        "  --help, -h         print this text\n"
        "\n"
        "Exit statuses (of a batch list: the worst of its runs):\n";
    for (int st = kExitCompleted; st <= kExitBusy; ++st)
        text += "  " + std::to_string(st) + "  " + std::string(exit_meaning(st)) + "\n";
    text += "\n"
            "Documentation: README.md and the docs/ folder beside it; docs/inputs/master.md\n"
            "describes the master file, docs/outputs/logs.md the run log and the exit statuses.";
    return text;
}

int run_status(const Sim& s) {
    if (s.mainrun.refused == RunRefusal::busy) return kExitBusy;
    if (s.mainrun.refused != RunRefusal::none) return kExitNoRun;
    if (s.errcount.errt1 > 0) return kExitFatal;
    if (s.subtim.stopped_at >= 0) return kExitStopped;
    if (s.atms.mitrefl(1) > 0 && s.atms.states_read == 0) return kExitNoSignalStates;
    if (s.errcount.errt2 > 0) return kExitReportsLost;
    if (s.set1.tabnd + s.set1.tmisr > 0) return kExitTripsLost;
    // Seconds under external control without a usable state file are errors
    // of an input too: the run went on with the states before them.
    const bool missed = s.atms.mitrefl(1) > 0 && s.atms.states_missed > 0;
    return s.errcount.errt3 > 0 || missed ? kExitInputErrors : kExitCompleted;
}

std::string read_cmdl_masterfile(std::span<const std::string> args) {
    std::string mastfile;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (trim_right(args[i]) == "--master") mastfile = i + 1 < args.size() ? args[i + 1] : "";
    return std::string(trim_right(mastfile));
}

int read_cmdl_tree_threads(std::span<const std::string> args) {
    int threads = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (trim_right(args[i]) != "--tree-threads") continue;
        const std::string v(i + 1 < args.size() ? trim_right(args[i + 1]) : "");
        threads = 0;
        if (v.empty() || v.size() > 2 ||
            !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int n = std::stoi(v);
        threads = n >= 1 && n <= kMaxTreeThreads ? n : 0;
    }
    return threads;
}

bool read_cmdl_traces(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return trim_right(a) == "--traces"; });
}

namespace {

// The master-file names of the batch list: a title line, the count, then one
// name per line (quoted when it holds blanks). False, with a console line,
// when the list cannot be used; nothing is run then.
bool read_batch_list(Sim& con, std::vector<std::string>& names) {
    Units& u = con.units;
    if (!u.open_read(kUnitInput, kBatchList)) {
        wfree(u, kUnitConsole, "[INFO] batch.vlm could not be opened.  Simulation will stop ");
        return false;
    }
    FreeReader  in(u.in(kUnitInput));
    std::string title;
    int         n = 0;
    bool        ok = in.text_line(title) && in.record(n) == ReadResult::ok;
    if (!ok) {
        wfree(u, kUnitConsole, "[INFO] batch.vlm: no number of master files on line 2.",
              "  Simulation will stop ");
    } else if (n < 1 || n > kMaxBatchRuns) {
        wfree(u, kUnitConsole, "[INFO] batch.vlm lists", n, "master files; allowed are 1 to",
              kMaxBatchRuns, ".  Simulation will stop ");
        ok = false;
    }
    for (int k = 1; ok && k <= n; ++k) {
        std::string name;
        if (in.record(name) != ReadResult::ok) {
            wfree(u, kUnitConsole, "[INFO] batch.vlm: master file", k, "could not be read (line",
                  in.line(), ").  Simulation will stop ");
            ok = false;
        } else {
            names.push_back(std::string(trim_right(name)));
        }
    }
    u.close(kUnitInput);
    if (!ok) names.clear();
    return ok;
}

// The console's last line of a run: how it ended, the trips it completed
// and where its run log is.
void finished_line(Sim& s, int status) {
    const std::string head = "[INFO] Run of " + std::string(trim_right(s.master.mastfile));
    const std::string ended =
        " status " + std::to_string(status) + " (" + std::string(exit_meaning(status)) + ")";
    if (s.mainrun.refused != RunRefusal::none) {
        wfree(s.units, kUnitConsole, head + " not started:" + ended);
        return;
    }
    wfree(s.units, kUnitConsole,
          head + " finished:" + ended + "; trips completed " + std::to_string(s.set1.tarr) +
              " of " + std::to_string(s.set1.tdep) + " scheduled; run log " +
              (s.mainrun.log_on_standard_error ? std::string(kStandardError)
                                               : absolute_path(kFileRunLog)));
}

// One run on a fresh state (s, or a new one); its exit status.
int run_one(const ConsoleHost& host, const std::string& mastfile, int g1, int tree_threads,
            bool traces, std::unique_ptr<Sim> s = nullptr) {
    if (!s) s = host.new_sim();
    s->master.mastfile = mastfile;
    s->trees.threads = tree_threads;
    s->write_traces = traces;
    host.run(*s, g1);
    const int status = run_status(*s);
    finished_line(*s, status);
    return status;
}

// The batch status: a run with fatal errors outweighs one not started for a
// busy working folder, that one a run not started for any other reason (a
// master file that is a run log), that one a stopped one, that one a run that
// never read an external signal state, that one a run with lost reports, that
// one a run with lost trips, and that one a run whose optional inputs held
// errors.
int worse(int a, int b) {
    auto rank = [](int st) {
        return st == kExitFatal            ? 8
               : st == kExitBusy           ? 7
               : st == kExitNoRun          ? 6
               : st == kExitStopped        ? 5
               : st == kExitNoSignalStates ? 4
               : st == kExitReportsLost    ? 3
               : st == kExitTripsLost      ? 2
               : st == kExitInputErrors    ? 1
                                           : 0;
    };
    return rank(b) > rank(a) ? b : a;
}

// The first argument that is no option of the program, or an option without
// its value; none when every argument is understood.
std::optional<std::string> misunderstood(std::span<const std::string> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = trim_right(args[i]);
        if (a == "--traces" || a == "--help" || a == "-h") continue;
        if (a == "--master") {
            if (i + 1 >= args.size()) return std::string(a) + " without its value";
            ++i;
            continue;
        }
        if (a == "--tree-threads") { // its value is checked with the count it gives
            ++i;
            continue;
        }
        return "\"" + std::string(a) + "\" is no option of the program";
    }
    return std::nullopt;
}

bool asks_for_help(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) {
        const std::string_view t = trim_right(a);
        return t == "--help" || t == "-h";
    });
}

} // namespace

int velmorantis_main(std::span<const std::string> args, const ConsoleHost& host) {
    // The console and the batch list; a single run (--master) takes this state
    // over as its own fresh one, so the process creates only one.
    std::unique_ptr<Sim> con = host.new_sim();
    Units&               u = con->units;
    if (const auto bad = misunderstood(args)) {
        wfree(u, kUnitConsole, "[INFO] " + *bad + ".  Simulation will stop ");
        u.line(kUnitConsole, usage_text());
        return kExitNoRun;
    }
    if (asks_for_help(args)) {
        u.line(kUnitConsole, usage_text());
        return kExitCompleted;
    }
    const std::string mastfile = read_cmdl_masterfile(args);
    const int         threads = read_cmdl_tree_threads(args);
    const bool        traces = read_cmdl_traces(args);
    if (threads == 0) {
        wfree(u, kUnitConsole, "[INFO] --tree-threads takes a whole number from 1 to",
              kMaxTreeThreads, ".  Simulation will stop ");
        return kExitNoRun;
    }
    if (!mastfile.empty()) {
        wfree(u, kUnitConsole, " ");
        wfree(u, kUnitConsole, "[INFO] Attempting to run using master file  ",
              padded(mastfile, 60));
        return run_one(host, mastfile, 1, threads, traces, std::move(con));
    }
    wfree(u, kUnitConsole, "   ");
    wfree(u, kUnitConsole,
          "[INFO] No master file specified in the command line. Looking for batch.vlm file...");
    if (!u.exists(kBatchList)) {
        wfree(u, kUnitConsole, "[INFO] batch.vlm file does not exist.  Simulation will stop ");
        return kExitNoRun;
    }
    wfree(u, kUnitConsole, "[INFO] batch.vlm file exists. Running the batch simulation....");
    std::vector<std::string> names;
    if (!read_batch_list(*con, names)) return kExitNoRun;
    int status = kExitCompleted;
    for (const std::string& name : names) {
        status = worse(status, run_one(host, name, 0, threads, traces));
        // A stop signal ends the batch with the run it stopped.
        if (stop_signal() != 0) {
            wfree(u, kUnitConsole, "[INFO] Stopped by " + stop_signal_name(stop_signal()),
                  "; the rest of batch.vlm is not run");
            return worse(status, kExitStopped);
        }
    }
    return status;
}

} // namespace velm
