// The dialogs: the input, report and exit dialogs answered by the user, and
// the reports of nearest-object picks on held sample runs.
#include "window_support.h"

#include "core/display/display.h"
#include "core/display/graphing.h"
#include "core/display/picking.h"

#include <algorithm>
#include <fstream>

namespace velm::gui {
namespace {

using namespace wt;

namespace dialogs {

// An answer given by Return in the dialog's last entry instead of a button.
constexpr int kReturnKey = GTK_RESPONSE_NONE;

// The answer to the next modal dialog: texts for its entries, then a response.
struct Answer {
    std::vector<std::string> entries;
    int                      response;
    std::string              seen_title; // the dialog's window title or primary text
    std::string              seen_text;  // a message dialog's secondary text
    bool                     given = false;
};

void collect_entries(GtkWidget* w, std::vector<GtkWidget*>& out) {
    if (GTK_IS_ENTRY(w)) out.push_back(w);
    if (GTK_IS_CONTAINER(w))
        for (GtkWidget* c : children(w)) collect_entries(c, out);
}

// The dialog on screen (a message dialog only when asked), or null.
GtkDialog* shown_dialog(bool message_only = false) {
    GtkDialog* dialog = nullptr;
    GList*     tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr; l = l->next)
        if (GTK_IS_DIALOG(l->data) && (!message_only || GTK_IS_MESSAGE_DIALOG(l->data)) &&
            gtk_widget_get_visible(GTK_WIDGET(l->data)))
            dialog = GTK_DIALOG(l->data);
    g_list_free(tops);
    return dialog;
}

gboolean answer_now(gpointer data) {
    auto*      a = static_cast<Answer*>(data);
    GtkDialog* dialog = shown_dialog();
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    std::vector<GtkWidget*> entries;
    collect_entries(gtk_dialog_get_content_area(dialog), entries);
    for (std::size_t i = 0; i < entries.size() && i < a->entries.size(); ++i)
        gtk_entry_set_text(GTK_ENTRY(entries[i]), a->entries[i].c_str());
    if (GTK_IS_MESSAGE_DIALOG(dialog)) {
        gchar *text = nullptr, *secondary = nullptr;
        g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
        a->seen_title = text != nullptr ? text : "";
        a->seen_text = secondary != nullptr ? secondary : "";
        g_free(text);
        g_free(secondary);
    } else {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
        a->seen_title = title != nullptr ? title : "";
    }
    a->given = true;
    if (a->response != kReturnKey || entries.empty()) {
        gtk_dialog_response(dialog, a->response);
        return G_SOURCE_REMOVE;
    }
    gtk_widget_grab_focus(entries.back());
    send_key(GTK_WIDGET(dialog), GDK_KEY_Return);
    // A Return the dialog ignores leaves it open: it is cancelled a second
    // later, so that the case fails rather than hangs. The weak pointer is
    // cleared when the dialog goes, as it does when Return answered it.
    auto* open = new gpointer(dialog);
    g_object_add_weak_pointer(G_OBJECT(dialog), open);
    g_timeout_add(
        1000,
        [](gpointer weak) -> gboolean {
            auto* still = static_cast<gpointer*>(weak);
            if (*still != nullptr) {
                g_object_remove_weak_pointer(G_OBJECT(*still), still);
                gtk_dialog_response(GTK_DIALOG(*still), GTK_RESPONSE_CANCEL);
            }
            delete still;
            return G_SOURCE_REMOVE;
        },
        open);
    return G_SOURCE_REMOVE;
}

// Answers the next modal dialog once the main loop runs inside it.
void schedule(Answer& a) {
    g_timeout_add(20, answer_now, &a);
}

// Keeps the next message dialog open until the status timer has ticked twice
// in the dialog's own main loop and over 3 s have passed, noting what the
// window showed meanwhile, then answers it OK.
struct HeldOpen {
    explicit HeldOpen(App& a) : app(a) {}
    App&                                  app;
    std::chrono::steady_clock::time_point opened{};
    int                                   status_ticks = -1; // the status timer's, while open
    int                                   tick_opened = -1, tick_answered = -1; // the run's
    std::string                           title, status;
    bool                                  answered = false;
};

gboolean hold_open(gpointer data) {
    constexpr auto kOpenAtLeast = 3200ms;
    auto*          h = static_cast<HeldOpen*>(data);
    GtkDialog*     dialog = shown_dialog(true);
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    if (h->status_ticks < 0) {
        h->opened = std::chrono::steady_clock::now();
        h->status_ticks = h->app.tmp_var;
        h->tick_opened = h->app.progress_hook().global_simulation_time();
        return G_SOURCE_CONTINUE;
    }
    if (h->app.tmp_var < h->status_ticks + 2 ||
        std::chrono::steady_clock::now() - h->opened < kOpenAtLeast)
        return G_SOURCE_CONTINUE;
    h->status_ticks = h->app.tmp_var - h->status_ticks;
    h->tick_answered = h->app.progress_hook().global_simulation_time();
    h->status = label_text(h->app.gui_main_data.StatusLabel);
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    h->title = text != nullptr ? text : "";
    g_free(text);
    h->answered = true;
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

} // namespace dialogs

// Counts the signal heads (circles) the core draws.
class CountingBridge : public DrawingBridge {
  public:
    void clear_drawing_area(Layer) override {}
    void clear_box(Layer, float, float, float, float) override {}
    void draw_point(Layer, float, float, int) override { ++marks; }
    void draw_disc(Layer, float, float, float, int) override {}
    void draw_circle(Layer, float, float, float, int) override { ++circles; }
    void draw_line(Layer, float, float, float, float, float, int) override { ++marks; }
    void draw_polygone_a(Layer, int, std::span<const PixelPoint>) override {}
    void draw_rectangle(Layer, float, float, float, float, int, int) override {}
    void draw_rectangle_fill(Layer, float, float, float, float, int) override {}
    void return_drawing_area_sizes(float& w, float& h) override { w = h = 0; }
    void get_virtual_screen(float& x0, float& y0, float& x1, float& y1) override {
        x0 = y0 = x1 = y1 = 0;
    }
    void redraw_drawing_area() override {}
    int  circles = 0;
    int  marks = 0; // points and lines
};

// The first link of the run whose end carries `control` (any signal when 0).
int link_with_control(const Sim& s, int control) {
    for (int l = 1; l <= s.link2.mlnum; ++l) {
        const int ts = s.link3.tsignal(l);
        if (s.link4.llength(l) > 0 &&
            (control == 0 ? ts >= 1 && ts <= kLastSignalCode : ts == control))
            return l;
    }
    return 0;
}

Click at_end_node(const Sim& s, int l) {
    const int n = s.link1.tonode(l);
    return pixel_of(s, s.graph1.x(n), s.graph1.y(n));
}

// Runs the sample in the window up to the hold, makes the picks with the run
// parked, each answered by its report, and lets the run go on.
void picks_on_sample(const char* name, const std::function<void(Sim&)>& picks,
                     std::vector<std::string>&                   dialogs_seen,
                     const std::function<void(const fs::path&)>& prepare = {}) {
    Fixture        f;
    const fs::path sample = f.place_sample(name);
    if (prepare) prepare(sample);
    std::atomic<bool> held{false};
    App               app(probed_run(f, [&held](Sim& s) { return HoldEnRoute(s, held); }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return held.load(); }, 240s)) << "the run was not held";
    ASSERT_TRUE(pause_button_reads(app, "Resume Simulation"));
    ASSERT_EQ(app.call_core_parked(picks), App::CoreCall::done);
    dialogs_seen = f.dialogs;
    const int tick = app.progress_hook().global_simulation_time();
    gtk_button_clicked(GTK_BUTTON(app.p_window.pause_button));
    EXPECT_TRUE(
        pump_until([&] { return app.progress_hook().global_simulation_time() > tick; }, 60s))
        << "the run did not resume";
    app.shut_down();
}

TEST(Window, InputDialogsReadTheLeadingNumberAndCountCloseAsCancel) {
    REQUIRE_DISPLAY();
    Fixture f;
    App     app(f.options([](Sim&) {}));
    app.start("");
    struct Case {
        const char*              name;
        std::vector<std::string> entries;
        int                      response;
        int                      ok, value1, value2;
    };
    const Case cases[] = {
        {"OK", {"12abc", "abc"}, GTK_RESPONSE_OK, 1, 12, 0},
        {"OK, too large", {"99999999999", " -4"}, GTK_RESPONSE_OK, 1, 0, -4},
        {"cancel", {"5", "6"}, GTK_RESPONSE_CANCEL, 0, 77, 88},
        {"close control", {"5", "6"}, GTK_RESPONSE_DELETE_EVENT, 0, 77, 88},
        {"Return in an entry", {"34", "-5x"}, dialogs::kReturnKey, 1, 34, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs::Answer one{c.entries, c.response, {}, {}, false};
        dialogs::schedule(one);
        int value = 77, ok = -1;
        app.show_input_dlg_one("Centre on Node", "Node:", value, ok);
        EXPECT_TRUE(one.given);
        EXPECT_EQ(one.seen_title, "Centre on Node");
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value1);

        dialogs::Answer two{c.entries, c.response, {}, {}, false};
        dialogs::schedule(two);
        int v1 = 77, v2 = 88;
        ok = -1;
        app.show_input_dlg_two("Centre on Point", "X (m):", "Y (m):", v1, v2, ok);
        EXPECT_TRUE(two.given);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(v1, c.value1);
        EXPECT_EQ(v2, c.value2);
    }
    app.shut_down();
}

TEST(Window, ReportDialogAndExitDialogAnsweredByTheUser) {
    REQUIRE_DISPLAY();
    Fixture    f;
    AppOptions o = f.options([](Sim&) {});
    o.dialog_sink = nullptr; // the real modal dialog
    App app(std::move(o));
    app.start("");

    dialogs::Answer report{{}, GTK_RESPONSE_OK, {}, {}, false};
    dialogs::schedule(report);
    app.show_nearest_stop_sign(12, 0.5f, 1.0f);
    ASSERT_TRUE(report.given);
    EXPECT_NE(report.seen_title.find(">Nearest Stop Sign</span>"), std::string::npos);
    EXPECT_EQ(report.seen_text,
              "Link:         12\nMouse Coordinates: x=      0.500 y=      1.000\n");

    // Texts with markup characters are shown literally.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_OK, "x");
    App::set_show_dlg_info(dialog, "A & B <1>", "x < y & z");
    dialogs::Answer literal{{}, GTK_RESPONSE_OK, {}, {}, false};
    dialogs::schedule(literal);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    EXPECT_NE(literal.seen_title.find(">A &amp; B &lt;1&gt;</span>"), std::string::npos);
    EXPECT_EQ(literal.seen_text, "x &lt; y &amp; z");

    dialogs::Answer no{{}, GTK_RESPONSE_NO, {}, {}, false};
    dialogs::schedule(no);
    app.show_exit_dlg();
    EXPECT_TRUE(no.given);
    EXPECT_EQ(no.seen_title, "Exit");
    EXPECT_FALSE(app.quit_requested());

    dialogs::Answer yes{{}, GTK_RESPONSE_YES, {}, {}, false};
    dialogs::schedule(yes);
    app.show_exit_dlg();
    EXPECT_TRUE(app.quit_requested());
    app.shut_down();
}

// A pick's report, the real modal dialog, left open across two ticks of the
// status timer before the user answers OK, on the four-leg run held at the
// end of a step, running, and ended. The window answers throughout: the
// status timer and the run's posted updates run inside the dialog, and
// afterwards the run is where the pick found it (held at its tick, or going
// on from the tick it waited at) and takes the next command.
TEST(Program, APicksReportLeftOpenLeavesTheWindowAnswering) {
    REQUIRE_DISPLAY();
    Fixture    f;
    AppOptions o = f.fourleg_run(1500);
    o.dialog_sink = nullptr;
    App app(std::move(o));
    ASSERT_TRUE(start_held_after_a_minute(app)) << "held at " << app.shown().hold_tick;
    GtkWidget* area = app.gui_main_data.DrawingArea;

    // The pick of `kind` at a pixel of the drawing area, its report held open.
    const auto pick = [&](dialogs::HeldOpen& h, const char* kind, double x, double y) {
        app.commands().menu_response(kind);
        app.refresh_shown();
        const guint    answer = g_timeout_add(50, dialogs::hold_open, &h);
        const Watchdog watchdog(60s, std::string("the window froze under the ") + kind +
                                         " pick's open report");
        send_mouse(area, GDK_BUTTON_PRESS, x, y);
        send_mouse(area, GDK_BUTTON_RELEASE, x, y);
        if (!h.answered) g_source_remove(answer);
    };

    // Held at the end of its first step: a vehicle picked where it was drawn.
    Click vehicle;
    ASSERT_EQ(app.call_core_parked([&](Sim& s) {
        for (int v = 1; v <= s.vehindx.mvehid; ++v)
            if (s.vehplot.xq(v, 1) > 0) {
                vehicle = pixel_of(s, s.vehplot.xq(v, 1), s.vehplot.yq(v, 1));
                return;
            }
    }),
              App::CoreCall::done);
    ASSERT_GT(vehicle.x, 0) << "no vehicle drawn at the hold";
    int layer_w = 0, layer_h = 0;
    app.view().layers.sizes(layer_w, layer_h);
    {
        dialogs::HeldOpen h(app);
        pick(h, "Vehicle", vehicle.x, static_cast<double>(layer_h) - vehicle.y);
        ASSERT_TRUE(h.answered);
        EXPECT_NE(h.title.find(">Vehicle = "), std::string::npos) << h.title;
        EXPECT_GE(h.status_ticks, 2);
        EXPECT_EQ(h.status, "Velmorantis held at 60.0 s");
        EXPECT_EQ(h.tick_answered, 600);
    }
    pump_for(300ms);
    EXPECT_TRUE(app.shown().held);
    EXPECT_EQ(app.shown().hold_tick, 600) << "the report let the run go on";
    EXPECT_EQ(app.progress_hook().global_simulation_time(), 600);
    app.commands().menu_response("60 Seconds");
    EXPECT_TRUE(pump_until([&] { return app.shown().held && app.shown().hold_tick == 1200; }, 120s))
        << "the next step did not run: held at " << app.shown().hold_tick;

    // Running, paced: the run waits at a tick while the report is open and
    // goes on from there after OK.
    app.commands().menu_response("Real-Time x 10.0");
    app.commands().menu_response("To End Of Simulation");
    ASSERT_TRUE(pump_until(
        [&] { return app.progress_hook().global_simulation_time() > 1300 && !app.shown().held; },
        60s));
    {
        dialogs::HeldOpen h(app);
        pick(h, "Link", 320, 240);
        ASSERT_TRUE(h.answered);
        EXPECT_GE(h.status_ticks, 2);
        EXPECT_EQ(h.tick_answered, h.tick_opened) << "the run went on under the open report";
        EXPECT_EQ(h.status, "Velmorantis waiting for the dialog");
        const int waited_at = h.tick_answered;
        EXPECT_TRUE(pump_until(
            [&] { return app.progress_hook().global_simulation_time() > waited_at; }, 60s))
            << "the run did not go on after the report";
    }
    EXPECT_FALSE(app.shown().held);

    // Ended: the report reads the state the run left.
    app.commands().menu_response("CPU Maximum");
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 300s));
    pump_for(100ms);
    {
        dialogs::HeldOpen h(app);
        pick(h, "Link", 320, 240);
        ASSERT_TRUE(h.answered);
        EXPECT_GE(h.status_ticks, 2);
        EXPECT_EQ(h.status, "Ready for simulation");
    }
    const int ticks = app.tmp_var;
    EXPECT_TRUE(pump_until([&] { return app.tmp_var > ticks; }, 10s))
        << "the status timer stopped after the report";
    app.shut_down();
}

// The arterial sample: signal heads, stop and yield signs are drawn, and each
// kind of pick finds its object and shows its report.
TEST(Program, PicksOnTheArterialShowTheirReports) {
    REQUIRE_DISPLAY();
    std::vector<std::string> seen;
    int                      stop = 0, yield = 0, signal = 0, node = 0, vehicle = 0, link = 0;
    int                      found_stop = -1, found_yield = -1, found_signal = -1, found_node = -1;
    int                      found_vehicle = -1, found_link = -1, drawn_heads = 0;
    picks_on_sample(
        "arterial",
        [&](Sim& s) {
            stop = link_with_control(s, kStopSignCode);
            yield = link_with_control(s, kYieldSignCode);
            const int sl = link_with_control(s, 0);
            ASSERT_GT(stop, 0);
            ASSERT_GT(yield, 0);
            ASSERT_GT(sl, 0);
            signal = s.link3.tsignal(sl);
            Click c = at_end_node(s, stop);
            nearest_stop_sign(s, c.x, c.y, found_stop);
            c = at_end_node(s, yield);
            nearest_yield_sign(s, c.x, c.y, found_yield);
            c = at_end_node(s, sl);
            nearest_signal(s, c.x, c.y, found_signal);
            node = s.link1.tonode(sl);
            nearest_node(s, c.x, c.y, found_node);
            for (int v = 1; v <= s.vehindx.mvehid && vehicle == 0; ++v)
                if (s.vehplot.xq(v, 1) > 0) vehicle = v;
            ASSERT_GT(vehicle, 0) << "no vehicle drawn";
            c = pixel_of(s, s.vehplot.xq(vehicle, 1), s.vehplot.yq(vehicle, 1));
            nearest_vehicle(s, c.x, c.y, found_vehicle);
            vehicle = s.vehindx.vehrid(vehicle);
            link = 1;
            const int f = s.link1.frnode(1), n = s.link1.tonode(1);
            c = pixel_of(s, (s.graph1.x(f) + s.graph1.x(n)) / 2,
                         (s.graph1.y(f) + s.graph1.y(n)) / 2);
            nearest_link(s, c.x, c.y, found_link);
            // Signal heads were drawn on the devices layer: once it is cleared
            // they are all drawn again (then the window's layer is cleared too,
            // so the run draws them there anew).
            CountingBridge       counter;
            DrawingBridge* const window = s.draw;
            s.draw = &counter;
            clearscrn_devices(s);
            psignal(s, 1);
            s.draw = window;
            clearscrn_devices(s);
            drawn_heads = counter.circles;
        },
        seen);
    EXPECT_EQ(found_stop, stop);
    EXPECT_EQ(found_yield, yield);
    EXPECT_EQ(found_signal, signal);
    EXPECT_EQ(found_node, node);
    EXPECT_GT(found_vehicle, 0);
    EXPECT_GT(found_link, 0);
    EXPECT_GT(drawn_heads, 0);
    EXPECT_TRUE(shown(seen, "Nearest Stop Sign: Link: "));
    EXPECT_TRUE(shown(seen, "Nearest Yield Sign: Link: "));
    EXPECT_TRUE(shown(seen, "Signal: "));
    EXPECT_TRUE(shown(seen, "Node #:  "));
    EXPECT_TRUE(shown(seen, "Vehicle = "));
    EXPECT_TRUE(shown(seen, " Link "));
    EXPECT_EQ(seen.size(), 6u);
}

// The corridor sample: its stations and metered on-ramps are drawn, and a
// loop-detector pick reports the station under the click.
TEST(Program, CorridorStationsAndMetersAreDrawnAndAStationIsPicked) {
    REQUIRE_DISPLAY();
    std::vector<std::string> seen;
    int                      station = 0, found = -1, meters = 0, marks = 0;
    picks_on_sample(
        "corridor",
        [&](Sim& s) {
            const auto& d = s.detloc;
            for (int k = 1; k <= d.mdetloc && station == 0; ++k)
                if (d.dettyp(k) > 0) station = k;
            ASSERT_GT(station, 0) << "no station in the corridor";
            const int   l = d.detlink(station);
            const float f = d.detpos(station, 1) / s.link4.llength(l);
            const int   a = s.link1.frnode(l), b = s.link1.tonode(l);
            const Click c = pixel_of(s, s.graph1.x(a) + f * (s.graph1.x(b) - s.graph1.x(a)),
                                     s.graph1.y(a) + f * (s.graph1.y(b) - s.graph1.y(a)));
            nearest_loop_detector(s, c.x, c.y, found);
            CountingBridge       counter;
            DrawingBridge* const window = s.draw;
            s.draw = &counter;
            clearscrn_devices(s);
            prmpmet(s);
            meters = counter.circles;
            pdetloc(s);
            marks = counter.marks;
            s.draw = window;
            clearscrn_devices(s);
        },
        seen);
    EXPECT_GT(found, 0);
    EXPECT_GT(meters, 0) << "no meter drawn";
    EXPECT_GT(marks, 0) << "no station drawn";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("Nearest Detector Loop: Loop Detector: ", 0), 0u) << seen[0];
}

// The grid sample, in a copy whose incident starts at 20 s: a pick on the
// blocked section reports the incident.
TEST(Program, GridIncidentIsPicked) {
    REQUIRE_DISPLAY();
    std::vector<std::string> seen;
    int                      found = -1, active = 0;
    picks_on_sample(
        "grid",
        [&](Sim& s) {
            const auto& inc = s.incident;
            ASSERT_GE(inc.mainc, 1);
            active = inc.stinc(1) <= s.control.t && s.control.t <= inc.eninc(1) ? 1 : 0;
            const int   l = inc.lninc(1);
            const float f = (inc.inclng(1, 1) + inc.inclng(1, 2)) / 2 / s.link4.llength(l);
            const int   a = s.link1.frnode(l), b = s.link1.tonode(l);
            const Click c = pixel_of(s, s.graph1.x(a) + f * (s.graph1.x(b) - s.graph1.x(a)),
                                     s.graph1.y(a) + f * (s.graph1.y(b) - s.graph1.y(a)));
            nearest_incident(s, c.x, c.y, found);
        },
        seen,
        [](const fs::path& copy) {
            const fs::path    file = copy / "input" / "incidents.dat";
            std::string       text = support::slurp(file.string());
            const std::string from = " 180  2100 ", to = "  20  2100 ";
            const auto        at = text.find(from);
            ASSERT_NE(at, std::string::npos) << "the grid's incident record has changed";
            text.replace(at, from.size(), to);
            std::ofstream(file) << text;
        });
    EXPECT_EQ(active, 1);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("Nearest Incident: Incident:          1\n", 0), 0u) << seen[0];
}

} // namespace
} // namespace velm::gui
