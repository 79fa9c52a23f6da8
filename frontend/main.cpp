// The desktop program: the window on the main thread, each run on a core thread.
#include "core/driver/driver.h"
#include "core/driver/run_control.h"
#include "frontend/app.h"
#include "frontend/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {
constexpr int   kUsageError = 2;         // a command line the program refuses
constexpr guint kStopSignalPollMs = 100; // how often the main loop looks for a stop signal
} // namespace

int main(int argc, char** argv) {
    // The program's own options ("--traces", "--step S", "--speed X", anywhere)
    // are taken out before the toolkit and the master file see the arguments.
    const velm::gui::CommandLine line =
        velm::gui::read_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::cerr << "velmsims: " << line.error << "\n" << velm::gui::command_line_usage();
        return kUsageError;
    }
    std::vector<std::string> rest = line.rest;
    std::vector<char*>       kept{argv[0]};
    for (std::string& a : rest) kept.push_back(a.data());
    kept.push_back(nullptr);
    int    kept_count = int(kept.size()) - 1;
    char** kept_args = kept.data();
    velm::install_stop_signals();
    velm::keep_writing_past_size_limits();
    if (!gtk_init_check(&kept_count, &kept_args)) {
        std::cerr << "velmsims: cannot open the display\n";
        return 1;
    }
    // The master file of a command-line run, whole, whatever its length.
    const std::string     master_file = kept_count > 1 ? kept_args[1] : "";
    velm::gui::AppOptions options;
    options.core_run = [traces = line.traces](velm::Sim& s) {
        s.write_traces = traces;
        velm::velmorantis_main_file_input(s);
    };
    auto* app = new velm::gui::App(std::move(options));
    // The step and speed given are chosen as from the menu before any run.
    for (const std::string& item : line.menu_choices) app->commands().menu_response(item);
    app->start(master_file);
    // A stop signal (SIGTERM, SIGINT, SIGHUP) ends the program as closing the
    // window does; its handler only notes it, so the main loop looks for it
    // (and goes on asking every loop to end, a dialog's inner one first).
    g_timeout_add(
        kStopSignalPollMs,
        [](gpointer data) -> gboolean {
            if (velm::stop_signal() != 0) static_cast<velm::gui::App*>(data)->quit_main_loop(0);
            return G_SOURCE_CONTINUE;
        },
        app);
    gtk_main();
    // The window has closed (or a stop signal came): a run still active stops
    // at its next tick and writes its run summary and closes its files before
    // shut_down returns.
    app->shut_down();
    // Nothing is left to write: end without tearing down the toolkit and the
    // run tables, which only delays the exit the user asked for.
    const int status = app->exit_status();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
