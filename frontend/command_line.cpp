/*
 * Maps the program's own arguments to a CommandLine. An option from kOptions must be followed by
 * one of its words, whose menu_item goes into menu_choices; "--traces" sets a flag; anything else
 * stays in rest. The same tables feed the error text and command_line_usage. Each menu_item is
 * chosen as if from the menu, so it must equal a menu label exactly.
 */
#include "frontend/command_line.h"

#include <string_view>

namespace velm::gui {

namespace {

struct Word {
    const char* word;
    const char* menu_item;
};

// Seconds of simulated time run before each hold ("0.1" holds the run before
// its first tick), or "end".
constexpr Word kStepWords[] = {{"0.1", "0.1 Seconds"},         {"1", "1 Seconds"},
                               {"10", "10 Seconds"},           {"60", "60 Seconds"},
                               {"600", "600 Seconds"},         {"3600", "3600 Seconds"},
                               {"end", "To End Of Simulation"}};
// Times real time, or "max" (no pacing).
constexpr Word kSpeedWords[] = {{"0.5", "Real-Time x 0.5"}, {"1", "Real-Time x 1.0"},
                                {"2", "Real-Time x 2.0"},   {"5", "Real-Time x 5.0"},
                                {"10", "Real-Time x 10.0"}, {"max", "CPU Maximum"}};

struct Option {
    std::string_view      name;
    std::span<const Word> words;
    const char*           meaning;
};
constexpr Option kOptions[] = {
    {"--step", kStepWords, "seconds of simulated time between holds"},
    {"--speed", kSpeedWords, "times real time"},
};

// Joins the option's words with ", " and puts " or " before the last one, so --speed gives "0.5,
// 1, 2, 5, 10 or max". A single word yields just that word.
std::string values_of(const Option& o) {
    std::string text;
    for (std::size_t i = 0; i < o.words.size(); ++i) {
        if (i > 0) text += i + 1 == o.words.size() ? " or " : ", ";
        text += o.words[i].word;
    }
    return text;
}

} // namespace

CommandLine read_command_line(std::span<const std::string> args) {
    CommandLine out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--traces") {
            out.traces = true;
            continue;
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (args[i] == o.name) option = &o;
        if (option == nullptr) {
            out.rest.push_back(args[i]);
            continue;
        }
        // The value must match a word exactly; a missing value, or any other, leaves chosen null.
        const Word* chosen = nullptr;
        if (i + 1 < args.size())
            for (const Word& w : option->words)
                if (args[i + 1] == w.word) chosen = &w;
        if (chosen == nullptr) {
            // Stops at the first bad option, keeping what was read before it. For example,
            // "--speed 3" gives: --speed takes 0.5, 1, 2, 5, 10 or max (times real time), not "3".
            out.error = std::string(option->name) + " takes " + values_of(*option) + " (" +
                        option->meaning + "), not " +
                        (i + 1 < args.size() ? "\"" + args[i + 1] + "\"" : "nothing");
            return out;
        }
        out.menu_choices.push_back(chosen->menu_item);
        // Skips the value just consumed, so it is not read again as an argument.
        ++i;
    }
    return out;
}

std::string command_line_usage() {
    std::string text = "usage: velmsims [--traces]";
    for (const Option& o : kOptions) text += " [" + std::string(o.name) + " VALUE]";
    text += " [master file]\n";
    for (const Option& o : kOptions)
        text += "  " + std::string(o.name) + ": " + values_of(o) + " (" + o.meaning + ")\n";
    return text;
}

} // namespace velm::gui
