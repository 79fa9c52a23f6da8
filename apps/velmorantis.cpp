// Console program: runs a master file (or the list "batch.vlm") without a
// window; "--help" prints the usage. Exit status 0 when every run completed,
// 1 after fatal errors, 2 when nothing could be run (an argument that is no
// option among the reasons), 3 when a run completed but some of its output
// files could not be created or written whole (a full disk, a file-size
// limit), 4 when trips were lost without a path, 5 when a run under external
// signal control never read a controller state, 6 when SIGTERM, SIGINT or
// SIGHUP stopped the run at a tick (its reports are written for the second
// reached; a second signal ends the program at once), 7 when a run completed
// but an optional input held errors, 8 when another run was running in the
// same working folder or writing into the same output folder. A console
// whose reader has gone (a closed pipe) changes none of this.
#include "core/driver/driver.h"
#include "core/driver/run_control.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    velm::install_stop_signals();
    velm::keep_writing_past_size_limits();
    std::vector<std::string> args(argv + 1, argv + argc);
    velm::ConsoleHost        host;
    // No window: the run shows its message boxes on the console.
    host.new_sim = []() { return std::make_unique<velm::Sim>(); };
    // A fatal error ends its run inside the run driver (run summary, status
    // line), and a batch list goes on with its next run; what reaches here is
    // a fault of the program itself.
    try {
        return velm::velmorantis_main(args, host);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmorantis: %s\n", e.what());
        return velm::kExitFatal;
    }
}
