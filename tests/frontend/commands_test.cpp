// The menus' commands, the keys and the first mouse button, with a fake run
// and fake dialogs: what reaches the run, the view box, the zoom centre and
// the overlay.
#include "frontend/commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velm::gui {
namespace {
namespace VELM_UNITY_ID {

// Overlay pixels are read back as native 32-bit ARGB words with alpha in the top byte. An
// unpainted pixel therefore reads 0, and these opaque colours compare as whole words.
constexpr std::uint32_t kRed = 0xfff44336;  // overlay colour 0
constexpr std::uint32_t kBlue = 0xff2196f3; // overlay colour 1

// Formats a call the way FakeRun records it, the name and then each int after a space:
// call("track", {1, 12, 0, 0, 0, 0}) gives "track 1 12 0 0 0 0". Expectations and records can then
// be compared as strings.
std::string call(const char* name, std::initializer_list<int> args) {
    std::string s = name;
    for (int a : args) s += " " + std::to_string(a);
    return s;
}

// Records every call the commands make into the run.
class FakeRun final : public RunLink {
  public:
    // active stands for a run in progress. Together with kept it decides has_run_state, so a run
    // that ended with kept set can still be queried.
    bool                     active = true;
    std::vector<std::string> calls;
    // What findcent_new answers: the core pixel, or a rejected number.
    int  centre_x = 0, centre_y = 0;
    bool reject = false;

    bool kept = false; // the run has ended and left its state
    bool running() override { return active; }
    bool has_run_state() override { return active || kept; }
    // Paused is read from the record: it is true exactly when the last call was "pause". Key
    // presses that pause or resume therefore steer whether the commands see a held run.
    bool simulation_paused() override { return !calls.empty() && calls.back() == "pause"; }
    void pause_simulation() override { calls.push_back("pause"); }
    void resume_simulation() override { calls.push_back("resume"); }
    void set_next_time_step(int v) override { calls.push_back(call("step", {v})); }
    void set_next_sim_time(int v) override { calls.push_back(call("pacing", {v})); }
    void track_stuff(int m, int v, int c, int o, int d, int z) override {
        calls.push_back(call("track", {m, v, c, o, d, z}));
    }
    void diable_all_tracking() override { calls.push_back("untrack"); }
    void suspend() override { calls.push_back("suspend"); }
    void release() override { calls.push_back("release"); }
    // Records the mode, the x and y passed in, and the number. It then either zeros x and y and
    // posts the core's message, or returns the set centre pixel. It returns true either way, so a
    // rejection shows only in the coordinates and the message.
    bool findcent_new(int mode, int& x, int& y, int number) override {
        calls.push_back(call("findcent", {mode, x, y, number}));
        if (reject) {
            x = y = 0;
            messages.push_back("Invalid Node Number");
        } else {
            x = centre_x, y = centre_y;
        }
        return true;
    }
    // The kind is recorded as its int and the coordinates truncated to int. A release at (201,
    // 102) on the 480-high view is therefore recorded as "nearest k 201 378".
    bool nearest(NearestQuery kind, float x, float y) override {
        calls.push_back(call("nearest", {int(kind), int(x), int(y)}));
        return true;
    }
    std::vector<std::string> messages;
};

// The dialogs answered from a queue of entry texts (nothing: cancel).
struct Harness {
    View                                        view;
    FakeRun                                     run;
    std::vector<std::string>                    shown;   // title: text
    std::vector<std::string>                    asked;   // input dialog titles
    std::deque<std::optional<std::vector<int>>> answers; // entries of the next dialog
    int                                         redraws = 0, exits = 0;
    int                                         view_changes = 0;
    // Members initialise in declaration order, so view, run and the record fields all exist before
    // commands is built from them and from ui(), whose callbacks capture this.
    Commands                                    commands{view, run, ui()};

    // Each callback only records. shown gathers messages and mode switches, and core messages join
    // the fake run's messages beside findcent's. Redraws, view changes and exits are counted.
    CommandUi ui() {
        CommandUi u;
        u.show_dlg = [this](const std::string& t, const std::string& x) {
            shown.push_back(t + ": " + x);
        };
        u.core_message = [this](const std::string& t, const std::string& x) {
            run.messages.push_back(t + ": " + x);
        };
        // The one-entry dialog shares answer with the two-entry one, handing it a throwaway second
        // value.
        u.input_one = [this](const std::string& t, const std::string&, int& v, int& ok) {
            int unused = 0;
            answer(t, v, unused, ok);
        };
        u.input_two = [this](const std::string& t, const std::string&, const std::string&, int& a,
                             int& b, int& ok) { answer(t, a, b, ok); };
        u.exit_dlg = [this] { ++exits; };
        u.single_mode = [this] { shown.push_back("single"); };
        u.batch_mode = [this] { shown.push_back("batch"); };
        u.queue_redraw = [this] { ++redraws; };
        u.view_changed = [this] { ++view_changes; };
        return u;
    }
    // Each dialog takes the next queued answer. An empty queue or nullopt is a cancel, with ok 0
    // and the values untouched. Otherwise ok is 1, the first entry goes to a and a second, if
    // queued, to b; an empty entry vector would throw from at(0).
    void answer(const std::string& title, int& a, int& b, int& ok) {
        asked.push_back(title);
        ok = 0;
        if (answers.empty() || !answers.front()) {
            if (!answers.empty()) answers.pop_front();
            return;
        }
        const std::vector<int> v = *answers.front();
        answers.pop_front();
        ok = 1;
        a = v.at(0);
        if (v.size() > 1) b = v[1];
    }
    // Paints the view's overlay alone onto a fresh transparent 640 by 480 surface and reads one
    // pixel. The flush comes before reading the data, and the row is found by the stride, which
    // cairo may pad beyond four bytes a pixel.
    std::uint32_t overlay_pixel(int x, int y) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 480);
        cairo_t*         cr = cairo_create(image);
        view.paint_overlay(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        const unsigned char* row = cairo_image_surface_get_data(image) +
                                   std::ptrdiff_t(y) * cairo_image_surface_get_stride(image);
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        cairo_surface_destroy(image);
        return p;
    }
    // Writes box and zoom centre directly through edit_view, giving each key case a known start.
    void set_view(const gui_box& box, point_float centre) {
        view.edit_view([&](gui_box& b, point_float& c) {
            b = box;
            c = centre;
        });
    }
    // A press and release of button 1 with no motion between; whether that counts as a click or a
    // drag is left to the commands.
    void click(double x0, double y0, double x1, double y1) {
        commands.button_press(1, true, x0, y0);
        commands.button_release(1, x1, y1);
    }
};

// The 0.01 tolerance lets thirds such as 853.33, from the x key, compare.
void expect_box(View& v, float x0, float y0, float x1, float y1) {
    const gui_box b = v.view_box();
    EXPECT_NEAR(b.top.x, x0, 0.01);
    EXPECT_NEAR(b.top.y, y0, 0.01);
    EXPECT_NEAR(b.bottom.x, x1, 0.01);
    EXPECT_NEAR(b.bottom.y, y1, 0.01);
}

void expect_centre(View& v, float x, float y) {
    const point_float c = v.center_of_zoom();
    EXPECT_FLOAT_EQ(c.x, x);
    EXPECT_FLOAT_EQ(c.y, y);
}

std::vector<std::string> labels(const std::vector<MenuNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.label);
    return out;
}

// Pins the tree by index. Statistics & Data, at index 5, has no items. Display has two submenus,
// the second holding the five centring modes. Simulation Speed's first submenu is marked
// connected, and Tracking holds one submenu of 15 items.
TEST(Commands, TheMenuTreeInDisplayOrder) {
    const auto& tree = menu_tree();
    EXPECT_EQ(labels(tree),
              (std::vector<std::string>{"File", "Edit", "Display", "Tracking", "Simulation Speed",
                                        "Statistics & Data", "Help", "Quit"}));
    for (const auto& top : tree) EXPECT_FALSE(top.connected) << top.label;
    EXPECT_TRUE(tree[5].items.empty());
    const auto& display = tree[2].items;
    ASSERT_EQ(display.size(), 2u);
    EXPECT_FALSE(display[0].connected);
    EXPECT_FALSE(display[1].connected);
    EXPECT_EQ(labels(display[1].items),
              (std::vector<std::string>{"X-Y Coordinates", "Node Location", "Link Location",
                                        "Vehicle Location", "Mouse Click"}));
    const auto& speed = tree[4].items;
    ASSERT_EQ(speed.size(), 2u);
    EXPECT_TRUE(speed[0].connected); // "Set Next Simulation Time Step": connected, no action
    EXPECT_EQ(speed[0].items.back().label, "To End Of Simulation");
    EXPECT_EQ(speed[1].items.back().label, "CPU Maximum");
    ASSERT_EQ(tree[3].items.size(), 1u);
    EXPECT_EQ(tree[3].items[0].items.size(), 15u);
    EXPECT_EQ(tree[3].items[0].items.front().label, "REMOVE ALL TRACKING");
    EXPECT_EQ(tree[3].items[0].items.back().label, "Vehicles passed under VMS/CMS");
}

// Each item makes exactly one call and opens no dialog. Steps go in tenths of a second, so 3600
// Seconds gives 36000 and end gives 0. Pacing is 100 divided by the factor: x 0.5 gives 200, x
// 10.0 gives 10, and CPU Maximum gives 0. Tracking modes 6 to 14 fill all six arguments.
TEST(Commands, StepPacingAndPlainTrackingReachTheRun) {
    struct Case {
        const char* label;
        std::string call;
    };
    const Case cases[] = {
        {"0.1 Seconds", "step 1"},
        {"1 Seconds", "step 10"},
        {"10 Seconds", "step 100"},
        {"60 Seconds", "step 600"},
        {"600 Seconds", "step 6000"},
        {"3600 Seconds", "step 36000"},
        {"To End Of Simulation", "step 0"},
        {"Real-Time x 0.5", "pacing 200"},
        {"Real-Time x 1.0", "pacing 100"},
        {"Real-Time x 2.0", "pacing 50"},
        {"Real-Time x 5.0", "pacing 20"},
        {"Real-Time x 10.0", "pacing 10"},
        {"CPU Maximum", "pacing 0"},
        {"REMOVE ALL TRACKING", "untrack"},
        {"Lane changing vehicles", "track 6 6 6 6 6 6"},
        {"Stopped vehicles", "track 7 7 7 7 7 7"},
        {"Decelerating vehicles", "track 8 8 8 8 8 8"},
        {"Accelerating vehicles", "track 9 9 9 9 9 9"},
        {"Probes trip start", "track 10 10 10 10 10 10"},
        {"Probes on every link", "track 11 11 11 11 11 11"},
        {"Probes every second", "track 12 12 12 12 12 12"},
        {"Vehicles diverted on route", "track 13 13 13 13 13 13"},
        {"Vehicles passed under VMS/CMS", "track 14 14 14 14 14 14"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.commands.menu_response(c.label);
        EXPECT_EQ(h.run.calls, std::vector<std::string>{c.call}) << c.label;
        EXPECT_TRUE(h.asked.empty()) << c.label << ": no dialog";
    }
}

TEST(Commands, TrackingDialogsPassTheirNumbersAndCancelChangesNothing) {
    struct Case {
        const char*      label;
        std::vector<int> entries;
        std::string      title, call;
        bool             waits; // the run waits for the answer: the trip is looked up
    };
    // The dialog's number lands in a place fixed by the mode. A single vehicle fills the second
    // argument and a type the third. The OD pair fills the fourth and fifth, and both zone dialogs
    // the sixth. Only "Individual vehicle" is bracketed by suspend and release, and it keeps that
    // bracket when cancelled.
    const Case cases[] = {
        {"Individual vehicle", {12}, "Track Individual Vehicle", "track 1 12 0 0 0 0", true},
        {"Vehicle type", {3}, "Track Vehicle Type", "track 2 0 3 0 0 0", false},
        {"OD pair", {12, 34}, "Track OD Pair", "track 3 0 0 12 34 0", false},
        {"Origin zone", {7}, "Track Origin Zone", "track 4 0 0 0 0 7", false},
        {"Destination zone", {9}, "Track Destination Zone", "track 5 0 0 0 0 9", false},
    };
    using Calls = std::vector<std::string>;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        h.answers.push_back(c.entries);
        h.commands.menu_response(c.label);
        EXPECT_EQ(h.asked, std::vector<std::string>{c.title});
        const Calls asked_run = c.waits ? Calls{"suspend", c.call, "release"} : Calls{c.call};
        EXPECT_EQ(h.run.calls, asked_run);

        Harness cancelled;
        cancelled.answers.push_back(std::nullopt);
        cancelled.commands.menu_response(c.label);
        EXPECT_EQ(cancelled.asked.size(), 1u);
        const Calls cancelled_run = c.waits ? Calls{"suspend", "release"} : Calls{};
        EXPECT_EQ(cancelled.run.calls, cancelled_run);

        // With no run there is nothing to track: no dialog.
        Harness idle;
        // With no run and no kept state the item is refused before any dialog is asked.
        idle.run.active = false;
        idle.commands.menu_response(c.label);
        EXPECT_TRUE(idle.asked.empty());
        EXPECT_TRUE(idle.run.calls.empty());
    }
}

TEST(Commands, MessagesExitAndRunModes) {
    struct Case {
        const char* label;
        std::string shown;
    };
    const Case cases[] = {
        {"Zoom", "Zoom: See Help > About for instructions about the zoom"},
        {"About", "Feature: Feature Not Yet Implemented"},
        {"End Simulation", "Feature: Feature Not Yet Implemented"},
        {"Single Mode", "single"},
        {"Batch Mode", "batch"},
    };
    // Each of these only shows one dialog or switches mode and leaves the run alone. "About" and
    // "End Simulation" share the not-implemented message.
    for (const auto& c : cases) {
        Harness h;
        h.commands.menu_response(c.label);
        EXPECT_EQ(h.shown, std::vector<std::string>{c.shown}) << c.label;
        EXPECT_TRUE(h.run.calls.empty()) << c.label;
    }
    Harness h;
    h.commands.menu_response("Short Help");
    ASSERT_EQ(h.shown.size(), 1u);
    // rfind from position 0 can only match at the start, so this is a starts-with test on the help
    // text.
    EXPECT_EQ(h.shown[0].rfind("VELMORANTIS 3.3.58 Desktop\nInterface 3.3.58 (1858)\n: "
                               "Interface Commands:\na\t\t\t: Zoom out full\n",
                               0),
              0u)
        << h.shown[0];
    EXPECT_NE(h.shown[0].find("Click and Drag -> Zoom Box\nPLEASE REPORT BUGS TO : "),
              std::string::npos);
    // Items that only carry a menu, and "Mouse Click", do nothing.
    for (const char* label : {"New Simulation", "Set Next Simulation Time Step",
                              "Set Maximum Simulation Speed", "Mouse Click"})
        h.commands.menu_response(label);
    // Items that carry a submenu, and "Mouse Click", leave the shown count at the help text's one
    // and make no call. Only "Exit" reaches exit_dlg.
    EXPECT_EQ(h.shown.size(), 1u);
    EXPECT_TRUE(h.run.calls.empty());
    EXPECT_EQ(h.exits, 0);
    h.commands.menu_response("Exit");
    EXPECT_EQ(h.exits, 1);
}

TEST(Commands, LocateNearestArmsAndTheNextReleasePicksWhileTheRunWaits) {
    const char* const kinds[] = {"Link",      "Vehicle",    "Node",     "Signal",
                                 "Stop Sign", "Yield Sign", "Incident", "Loop Detector"};
    // Arming sets nearest_stuff_flag to the kind's place in this list, counted from 1, and names
    // it in armed_query without touching the run. The next release asks nearest at the release
    // point, with y flipped to the core's upward axis (480 − 102 = 378), inside suspend and
    // release, and then disarms.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(kinds[k]);
        Harness h;
        h.commands.menu_response(kinds[k]);
        EXPECT_TRUE(h.run.calls.empty()) << "arming leaves the run as it is";
        EXPECT_EQ(h.commands.nearest_stuff_flag(), k + 1);
        EXPECT_EQ(h.commands.armed_query(), kinds[k]);
        h.click(200, 100, 201, 102);
        EXPECT_EQ(h.run.calls, (std::vector<std::string>{
                                   "suspend", call("nearest", {k + 1, 201, 378}), "release"}));
        EXPECT_EQ(h.commands.nearest_stuff_flag(), 0);
        EXPECT_EQ(h.commands.armed_query(), "");
        // The next click only sets the centre.
        h.click(300, 300, 300, 300);
        // Once disarmed, a click adds no call: the record still holds only the three from the
        // pick.
        EXPECT_EQ(h.run.calls.size(), 3u);
    }
    // The top-left corner reaches the core as (0, H).
    Harness h;
    h.commands.menu_response("Signal");
    // The corner (0, 0) reaches the core as (0, 480), Signal being kind 4.
    h.click(0, 0, 0, 0);
    EXPECT_EQ(h.run.calls[1], "nearest 4 0 480");
    // The state of the run that ended is picked from as it was left.
    Harness ended;
    ended.run.active = false;
    ended.run.kept = true;
    // A run that ended with kept state is still picked from, at (10, 480 − 10).
    ended.commands.menu_response("Vehicle");
    ended.click(10, 10, 10, 10);
    EXPECT_EQ(ended.run.calls,
              (std::vector<std::string>{"suspend", call("nearest", {2, 10, 470}), "release"}));
    // With no run and no state the query says why it cannot be answered, and
    // a click does nothing more than set the centre.
    Harness idle;
    idle.run.active = false;
    idle.commands.menu_response("Link");
    // The refusal goes through core_message, which the harness files among the run's messages, and
    // leaves the query unarmed.
    EXPECT_EQ(idle.run.messages,
              std::vector<std::string>{std::string(kNoRunTitle) + ": " + kNoRunText});
    EXPECT_EQ(idle.commands.nearest_stuff_flag(), 0);
    idle.click(10, 10, 10, 10);
    EXPECT_TRUE(idle.run.calls.empty());
}

TEST(Commands, CenterOnAsksWhileTheRunWaitsAndMarksTheCentre) {
    {
        // A node the core accepts: its pixel (y upward) becomes the centre (y downward).
        Harness h;
        // The fake core answers pixel (100, 80) for node 17, mode 2. The box keeps its 640 by 480
        // size and moves by (320 − 100, 240 − 80) = (220, 160), while the zoom centre stays at the
        // middle.
        h.run.centre_x = 100, h.run.centre_y = 80;
        h.answers.push_back(std::vector<int>{17});
        h.commands.menu_response("Node Location");
        EXPECT_EQ(h.asked, std::vector<std::string>{"Center Screen on Node"});
        EXPECT_EQ(h.run.calls,
                  (std::vector<std::string>{"suspend", "findcent 2 0 0 17", "release"}));
        // The view moves the node's pixel to the middle, the zoom centre.
        expect_centre(h.view, 320, 240);
        expect_box(h.view, 220, 160, 860, 640);
        // A pixel 10 to the left of the middle is red, on the square mark drawn there.
        EXPECT_EQ(h.overlay_pixel(310, 240), kRed) << "the square mark";
        EXPECT_EQ(h.view_changes, 1) << "a held run is drawn anew at once";
        EXPECT_EQ(h.redraws, 1);
        // "z" now zooms around it: the node stays in the middle.
        h.commands.key_event(keys::z);
        expect_centre(h.view, 320, 240);
        expect_box(h.view, 120, 80, 1400, 1040);
    }
    {
        // A rejected number: the core's message, the run as before, the view kept.
        Harness h;
        h.run.reject = true;
        h.answers.push_back(std::vector<int>{999});
        h.commands.menu_response("Node Location");
        // The rejected number leaves only the fake core's message. The run is still suspended and
        // released around the lookup, but box, centre and view-change count stay as at start.
        EXPECT_EQ(h.run.messages, std::vector<std::string>{"Invalid Node Number"});
        EXPECT_EQ(h.run.calls,
                  (std::vector<std::string>{"suspend", "findcent 2 0 0 999", "release"}));
        expect_centre(h.view, 320, 240);
        expect_box(h.view, 0, 0, 640, 480);
        EXPECT_EQ(h.view_changes, 0);
    }
    {
        // The X-Y dialog gives x and y, the other modes the number.
        struct Case {
            const char*      label;
            std::vector<int> entries;
            std::string      title, call;
        };
        // The X-Y dialog's two entries become x and y, with number 0, under mode 1. Link and
        // vehicle send their number with x and y at 0, under modes 3 and 4.
        const Case cases[] = {
            {"X-Y Coordinates",
             {1500, 2500},
             "Center Screen on X-Y Coordinates",
             "findcent 1 1500 2500 0"},
            {"Link Location", {4}, "Center Screen on Link", "findcent 3 0 0 4"},
            {"Vehicle Location", {5}, "Center Screen on Vehicle", "findcent 4 0 0 5"},
        };
        for (const auto& c : cases) {
            Harness h;
            h.answers.push_back(c.entries);
            h.commands.menu_response(c.label);
            EXPECT_EQ(h.asked, std::vector<std::string>{c.title}) << c.label;
            EXPECT_EQ(h.run.calls, (std::vector<std::string>{"suspend", c.call, "release"}))
                << c.label;
        }
    }
    {
        // Cancelled: nothing asked of the core, the run as before, the centre kept.
        Harness h;
        h.answers.push_back(std::nullopt);
        h.commands.menu_response("Link Location");
        // The run is suspended before the dialog opens, so a cancel still leaves the bracket, with
        // no findcent inside it.
        EXPECT_EQ(h.run.calls, (std::vector<std::string>{"suspend", "release"}));
        expect_centre(h.view, 320, 240);
    }
    {
        // The run has ended and left its state: the dialog, the centring,
        // and the view moved and drawn anew.
        Harness h;
        h.run.active = false;
        h.run.kept = true;
        h.run.centre_x = 100, h.run.centre_y = 80;
        h.answers.push_back(std::vector<int>{17});
        // A kept state is enough for the centring: it gives the same call and the same box move as
        // a live run.
        h.commands.menu_response("Node Location");
        EXPECT_EQ(h.run.calls,
                  (std::vector<std::string>{"suspend", "findcent 2 0 0 17", "release"}));
        expect_box(h.view, 220, 160, 860, 640);
        EXPECT_EQ(h.view_changes, 1);
    }
    {
        // No run: the "not running" message, no dialog.
        Harness h;
        h.run.active = false;
        h.commands.menu_response("Vehicle Location");
        EXPECT_TRUE(h.asked.empty());
        EXPECT_TRUE(h.run.calls.empty());
        // With no run and no kept state this is the same refusal as for locating, through
        // core_message, before any dialog.
        EXPECT_EQ(h.run.messages,
                  std::vector<std::string>{std::string(kNoRunTitle) + ": " + kNoRunText});
    }
}

TEST(Commands, OnlyTheListedKeysActAndOnlyInTheirCase) {
    // A box twice the screen about the middle, so that zooming in, zooming out and the arrow keys
    // each give distinct numbers.
    const gui_box kDoubled{{-320, -240}, {960, 720}};
    struct Case {
        const char* name;
        unsigned    key;
        float       x0, y0, x1, y1;
    };
    // Uppercase A, Z and X and the main-keyboard + and − leave the box as set, yet key_event still
    // returns true. From the doubled box, z gives 320 ± 2·640. x divides the half-widths by 1.2:
    // 640 / 1.2 = 533.33, so −213.33 and 853.33. Each arrow moves the box by 9.6, Up and Left
    // adding it and Down and Right taking it away.
    const Case cases[] = {
        {"A", 0x041, -320, -240, 960, 720},
        {"Z", 0x05a, -320, -240, 960, 720},
        {"X", 0x058, -320, -240, 960, 720},
        {"main +", 0x02b, -320, -240, 960, 720},
        {"main -", 0x02d, -320, -240, 960, 720},
        {"a", keys::a, 0, 0, 640, 480},
        {"z", keys::z, -960, -720, 1600, 1200},
        {"keypad +", keys::kp_add, -960, -720, 1600, 1200},
        {"x", keys::x, -213.33f, -160, 853.33f, 640},
        {"keypad -", keys::kp_subtract, -213.33f, -160, 853.33f, 640},
        {"Up", keys::up, -320, -230.4f, 960, 729.6f},
        {"Down", keys::down, -320, -249.6f, 960, 710.4f},
        {"Left", keys::left, -310.4f, -240, 969.6f, 720},
        {"Right", keys::right, -329.6f, -240, 950.4f, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.set_view(kDoubled, {320, 240});
        EXPECT_TRUE(h.commands.key_event(c.key));
        expect_box(h.view, c.x0, c.y0, c.x1, c.y1);
        EXPECT_TRUE(h.run.calls.empty());
        // A view key that acts has the held run's picture drawn anew at once.
        const bool acted = !(c.x0 == -320 && c.y0 == -240 && c.x1 == 960 && c.y1 == 720);
        EXPECT_EQ(h.view_changes, acted ? 1 : 0);
        EXPECT_EQ(h.redraws, acted ? 1 : 0);
    }
    // "a" then "z" with the centre in the middle.
    Harness h;
    h.set_view(kDoubled, {100, 100});
    // a restores the full 640 by 480 view and puts the zoom centre back at the middle, so the z
    // after it doubles about (320, 240).
    h.commands.key_event(keys::a);
    expect_centre(h.view, 320, 240);
    h.commands.key_event(keys::z);
    expect_box(h.view, -320, -240, 960, 720);
    expect_centre(h.view, 320, 240);
    // "z" with the centre on the left edge changes nothing.
    h.set_view({{0, 0}, {640, 480}}, {0, 240});
    // With the centre on the left edge, at (0, 240), z leaves both box and centre as they were.
    h.commands.key_event(keys::z);
    expect_box(h.view, 0, 0, 640, 480);
    expect_centre(h.view, 0, 240);

    // Pause and resume in either case; "c" clears the overlay and repaints.
    for (unsigned key : {keys::p, keys::P, keys::r, keys::R}) h.commands.key_event(key);
    // FakeRun records every press, so p then P gives two "pause" calls even though the run is
    // already paused after the first.
    EXPECT_EQ(h.run.calls, (std::vector<std::string>{"pause", "pause", "resume", "resume"}));
    // Colour 1 is blue, and the cross drawn at (50, 50) covers (65, 50), which the checks below
    // read.
    h.view.draw_zoom_cross({50, 50}, 1);
    ASSERT_EQ(h.overlay_pixel(65, 50), kBlue);
    const int redraws = h.redraws, changes = h.view_changes;
    h.commands.key_event(keys::c);
    EXPECT_EQ(h.overlay_pixel(65, 50), 0u);
    EXPECT_EQ(h.redraws, redraws + 1);
    EXPECT_EQ(h.view_changes, changes) << "c changes no view";
    // Held, every view key has the picture drawn anew at once.
    h.commands.key_event(keys::p);
    // After p the last call is "pause", so the run counts as held. Each of the four keys then
    // changes the view and redraws, which with the redraw from c makes five redraws and four view
    // changes.
    for (unsigned key : {keys::a, keys::z, keys::x, keys::up}) h.commands.key_event(key);
    EXPECT_EQ(h.redraws, redraws + 5);
    EXPECT_EQ(h.view_changes, changes + 4);
    // "z" clears the overlay too.
    h.set_view({{0, 0}, {640, 480}}, {320, 240});
    h.view.draw_zoom_cross({50, 50}, 1);
    h.commands.key_event(keys::z);
    EXPECT_EQ(h.overlay_pixel(65, 50), 0u);
}

TEST(Commands, DragZoomsClickCentresAndTheRubberBandFollowsTheMouse) {
    Harness h;
    h.commands.button_press(1, true, 100, 100);
    EXPECT_EQ(h.commands.origin_click().x, 100);
    EXPECT_EQ(h.commands.release_click().x, -1);
    // Motion with the button held draws the rubber band in red from the origin to the pointer and
    // asks a redraw. (200, 100) lies on its top edge and (300, 200) on its right.
    h.commands.motion(true, 300, 250);
    EXPECT_EQ(h.overlay_pixel(200, 100), kRed) << "the band's top edge";
    EXPECT_EQ(h.overlay_pixel(300, 200), kRed) << "the band's right edge";
    EXPECT_EQ(h.redraws, 1);
    h.commands.motion(true, 150, 150); // the band follows: the old edge is gone
    EXPECT_EQ(h.overlay_pixel(300, 200), 0u);
    // The 200 by 150 drag scales both ways by 3.2, from 640/200 and 480/150. The box becomes 2048
    // by 1536 with its corner at (−100·3.2, −(480 − 250)·3.2) = (−320, −736), y counted up from
    // the screen's bottom.
    h.commands.button_release(1, 300, 250);
    expect_box(h.view, -320, -736, 1728, 800);
    EXPECT_EQ(h.overlay_pixel(125, 100), 0u) << "the band is cleared";
    // After a release the origin is reset to −1 and the release point is kept.
    EXPECT_EQ(h.commands.origin_click().x, -1);
    EXPECT_EQ(h.commands.release_click().x, 300);

    // Dragged upward and to the left: the same box, not a mirrored view.
    Harness back;
    back.click(300, 250, 100, 100);
    expect_box(back.view, -320, -736, 1728, 800);

    // Long in one direction only: nothing.
    Harness thin;
    // A 200 by 5 drag counts neither as a zoom box nor as a click: box and centre both stay.
    thin.click(100, 100, 300, 105);
    expect_box(thin.view, 0, 0, 640, 480);
    expect_centre(thin.view, 320, 240);

    // A click sets the centre and draws the blue circled cross.
    Harness c;
    // Moved only (5, 8), the press and release count as a click. The centre becomes their midpoint
    // (102.5, 104), and the blue cross is drawn there with one redraw.
    c.click(100, 100, 105, 108);
    expect_box(c.view, 0, 0, 640, 480);
    expect_centre(c.view, 102.5f, 104);
    EXPECT_EQ(c.overlay_pixel(115, 104), kBlue) << "the cross's arm";
    EXPECT_EQ(c.redraws, 1);

    // Other buttons, double presses and motion without the button do nothing.
    Harness other;
    // Button 3, a button-1 press with the flag false, motion without the button held and button
    // 3's release all leave origin, box and redraws untouched.
    other.commands.button_press(3, true, 100, 100);
    other.commands.button_press(1, false, 100, 100);
    other.commands.motion(false, 300, 250);
    other.commands.button_release(3, 300, 250);
    EXPECT_EQ(other.commands.origin_click().x, -1);
    expect_box(other.view, 0, 0, 640, 480);
    EXPECT_EQ(other.redraws, 0);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::gui
