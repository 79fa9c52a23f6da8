// The desktop program's command-line options: what they stand for in the
// "Simulation Speed" menu, what is left for the toolkit and the master file,
// and the values refused.
#include "frontend/command_line.h"
#include "frontend/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velm::gui {
namespace {

// read_command_line turns each --step or --speed value into the label of the menu item it stands
// for, in the order given, and sets traces on --traces. It leaves every other argument in rest, in
// its order. Options may stand before or after the master file, and a repeated option adds a
// second choice.
TEST(CommandLine, OptionsStandForMenuItemsAndTheRestIsLeft) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rest;
        bool                     traces;
        std::vector<std::string> choices;
    };
    // Worked cases: "--speed 10" gives "Real-Time x 10.0" and "--step end" gives "To End Of
    // Simulation". "--display :1" passes through untouched because it is none of the three
    // options.
    const Case cases[] = {
        {{"run.master"}, {"run.master"}, false, {}},
        {{"--traces", "run.master"}, {"run.master"}, true, {}},
        {{"--step", "0.1", "--speed", "max", "run.master"},
         {"run.master"},
         false,
         {"0.1 Seconds", "CPU Maximum"}},
        {{"run.master", "--speed", "10", "--traces"}, {"run.master"}, true, {"Real-Time x 10.0"}},
        {{"--step", "60", "--step", "end"}, {}, false, {"60 Seconds", "To End Of Simulation"}},
        {{"--speed", "0.5", "--step", "3600"}, {}, false, {"Real-Time x 0.5", "3600 Seconds"}},
        // The toolkit's own options are left for it.
        {{"--display", ":1", "run.master"}, {"--display", ":1", "run.master"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + " ...");
        const CommandLine line = read_command_line(c.args);
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.rest, c.rest);
        EXPECT_EQ(line.traces, c.traces);
        EXPECT_EQ(line.menu_choices, c.choices);
    }
}

// Values are matched as spelled: "1.0" is refused though the menu reads "Real-Time x 1.0". A
// missing value is reported as "not nothing", and an option that follows is taken as the value and
// refused by name.
TEST(CommandLine, AValueNotOfTheMenuIsRefusedNamingTheValuesTaken) {
    struct Case {
        std::vector<std::string> args;
        const char*              error;
    };
    const Case cases[] = {
        {{"--step", "2", "run.master"},
         "--step takes 0.1, 1, 10, 60, 600, 3600 or end (seconds of simulated time between "
         "holds), not \"2\""},
        {{"--speed", "1.0"},
         "--speed takes 0.5, 1, 2, 5, 10 or max (times real time), not \"1.0\""},
        {{"run.master", "--speed"},
         "--speed takes 0.5, 1, 2, 5, 10 or max (times real time), not nothing"},
        {{"--step", "--speed", "1"},
         "--step takes 0.1, 1, 10, 60, 600, 3600 or end (seconds of simulated time between holds), "
         "not \"--speed\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(read_command_line(c.args).error, c.error);
    }
    // The usage text only has to contain the two options in this order; the rest of its wording is
    // not pinned.
    EXPECT_NE(command_line_usage().find("[--step VALUE] [--speed VALUE]"), std::string::npos);
}

// Every value an option takes stands for an item of the "Simulation Speed"
// menu, so a choice on the command line reaches the run as the menu's does.
TEST(CommandLine, EveryValueIsAnItemOfTheSimulationSpeedMenu) {
    // Collects the labels one level below each submenu of "Simulation Speed": seven steps and six
    // speeds make the 13 items.
    std::vector<std::string> items;
    for (const MenuNode& top : menu_tree())
        if (top.label == "Simulation Speed")
            for (const MenuNode& sub : top.items)
                for (const MenuNode& item : sub.items) items.push_back(item.label);
    ASSERT_EQ(items.size(), 13u);
    const std::vector<std::string> steps = {"0.1", "1", "10", "60", "600", "3600", "end"};
    const std::vector<std::string> speeds = {"0.5", "1", "2", "5", "10", "max"};
    std::vector<std::string>       chosen;
    for (const auto& [option, values] : {std::pair{"--step", steps}, std::pair{"--speed", speeds}})
        for (const std::string& v : values) {
            const CommandLine line = read_command_line(std::vector<std::string>{option, v});
            ASSERT_EQ(line.menu_choices.size(), 1u) << option << " " << v << ": " << line.error;
            EXPECT_NE(std::find(items.begin(), items.end(), line.menu_choices[0]), items.end())
                << line.menu_choices[0];
            chosen.push_back(line.menu_choices[0]);
        }
    // Sorting and then std::unique finds any two values mapped to one item. With no repeats and
    // each choice found among the items, equal sizes mean every item has a value standing for it.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(std::unique(chosen.begin(), chosen.end()), chosen.end()) << "two values, one item";
    EXPECT_EQ(chosen.size(), items.size()) << "a menu item no value stands for";
}

} // namespace
} // namespace velm::gui
