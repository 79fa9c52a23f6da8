// The main window: its widgets at start, the status line, single and batch
// runs from the window, the menu bar, and a run steered by its menus, keys and
// mouse.
#include "window_support.h"

#include "core/display/display.h"

#include <deque>
#include <optional>

namespace velm::gui {
namespace {

using namespace wt;

TEST(Window, WidgetsAndStateAtStart) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.options(nullptr));
    // Checks the window as start() leaves it: the title carrying the version, the exact order of
    // the widgets in each box, the start text of the status line, a 640 x 480 drawing area, the
    // File menu nesting, a hidden message window and no progress window yet.
    app.start("");
    const auto& g = app.gui_main_data;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(g.window)),
                 "Velmorantis Interface - 3.3.58 (1858)");
    // The children are compared as one ordered list, so adding, removing or moving any widget in
    // the main box fails here.
    EXPECT_EQ(children(g.box),
              (std::vector<GtkWidget*>{g.menu_bar, g.DrawingArea, g.Separator, g.hbox}));
    EXPECT_EQ(children(g.hbox), (std::vector<GtkWidget*>{g.StatusLabel, g.RunSimulation_Button}));
    EXPECT_EQ(label_text(g.StatusLabel), "Velmorantis Interface Starting ... Done.");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(g.RunSimulation_Button)), "Run Simulation");
    // No run can begin at start; the next test shows the button becomes sensitive only once a
    // readable master file has been chosen.
    EXPECT_FALSE(gtk_widget_get_sensitive(g.RunSimulation_Button));
    int w = 0, h = 0;
    gtk_widget_get_size_request(g.DrawingArea, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(gtk_widget_get_visible(g.window));

    // Each ASSERT_NE stops the test before submenu() would be handed a null item.
    GtkWidget* file = menu_item(g.menu_bar, "File");
    ASSERT_NE(file, nullptr);
    GtkWidget* new_sim = menu_item(submenu(file), "New Simulation");
    ASSERT_NE(new_sim, nullptr);
    EXPECT_NE(menu_item(submenu(new_sim), "Single Mode"), nullptr);
    EXPECT_NE(menu_item(submenu(new_sim), "Batch Mode"), nullptr);

    // The message window exists and is hidden; no progress window yet.
    ASSERT_NE(app.message_window.window, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(app.message_window.window));
    EXPECT_EQ(app.p_window.window, nullptr);
    EXPECT_EQ(app.version_text(), "3.3.58 (1858)");
    // The colour table keeps each component as a fraction of 255, so 243 is held as 243 / 255,
    // about 0.953.
    EXPECT_DOUBLE_EQ(g.gui_user_surface_colors[1][2], 243.0 / 255.0);

    // The picture of the window at start for the documentation, on request.
    if (const char* shot = std::getenv("VELMSIMS_START_SCREENSHOT")) {
        // The screenshot is taken only when the variable is set; pumping first gives the window
        // time to draw before its pixels are read.
        pump_for(500ms);
        GdkWindow* win = gtk_widget_get_window(g.window);
        // The whole window is read from its top-left corner at its current size; the pixbuf
        // returned is a new reference, released once it has been saved.
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(win, 0, 0, gdk_window_get_width(win),
                                                       gdk_window_get_height(win));
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_TRUE(gdk_pixbuf_save(pixbuf, shot, "png", nullptr, nullptr));
        g_object_unref(pixbuf);
    }

    // The status timer replaces the start text after 1.5 s.
    EXPECT_TRUE(
        pump_until([&] { return label_text(g.StatusLabel) == "Ready for simulation"; }, 30s));
    // The check on tmp_var runs only after the status text has changed, so it sees the value left
    // by the status timer.
    EXPECT_GE(app.tmp_var, 1);
    app.shut_down();
}

// The run body copies out the first line of the default master file, then blocks on the gate, so
// the run stays active until the test calls gate.open().
TEST(Window, SingleRunFromTheMenuAndTheStatusLine) {
    REQUIRE_DISPLAY();
    Fixture     f;
    Gate        gate;
    std::string title_seen;
    App         app(f.options([&](Sim&) {
        title_seen = first_line(kDefaultMasterFile);
        gate.wait();
    }));
    app.start("");
    const auto& g = app.gui_main_data;
    // The Single and Batch Mode items are found once through File > New Simulation and reused for
    // every choice below.
    GtkWidget* modes = submenu(menu_item(submenu(menu_item(g.menu_bar, "File")), "New Simulation"));

    // Cancel changes nothing; a file that cannot be read is reported and keeps
    // the button insensitive.
    f.chosen = "";
    gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(modes, "Single Mode")));
    EXPECT_FALSE(gtk_widget_get_sensitive(g.RunSimulation_Button));
    // A path that does not exist must make the copy fail and raise exactly one dialog.
    f.chosen = f.dir.file("missing.master");
    gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(modes, "Single Mode")));
    ASSERT_EQ(f.dialogs.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a starts-with test on the
    // dialog text.
    EXPECT_EQ(f.dialogs[0].rfind("Master File Copy Failed: ", 0), 0u);
    EXPECT_FALSE(gtk_widget_get_sensitive(g.RunSimulation_Button));

    // write() returns the path it wrote, which becomes the chooser's answer.
    f.chosen = f.dir.write("runs/a.master", tiny_master("Run A"));
    gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(modes, "Single Mode")));
    EXPECT_TRUE(gtk_widget_get_sensitive(g.RunSimulation_Button));
    // Single Mode copies the chosen file over the default master file, which is why its first line
    // is now "Run A".
    EXPECT_EQ(first_line(kDefaultMasterFile), "Run A");

    gtk_button_clicked(GTK_BUTTON(g.RunSimulation_Button));
    // The button goes insensitive as soon as it is clicked, so a second click cannot start another
    // run.
    EXPECT_FALSE(gtk_widget_get_sensitive(g.RunSimulation_Button));
    EXPECT_EQ(label_text(g.StatusLabel), "Starting Velmorantis ...");
    ASSERT_NE(app.p_window.window, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(app.p_window.window));
    EXPECT_EQ(label_text(app.p_window.label_line[0]), "Initializing Simulation");
    ASSERT_TRUE(pump_until([&] { return app.is_velmorantis_running(); }));
    // The status updater is called directly instead of waiting for its timer, so the label is
    // checked right after the state it reports has changed.
    app.status_bar_updater();
    EXPECT_EQ(label_text(g.StatusLabel), "Busy .. Velmorantis running ...");
    // A new choice is refused while the run is active.
    gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(modes, "Batch Mode")));
    EXPECT_EQ(f.dialogs.back(), "Warning: Velmorantis already running");

    // Opening the gate lets the run body return; the run then ends and the loop below sees it
    // stop.
    gate.open();
    ASSERT_TRUE(pump_until([&] { return !app.is_velmorantis_running(); }));
    app.status_bar_updater();
    EXPECT_EQ(label_text(g.StatusLabel), "Ready for simulation");
    EXPECT_EQ(title_seen, "Run A");
    // After a run the button stays off, so a mode has to be chosen again before the next run.
    EXPECT_FALSE(gtk_widget_get_sensitive(g.RunSimulation_Button));
    EXPECT_FALSE(app.quit_requested()); // only a command-line run quits
    app.shut_down();
}

// A two-entry batch started from the window, with the run body and the sleep hook both writing to
// one event list, so that the order of copies, waits and runs can be compared.
TEST(Window, BatchFromTheWindowCopiesWaitsRunsAndWaits) {
    REQUIRE_DISPLAY();
    Fixture                  f;
    std::mutex               m;
    std::vector<std::string> events;
    auto                     note = [&](std::string e) {
        // note() appends under m, so calls from the run's side and the test's side cannot overlap
        // on the vector.
        std::lock_guard<std::mutex> hold(m);
        events.push_back(std::move(e));
    };
    AppOptions o = f.options([&](Sim&) { note("run " + first_line(kDefaultMasterFile)); });
    // The sleep hook records each requested wait, and which master file is in place at that
    // moment, instead of sleeping.
    o.sleep_ms = [&](int ms) {
        note("wait " + std::to_string(ms) + " after copy of " + first_line(kDefaultMasterFile));
    };
    App app(std::move(o));
    app.start("");
    f.dir.write("batch/one.master", tiny_master("Run One"));
    f.dir.write("batch/two.master", tiny_master("Run Two"));
    // The batch file holds a title, a count and one name per line; the names lie beside the batch
    // file in batch/, and the runs below show they are found there.
    f.chosen = f.dir.write("batch/list.bat", "My batch\n2\none.master\ntwo.master\n");
    app.choose_batch_mode();
    ASSERT_TRUE(gtk_widget_get_sensitive(app.gui_main_data.RunSimulation_Button));
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    // wait_finished(0ms) only polls, so pump_until keeps the main loop running between checks.
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }));
    // Each entry is copied, waited on for 3000 ms, run, then waited on again before the next copy,
    // giving two entries times three events.
    const std::vector<std::string> expected{
        "wait 3000 after copy of Run One", "run Run One", "wait 3000 after copy of Run One",
        "wait 3000 after copy of Run Two", "run Run Two", "wait 3000 after copy of Run Two"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(f.dialogs.empty());
    app.shut_down();
}

// The full menu tree is compared as one string, one line per item indented one space per level, so
// any added, renamed or reordered item fails.
TEST(Window, MenuBarHoldsEveryMenuAndConnectsItsCommands) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.options([](Sim&) {}));
    app.start("");
    const std::string expected = "File\n"
                                 " New Simulation*\n"
                                 "  Single Mode*\n"
                                 "  Batch Mode*\n"
                                 " Exit*\n"
                                 "Edit\n"
                                 " Zoom*\n"
                                 "Display\n"
                                 " Locate Nearest\n"
                                 "  Link*\n"
                                 "  Vehicle*\n"
                                 "  Node*\n"
                                 "  Signal*\n"
                                 "  Stop Sign*\n"
                                 "  Yield Sign*\n"
                                 "  Incident*\n"
                                 "  Loop Detector*\n"
                                 " Center On\n"
                                 "  X-Y Coordinates*\n"
                                 "  Node Location*\n"
                                 "  Link Location*\n"
                                 "  Vehicle Location*\n"
                                 "  Mouse Click*\n"
                                 "Tracking\n"
                                 " Track\n"
                                 "  REMOVE ALL TRACKING*\n"
                                 "  Individual vehicle*\n"
                                 "  Vehicle type*\n"
                                 "  OD pair*\n"
                                 "  Origin zone*\n"
                                 "  Destination zone*\n"
                                 "  Lane changing vehicles*\n"
                                 "  Stopped vehicles*\n"
                                 "  Decelerating vehicles*\n"
                                 "  Accelerating vehicles*\n"
                                 "  Probes trip start*\n"
                                 "  Probes on every link*\n"
                                 "  Probes every second*\n"
                                 "  Vehicles diverted on route*\n"
                                 "  Vehicles passed under VMS/CMS*\n"
                                 "Simulation Speed\n"
                                 " Set Next Simulation Time Step*\n"
                                 "  0.1 Seconds*\n"
                                 "  1 Seconds*\n"
                                 "  10 Seconds*\n"
                                 "  60 Seconds*\n"
                                 "  600 Seconds*\n"
                                 "  3600 Seconds*\n"
                                 "  To End Of Simulation*\n"
                                 " Set Maximum Simulation Speed*\n"
                                 "  Real-Time x 0.5*\n"
                                 "  Real-Time x 1.0*\n"
                                 "  Real-Time x 2.0*\n"
                                 "  Real-Time x 5.0*\n"
                                 "  Real-Time x 10.0*\n"
                                 "  CPU Maximum*\n"
                                 "Statistics & Data\n"
                                 "Help\n"
                                 " Short Help*\n"
                                 " About*\n"
                                 "Quit\n"
                                 " End Simulation*\n";
    std::string       seen;
    // describe_menu starts at depth 0 and appends to seen.
    describe_menu(app.gui_main_data.menu_bar, 0, seen);
    EXPECT_EQ(seen, expected);
    // "Statistics & Data" carries an empty menu.
    GtkWidget* stats = menu_path(app, {"Statistics & Data"});
    ASSERT_NE(stats, nullptr);
    ASSERT_NE(submenu(stats), nullptr);
    // The item has a submenu object, but that submenu holds no items.
    EXPECT_TRUE(children(submenu(stats)).empty());

    // With no run, the run-control commands change nothing and the next run
    // starts free and unpaced; "Center On" says no run is active.
    activate(app, {"Simulation Speed", "Set Next Simulation Time Step", "0.1 Seconds"});
    activate(app, {"Simulation Speed", "Set Maximum Simulation Speed", "Real-Time x 0.5"});
    activate(app, {"Tracking", "Track", "Stopped vehicles"});
    activate(app, {"Display", "Center On", "Node Location"});
    // The result of this wait is ignored; the EXPECT that follows reports the failure if the title
    // never arrives.
    pump_until([&] { return app.non_modal_message_box.message_title == kNoRunTitle; }, 2s);
    EXPECT_EQ(app.non_modal_message_box.message_title, kNoRunTitle);
    // A second fixture and app follow, so the next run starts from a new App after the first has
    // shut down.
    app.shut_down();

    // Starting at -1 makes a run body that never ran show up as -1 rather than as a passing 0.
    std::atomic<int> step{-1}, pacing{-1}, tracking{-1};
    Fixture          g;
    App              next(g.options([&](Sim& s) {
        step = s.subtim.indstp.load();
        pacing = s.subtim.clocks.load();
        // Word 11 of graph1 holds the tracking mode set from the Track menu, as the corridor test
        // shows with 7, 3 and 0.
        tracking = tracking_word(s.graph1, 11);
    }));
    next.start("");
    g.chosen = g.dir.write("a.master", tiny_master("Run A"));
    // "0.1 Seconds" is chosen again here before the mode is picked, yet the run still reads a step
    // of 0.
    activate(next, {"Simulation Speed", "Set Next Simulation Time Step", "0.1 Seconds"});
    next.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(next.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return next.controller().wait_finished(0ms); }));
    EXPECT_EQ(step.load(), 0);
    EXPECT_EQ(pacing.load(), 0);
    EXPECT_EQ(tracking.load(), 0);
    next.shut_down();
}

// The corridor sample run in the window and steered through the menus, the
// keys and the mouse: pacing, stepping, tracking, zoom and pan, a drag, a
// centring and a link pick, then "Exit" answered "yes" while it runs.
TEST(Program, CorridorSteeredByMenusKeysAndMouseThenExited) {
    REQUIRE_DISPLAY();
    Fixture f;
    // The corridor sample is placed in the fixture's directory before the app starts.
    f.place_sample("corridor");
    std::atomic<int>                     t10{0};
    std::deque<std::vector<std::string>> entries; // answers of the input dialogs
    std::vector<std::string>             asked;
    // The probe advances t10 as the run goes on; later checks use it to see whether the run is
    // moving or held.
    AppOptions o = probed_run(f, [&t10](Sim& s) { return TickProbe(s, t10); });
    // Each input dialog records its title in asked and takes the next queued answer; an empty
    // queue answers with nothing.
    o.input_sink = [&](const std::string& title,
                       const std::vector<std::string>&) -> std::optional<std::vector<std::string>> {
        asked.push_back(title);
        if (entries.empty()) return std::nullopt;
        auto e = entries.front();
        entries.pop_front();
        return e;
    };
    int exits = 0;
    // The exit confirmation is counted and always answered yes.
    o.exit_sink = [&exits] {
        ++exits;
        return true;
    };
    App app(std::move(o));
    app.start("");
    GtkWidget* window = app.gui_main_data.window;
    GtkWidget* area = app.gui_main_data.DrawingArea;
    // Waits until the drawing area has been given its size, since the view checks below assume 640
    // x 480.
    ASSERT_TRUE(pump_until([&] { return app.view().drawing_width() > 0; }));
    ASSERT_EQ(app.view().drawing_width(), 640);
    ASSERT_EQ(app.view().drawing_height(), 480);
    activate(app, {"File", "New Simulation", "Single Mode"});
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    bool was_running = false;
    ASSERT_TRUE(pump_until(
        [&] {
            // was_running is latched so that a run that has not begun yet is not taken for one
            // that has already stopped.
            was_running = was_running || app.is_velmorantis_running();
            return t10.load() > 20 || (was_running && !app.is_velmorantis_running());
        },
        120s));
    // On failure, the run's error log is printed.
    ASSERT_GT(t10.load(), 20) << support::slurp(f.dir.file("runerr.out"));
    // Tracking words are read through with_current_sim, so each read goes to the current run's
    // data.
    const auto word = [&](int i) {
        int w = -1;
        app.with_current_sim([&](Sim& s) { w = tracking_word(s.graph1, i); });
        return w;
    };
    const auto parked = [&] {
        bool p = false;
        app.with_current_sim([&](Sim& s) { p = core_parked(s); });
        return p;
    };
    // progress_shows searches every progress label for the text, for up to 20 s.
    const auto progress_shows = [&](const std::string& text) {
        return pump_until(
            [&] {
                for (GtkWidget* l : app.p_window.label_line)
                    if (label_text(l).find(text) != std::string::npos) return true;
                return false;
            },
            20s);
    };

    // The message commands, and "Single Mode" refused while the run goes on.
    activate(app, {"Edit", "Zoom"});
    activate(app, {"Help", "Short Help"});
    activate(app, {"Help", "About"});
    activate(app, {"Quit", "End Simulation"});
    activate(app, {"File", "New Simulation", "Single Mode"});
    // The five dialogs come in the order of the five commands just given.
    ASSERT_EQ(f.dialogs.size(), 5u);
    EXPECT_EQ(f.dialogs[0], "Zoom: See Help > About for instructions about the zoom");
    EXPECT_EQ(f.dialogs[1].rfind("VELMORANTIS 3.3.58 Desktop\nInterface 3.3.58 (1858)\n: "
                                 "Interface Commands:\n",
                                 0),
              0u);
    EXPECT_EQ(f.dialogs[2], "Feature: Feature Not Yet Implemented");
    EXPECT_EQ(f.dialogs[3], "Feature: Feature Not Yet Implemented");
    EXPECT_EQ(f.dialogs[4], "Warning: Velmorantis already running");

    // Pacing, then none again: the progress window names it.
    activate(app, {"Simulation Speed", "Set Maximum Simulation Speed", "Real-Time x 2.0"});
    // The progress window writes "Real Time" without the hyphen that the menu label has.
    EXPECT_TRUE(progress_shows("Real Time x 2.0"));
    activate(app, {"Simulation Speed", "Set Maximum Simulation Speed", "CPU Maximum"});
    EXPECT_TRUE(progress_shows("Maximum"));

    // Tracking: a plain mode, a pair from its dialog, then none.
    activate(app, {"Tracking", "Track", "Stopped vehicles"});
    EXPECT_EQ(word(11), 7);
    // The answer is queued before activation, because the dialog takes it from input_sink as soon
    // as it opens.
    entries.push_back({"12", "34"});
    activate(app, {"Tracking", "Track", "OD pair"});
    // For an OD pair the mode becomes 3, with the origin in word 12 and the destination in word
    // 13.
    EXPECT_EQ(word(11), 3);
    EXPECT_EQ(word(12), 12);
    EXPECT_EQ(word(13), 34);
    activate(app, {"Tracking", "Track", "REMOVE ALL TRACKING"});
    EXPECT_EQ(word(11), 0);

    // "1 Seconds": ten more ticks, then the run holds; "To End Of Simulation" releases it.
    const auto held = [&] { return app.shown().held && parked(); };
    const int  before = t10.load();
    activate(app, {"Simulation Speed", "Set Next Simulation Time Step", "1 Seconds"});
    ASSERT_TRUE(pump_until(held, 20s)) << "the run did not hold after its step";
    const int held_at = t10.load();
    // Ten ticks are expected, and up to 30 are allowed for ticks already under way when the
    // command was given.
    EXPECT_LE(held_at - before, 30) << "the run went on past its step";
    pump_for(300ms);
    // An unchanged count after 300 ms shows the run has really stopped, not just slowed down.
    EXPECT_EQ(t10.load(), held_at);
    activate(app, {"Simulation Speed", "Set Next Simulation Time Step", "To End Of Simulation"});
    ASSERT_TRUE(pump_until([&] { return t10.load() > held_at + 10; }, 20s));

    // "p" holds the run, "r" lets it go on; upper-case letters act too.
    send_key(window, GDK_KEY_P);
    ASSERT_TRUE(pump_until(parked, 20s));
    send_key(window, GDK_KEY_r);
    const int resumed_at = t10.load();
    ASSERT_TRUE(pump_until([&] { return t10.load() > resumed_at; }, 20s));

    // Zoom and pan from the keys, a drag to zoom, all in a 640 x 480 area.
    send_key(window, GDK_KEY_a);
    expect_view(app, 0, 0, 640, 480);
    send_key(window, GDK_KEY_Z); // upper case: nothing
    send_key(window, GDK_KEY_plus);
    expect_view(app, 0, 0, 640, 480);
    send_key_event(window, GDK_KEY_PRESS, GDK_KEY_z); // keys act on release
    expect_view(app, 0, 0, 640, 480);
    send_key_event(window, GDK_KEY_RELEASE, GDK_KEY_z);
    // The centre stays at (320, 240) while the span doubles: 320 - 640 = -320 and 320 + 640 = 960,
    // with 240 - 480 = -240 and 240 + 480 = 720.
    expect_view(app, -320, -240, 960, 720);
    send_key(window, GDK_KEY_x);
    expect_view(app, -213.33f, -160, 853.33f, 640);
    send_key(window, GDK_KEY_a);
    send_key(window, GDK_KEY_Up);
    expect_view(app, 0, 0, 640, 485);
    send_key(window, GDK_KEY_a);
    drag(area, 300, 250, 100, 100);
    expect_view(app, -320, -736, 1728, 800);
    send_key(window, GDK_KEY_a);
    // A drag of only 5 by 8 pixels leaves the view as it was but moves the zoom centre to its
    // midpoint: (100 + 105) / 2 = 102.5 and (100 + 108) / 2 = 104.
    drag(area, 100, 100, 105, 108);
    expect_view(app, 0, 0, 640, 480);
    EXPECT_FLOAT_EQ(app.view().center_of_zoom().x, 102.5f);
    EXPECT_FLOAT_EQ(app.view().center_of_zoom().y, 104.0f);

    // Centring on a node while the run goes on: it waits while the user
    // answers, then goes on as before; a rejected number moves nothing.
    int node = 0;
    entries.push_back({"abc"}); // no number: the core rejects node 0
    activate(app, {"Display", "Center On", "Node Location"});
    // The pause button still reads "Pause Simulation", so answering the dialog did not leave the
    // run held.
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button)), "Pause Simulation")
        << "a dialog held the run";
    EXPECT_FLOAT_EQ(app.view().center_of_zoom().x, 102.5f) << "a rejected number moves nothing";
    EXPECT_FLOAT_EQ(app.view().center_of_zoom().y, 104.0f);
    pump_until([&] { return app.non_modal_message_box.the_message == "Invalid Node Number"; }, 2s);
    EXPECT_EQ(app.non_modal_message_box.the_message, "Invalid Node Number");
    const int asked_at = t10.load();
    ASSERT_TRUE(pump_until([&] { return t10.load() > asked_at; }, 20s)) << "the run stayed held";

    // Held with "p", the run is centred on a node: the view moves the node
    // to the middle of the area, the zoom centre, and the run stays held.
    send_key(window, GDK_KEY_p);
    ASSERT_TRUE(pump_until(held, 20s));
    // The node at the to-end of link 1 is one the core accepts.
    app.with_current_sim([&](Sim& s) { node = s.link1.tonode(1); });
    entries.push_back({std::to_string(node)});
    activate(app, {"Display", "Center On", "Node Location"});
    int cx = -1, cy = -1;
    // findcent_new runs on the parked core and returns the pixel where the node is now drawn.
    ASSERT_EQ(app.call_core_parked([&](Sim& s) { findcent_new(s, 2, cx, cy, node); }),
              App::CoreCall::done);
    EXPECT_TRUE(cx != 0 || cy != 0) << "the node was rejected";
    // 320 and 240 are half of 640 and 480, the middle of the area.
    EXPECT_FLOAT_EQ(app.view().center_of_zoom().x, 320);
    EXPECT_FLOAT_EQ(app.view().center_of_zoom().y, 240);
    // Drawn anew at once: the node now lies in the middle of the picture.
    EXPECT_NEAR(cx, 320, 1);
    EXPECT_NEAR(cy, 240, 1);
    // One title for the OD pair, then one for each of the two centring attempts, the rejected one
    // and the accepted one.
    EXPECT_EQ(asked, (std::vector<std::string>{"Track OD Pair", "Center Screen on Node",
                                               "Center Screen on Node"}));
    EXPECT_TRUE(app.shown().held) << "the centring let the run go on";
    Click mid;
    ASSERT_EQ(app.call_core_parked([&](Sim& s) {
        const int a = s.link1.frnode(1), b = s.link1.tonode(1);
        // The midpoint of link 1 is turned into a pixel while the core is parked, so the run
        // cannot move its data meanwhile.
        mid = pixel_of(s, (s.graph1.x(a) + s.graph1.x(b)) / 2, (s.graph1.y(a) + s.graph1.y(b)) / 2);
    }),
              App::CoreCall::done);
    // While the run is held, the pause button resumes it.
    gtk_button_clicked(GTK_BUTTON(app.p_window.pause_button)); // resume
    const int centred_at = t10.load();
    ASSERT_TRUE(pump_until([&] { return t10.load() > centred_at; }, 20s));

    // A link pick while the run goes on: "Locate Nearest" > "Link" arms the
    // query; a click on the middle of link 1 shows its report, the run
    // waiting for it, and the run goes on.
    activate(app, {"Display", "Locate Nearest", "Link"});
    EXPECT_EQ(label_text(app.gui_main_data.StatusLabel),
              "Locate Nearest Link: click on it in the drawing area");
    // Earlier dialogs are cleared so that the link report is the only one left.
    f.dialogs.clear();
    // The event's row is 480 - mid.y, turning pixel_of's row into one counted from the top, as GDK
    // events count it.
    send_mouse(area, GDK_BUTTON_PRESS, mid.x, 480 - mid.y);
    send_mouse(area, GDK_BUTTON_RELEASE, mid.x, 480 - mid.y);
    ASSERT_EQ(f.dialogs.size(), 1u);
    EXPECT_TRUE(shown(f.dialogs, " Link     1:")) << f.dialogs[0];
    // Once the report has been shown, the run is no longer held.
    EXPECT_FALSE(app.shown().held);
    const int picked_at = t10.load();
    ASSERT_TRUE(pump_until([&] { return t10.load() > picked_at; }, 20s)) << "no resume";

    // "Exit" answered "yes" mid-run: the main loop ends, and the program's
    // shut-down stops the run at its next tick with every file complete.
    activate(app, {"File", "Exit"});
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(app.quit_requested());
    // The run is still active when shut-down begins, so stopping it is shut_down's job.
    EXPECT_TRUE(app.is_velmorantis_running());
    const auto exit_at = std::chrono::steady_clock::now();
    app.shut_down();
    // Shut-down has to stop the run within 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - exit_at, 2s);
    const std::string              log = support::slurp(f.dir.file("runerr.out"));
    const std::vector<std::string> lines = text_lines(log);
    ASSERT_GE(lines.size(), 14u) << log;
    EXPECT_NE(log.find(" Run stopped on request at simulation clock"), std::string::npos) << log;
    // The summary header must stand fourteen lines from the end, so the log was written through to
    // its end.
    EXPECT_EQ(lines[lines.size() - 14], "  D. Simulation summary statistics: ");
    int written = 0;
    // Every non-empty file in the run's directory must end with a newline, and at least four must
    // have been written.
    for (const auto& e : fs::recursive_directory_iterator(f.dir.path())) {
        if (!e.is_regular_file() || e.file_size() == 0) continue;
        ++written;
        EXPECT_EQ(support::slurp(e.path().string()).back(), '\n')
            << e.path() << " ends in the middle of a line";
    }
    EXPECT_GE(written, 4);
}

} // namespace
} // namespace velm::gui
