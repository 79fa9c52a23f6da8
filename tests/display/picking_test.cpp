// Picking the object nearest a click and the reports handed to the window:
// which object wins, which candidates are left out, the no-object report,
// the report values and the signal state the signal report stores.
#include "core/control/control.h"
#include "core/control/signal_clearances.h"
#include "core/control/signal_indications.h"
#include "core/display/graphing.h"
#include "core/display/picking.h"
#include "display/recording_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using support::RecordingBridge;

// Lane width in km, used to place the link highlight edges: an edge `inner` lane units right of
// the node line lies at y = 1000 * (1 - inner * kLane) pixels, so inner 0.1 gives 999.26.
constexpr float kLane = 0.0074f; // km

// The reports the core hands to the window, as the window would receive them.
struct Shown {
    // Set only by ReportRecorder::add and ::none, so it names which FrontEnd callback fired, not
    // the object's type in the core.
    std::string kind; // "link", "node", ..., "no link", "no node", ...
    int         number = -1;
    // For a no-object report, a and b are the click's pixels and c and d its world km; for a sign,
    // incident or detector report, c and d hold the position passed in and a and b stay 0.
    float       a = 0, b = 0, c = 0, d = 0; // click's pixel and world position
};

// Overrides each picking callback so a test sees both the last full report of each kind and, in
// `shown`, one entry per callback in call order; counting `shown` checks that a pick reports
// exactly once.
class ReportRecorder : public FrontEnd {
  public:
    // Only the last title and text are kept; the signal text test searches these strings.
    void core_message(std::string_view title, std::string_view text) override {
        message_title = title;
        message_text = text;
    }
    std::string message_title, message_text;
    // The full report is kept for field checks, and `shown` gets the link number so kind and count
    // can be asserted uniformly.
    void        show_nearest_link(const LinkReport& r) override {
        link = r;
        add("link", r.link);
    }
    void show_nearest_node(const NodeReport& r) override {
        node = r;
        add("node", r.node);
    }
    void show_nearest_veh(const VehicleReport& r) override {
        veh = r;
        add("vehicle", r.trip);
    }
    void show_nearest_signal(const SignalReport& r) override {
        signal = r;
        add("signal", r.signal);
    }
    // These callbacks pass a number and a position, not a report struct, so only the `shown` entry
    // records them.
    void show_nearest_stop_sign(int n, float x, float y) override { add("stop", n, x, y); }
    void show_nearest_yield_sign(int n, float x, float y) override { add("yield", n, x, y); }
    void show_nearest_incident(int n, float x, float y) override { add("incident", n, x, y); }
    void show_nearest_loop_detector(int n, float x, float y) override { add("detector", n, x, y); }
    // Each no-object callback is stored with number -1, the same value the pick entries return
    // when nothing is found.
    void show_no_nearest_link(float a, float b, float c, float d) override {
        none("no link", a, b, c, d);
    }
    void show_no_nearest_node(float a, float b, float c, float d) override {
        none("no node", a, b, c, d);
    }
    void show_no_nearest_veh(float a, float b, float c, float d) override {
        none("no vehicle", a, b, c, d);
    }
    void show_no_nearest_signal(float a, float b, float c, float d) override {
        none("no signal", a, b, c, d);
    }
    void show_no_nearest_stop_sign(float a, float b, float c, float d) override {
        none("no stop", a, b, c, d);
    }
    void show_no_nearest_yield_sign(float a, float b, float c, float d) override {
        none("no yield", a, b, c, d);
    }
    void show_no_nearest_incident(float a, float b, float c, float d) override {
        none("no incident", a, b, c, d);
    }
    void show_no_nearest_loop_detector(float a, float b, float c, float d) override {
        none("no detector", a, b, c, d);
    }

    std::vector<Shown> shown;
    LinkReport         link;
    NodeReport         node;
    VehicleReport      veh;
    SignalReport       signal;

  private:
    // x and y go into the c and d slots, leaving a and b at 0.
    void add(const char* kind, int n, float x = 0, float y = 0) {
        shown.push_back({kind, n, 0, 0, x, y});
    }
    void none(const char* kind, float a, float b, float c, float d) {
        shown.push_back({kind, -1, a, b, c, d});
    }
};

// A two-way road between node 10 at (0.5, 1) and node 11 at (0.62, 1) km:
// link 1 eastward, link 2 westward; node 12 at (0.62, 1.2) with link 3 into
// node 11. Window 1 maps 0..2 km onto 0..2000 pixels both ways.
struct Picks {
    // `sim` is declared before `s`, so it is built first and `s` binds to a live object; swapping
    // the two declarations would bind `s` through an empty pointer.
    std::unique_ptr<Sim> sim = std::make_unique<Sim>();
    Sim&                 s = *sim;
    RecordingBridge      fake;
    ReportRecorder       fe;
    Picks() {
        // The bridge and front end are wired before any pick, so highlights reach `fake` and
        // reports reach `fe`.
        s.draw = &fake;
        s.fe = &fe;
        auto& d = s.set2;
        d.xmin(1) = 0, d.xmax(1) = 2, d.ymin(1) = 0, d.ymax(1) = 2;
        d.xmin(2) = 0, d.xmax(2) = 2, d.ymin(2) = 0, d.ymax(2) = 2;
        // 2000 pixels over 2 km gives 1000 pixels a km, the factor `pick` uses to turn km into a
        // click.
        window(s, 1, 0, 2000, 0, 2000, 0, 2, 0, 2);
        node(10, 0.5f, 1.0f);
        node(11, 0.62f, 1.0f);
        node(12, 0.62f, 1.2f);
        // Raises the node count to 12 so node scans reach nodes 10 to 12.
        d.mnodenum = 12;
        link(1, 10, 11);
        link(2, 11, 10);
        link(3, 12, 11);
    }
    // Every node set up here gets ntyp 4; the zone case in the node report test changes node 3 to
    // 1 afterwards.
    void node(int z, float x, float y) {
        s.graph1.x(z) = x, s.graph1.y(z) = y, s.graph1.ntyp(z) = 4;
    }
    void link(int l, int from, int to) {
        auto& g = s.graph1;
        s.link1.frnode(l) = from;
        s.link1.tonode(l) = to;
        // Two lanes each: the vehicle report's lane (2 + 1 - 2 = 1) and the two-lane gap between
        // highlight edges rest on this count.
        s.link1.nulans(l) = 2;
        // Link 1 runs from (0.5, 1) to (0.62, 1): ex = 0.12, ey = 0, len = 0.12 km, which the link
        // report shows as length 120.
        const float ex = g.x(to) - g.x(from), ey = g.y(to) - g.y(from);
        const float len = std::hypot(ex, ey);
        s.link4.llength(l) = len;
        g.xylen(l) = len;
        // For link 1 this gives dx = -1, dy = 0.
        g.dx(l) = -ex / len; // from the to-node back to the from-node
        g.dy(l) = -ey / len;
        // The link count grows to the highest number set, so a link added later, like link 4 in
        // the tie test, is scanned too.
        s.link2.mlnum = std::max(s.link2.mlnum, l);
    }
    // Picks at the world point (x, y) km.
    int pick(void (*entry)(Sim&, float, float, int&), float x, float y) {
        // Starts at -2, a value the entries never return (a number or -1), so a test sees that the
        // entry wrote it.
        int found = -2;
        // km are turned into pixels through window 1's 1000 pixels a km.
        entry(s, 1000.0f * x, 1000.0f * y, found);
        return found;
    }
};

// --- what is picked ----------------------------------------------------------------

TEST(Picking, LinksByTheirPickLineRightOfTravel) {
    struct Case {
        const char* name;
        float       x, y;
        int         link;
    };
    // The y just below 1 km is right of eastward link 1 and just above is right of westward link
    // 2; the far point shows links have no distance cut-off.
    const Case cases[] = {
        {"right of eastward travel", 0.56f, 0.99f, 1},
        {"right of westward travel", 0.56f, 1.01f, 2},
        {"far away, still the nearest", 1.9f, 0.1f, 1},
        {"beside the link into node 11", 0.63f, 1.1f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picks p;
        EXPECT_EQ(p.pick(nearest_link, c.x, c.y), c.link);
        // A pick must make exactly one report.
        ASSERT_EQ(p.fe.shown.size(), 1u);
        EXPECT_EQ(p.fe.shown[0].kind, "link");
        EXPECT_EQ(p.fe.link.link, c.link);
    }
}

TEST(Picking, EquallyNearObjectsGoToTheLowerNumber) {
    {
        SCOPED_TRACE("two links on the same nodes");
        Picks p;
        // Link 4 shares link 1's nodes and so its pick line; the tie goes to the lower number, 1.
        p.link(4, 10, 11); // the same pick line as link 1
        EXPECT_EQ(p.pick(nearest_link, 0.56f, 0.98f), 1);
    }
    {
        SCOPED_TRACE("two vehicles, the lower slot");
        Picks p;
        auto& q = p.s.vehplot;
        // Only slots 1 to mvehid are scanned.
        p.s.vehindx.mvehid = 2;
        // The two vehicles lie 0.25 km either side of the click; slot 1 wins, and n is its trip
        // number 7 from vehrid, not the slot.
        p.s.vehindx.vehrid(1) = 7, q.xq(1, 1) = 0.25f, q.yq(1, 1) = 1.0f;
        p.s.vehindx.vehrid(2) = 3, q.xq(2, 1) = 0.75f, q.yq(2, 1) = 1.0f;
        int   n = 0;
        float xm = 0, ym = 0;
        // Unlike the pick entries, near_obj takes world km directly and also returns the winner's
        // drawn position.
        near_obj(p.s, 0.5f, 1.0f, kPickVehicle, n, xm, ym);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(xm, 0.25f);
    }
    {
        SCOPED_TRACE("stop signs on two approaches to one node");
        Picks p;
        // Links 3 and 1 both end at node 11; a stop sign on each makes a tie that link 1 wins.
        p.s.link3.tsignal(3) = kStopSignCode;
        p.s.link3.tsignal(1) = kStopSignCode;
        EXPECT_EQ(p.pick(nearest_stop_sign, 0.7f, 1.0f), 1);
        ASSERT_EQ(p.fe.shown.size(), 1u);
        EXPECT_EQ(p.fe.shown[0].kind, "stop");
    }
}

TEST(Picking, NodesAndVehiclesAtOrLeftOfTheOriginAreNeverPicked) {
    Picks p;
    // Node 1 at x = 0 is 0.01 km from the click and node 2 lies left of it, yet node 10, 0.49 km
    // away, is picked.
    p.node(1, 0.0f, 1.0f);
    p.node(2, -0.3f, 1.0f);
    EXPECT_EQ(p.pick(nearest_node, 0.01f, 1.0f), 10);
    EXPECT_EQ(p.fe.node.node, 10);

    auto& q = p.s.vehplot;
    p.s.vehindx.mvehid = 3;
    // A vehicle at x = 0 and one at -10000 are passed over, so trip 8 at (1.5, 1.5) is picked
    // despite its distance.
    p.s.vehindx.vehrid(1) = 5, q.xq(1, 1) = 0.0f, q.yq(1, 1) = 1.0f;
    p.s.vehindx.vehrid(2) = 6, q.xq(2, 1) = -10000.0f, q.yq(2, 1) = -10000.0f;
    p.s.vehindx.vehrid(3) = 8, q.xq(3, 1) = 1.5f, q.yq(3, 1) = 1.5f;
    int   n = 0;
    float xm = 0, ym = 0;
    near_obj(p.s, 0.01f, 1.0f, kPickVehicle, n, xm, ym);
    EXPECT_EQ(n, 8);
}

TEST(Picking, IncidentsOnlyWhileActive) {
    struct Case {
        int  t;
        int  lninc;
        bool found;
    };
    const Case cases[] = {
        {99, 1, false}, {100, 1, true}, {200, 1, true}, {201, 1, false}, {150, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Picks p;
        auto& inc = p.s.incident;
        inc.mainc = 1;
        inc.lninc(1) = c.lninc;
        inc.stinc(1) = 100;
        inc.eninc(1) = 200;
        inc.inclng(1, 1) = 0.02f;
        inc.inclng(1, 2) = 0.05f;
        p.s.control.t = c.t;
        EXPECT_EQ(p.pick(nearest_incident, 0.54f, 0.99f), c.found ? 1 : -1);
        ASSERT_EQ(p.fe.shown.size(), 1u);
        EXPECT_EQ(p.fe.shown[0].kind, c.found ? "incident" : "no incident");
        // The click's world position, not the incident's.
        EXPECT_NEAR(p.fe.shown[0].c, 0.54f, 1e-5);
        EXPECT_NEAR(p.fe.shown[0].d, 0.99f, 1e-5);
    }
}

TEST(Picking, DetectorOnALinkWithoutLengthIsSkipped) {
    // Both a zero and a negative link length make the detector on that link skipped.
    for (const float length : {0.0f, -99999.0f}) {
        SCOPED_TRACE(length);
        Picks p;
        auto& d = p.s.detloc;
        d.mdetloc = 3;
        d.dettyp(1) = 1, d.detlink(1) = 2, d.detpos(1, 1) = 0.06f; // link 2 has no length
        d.dettyp(2) = 0, d.detlink(2) = 1, d.detpos(2, 1) = 0.06f; // inactive
        d.dettyp(3) = 1, d.detlink(3) = 1, d.detpos(3, 1) = 0.10f;
        p.s.link4.llength(2) = length;
        // Next to link 2's start, nearer to it than to station 3.
        EXPECT_EQ(p.pick(nearest_loop_detector, 0.61f, 1.007f), 3);
        ASSERT_EQ(p.fe.shown.size(), 1u);
        EXPECT_EQ(p.fe.shown[0].kind, "detector");
    }
}

TEST(Picking, NothingToPickGivesTheNoObjectReport) {
    {
        SCOPED_TRACE("no yield sign");
        Picks p;
        // The click (0.1, 0.38) km arrives as pixels (100, 380), and the report hands both back.
        EXPECT_EQ(p.pick(nearest_yield_sign, 0.1f, 0.38f), -1);
        ASSERT_EQ(p.fe.shown.size(), 1u);
        const Shown& r = p.fe.shown[0];
        EXPECT_EQ(r.kind, "no yield");
        EXPECT_FLOAT_EQ(r.a, 100.0f);
        EXPECT_FLOAT_EQ(r.b, 380.0f);
        EXPECT_NEAR(r.c, 0.1f, 1e-5);
        EXPECT_NEAR(r.d, 0.38f, 1e-5);
    }
    {
        SCOPED_TRACE("no mapping yet");
        Picks p;
        // With the windows zeroed the pixels cannot be turned into km, and the report carries
        // world (0, 0) and found -1.
        p.s.graphing.windows.zero();
        int found = 0;
        nearest_node(p.s, 100.0f, 380.0f, found);
        EXPECT_EQ(found, -1);
        ASSERT_EQ(p.fe.shown.size(), 1u);
        EXPECT_EQ(p.fe.shown[0].kind, "no node");
        EXPECT_EQ(p.fe.shown[0].c, 0.0f);
        EXPECT_EQ(p.fe.shown[0].d, 0.0f);
    }
    {
        SCOPED_TRACE("no host window");
        Picks p;
        // With no front end the entry still returns -1.
        p.s.fe = nullptr;
        EXPECT_EQ(p.pick(nearest_signal, 0.5f, 0.5f), -1);
    }
}

// --- report values and highlights -------------------------------------------------

TEST(Reports, LinkValuesAndHighlight) {
    struct Case {
        float grade;
        int   capout;
        int   addlin;
        int   grade_shown;
        float capacity;
        float inner; // lane units right of the node line
    };
    // Grades are shown in whole percent: -0.025 gives -2 and 0.0295 gives 3; addlin 1 moves the
    // inner edge from 0.1 to 1.1 lane units.
    const Case cases[] = {{-0.025f, 1800, 0, -2, 2000.0f, 0.1f}, {0.0295f, 0, 1, 3, 0.0f, 1.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        Picks p;
        p.s.lnkgrade.lnkgrade(1) = c.grade;
        p.s.link1.capout(1) = c.capout;
        // A signal code of -3 in this slot is reported as indication 3.
        p.s.link3.signal(1, 1) = -3;
        p.s.link5.linkname(1) = "Oak St";
        p.s.link1.addlin(1) = c.addlin;
        closlink_a(p.s, 1, 1);
        const LinkReport& r = p.fe.link;
        EXPECT_EQ(r.grade, c.grade_shown);
        EXPECT_FLOAT_EQ(r.capacity, c.capacity);
        EXPECT_EQ(r.length, 120);
        EXPECT_EQ(r.to_node, 11);
        EXPECT_EQ(r.from_node, 10);
        EXPECT_EQ(r.indication, 3);
        // The name is padded with spaces to 40 characters.
        EXPECT_EQ(r.name.size(), 40u);
        EXPECT_EQ(r.name.substr(0, 7), "Oak St ");
        // Two edges in pen 10 (palette 10), the outer one two lanes outside
        // the inner one.
        const auto lines = p.fake.of("line");
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& l : lines) EXPECT_EQ(l.colour, 10);
        // For inner 0.1 the edges lie at 999.26 and 1000 * (1 - 2.1 * 0.0074) = 984.46 pixels.
        EXPECT_NEAR(lines[0].points[0].y, 1000.0f * (1.0f - c.inner * kLane), 0.05f);
        EXPECT_NEAR(lines[1].points[0].y, 1000.0f * (1.0f - (c.inner + 2) * kLane), 0.05f);
    }
}

TEST(Reports, NodeOfAnOrdinaryNodeHasNoCluster) {
    Picks p;
    // A uturn of -1 is reported as 0; x 620 is node 11's 0.62 km in metres; a node report draws
    // nothing.
    p.s.graph1.uturn(11) = -1;
    closlink_a(p.s, 2, 11);
    EXPECT_EQ(p.fe.node.macro_cluster, 0);
    EXPECT_EQ(p.fe.node.uturn, 0);
    EXPECT_EQ(p.fe.node.x, 620);
    EXPECT_TRUE(p.fake.calls.empty());

    p.node(3, 0.3f, 0.3f);
    // A node with ntyp 1 reports its macro zone as the cluster and that zone's mazn as the
    // centroid.
    p.s.graph1.ntyp(3) = 1; // a zone in macro zone 2, centroid 5
    p.s.graph1.macrzon(3) = 2;
    p.s.graph1.mazn(2) = 5;
    closlink_a(p.s, 2, 3);
    EXPECT_EQ(p.fe.node.macro_cluster, 2);
    EXPECT_EQ(p.fe.node.centroid, 5);

    const size_t before = p.fe.shown.size();
    // closlink_a with first argument 3 and object 1 adds no report here.
    closlink_a(p.s, 3, 1);
    EXPECT_EQ(p.fe.shown.size(), before);
}

TEST(Reports, VehicleValues) {
    struct Case {
        const char* name;
        float       headway_m;
        int         next;
        float       headway_km;
    };
    const Case cases[] = {{"long gap, next not known", 1500.0f, -99, 1.0f},
                          {"negative gap, trip ends here", -5.0f, -1, 0.0f},
                          {"next link known", 250.0f, 3, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picks p;
        auto& v = p.s.vehicle;
        // Trip 42 maps to slot 9: pcu is indexed by trip, the other tables by slot.
        p.s.vehindx.vehid(42) = 9;
        p.s.oddat.curlnk(9) = 1;
        p.s.oddat.vlan(9, 1) = 2;
        p.s.oddat.vlan(9, 2) = 1;
        // The headway is given in metres; the cases show it reported in km within 0..1: 1500 gives
        // 1.0, -5 gives 0, 250 gives 0.25.
        p.s.vehplot.hdwy(9, 3) = c.headway_m;
        p.s.vehplot.xq(9, 1) = 0.56f;
        p.s.vehplot.yq(9, 1) = 0.99f;
        v.pcu(42) = 1.0f;
        v.nxtlnk(9, 1) = c.next;
        v.nxttrn(9, 2) = 4;
        // A next link of 0 after the next turn keeps the future length at 0.
        v.nxtlnk(9, 4) = 0;
        vehpos4_a(p.s, 42);
        const VehicleReport& r = p.fe.veh;
        EXPECT_EQ(r.trip, 42);
        EXPECT_FLOAT_EQ(r.headway, c.headway_km);
        EXPECT_EQ(r.link, 1);
        EXPECT_EQ(r.lane, 1); // 2 lanes + 1 - lane 2
        EXPECT_EQ(r.next_link, c.next);
        EXPECT_EQ(r.next_turn, c.next > 0 ? 4 : 0);
        EXPECT_EQ(r.next_lane, c.next > 0 ? 2 : 0);
        EXPECT_FLOAT_EQ(r.future_length, 0.0f);
        // Three outline rectangles in pen 14 (palette 27), four sides each.
        EXPECT_EQ(p.fake.of("line").size(), 12u);
        for (const auto& l : p.fake.of("line")) EXPECT_EQ(l.colour, 27);
    }
    Picks p;
    // Trip 0 and a trip with no slot give no report at all.
    vehpos4_a(p.s, 0);
    vehpos4_a(p.s, 5); // not in the network
    EXPECT_TRUE(p.fe.shown.empty());
}

// Signal 4, picked from link 1: phase 1 green 0..20, amber to 25; phase 2
// green 30..50, amber to 55 (intergreens of 5 s), a 60-s cycle.
void two_phases(Sim& s, float offset = 0.0f) {
    auto& sg = s.signal;
    sg.cycle(4) = 60;
    sg.offset(4) = offset;
    sg.phases(4) = 2;
    sg.msignal = 4;
    sg.intgrn(4, 1) = sg.intgrn(4, 2) = 5;
    sg.phend(4, 1, 1) = 0, sg.phend(4, 1, 2) = 20, sg.phend(4, 1, 3) = 25;
    sg.phend(4, 2, 1) = 30, sg.phend(4, 2, 2) = 50, sg.phend(4, 2, 3) = 55;
    s.link3.tsignal(1) = 4;
}

// The controller's tables, to see that a pick leaves them as they were.
struct ControllerTables {
    std::vector<int> sigstat, sigrun;
    explicit ControllerTables(const Sim& s) {
        // Snapshots signal 4's rows of both tables, column by column, to compare after a pick.
        for (int k = 1; k <= kSigStatColumns; ++k) sigstat.push_back(s.signal.sigstat(4, k));
        for (int k = 1; k <= kSigRunColumns; ++k) sigrun.push_back(s.signal.sigrun(4, k));
    }
    // The defaulted comparison compares both vectors element by element.
    bool operator==(const ControllerTables&) const = default;
};

// The report names what the controller shows, at the cycle position of the
// tick it took its state at: its windows, its held clearance, an external
// controller's red. A pick writes nothing.
TEST(Reports, SignalStateIsTheControllers) {
    struct Case {
        const char* name;
        float       offset;
        // In tenths of a second; position = t10 / 10 - offset, so 620 with offset 10 gives 52 s,
        // inside phase 2's amber of 50 to 55.
        int         t10; // the controller's last tick
        void (*move)(Sim&);
        float position;
        int   phase, interval;
    };
    const Case cases[] = {
        {"phase 1 green", 0, 100, nullptr, 10, 1, 1},
        {"phase 1 amber", 0, 220, nullptr, 22, 1, 2},
        {"phase 2 amber, after the offset", 10, 620, nullptr, 52, 2, 2},
        {"between the phases", 0, 270, nullptr, 27, -1, -1},
        {"after the last phase", 0, 570, nullptr, 57, -1, -1},
        // At 19.5 s the windows moved phase 1's green to end at 15 s and
        // phase 2's to begin at 18 s; the controller holds phase 1's
        // clearance, which the vehicles see.
        {"a clearance held where the windows give the next green", 0, 195,
         [](Sim& s) {
             auto& sg = s.signal;
             // Phase 1's green now ends at 15 s with amber to 18, and phase 2's green starts at 18
             // s.
             sg.phend(4, 1, 2) = 15, sg.phend(4, 1, 3) = 18, sg.phend(4, 2, 1) = 18;
             setsignal1(s);
         },
         19.5f, 1, 2},
        {"an external controller's red", 0, 195,
         [](Sim& s) {
             // A comma joins the two assignments into one statement.
             s.signal.sigstat(4, ss::kPhase) = 1,
                                 s.signal.sigstat(4, ss::kState) = kSignalExternalRed;
             watch_external_states(s, s.control.t10);
         },
         19.5f, 1, kSignalExternalRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picks p;
        two_phases(p.s, c.offset);
        // The controller is run half a second before and then at t10, so it has a previous state
        // to carry on from.
        p.s.control.t10 = c.t10 - 5; // the state half a second before
        setsignal1(p.s);
        p.s.control.t10 = c.t10;
        if (c.move != nullptr)
            c.move(p.s);
        else
            setsignal1(p.s);
        // The core parks at the head of the next tick.
        p.s.control.t10 = c.t10 + 1;
        const ControllerTables before(p.s);
        EXPECT_EQ(p.pick(nearest_signal, 0.63f, 1.0f), 4);
        const SignalReport& r = p.fe.signal;
        EXPECT_NEAR(r.position, c.position, 1e-3);
        EXPECT_EQ(r.phase, c.phase);
        EXPECT_EQ(r.interval, c.interval);
        // The pick must leave the controller's tables exactly as they were.
        EXPECT_TRUE(ControllerTables(p.s) == before) << "the pick wrote the controller's tables";
        EXPECT_EQ(r.phases, 2);
        // Index 1 is phase 2, whose amber starts at 50 s.
        EXPECT_EQ(r.number[1], 2);
        EXPECT_EQ(r.amber[1], 50.0f);
    }
}

// A signal the plan in force does not code keeps showing its last state, and
// one with a cycle of 0 shows none; neither has a cycle position.
TEST(Reports, SignalWithoutACycleHasNoPosition) {
    // With cycle -1 the phase set below survives setsignal1; with cycle 0 it becomes -1.
    for (const float cycle : {0.0f, -1.0f}) {
        SCOPED_TRACE(cycle);
        Picks p;
        auto& sg = p.s.signal;
        sg.cycle(4) = cycle;
        sg.phases(4) = 1;
        sg.msignal = 4;
        sg.phend(4, 1, 3) = 30;
        sg.sigstat(4, ss::kPhase) = 1, sg.sigstat(4, ss::kState) = 2;
        p.s.control.t10 = 100;
        setsignal1(p.s);
        const int phase = sg.sigstat(4, ss::kPhase), interval = sg.sigstat(4, ss::kState);
        EXPECT_EQ(phase, cycle < 0.0f ? 1 : -1);
        // sig_sum_a reports the stored state without writing it, with position 0.
        sig_sum_a(p.s, 4);
        EXPECT_EQ(sg.sigstat(4, ss::kPhase), phase);
        EXPECT_EQ(sg.sigstat(4, ss::kState), interval);
        EXPECT_EQ(p.fe.signal.phase, phase);
        EXPECT_EQ(p.fe.signal.interval, interval);
        EXPECT_EQ(p.fe.signal.position, 0.0f);
        EXPECT_EQ(p.fe.signal.phases, 1);
    }
}

TEST(Reports, SignalTextTwinShowsTheStateAndOneFieldPerPhase) {
    Picks p;
    auto& sg = p.s.signal;
    two_phases(p.s);
    p.s.control.t10 = 220;
    setsignal1(p.s);
    sig_sum(p.s, 4);
    EXPECT_EQ(sg.sigstat(4, ss::kPhase), 1);
    EXPECT_EQ(sg.sigstat(4, ss::kState), 2);
    // The text twin reports through core_message; at t10 220 it shows cycle position 22.0 and each
    // phase's amber start, 20.0 and 50.0.
    EXPECT_NE(p.fe.message_title.find("Signal:    4"), std::string::npos) << p.fe.message_title;
    EXPECT_NE(p.fe.message_text.find("Cycle Time:      22.0   Phase:         1"), std::string::npos)
        << p.fe.message_text;
    EXPECT_NE(p.fe.message_text.find("Start Amber :      20.0      50.0"), std::string::npos);
}

TEST(Reports, CheckposKeepsTheNearerDistance) {
    struct Case {
        float x, y, mindis;
        int   flag;
        float after;
    };
    // Distances from (0, 0): 5 beats 10 and sets flag 1; 5 against 5 is no gain, so flag 0; 11 and
    // 10 exceed their minima; a nearer distance is needed for flag 1, and flag goes from -1 to 0
    // otherwise.
    const Case cases[] = {{3, 4, 10, 1, 5}, {3, 4, 5, 0, 5}, {11, 0, 10, 0, 10}, {6, 8, 9, 0, 9}};
    for (const auto& c : cases) {
        float m = c.mindis;
        int   flag = -1;
        checkpos(c.x, c.y, 0, 0, m, flag);
        EXPECT_EQ(flag, c.flag);
        EXPECT_FLOAT_EQ(m, c.after);
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
