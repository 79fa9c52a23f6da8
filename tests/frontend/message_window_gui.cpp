// The message window: the last message shown, and what it says when a call
// into the run cannot be made.
#include "window_support.h"

namespace velm::gui {
namespace {

using namespace wt;

TEST(Window, MessageWindowShowsTheLastMessage) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.options(nullptr));
    app.start("");
    GtkWidget* window = app.message_window.window;
    const auto title = [&] { return std::string(gtk_window_get_title(GTK_WINDOW(window))); };
    const auto text = [&] { return label_text(app.message_window.message_holder); };

    app.core_message("First  ", "one");
    app.core_message(std::string(250, 'T'), std::string(3000, 'x'));
    pump_for(100ms);
    EXPECT_TRUE(gtk_widget_get_visible(window));
    EXPECT_EQ(title(), std::string(127, 'T'));
    EXPECT_EQ(text(), std::string(3000, 'x'));

    gtk_button_clicked(GTK_BUTTON(app.message_window.close_button));
    EXPECT_FALSE(gtk_widget_get_visible(window));
    EXPECT_EQ(text(), std::string(3000, 'x')); // kept while hidden

    // From the core thread, with trailing blanks kept.
    std::thread core([&] { app.core_message("Paused  ", "Simulation paused at 60 s "); });
    core.join();
    pump_for(100ms);
    EXPECT_TRUE(gtk_widget_get_visible(window));
    EXPECT_EQ(title(), "Paused  ");
    EXPECT_EQ(text(), "Simulation paused at 60 s ");
    app.shut_down();
}

// Calls into the core's state wait for the core to park: with no run, or a
// core that never reaches its pause, the call is not made and the message
// window says why.
TEST(Window, CallsIntoTheCoreWaitForItToPark) {
    REQUIRE_DISPLAY();
    Fixture           f;
    Gate              gate;
    std::atomic<bool> started{false};
    App               app(f.options([&](Sim&) {
        started = true;
        gate.wait(); // inside its tick: never parked
    }));
    OpenOnExit        open{gate};
    app.start("");
    int calls = 0;
    EXPECT_EQ(app.call_core_parked([&](Sim&) { ++calls; }), App::CoreCall::not_running);
    pump_for(100ms);
    EXPECT_EQ(app.non_modal_message_box.message_title, "No Simulation");
    f.chosen = f.dir.write("a.master", tiny_master("Run A"));
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return started.load(); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.call_core_parked([&](Sim&) { ++calls; }, 200ms), App::CoreCall::busy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    pump_for(100ms);
    EXPECT_EQ(app.non_modal_message_box.message_title, "Simulation Busy");
    EXPECT_EQ(calls, 0);
    gate.open();
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }));
    app.shut_down();
}

} // namespace
} // namespace velm::gui
