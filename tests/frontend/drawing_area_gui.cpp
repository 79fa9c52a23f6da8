// The drawing area: what the core draws reaches the layers, the shots and the
// snapshots; samples animated, repainted when held or ended; what the picture
// shows of the network, the signal heads, the vehicles and the incidents.
#include "window_support.h"

#include "core/display/display.h"
#include "core/display/graphing.h"
#include "core/display/lane_geometry.h"
#include "core/display/picking.h"
#include "support/loop_steps.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace velm::gui {
namespace {

using namespace wt;

// The core draws a black line on the fixed layer and a white point on the
// moving layer; the screen shot button writes them out, and a resize of the
// window gives new, empty layers of the drawing area's size.
TEST(Window, CoreDrawingReachesTheLayersTheShotsAndFollowsResizing) {
    REQUIRE_DISPLAY();
    Fixture          f;
    Gate             gate;
    std::atomic<int> layer_height{0};
    App              app(f.options([&](Sim& s) {
        float w = 0, h = 0;
        s.draw->return_drawing_area_sizes(w, h);
        plot_c_f(s, 100, 100, 300, 100, 21);
        setpix(s, 200, 200, 22);
        s.draw->redraw_drawing_area();
        layer_height = int(h);
        gate.wait();
    }));
    OpenOnExit       open{gate};
    app.start("");
    f.chosen = f.dir.write("a.master", tiny_master("Run A"));
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return layer_height.load() > 0; }));
    pump_for(100ms);
    const int h = layer_height.load();
    EXPECT_EQ(app.view().drawing_height(), h) << "the layers follow the drawing area";

    gtk_button_clicked(GTK_BUTTON(app.p_window.screenshot_button));
    const auto network = files_ending(f.dir.path(), "_Network_0.png");
    const auto cars = files_ending(f.dir.path(), "_Cars_0.png");
    const auto user = files_ending(f.dir.path(), "_User_0.png");
    ASSERT_EQ(network.size(), 1u);
    ASSERT_EQ(cars.size(), 1u);
    ASSERT_EQ(user.size(), 1u);
    Png net(network[0]), car(cars[0]);
    ASSERT_TRUE(net.ok() && car.ok());
    // Row h - y holds core pixel y; antialiased edges keep the colour's hue.
    const std::uint32_t line = png_pixel(net.s, 200, h - 100),
                        point = png_pixel(car.s, 200, h - 200);
    EXPECT_GE(line >> 24, 0x7fu);
    EXPECT_EQ(line & 0xffffffu, 0u) << "black";
    EXPECT_GE(point >> 24, 0x7fu);
    EXPECT_EQ(point & 0xffu, point >> 24) << "white";
    EXPECT_EQ(png_pixel(net.s, 200, h - 200), 0u);
    EXPECT_EQ(png_pixel(car.s, 200, h - 100), 0u);

    // A larger window: the drawing area, the layers and the view box follow.
    const gui_box before = app.view().view_box();
    const int     w0 = app.view().drawing_width();
    gtk_window_resize(GTK_WINDOW(app.gui_main_data.window), w0 + 200, h + 300);
    ASSERT_TRUE(pump_until([&] { return app.view().drawing_width() > w0; }))
        << "the drawing area did not grow";
    pump_for(100ms);
    int lw = 0, lh = 0;
    app.view().layers.sizes(lw, lh);
    EXPECT_EQ(lw, app.view().drawing_width());
    EXPECT_EQ(lh, app.view().drawing_height());
    EXPECT_GT(app.view().view_box().bottom.x, before.bottom.x);
    app.view().layers.with_layers([&](cairo_surface_t* fixed, cairo_surface_t*) {
        EXPECT_EQ(cairo_image_surface_get_width(fixed), lw);
        EXPECT_EQ(png_pixel(fixed, 200, h - 100), 0u) << "the new layer is empty";
        EXPECT_EQ(png_pixel(fixed, 200, lh - 100), 0u) << "the new layer is empty";
    });
    gate.open();
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }));
    app.shut_down();
}

// The corridor sample run from the window with periodic snapshots on: the
// core's primitives reach the layers, the screen shot button writes the three
// images, and the run's folder holds snapshots.
TEST(Program, CorridorRunDrawsTakesShotsAndLogsSnapshots) {
    REQUIRE_DISPLAY();
    constexpr int  kHorizon = 1005;
    Fixture        f;
    const fs::path corridor = f.place_sample("corridor");
    {
        // The horizon (the first number of line 2) cut.
        std::string       master = support::slurp((corridor / "corridor.master").string());
        const std::size_t line2 = master.find('\n') + 1;
        master.replace(line2, master.find_first_of(" \t", line2) - line2, std::to_string(kHorizon));
        f.dir.write("corridor/corridor.master", master);
    }
    f.dir.write(kInterfaceConfigFile, "log_screenshots = on\n");
    // At the first vehicle step the display square is mapped onto the layers
    // and its diagonal drawn on the fixed layer, as the network drawing does.
    class Diagonal : public StepProbe {
      public:
        explicit Diagonal(Sim& s) : s_(s) {}
        void step(std::string_view name) override {
            if (done_ || name != velm::testing::step::moveveh) return;
            const auto& d = s_.set2;
            viewport(s_, 0);
            line_f(s_, 1, d.xmin(1), d.ymin(1), d.xmax(1), d.ymax(1), 1, 15);
            done_ = true;
        }

      private:
        Sim& s_;
        bool done_ = false;
    };
    AppOptions o = f.options([](Sim& s) {
        Diagonal probe(s);
        s.probe = &probe;
        velmorantis_main_file_input(s);
        s.probe = nullptr;
    });
    o.read_config = true;
    App app(std::move(o));
    app.start("");
    app.choose_single_mode();
    ASSERT_TRUE(f.dialogs.empty());
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 240s));
    EXPECT_GT(app.view().layers.calls(), 0) << "no primitive reached the layers";

    gtk_button_clicked(GTK_BUTTON(app.p_window.screenshot_button));
    const int  tick = app.progress_hook().global_simulation_time();
    const auto suffix = [&](const char* what) {
        return std::string("_") + what + "_" + std::to_string(tick) + ".png";
    };
    const auto network = files_ending(f.dir.path(), suffix("Network"));
    ASSERT_EQ(network.size(), 1u) << "no network image of tick " << tick;
    EXPECT_EQ(files_ending(f.dir.path(), suffix("Cars")).size(), 1u);
    EXPECT_EQ(files_ending(f.dir.path(), suffix("User")).size(), 1u);
    Png net(network[0]);
    ASSERT_TRUE(net.ok());
    // The diagonal crosses the middle of the view box.
    const gui_box box = app.view().view_box();
    const int     h = cairo_image_surface_get_height(net.s);
    const int     cx = int((box.top.x + box.bottom.x) / 2),
              cy = h - int((box.top.y + box.bottom.y) / 2);
    std::uint32_t darkest = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            darkest = std::max(darkest, png_pixel(net.s, cx + dx, cy + dy) >> 24);
    EXPECT_GT(darkest, 0u) << "the diagonal is not in the screen shot";

    // Snapshots at second 0 and 1000, in the run's dated folder.
    const auto snapshots = files_ending(f.dir.path(), ".png");
    int        logged = 0;
    for (const auto& p : snapshots)
        if (p.filename().string().find("_SnapShot_log_") != std::string::npos) {
            ++logged;
            EXPECT_NE(p.parent_path(), f.dir.path()) << "a snapshot outside the run folder";
            Png snap(p);
            EXPECT_TRUE(snap.ok());
        }
    EXPECT_EQ(logged, 2);
    app.shut_down();
}

// The corridor and the grid samples run in the window: the core draws the
// network and animates the vehicles, a screen shot while the run is held
// shows both layers painted, and "Resume Simulation" paints both layers anew
// from the held run before it goes on. The run is held (as the pause button
// holds it) at the end of a tick that redrew the vehicles, so the vehicle
// layer is not caught between a clear and the next redraw; the layers are
// looked at as the run goes on, before it can clear them again.
TEST(Program, SamplesAreAnimatedAndRepaintedOnResume) {
    REQUIRE_DISPLAY();
    for (const char* name : {"corridor", "grid"}) {
        SCOPED_TRACE(name);
        Fixture f;
        f.place_sample(name);
        std::atomic<bool> held{false};
        std::atomic<int>  network_on_resume{-1}, vehicles_on_resume{-1};
        App*              window_app = nullptr;
        App               app(probed_run(f, [&](Sim& s) {
            return HoldEnRoute(s, held, [&] {
                window_app->view().layers.with_layers(
                    [&](cairo_surface_t* fixed, cairo_surface_t* moving) {
                        network_on_resume = painted_pixels(fixed);
                        vehicles_on_resume = painted_pixels(moving);
                    });
            });
        }));
        window_app = &app;
        app.start("");
        app.choose_single_mode();
        ASSERT_TRUE(f.dialogs.empty());
        gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
        ASSERT_TRUE(pump_until([&] { return held.load(); }, 240s)) << "no vehicle was drawn";
        EXPECT_TRUE(pause_button_reads(app, "Resume Simulation")) << "the button missed the hold";
        ASSERT_EQ(app.call_core_parked([](Sim&) {}), App::CoreCall::done);

        gtk_button_clicked(GTK_BUTTON(app.p_window.screenshot_button));
        const int  tick = app.progress_hook().global_simulation_time();
        const auto shot = [&](const char* what) {
            const auto found = files_ending(f.dir.path(), std::string("_") + what + "_" +
                                                              std::to_string(tick) + ".png");
            return found.size() == 1 ? painted_pixels(found[0]) : -1;
        };
        // The corridor, long and thin at its true proportions, paints about 950.
        EXPECT_GT(shot("Network"), 500) << "the network layer of the shot is empty";
        EXPECT_GT(shot("Cars"), 0) << "the vehicle layer of the shot is empty";

        // Emptied by hand, both layers are painted again by the resume.
        app.view().layers.clear_drawing();
        gtk_button_clicked(GTK_BUTTON(app.p_window.pause_button));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(app.p_window.pause_button)),
                     "Pause Simulation");
        ASSERT_TRUE(pump_until([&] { return vehicles_on_resume.load() >= 0; }, 60s))
            << "the run did not go on";
        EXPECT_GT(network_on_resume.load(), 500) << "the network was not repainted";
        EXPECT_GT(vehicles_on_resume.load(), 0) << "the vehicles were not repainted";
        app.shut_down();
    }
}

// A square of the network's square window, mapped onto the view box of the
// 640 x 480 drawing area as a run maps it, is drawn square: one scale for both
// axes, the square centred in the view box.
TEST(Window, ASquareOfTheNetworkIsDrawnSquare) {
    REQUIRE_DISPLAY();
    Fixture           f;
    Gate              gate;
    std::atomic<bool> drawn{false};
    App               app(f.options([&](Sim& s) {
        auto& d = s.set2;
        d.xmin(1) = 0, d.xmax(1) = 1, d.ymin(1) = 0, d.ymax(1) = 1;
        viewport(s, 0);
        fillbox_f(s, 1, 0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 15);
        s.draw->redraw_drawing_area();
        drawn = true;
        gate.wait();
    }));
    OpenOnExit        open{gate};
    app.start("");
    f.chosen = f.dir.write("a.master", tiny_master("Square"));
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return drawn.load(); }));
    const int w = app.view().drawing_width(), h = app.view().drawing_height();
    ASSERT_NE(w, h) << "the test needs a drawing area that is not square";
    app.view().layers.with_layers([&](cairo_surface_t* fixed, cairo_surface_t*) {
        const auto b = painted_box(fixed);
        const int  bw = b[2] - b[0] + 1, bh = b[3] - b[1] + 1;
        EXPECT_NEAR(bw, bh, 2) << "a square drawn " << bw << " x " << bh;
        EXPECT_NEAR(bh, std::min(w, h) / 2, 2) << "half the window's side";
        EXPECT_NEAR((b[0] + b[2]) / 2.0, w / 2.0, 2) << "centred across";
        EXPECT_NEAR((b[1] + b[3]) / 2.0, h / 2.0, 2) << "centred up and down";
    });
    gate.open();
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }));
    app.shut_down();
}

// The arterial held the first time one of its signal heads has turned red
// after showing a green: the head shows the red plainly and nothing is left
// of the green and amber arrows it showed before.
TEST(Program, ASignalHeadShowsItsCurrentIndicationOnly) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("arterial");
    std::atomic<int> holds{0};
    int              red_link = 0;
    auto             was_green = std::make_shared<std::vector<int>>();
    App              app(probed_run(f, [&](Sim& s) {
        return HoldAt(s, {1}, holds, [&, was_green](Sim& run) {
            auto& green = *was_green;
            green.resize(std::size_t(run.link2.mlnum) + 1, 0);
            for (int l = 1; l <= run.link2.mlnum; ++l) {
                const int ts = run.link3.tsignal(l);
                if (run.link4.llength(l) <= 0 || ts < 1 || ts > kLastSignalCode) continue;
                const bool red = run.link3.signal(l, 2) < 1 && run.link3.signal(l, 1) != 5;
                if (!red) {
                    green[std::size_t(l)] = run.link3.signal(l, 2) >= 1 ? 1 : 0;
                } else if (green[std::size_t(l)] == 1) {
                    red_link = l;
                    return true;
                }
            }
            return false;
        });
    }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    Click centre, edge;
    at_hold(app, holds, 1, [&](Sim& s) {
        const WorldPoint p = signal_head_point(s, red_link);
        centre = pixel_of(s, p.x, p.y);
        edge = pixel_of(s, p.x + kHeadSize, p.y);
    });
    ASSERT_GT(red_link, 0);
    Picture   pic(app.view());
    const int r = int(std::ceil(std::abs(edge.x - centre.x))) + 2;
    const int cx = int(centre.x), cy = pic.height() - int(centre.y);
    int       green = 0, red = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            if (x < 0 || y < 0 || x >= pic.width() || y >= pic.height()) continue;
            const Colour c = colour_at(pic.s, x, y);
            green += green_or_amber(c);
            red += reddish(c);
        }
    EXPECT_EQ(green, 0) << "green or amber left on the red head of link " << red_link;
    EXPECT_GE(red, (r - 2) * (r - 2)) << "the red of link " << red_link << " is not plain";
    resume_held(app);
    app.shut_down();
}

// The vehicle layer shows only the vehicles where they are now: held twice,
// with a vehicle picked (and highlighted) at the first hold, the second shows
// no painted pixel away from every vehicle on the network.
TEST(Program, TheVehicleLayerShowsTheVehiclesWhereTheyAreNowOnly) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("arterial");
    std::atomic<int> holds{0};
    App              app(probed_run(f, [&](Sim& s) { return HoldAt(s, {300, 330}, holds); }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    int picked = 0;
    at_hold(app, holds, 1, [&](Sim& s) {
        for (int k = 1; k <= s.link2.mlnum && picked == 0; ++k)
            if (s.link2.ntqu(k) > 0) picked = s.vehicle.big(s.link2.nbqu(k) + 1);
        if (picked > 0) vehpos4_a(s, picked);
    });
    resume_held(app);
    ASSERT_GT(picked, 0);
    std::vector<Click> now;
    float              reach = 0;
    at_hold(app, holds, 2, [&](Sim& s) {
        for (int l = 1; l <= s.link2.mlnum; ++l)
            for (int k = 1; k <= s.link2.ntqu(l); ++k) {
                const int vid = s.vehindx.vehid(s.vehicle.big(s.link2.nbqu(l) + k));
                if (s.vehplot.xq(vid, 1) > 0)
                    now.push_back(pixel_of(s, s.vehplot.xq(vid, 1), s.vehplot.yq(vid, 1)));
            }
        const Click a = pixel_of(s, s.set2.xmin(1), s.set2.ymin(1));
        const Click b = pixel_of(s, s.set2.xmin(1) + 0.03f, s.set2.ymin(1));
        reach = std::abs(b.x - a.x) + 3; // the longest vehicle and its outline
    });
    ASSERT_FALSE(now.empty());
    int stray = 0;
    app.view().layers.with_layers([&](cairo_surface_t*, cairo_surface_t* moving) {
        const int h = cairo_image_surface_get_height(moving);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < cairo_image_surface_get_width(moving); ++x) {
                if ((png_pixel(moving, x, y) >> 24) == 0) continue;
                const bool near = std::any_of(now.begin(), now.end(), [&](const Click& c) {
                    return std::hypot(c.x - float(x), c.y - float(h - y)) <= reach;
                });
                stray += !near;
            }
    });
    EXPECT_EQ(stray, 0) << "pixels of the vehicle layer away from every vehicle";
    resume_held(app);
    app.shut_down();
}

// A run that holds at the end of a step while running unpaced shows every
// vehicle where its state puts it at the held clock: unpaced, the grid
// redraws its vehicles every 2 s of its time, and the hold at 60.0 s comes
// before the redraw of that second.
TEST(Program, AHoldReachedRunningShowsTheVehiclesAtTheHeldClock) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("grid");
    App app(f.options([](Sim& s) { velmorantis_main_file_input(s); }));
    ASSERT_TRUE(start_held_after_a_minute(app)) << "held at " << app.shown().hold_tick;
    struct Moving {
        float drawn, now; // m from the link's start: as last drawn, and as the state has it
        Click at;         // where the state puts it
        bool  centred;    // in its lane, on an ordinary link: drawn filled at `at`
    };
    std::vector<Moving> moving;
    ASSERT_EQ(app.call_core_parked([&](Sim& s) {
        const auto& p = s.vehplot;
        for (int l = 1; l <= s.link2.mlnum; ++l) {
            const int n = drawn_lanes(s, l);
            for (int k = 1; k <= s.link2.ntqu(l) && n >= 1; ++k) {
                const int car = s.vehicle.big(s.link2.nbqu(l) + k);
                const int vid = s.vehindx.vehid(car);
                if (p.spd(vid, 1) < 20.0f) continue; // a stale picture shows on movers
                const int  j = std::clamp(int(s.oddat.vlan(vid, 1)), 1, n);
                WorldPoint from, to;
                lane_centre_line(s, l, j, from, to);
                const WorldPoint w =
                    between(from, to, p.dis(vid, 1) / (kMetresPerKm * s.link4.llength(l)));
                const bool centred =
                    s.link1.zoncon(l) == 0 && s.vehindx.lnchtm(vid, 1) <= s.control.t10;
                moving.push_back({p.dis(vid, 3), p.dis(vid, 1), pixel_of(s, w.x, w.y), centred});
            }
        }
    }),
              App::CoreCall::done);
    ASSERT_GT(moving.size(), 10u);
    int stale = 0, unpainted = 0;
    for (const Moving& m : moving) stale += m.drawn != m.now;
    app.view().layers.with_layers([&](cairo_surface_t*, cairo_surface_t* layer) {
        const int h = cairo_image_surface_get_height(layer),
                  w = cairo_image_surface_get_width(layer);
        for (const Moving& m : moving) {
            if (!m.centred) continue;
            int painted = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = int(m.at.x) + dx, y = h - int(m.at.y) + dy;
                    if (x >= 0 && y >= 0 && x < w && y < h)
                        painted += colour_at(layer, x, y).a > 0x80;
                }
            unpainted += painted == 0;
        }
    });
    EXPECT_EQ(stale, 0) << "of " << moving.size() << " moving vehicles drawn where they were";
    EXPECT_EQ(unpainted, 0) << "of " << moving.size()
                            << " moving vehicles not drawn where they are";
    app.shut_down();
}

// The grid's incident moved to 40-120 s: the blocked lane section shows its
// hatch while the incident blocks it and not before or after, with the view
// unchanged throughout.
TEST(Program, TheIncidentHatchIsShownWhileTheLaneIsBlocked) {
    REQUIRE_DISPLAY();
    Fixture        f;
    const fs::path grid = f.place_sample("grid");
    {
        const fs::path    file = grid / "input" / "incidents.dat";
        std::string       text = support::slurp(file.string());
        const std::string from = " 180  2100 ", to = "  40   120 ";
        const auto        at = text.find(from);
        ASSERT_NE(at, std::string::npos) << "the grid's incident record has changed";
        text.replace(at, from.size(), to);
        std::ofstream(file) << text;
    }
    std::atomic<int> holds{0};
    App              app(probed_run(f, [&](Sim& s) { return HoldAt(s, {30, 80, 160}, holds); }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    // White pixels of the network layer over the blocked section's lanes.
    std::array<int, 4> box{};
    const auto         hatch = [&] {
        int white = 0;
        app.view().layers.with_layers([&](cairo_surface_t* fixed, cairo_surface_t*) {
            const int h = cairo_image_surface_get_height(fixed);
            for (int y = std::max(0, h - box[3]); y <= std::min(h - 1, h - box[1]); ++y)
                for (int x = std::max(0, box[0]); x <= box[2]; ++x) {
                    const Colour c = colour_at(fixed, x, y);
                    white += c.a > 0x7f && c.r > 230 && c.g > 230 && c.b > 230;
                }
        });
        return white;
    };
    int counts[3] = {};
    for (int n = 1; n <= 3; ++n) {
        at_hold(app, holds, n, [&](Sim& s) {
            const auto& inc = s.incident;
            const int   l = inc.lninc(1);
            const int   a = s.link1.frnode(l), b = s.link1.tonode(l);
            Click       c[2];
            for (int k = 0; k < 2; ++k) {
                const float share = inc.inclng(1, k + 1) / s.link4.llength(l);
                c[k] = pixel_of(s, s.graph1.x(a) + share * (s.graph1.x(b) - s.graph1.x(a)),
                                s.graph1.y(a) + share * (s.graph1.y(b) - s.graph1.y(a)));
            }
            const Click lane = pixel_of(s, s.set2.xmin(1) + 2 * kLaneUnit, s.set2.ymin(1));
            const Click o = pixel_of(s, s.set2.xmin(1), s.set2.ymin(1));
            const int   m = int(std::ceil(lane.x - o.x)) + 2;
            box = {int(std::min(c[0].x, c[1].x)) - m, int(std::min(c[0].y, c[1].y)) - m,
                   int(std::max(c[0].x, c[1].x)) + m, int(std::max(c[0].y, c[1].y)) + m};
        });
        counts[n - 1] = hatch();
        resume_held(app);
    }
    EXPECT_GT(counts[1], counts[0] + 5) << "no hatch during the incident";
    EXPECT_EQ(counts[2], counts[0]) << "the hatch stayed after the incident";
    app.shut_down();
}

// Calls fn on the core thread once, at the end of the run's first tick.
class AtFirstTick : public StepProbe {
  public:
    AtFirstTick(Sim& s, std::function<void(Sim&)> fn) : s_(s), fn_(std::move(fn)) {}
    void step(std::string_view name) override {
        if (!fn_ || name != "redraw_and_adjust") return;
        fn_(s_);
        fn_ = nullptr;
    }

  private:
    Sim&                      s_;
    std::function<void(Sim&)> fn_;
};

// The arterial run to its end (its horizon cut to 400 s). Afterwards every
// change of the view, a zoom key, a pan key, a drag, "Center On" a node and a
// resize, draws the network, the signal heads and the vehicles anew at once
// from the state the run ended in (the layers emptied by hand before each).
TEST(Program, AfterTheRunHasEndedEveryViewChangeRepaintsFromItsFinalState) {
    REQUIRE_DISPLAY();
    Fixture        f;
    const fs::path arterial = f.place_sample("arterial");
    {
        const fs::path file = arterial / "arterial.master";
        std::string    text = support::slurp(file.string());
        const auto     at = text.find("\n3600.");
        ASSERT_NE(at, std::string::npos) << "the arterial's horizon line has changed";
        text.replace(at + 1, 4, "400");
        std::ofstream(file) << text;
    }
    std::atomic<int> node{0}; // a node of the network, to centre on
    AppOptions       options = probed_run(f, [&node](Sim& s) {
        return AtFirstTick(s, [&node](Sim& run) {
            for (int k = 1; k <= run.graph1.x.hi() && node.load() == 0; ++k)
                if (run.graph1.x(k) > 0) node.store(k);
        });
    });
          options.input_sink = [&node](const std::string&, const std::vector<std::string>&) {
        return std::optional<std::vector<std::string>>({std::to_string(node.load())});
    };
    App app(std::move(options));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return app.controller().wait_finished(0ms); }, 600s))
        << "the run did not end";
    ASSERT_GT(node.load(), 0);
    ASSERT_EQ(summary_value(text_lines(support::slurp(f.dir.file("runerr.out"))),
                            "- Simulation clock time"),
              400);

    GtkWidget* window = app.gui_main_data.window;
    GtkWidget* area = app.gui_main_data.DrawingArea;
    const int  w = app.view().drawing_width(), h = app.view().drawing_height();
    struct Change {
        const char*           what;
        std::function<void()> act;
    };
    const Change changes[] = {
        {"the zoom-in key", [&] { send_key(window, GDK_KEY_z); }},
        {"the pan key", [&] { send_key(window, GDK_KEY_Left); }},
        {"a drag", [&] { drag(area, 10, 10, w - 10.0, h - 10.0); }},
        {"Center On a node", [&] { app.commands().menu_response("Node Location"); }},
        {"a resize", [&] { gtk_window_resize(GTK_WINDOW(window), w + 200, h + 100); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        send_key(window, GDK_KEY_a); // the whole network in view
        const gui_box before = app.view().view_box();
        app.view().layers.clear_drawing();
        c.act();
        const auto repainted = [&] {
            bool all = false;
            app.view().layers.with_all_layers(
                [&](cairo_surface_t* fixed, cairo_surface_t* devices, cairo_surface_t* moving) {
                    all = painted_pixels(fixed) > 500 && painted_pixels(devices) > 0 &&
                          painted_pixels(moving) > 0;
                });
            return all;
        };
        EXPECT_TRUE(pump_until(repainted, 20s)) << "not drawn anew from the ended run";
        const gui_box after = app.view().view_box();
        EXPECT_TRUE(after.top.x != before.top.x || after.top.y != before.top.y ||
                    after.bottom.x != before.bottom.x || after.bottom.y != before.bottom.y)
            << "the view did not change";
    }
    EXPECT_EQ(app.view().drawing_width(), w + 200) << "the window was not resized";

    // Zoomed in on the middle of the network, "Center On" the node (off the
    // view) puts it in the middle of the drawing area, and a window of
    // another shape keeps it under the zoom centre, which keeps its place in
    // the area.
    const auto node_pixel = [&] {
        Click p;
        EXPECT_EQ(app.call_core_parked([&](Sim& s) {
            p = pixel_of(s, s.graph1.x(node.load()), s.graph1.y(node.load()));
        }),
                  App::CoreCall::done);
        return p;
    };
    const auto expect_at_zoom_centre = [&](const char* when) {
        const point_float zc = app.view().center_of_zoom();
        const Click       p = node_pixel();
        const float       area_h = float(app.view().drawing_height());
        EXPECT_NEAR(p.x, zc.x, 2.0f) << when;
        EXPECT_NEAR(p.y, area_h - zc.y, 2.0f) << when;
    };
    send_key(window, GDK_KEY_a);
    for (int k = 0; k < 3; ++k) send_key(window, GDK_KEY_z);
    const Click off = node_pixel();
    EXPECT_TRUE(off.x < 0 || off.y < 0 || off.x > float(app.view().drawing_width()) ||
                off.y > float(app.view().drawing_height()))
        << "the node is in view before the centring";
    app.commands().menu_response("Node Location");
    const point_float middle = app.view().center_of_zoom();
    EXPECT_FLOAT_EQ(middle.x, static_cast<float>(app.view().drawing_width()) / 2.0f);
    EXPECT_FLOAT_EQ(middle.y, static_cast<float>(app.view().drawing_height()) / 2.0f);
    expect_at_zoom_centre("centred on the node");
    const int w1 = app.view().drawing_width(), h1 = app.view().drawing_height();
    gtk_window_resize(GTK_WINDOW(window), w1 + 300, h1 + 40);
    ASSERT_TRUE(pump_until([&] { return app.view().drawing_width() == w1 + 300; }, 20s))
        << "the window was not resized";
    pump_for(100ms);
    const point_float zc = app.view().center_of_zoom();
    EXPECT_NEAR(zc.x, middle.x * float(w1 + 300) / float(w1), 0.5f) << "the zoom centre moved";
    expect_at_zoom_centre("after the window changed its shape");
    EXPECT_TRUE(f.dialogs.empty()) << f.dialogs.front();
    app.shut_down();
}

// Holds the run (as the "p" key does) when the step of the given name is
// about to run.
class PauseAtStep : public StepProbe {
  public:
    PauseAtStep(Sim& s, std::string_view at) : s_(s), at_(at) {}
    void step(std::string_view name) override {
        if (!at_.empty() && name == at_) pause_simulation(s_);
    }

  private:
    Sim&             s_;
    std::string_view at_;
};

// A run held before its first tick, by "0.1 Seconds" chosen before "Run
// Simulation" or by a pause during its input phase, shows the network and
// its signal heads at once: the drawing area is drawn with them while the run
// waits, without a key or a change of the view.
TEST(Program, ARunHeldBeforeItsFirstTickShowsItsNetworkAtOnce) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* what;
        const char* menu_item; // chosen before the run, or null
        const char* pause_at;  // the input step before which the run is paused
    };
    for (const Case& c : {Case{"0.1 Seconds chosen before the run", "0.1 Seconds", ""},
                          Case{"paused during the input phase", nullptr, "plotnet"}}) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.place_sample("arterial");
        App app(probed_run(f, [&c](Sim& s) { return PauseAtStep(s, c.pause_at); }));
        app.start("");
        if (c.menu_item != nullptr) app.commands().menu_response(c.menu_item);
        app.choose_single_mode();
        gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
        // Held, the drawing area was last drawn after every primitive call
        // of the run, and the layers hold the network and the signal heads.
        int        held_at = -1;
        const auto shown = [&] {
            bool parked = false;
            app.with_current_sim([&](Sim& s) {
                parked = core_parked(s);
                if (parked) held_at = s.control.t10;
            });
            if (!parked || app.shown_calls() != app.view().layers.calls()) return false;
            bool drawn = false;
            app.view().layers.with_all_layers(
                [&](cairo_surface_t* fixed, cairo_surface_t* devices, cairo_surface_t*) {
                    drawn = painted_pixels(fixed) > 500 && painted_pixels(devices) > 0;
                });
            return drawn;
        };
        EXPECT_TRUE(pump_until(shown, 60s))
            << "the held run's network was not shown (held at tick " << held_at << ")";
        EXPECT_EQ(held_at, 0) << "the run was not held before its first tick";
        resume_held(app);
        app.shut_down();
    }
}

// Holds the run (as "p" does) at the end of the first tick at which the next
// condition of the list holds, one hold per condition in turn.
class HoldWhen : public StepProbe {
  public:
    HoldWhen(Sim& s, std::vector<std::function<bool(const Sim&)>> when, std::atomic<int>& holds)
        : s_(s), when_(std::move(when)), holds_(holds) {}
    void step(std::string_view name) override {
        const std::size_t next = std::size_t(holds_.load());
        if (next >= when_.size() || name != "redraw_and_adjust" || !when_[next](s_)) return;
        pause_simulation(s_);
        holds_.store(int(next) + 1);
    }

  private:
    Sim&                                         s_;
    std::vector<std::function<bool(const Sim&)>> when_;
    std::atomic<int>&                            holds_;
};

bool amber_shown(const Sim& s) {
    for (int l = 1; l <= s.link2.mlnum; ++l)
        if (s.link3.signal(l, 1) == 5 && s.link3.tsignal(l) >= 1 &&
            s.link3.tsignal(l) <= kLastSignalCode)
            return true;
    return false;
}

// What the picture shows at the signal head of each signalised link, with
// the indication the run gives the link.
struct Head {
    int   link = 0, state = 0, code = 0;
    Click centre;
    int   radius = 0; // pixels
    int   green = 0, red = 0, amber = 0, dark = 0;
};
std::vector<Head> heads_shown(App& app) {
    std::vector<Head> heads;
    EXPECT_EQ(app.call_core_parked([&](Sim& s) {
        for (int l = 1; l <= s.link2.mlnum; ++l) {
            const int ts = s.link3.tsignal(l);
            if (s.link4.llength(l) <= 0 || ts < 1 || ts > kLastSignalCode) continue;
            Head h;
            h.link = l, h.state = s.link3.signal(l, 1), h.code = s.link3.signal(l, 2);
            const WorldPoint p = signal_head_point(s, l);
            h.centre = pixel_of(s, p.x, p.y);
            h.radius = int(std::ceil(std::abs(pixel_of(s, p.x + kHeadSize, p.y).x - h.centre.x)));
            heads.push_back(h);
        }
    }),
              App::CoreCall::done);
    pump_for(100ms);
    Picture pic(app.view());
    for (Head& h : heads) {
        const int r = h.radius + 2;
        const int cx = int(h.centre.x), cy = pic.height() - int(h.centre.y);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                if (x < 0 || y < 0 || x >= pic.width() || y >= pic.height()) continue;
                const Colour c = colour_at(pic.s, x, y);
                if (c.a < 0x80) continue;
                h.amber += c.r > 200 && c.g > 200 && c.b < 120;
                h.green += c.r < 180 && c.g > 150 && c.b < 130;
                h.red += reddish(c);
                h.dark += c.r < 60 && c.g < 60 && c.b < 60;
            }
    }
    return heads;
}

// The four-leg junction, whose plan is green east-west from its first second:
// held before its first tick the heads show no indication (not a red they do
// not have); held within its first second they show the plan's indications;
// held at an amber, the amber head, at the 640 x 480 view of the whole
// junction, shows at least as much colour as a red head, and its outline.
TEST(Program, SignalHeadsAreRightFromTheFirstPictureAndAnAmberReadsAsARed) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("fourleg");
    std::atomic<int> holds{0};
    App              app(probed_run(f, [&](Sim& s) {
        return HoldWhen(s, {[](const Sim& r) { return r.control.t10 == 5; }, amber_shown}, holds);
    }));
    app.start("");
    app.commands().menu_response("0.1 Seconds");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    ASSERT_TRUE(pump_until([&] { return app.shown().held && app.shown().hold_tick == 0; }));
    std::vector<Head> heads = heads_shown(app);
    ASSERT_FALSE(heads.empty());
    for (const Head& h : heads) {
        SCOPED_TRACE(h.link);
        EXPECT_GT(h.dark, 0) << "no head";
        EXPECT_EQ(h.red + h.green + h.amber, 0) << "an indication before the first tick";
    }

    app.commands().menu_response("To End Of Simulation");
    ASSERT_TRUE(pump_until([&] { return holds.load() == 1 && app.shown().hold_tick == 6; }));
    heads = heads_shown(app);
    int greens = 0;
    for (const Head& h : heads) {
        SCOPED_TRACE(h.link);
        if (h.code >= 1) {
            ++greens;
            EXPECT_GT(h.green, 0) << "a green head not shown green";
            EXPECT_EQ(h.red, 0);
        } else {
            EXPECT_GT(h.red, 0) << "a red head not shown red";
            EXPECT_EQ(h.green, 0);
        }
    }
    EXPECT_GT(greens, 0) << "no green in the first second";

    app.commands().menu_response("To End Of Simulation");
    ASSERT_TRUE(pump_until([&] { return holds.load() == 2 && app.shown().held; }, 120s));
    heads = heads_shown(app);
    int red_pixels = 0, ambers = 0;
    for (const Head& h : heads)
        if (h.state != 5 && h.code < 1) red_pixels = std::max(red_pixels, h.red);
    ASSERT_GT(red_pixels, 0) << "no red head beside the amber";
    for (const Head& h : heads) {
        if (h.state != 5) continue;
        SCOPED_TRACE(h.link);
        ++ambers;
        EXPECT_GE(h.amber, red_pixels) << "an amber shows less than a red";
        EXPECT_GT(h.dark, 0);
    }
    EXPECT_GT(ambers, 0);
    app.commands().menu_response("To End Of Simulation");
    app.shut_down();
}

// The grid at its full view, hundreds of vehicles en route at 600 s: every vehicle
// shows as a patch of its colour at least a few pixels across, not a speck.
TEST(Program, EveryVehicleShowsAtTheFullViewOfTheGrid) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("grid");
    std::atomic<int> holds{0};
    App              app(probed_run(f, [&](Sim& s) { return HoldAt(s, {600}, holds); }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    std::vector<Click> vehicles;
    at_hold(app, holds, 1, [&](Sim& s) {
        for (int v = 1; v <= s.vehindx.mvehid; ++v)
            if (s.vehplot.xq(v, 1) > 0)
                vehicles.push_back(pixel_of(s, s.vehplot.xq(v, 1), s.vehplot.yq(v, 1)));
    });
    ASSERT_GT(vehicles.size(), 100u);
    int specks = 0;
    app.view().layers.with_layers([&](cairo_surface_t*, cairo_surface_t* moving) {
        const int h = cairo_image_surface_get_height(moving),
                  w = cairo_image_surface_get_width(moving);
        for (const Click& v : vehicles) {
            int painted = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int x = int(v.x) + dx, y = h - int(v.y) + dy;
                    if (x >= 0 && y >= 0 && x < w && y < h)
                        painted += colour_at(moving, x, y).a > 0x80;
                }
            specks += painted < 9;
        }
    });
    EXPECT_EQ(specks, 0) << "of " << vehicles.size() << " vehicles";
    resume_held(app);
    app.shut_down();
}

// The 10.6-km corridor: its lane lines are not drawn while the whole of it is
// in view, and are drawn once the view is zoomed in on it (four doublings of
// the scale: about 0.7 km across).
TEST(Program, LaneLinesFollowTheZoom) {
    REQUIRE_DISPLAY();
    Fixture f;
    f.place_sample("corridor");
    std::atomic<int> holds{0};
    App              app(probed_run(f, [&](Sim& s) { return HoldAt(s, {60}, holds); }));
    app.start("");
    app.choose_single_mode();
    gtk_button_clicked(GTK_BUTTON(app.gui_main_data.RunSimulation_Button));
    at_hold(app, holds, 1, [](Sim&) {});
    const auto white = [&] {
        pump_for(100ms);
        int n = 0;
        app.view().layers.with_layers([&](cairo_surface_t* fixed, cairo_surface_t*) {
            for (int y = 0; y < cairo_image_surface_get_height(fixed); ++y)
                for (int x = 0; x < cairo_image_surface_get_width(fixed); ++x) {
                    const Colour c = colour_at(fixed, x, y);
                    // The white marks, blended at this scale with the band's grey.
                    n += c.a > 0x80 && std::min({c.r, c.g, c.b}) > 150;
                }
        });
        return n;
    };
    EXPECT_EQ(white(), 0) << "lane lines on the whole corridor";
    for (int k = 0; k < 4; ++k) send_key(app.gui_main_data.window, GDK_KEY_z);
    EXPECT_GT(white(), 50) << "no lane line zoomed in";
    resume_held(app);
    app.shut_down();
}

} // namespace
} // namespace velm::gui
