#pragma once
// The desktop program's own command-line options. "--step S" and "--speed X"
// stand for the items of the "Simulation Speed" menu and are chosen as if
// from the menu before the first run starts; "--traces" asks every run for
// its trace files. What the program does not know (the toolkit's own options
// and the master file) is left for the toolkit and the program.
#include <span>
#include <string>
#include <vector>

namespace velm::gui {

struct CommandLine {
    std::vector<std::string> rest; // the arguments left, in order
    bool                     traces = false;
    // The "Simulation Speed" items the options stand for, in the order given
    // (a later choice of the same kind replaces an earlier one).
    std::vector<std::string> menu_choices;
    std::string              error; // set: the command line is refused
};

// Reads the arguments after the program's name.
CommandLine read_command_line(std::span<const std::string> args);

// The synopsis and the values the options take.
std::string command_line_usage();

} // namespace velm::gui
