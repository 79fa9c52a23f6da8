// The progress window: its lines and the pause button, which agree with the
// run whichever way it was held or resumed.
#include "window_support.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace velm::gui {
namespace {

using namespace wt;

TEST(Window, ProgressLinesAndThePauseButtonReachTheRun) {
    REQUIRE_DISPLAY();
    Fixture          f;
    std::atomic<int> phase{0}; // 1 paused seen, 2 resumed seen
    AppOptions       o = f.options([&](Sim& s) {
        std::array<int, 21> symb{};
        symb[11] = 1; // tracking one vehicle
        symb[12] = 1234;
        for (int t10 = 0; phase.load() < 2; ++t10) {
            FrontEnd* fe = s.fe; // as the core calls it
            fe->dlg_progress_lines_nt(t10, 0, 0, t10, 0, 0, s.subtim.step_mode(), 0, symb);
            if (phase.load() == 0 && s.subtim.step_mode() == 1) phase = 1;
            if (phase.load() == 1 && s.subtim.step_mode() == 0) phase = 2;
            std::this_thread::sleep_for(1ms);
        }
        s.fe->destroy_default_progress_window();
    });
    o.sleep_ms = [](int) {};
    App app(std::move(o));
    // Should a check fail, the fake run still ends before the App goes.
    struct EndRun {
        std::atomic<int>& phase;
        ~EndRun() { phase = 2; }
    } end_run{phase};
    app.start("");
    f.chosen = f.dir.write("a.master", tiny_master("Run A"));
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    const auto& p = app.p_window;
    ASSERT_TRUE(pump_until([&] {
        return label_text(p.label_line[0]) == " Update: VELMORANTIS 3.3.58" &&
               label_text(p.label_line[4]) == " Tracking Vehicle:     1234";
    }));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(p.window)), "Simulation Progress");

    gtk_button_clicked(GTK_BUTTON(p.pause_button));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(p.pause_button)), "Resume Simulation");
    ASSERT_TRUE(pump_until([&] { return phase.load() == 1; }));
    gtk_button_clicked(GTK_BUTTON(p.pause_button));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(p.pause_button)), "Pause Simulation");
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }));
    // The end of the horizon hides the window and stops the label updates.
    ASSERT_TRUE(pump_until([&] { return !gtk_widget_get_visible(p.window); }));
    EXPECT_GT(app.progress_hook().global_simulation_time(), 0);
    app.shut_down();
}

// The progress window offers no close: a close request leaves it shown, and
// its lines go on following the run (frozen, they would speak of a second
// the run has left).
TEST(Window, AClosedProgressWindowGoesOnShowingTheRun) {
    REQUIRE_DISPLAY();
    Fixture          f;
    std::atomic<int> t10{0};
    std::atomic<int> done{0};
    AppOptions       o = f.options([&](Sim& s) {
        std::array<int, 21> symb{};
        for (; done.load() == 0; ++t10) {
            s.fe->dlg_progress_lines_nt(t10.load(), 0, 0, 0, 0, 0, 0, 0, symb);
            std::this_thread::sleep_for(2ms);
        }
    });
    o.sleep_ms = [](int) {};
    App app(std::move(o));
    struct EndRun {
        std::atomic<int>& done;
        ~EndRun() { done = 1; }
    } end_run{done};
    app.start("");
    f.chosen = f.dir.write("a.master", tiny_master("Run A"));
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    const auto& p = app.p_window;
    ASSERT_TRUE(pump_until([&] { return label_text(p.label_line[1]).rfind("TIME:", 0) == 0; }));
    gtk_window_close(GTK_WINDOW(p.window));
    pump_for(300ms);
    EXPECT_TRUE(gtk_widget_get_visible(p.window));
    const std::string at_close = label_text(p.label_line[1]);
    EXPECT_TRUE(pump_until([&] { return label_text(p.label_line[1]) != at_close; }, 10s))
        << "the lines stayed at " << at_close;
    done = 1;
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }));
    app.shut_down();
}

// Where a window is on the screen, frame included.
GdkRectangle on_screen(GtkWidget* window) {
    GdkRectangle r{};
    gdk_window_get_frame_extents(gtk_widget_get_window(window), &r);
    return r;
}

bool overlap(const GdkRectangle& a, const GdkRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The progress window and the message window open beside the main window,
// neither over its menu bar nor over each other, with or without a window
// manager (the virtual display of the tests has none, where a window would
// open at the screen's top left corner).
TEST(Program, TheSmallWindowsOpenBesideTheMainWindow) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.fourleg_run(900));
    ASSERT_TRUE(start_held_after_a_minute(app)) << "held at " << app.shown().hold_tick;
    app.core_message("Placed", "beside the main window");
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(app.message_window.window); }));
    pump_for(200ms);
    GtkWidget*    bar = app.gui_main_data.menu_bar;
    GtkAllocation a{};
    gtk_widget_get_allocation(bar, &a);
    GdkRectangle menu{0, 0, a.width, a.height};
    gdk_window_get_origin(gtk_widget_get_window(bar), &menu.x, &menu.y);
    menu.x += a.x;
    menu.y += a.y;
    const GdkRectangle progress = on_screen(app.p_window.window),
                       message = on_screen(app.message_window.window);
    EXPECT_FALSE(overlap(progress, menu))
        << "the progress window at " << progress.x << ", " << progress.y << " covers the menu bar";
    EXPECT_FALSE(overlap(message, menu))
        << "the message window at " << message.x << ", " << message.y << " covers the menu bar";
    EXPECT_FALSE(overlap(progress, message)) << "the two windows cover each other";
    app.shut_down();
}

// The corridor run from the window in its own folder without the "interact"
// folder fails at its second 0: the progress window closes with the run, as
// it does at the end of a horizon, rather than offering a pause button and a
// step line for a run that is no more.
TEST(Program, ARunThatFailsAtItsStartClosesItsProgressWindow) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("corridor");
    fs::remove_all(f.dir.path() / "interact");
    fs::remove_all(f.dir.path() / "corridor" / "interact");
    f.chosen = "corridor/corridor.master";
    App app(f.options([](Sim& s) { velmorantis_main_file_input(s); }));
    app.start("");
    app.choose_single_mode();
    ASSERT_TRUE(f.dialogs.empty()) << f.dialogs[0];
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 120s));
    pump_for(200ms);
    const std::vector<std::string> log = text_lines(support::slurp("runerr.out"));
    EXPECT_EQ(summary_value(log, "- Simulation clock time"), 0);
    EXPECT_EQ(summary_value(log, "- Number of errors found"), 1);
    EXPECT_FALSE(gtk_widget_get_visible(app.p_window.window)) << "the failed run's window stays";
    app.status_bar_updater();
    EXPECT_EQ(label_text(app.gui_main_data.StatusLabel), "Ready for simulation");
    EXPECT_FALSE(app.quit_requested()) << "a run from the window leaves the program open";
    app.shut_down();
}

// A run held at the end of a step: a tracking choice shows in the progress
// window and in the vehicles' colours at once, not at the next step or view
// change; tracking or centring on a number no vehicle on the network has (a
// trip not on it, or no trip at all) says so, as one on a node number does,
// and changes nothing.
TEST(Program, AtAHoldTrackingShowsAtOnceAndANumberNoVehicleHasIsAnswered) {
    REQUIRE_DISPLAY();
    Fixture                  f;
    std::vector<std::string> answers;
    AppOptions               o = f.fourleg_run(900);
    o.input_sink = [&](const std::string&, const std::vector<std::string>& labels) {
        std::optional<std::vector<std::string>> entries(std::vector<std::string>(labels.size()));
        for (auto& e : *entries) e = answers.empty() ? "" : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return entries;
    };
    App app(std::move(o));
    ASSERT_TRUE(start_held_after_a_minute(app)) << "held at " << app.shown().hold_tick;
    GtkWidget* tracking = app.p_window.label_line[4];
    ASSERT_TRUE(pump_until([&] { return label_text(tracking) == "No Special Tracking Active"; }));

    // A trip on the network, one not on it, and a class-1 vehicle under way
    // on an ordinary link, where it is drawn.
    int   on = 0, off = 0;
    Click mover{-1, -1};
    ASSERT_EQ(app.call_core_parked([&](Sim& s) {
        for (int car = 1; car <= s.set2.tdemand; ++car) {
            const int vid = s.vehindx.vehid(car);
            if (vid == 0) {
                off = off == 0 ? car : off;
                continue;
            }
            on = on == 0 ? car : on;
            const int l = s.oddat.curlnk(vid);
            if (mover.x < 0 && s.vehplot.spd(vid, 1) > 20.0f && s.oddat.vtyp(car) == 1 && l > 0 &&
                s.link1.zoncon(l) == 0 && s.vehindx.lnchtm(vid, 1) <= s.control.t10)
                mover = pixel_of(s, s.vehplot.xq(vid, 1), s.vehplot.yq(vid, 1));
        }
    }),
              App::CoreCall::done);
    ASSERT_GT(on, 0);
    ASSERT_GT(off, 0);
    ASSERT_GE(mover.x, 0) << "no class-1 vehicle under way at the hold";
    const auto mover_colour = [&] {
        Colour c;
        app.view().layers.with_layers([&](cairo_surface_t*, cairo_surface_t* moving) {
            c = colour_at(moving, int(mover.x),
                          cairo_image_surface_get_height(moving) - int(mover.y));
        });
        return c;
    };
    const Colour by_class = mover_colour();
    ASSERT_GT(by_class.a, 0x80) << "the vehicle is not drawn where it is";
    const auto same = [](const Colour& a, const Colour& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };

    char vehicle_line[64];
    std::snprintf(vehicle_line, sizeof vehicle_line, " Tracking Vehicle: %8i", on);
    const std::string on_text = std::to_string(on);
    struct Row {
        const char* item;
        std::string answer;
        std::string line;
        bool        recoloured; // the vehicle under way is drawn in another colour than its class's
    };
    const Row rows[] = {
        {"Individual vehicle", on_text, vehicle_line, true},
        {"OD pair", "3", " Tracking O-D Pair:        3 -        3", true},
        {"Stopped vehicles", "", " Tracking Stopped Vehicles", true},
        {"REMOVE ALL TRACKING", "", "No Special Tracking Active", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        answers = {r.answer};
        app.commands().menu_response(r.item);
        EXPECT_TRUE(pump_until([&] { return label_text(tracking) == r.line; }, 5s))
            << label_text(tracking);
        EXPECT_EQ(!same(mover_colour(), by_class), r.recoloured) << "no view change in between";
    }

    const auto answered_invalid = [&] {
        return pump_until(
            [&] {
                Held held(LockId::message_box, "test");
                return app.non_modal_message_box.message_title == "Error" &&
                       app.non_modal_message_box.the_message == "Invalid Vehicle Number";
            },
            5s);
    };
    const std::string numbers[] = {"0", "600000", "-3", std::to_string(off)};
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        app.core_message("Before", "the centring");
        answers = {number};
        app.commands().menu_response("Vehicle Location");
        EXPECT_TRUE(answered_invalid()) << app.non_modal_message_box.the_message;

        app.core_message("Before", "the tracking");
        answers = {number};
        app.commands().menu_response("Individual vehicle");
        EXPECT_TRUE(answered_invalid()) << app.non_modal_message_box.the_message;
        pump_for(100ms);
        EXPECT_EQ(label_text(tracking), "No Special Tracking Active") << "the refusal tracked";
    }
    EXPECT_EQ(app.shown().hold_tick, 600) << "the run left its hold";
    app.shut_down();
}

// A run of the real core from the window, paused and resumed from the progress
// window while the core thread runs (the threading test for ThreadSanitizer):
// while paused the simulated time stands still, after the resume it goes on.
TEST(Program, RealRunFromTheWindowPausedAndResumed) {
    REQUIRE_DISPLAY();
    const fs::path sample = smallest_sample();
    ASSERT_FALSE(sample.empty()) << "no sample network under samples/";
    Fixture          f;
    std::atomic<int> t10{0};
    fs::copy(sample, f.dir.path() / sample.filename(), fs::copy_options::recursive);
    App app(probed_run(f, [&t10](Sim& s) { return TickProbe(s, t10); }));
    app.start("");
    f.chosen = (fs::path(sample.filename()) / master_of(sample).filename()).string();
    app.choose_single_mode();
    ASSERT_TRUE(f.dialogs.empty());
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return t10.load() > 0; }, 60s)) << "the run never ticked";

    gtk_button_clicked(GTK_BUTTON(app.p_window.pause_button));
    // The core parks at the head of its next tick.
    ASSERT_TRUE(pump_until(
        [&] {
            bool parked = false;
            app.with_current_sim([&](Sim& s) { parked = core_parked(s); });
            return parked;
        },
        60s))
        << "the run did not hold";
    const int paused_at = t10.load();
    pump_for(1500ms);
    EXPECT_EQ(t10.load(), paused_at) << "simulated time moved while paused";
    EXPECT_TRUE(app.is_velmorantis_running()) << "the run ended instead of pausing";

    gtk_button_clicked(GTK_BUTTON(app.p_window.pause_button));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button)), "Pause Simulation");
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 240s));
    EXPECT_GT(t10.load(), paused_at) << "the run did not go on after the resume";
    EXPECT_FALSE(app.is_velmorantis_running());
    EXPECT_GT(fs::file_size(f.dir.path() / "runerr.out"), 0u);
    app.shut_down();
}

// The arterial run from the window, held with the "p" key: the pause button
// and the step line say so; while held, a zoom key repaints both layers from
// the run (emptied by hand first), the held run looks at its step word at
// least every tenth of a second, so "r" lets it go on within that time, and
// the progress window's CPU time leaves out the hold.
TEST(Program, AHeldRunRepaintsAtOnceAndItsKeysAgreeWithTheButton) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("arterial");
    // The waits of the held run, as the program gives them to the core.
    std::atomic<int>       hold_waits{0};
    std::atomic<long long> longest_hold_wait_us{0};
    App                    app(f.options([&](Sim& s) {
        if (const auto wait = s.platform.wait_us)
            s.platform.wait_us = [&, wait](long long us) {
                if (core_parked(s)) {
                    ++hold_waits;
                    longest_hold_wait_us = std::max(longest_hold_wait_us.load(), us);
                }
                wait(us);
            };
        velmorantis_main_file_input(s);
    }));
    app.start("");
    app.choose_single_mode();
    const auto started = std::chrono::steady_clock::now();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    GtkWidget* window = app.gui_main_data.window;
    ASSERT_TRUE(
        pump_until([&] { return app.progress_hook().global_simulation_time() > 600; }, 120s));
    const auto parked = [&] {
        bool p = false;
        app.with_current_sim([&](Sim& s) { p = core_parked(s); });
        return p;
    };
    send_key(window, GDK_KEY_p);
    ASSERT_TRUE(pump_until(parked, 60s)) << "the p key did not hold the run";
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button)), "Resume Simulation");
    // The step line is set from the main loop: it follows within a few frames.
    EXPECT_TRUE(pump_until(
        [&] {
            return label_text(app.p_window.label_line[3]).find("Time Step: Deci-Second") !=
                   std::string::npos;
        },
        30s))
        << label_text(app.p_window.label_line[3]);

    // While held: the layers emptied, then a zoom in and out paints them again.
    app.view().layers.clear_drawing();
    send_key(window, GDK_KEY_z);
    pump_for(100ms);
    app.view().layers.with_all_layers(
        [](cairo_surface_t* fixed, cairo_surface_t* devices, cairo_surface_t* moving) {
            EXPECT_GT(painted_pixels(fixed), 500) << "the network was not repainted";
            EXPECT_GT(painted_pixels(devices), 0) << "the signal heads were not repainted";
            EXPECT_GT(painted_pixels(moving), 0) << "the vehicles were not repainted";
        });
    EXPECT_TRUE(parked()) << "the zoom let the run go on";

    // Held for two seconds in all; "r" lets it go on.
    std::this_thread::sleep_for(2s);
    send_key(window, GDK_KEY_r);
    ASSERT_TRUE(pump_until([&] { return !parked(); }, 60s)) << "the r key did not resume the run";
    EXPECT_GT(hold_waits.load(), 0) << "the hold did not wait in short steps";
    EXPECT_LE(longest_hold_wait_us.load(), 100'000) << "a resume may wait that long (us)";
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button)), "Pause Simulation");
    EXPECT_TRUE(pump_until(
        [&] {
            return label_text(app.p_window.label_line[3]).find("Time Step: Continuous") !=
                   std::string::npos;
        },
        30s))
        << label_text(app.p_window.label_line[3]);
    const int tick = app.progress_hook().global_simulation_time();
    ASSERT_TRUE(
        pump_until([&] { return app.progress_hook().global_simulation_time() > tick; }, 30s));
    pump_for(200ms);
    // "TIME: Simulation: ... - CPU:   s.d - ...": the run's processor time.
    const std::string line = label_text(app.p_window.label_line[1]);
    const auto        at = line.find("CPU:");
    ASSERT_NE(at, std::string::npos) << line;
    const double cpu = std::atof(line.c_str() + at + 4);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(cpu, wall - 1.5) << line << " after " << wall << " s with a 2 s hold";
    app.shut_down();
}

// A progress report the run made before the "p" key, at the head of its
// tick, reaches the window after the key: the step line still says the run
// is held, as the run's step word does, and "r" makes it say so no more.
TEST(Window, TheStepLineFollowsTheRunWhenAReportFromBeforeAHoldComesLate) {
    REQUIRE_DISPLAY();
    Fixture           f;
    Gate              late;
    std::atomic<bool> started{false};
    App               app(f.options([&](Sim& s) {
        std::array<int, 21> symb{};
        s.fe->dlg_progress_lines_nt(10, 0, 0, 0, 0, 0, s.subtim.step_mode(), 0, symb);
        const int read_before = s.subtim.step_mode();
        started = true;
        late.wait();
        s.fe->dlg_progress_lines_nt(20, 0, 0, 0, 0, 0, read_before, 0, symb);
        s.control.t10 = 20;
        check_pause(s); // held at the head of tick 20 until resumed
    }));
    OpenOnExit        open{late};
    app.start("");
    f.chosen = f.dir.write("a.master", tiny_master("Run A"));
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return started.load(); }));
    const auto line = [&](int k) { return label_text(app.p_window.label_line[k]); };
    send_key(app.gui_main_data.window, GDK_KEY_p);
    ASSERT_TRUE(pump_until([&] { return line(3).find("Deci-Second") != std::string::npos; }))
        << line(3);
    late.open();
    ASSERT_TRUE(pump_until([&] { return line(1).find("2.0 - 00:00:02.0") != std::string::npos; }))
        << "the late report was not shown: " << line(1);
    EXPECT_NE(line(3).find("Time Step: Deci-Second"), std::string::npos) << line(3);
    send_key(app.gui_main_data.window, GDK_KEY_r);
    EXPECT_TRUE(pump_until([&] { return line(3).find("Continuous") != std::string::npos; }))
        << line(3);
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }))
        << "the run was not resumed";
    app.shut_down();
}

// Step and speed chosen before "Run Simulation" apply to the run that starts:
// it is held at its first step and paced from its first report.
TEST(Program, StepAndSpeedChosenBeforeTheRunApplyToIt) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("arterial");
    App app(f.options([](Sim& s) { velmorantis_main_file_input(s); }));
    app.start("");
    app.commands().menu_response("Real-Time x 10.0");
    app.commands().menu_response("1 Seconds");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    int step = -1, pacing = -1;
    ASSERT_TRUE(pump_until(
        [&] {
            app.with_current_sim([&](Sim& s) {
                step = s.subtim.step_mode();
                pacing = s.subtim.pacing();
            });
            return step == 10 && pacing == 10;
        },
        60s))
        << "step " << step << ", pacing " << pacing;
    app.shut_down();
}

// Every way into and out of a hold, on the four-leg sample run from the
// window: the pause button's label, the progress window's clock and its step
// and speed line, and the status line all say what the run does, and a held
// run holds at the tick its step ends at, whichever way the step was asked
// for; a pick at a hold leaves it there.
TEST(Program, EveryLabelFollowsTheRunWhicheverWayItIsHeldOrLetGoOn) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.fourleg_run(1500));
    app.start("");
    GtkWidget* window = app.gui_main_data.window;
    GtkWidget* area = app.gui_main_data.DrawingArea;
    const auto click_button = [&] { gtk_button_clicked(GTK_BUTTON(app.p_window.pause_button)); };
    const auto menu = [&](const char* item) {
        app.commands().menu_response(item);
        app.refresh_shown();
    };
    const auto pick = [&] {
        menu("Vehicle");
        send_mouse(area, GDK_BUTTON_PRESS, 320, 240);
        send_mouse(area, GDK_BUTTON_RELEASE, 320, 240);
    };
    // Held by "0.1 Seconds" at the start, paced ten times real time.
    menu("Real-Time x 10.0");
    menu("0.1 Seconds");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));

    // Where the run holds after a row: not at all, at a tick, so many ticks
    // after the last hold or after the hold a row marked, or anywhere later.
    enum class Held { no, at, after_last, after_mark, anywhere };
    struct Row {
        const char*           what;
        std::function<void()> act;
        Held                  held;
        int                   ticks;
        const char*           step;         // the step line's step text
        const char*           speed;        // and its speed text
        bool                  mark = false; // the hold this row starts at is marked
        bool                  picks = false;
    };
    const Row rows[] = {
        {"held at the start", [] {}, Held::at, 0, "Deci-Second", "Real Time x10.0"},
        {"unpaced while held", [&] { menu("CPU Maximum"); }, Held::at, 0, "Deci-Second", "Maximum"},
        {"a step of a second", [&] { menu("1 Seconds"); }, Held::at, 10, "1 Second   ", "Maximum"},
        {"the same step again", [&] { menu("1 Seconds"); }, Held::at, 20, "1 Second   ", "Maximum"},
        {"r at the end of a step", [&] { send_key(window, GDK_KEY_r); }, Held::at, 30,
         "1 Second   ", "Maximum"},
        {"the button at the end of a step", click_button, Held::at, 40, "1 Second   ", "Maximum"},
        {"a step of 10 s", [&] { menu("10 Seconds"); }, Held::at, 140, "10 Seconds ", "Maximum"},
        {"a pick at the end of a step", pick, Held::at, 140, "10 Seconds ", "Maximum", false, true},
        {"to the end", [&] { menu("To End Of Simulation"); }, Held::no, 0, "Continuous ",
         "Maximum"},
        {"p while running", [&] { send_key(window, GDK_KEY_p); }, Held::anywhere, 0, "Deci-Second",
         "Maximum"},
        {"r while held", [&] { send_key(window, GDK_KEY_r); }, Held::no, 0, "Continuous ",
         "Maximum"},
        {"the button while running", click_button, Held::anywhere, 0, "Deci-Second", "Maximum"},
        {"a pick while held", pick, Held::after_last, 0, "Deci-Second", "Maximum", false, true},
        {"a step of a minute from the pause", [&] { menu("60 Seconds"); }, Held::after_last, 600,
         "1 Minute   ", "Maximum"},
        {"a step of 10 minutes, held on its way",
         [&] {
             menu("600 Seconds");
             send_key(window, GDK_KEY_p);
         },
         Held::anywhere, 0, "Deci-Second", "Maximum", true},
        {"and let go on", [&] { send_key(window, GDK_KEY_r); }, Held::after_mark, 6000,
         "10 Minutes ", "Maximum"},
    };
    int last = 0, mark = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.mark) mark = last;
        const std::size_t dialogs_before = f.dialogs.size();
        row.act();
        const bool        held = row.held != Held::no;
        const int         at = row.held == Held::at           ? row.ticks
                               : row.held == Held::after_last ? last + row.ticks
                               : row.held == Held::after_mark ? mark + row.ticks
                                                              : -1;
        const auto        line = [&](int k) { return label_text(app.p_window.label_line[k]); };
        const std::string steps =
            std::string("Time Step: ") + row.step + "-  Target Speed: " + row.speed;
        const auto agrees = [&] {
            const RunShown r = app.shown();
            if (r.held != held || line(3) != steps) return false;
            if (!held) return true;
            if (r.hold_tick < 0 || (at >= 0 && r.hold_tick != at)) return false;
            if (row.held == Held::anywhere && r.hold_tick <= last) return false;
            return line(1).rfind("TIME: Simulation:" + time_text(r.hold_tick), 0) == 0;
        };
        EXPECT_TRUE(pump_until(agrees, 120s))
            << "held " << app.shown().held << " at " << app.shown().hold_tick << ", expected "
            << held << " at " << at << "\n"
            << line(1) << "\n"
            << line(3);
        const RunShown r = app.shown();
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button)),
                     held ? "Resume Simulation" : "Pause Simulation");
        app.status_bar_updater();
        const std::string status = label_text(app.gui_main_data.StatusLabel);
        if (held) {
            EXPECT_EQ(status, status_text(r, ""));
            EXPECT_EQ(status.rfind("Velmorantis held at ", 0), 0u) << status;
            last = r.hold_tick;
        } else {
            EXPECT_EQ(status, "Busy .. Velmorantis running ...");
        }
        if (row.picks) {
            EXPECT_EQ(f.dialogs.size(), dialogs_before + 1) << "the pick's report";
        }
    }
    // Let go to its end: the run ends and says so.
    menu("To End Of Simulation");
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 300s));
    pump_for(100ms);
    app.status_bar_updater();
    EXPECT_EQ(label_text(app.gui_main_data.StatusLabel), "Ready for simulation");
    EXPECT_FALSE(app.shown().active);
    app.shut_down();
}

} // namespace
} // namespace velm::gui
