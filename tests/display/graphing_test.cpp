// World-to-pixel mapping and the core's drawing primitives, seen through a
// recording bridge: which primitive, which layer, which pixels, which colour.
#include "core/display/display.h"
#include "core/display/graphing.h"
#include "display/recording_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using support::Drawn;
using support::RecordingBridge;

// The display square 0..10 x 0..5 km on pixels 0..1000 x 0..500: 100 pixels
// a km on both axes, so a symbol of 0.1 km spans 10 pixels.
struct Drawing : ::testing::Test {
    std::unique_ptr<Sim> s = std::make_unique<Sim>();
    RecordingBridge      fake;
    // Points the core at the recording fake so each primitive lands in fake.calls in call order,
    // then sets display square 1 and window 1 to the same 0..10 x 0..5 km box, so the visibility
    // test and the mapping agree.
    void                 SetUp() override {
        s->draw = &fake;
        s->set2.xmin(1) = 0, s->set2.xmax(1) = 10, s->set2.ymin(1) = 0, s->set2.ymax(1) = 5;
        window(*s, 1, 0, 1000, 0, 500, 0, 10, 0, 5);
    }
};

// Compares a recorded pixel point within 1e-3; the label is printed only on failure to tell which
// point of a shape was wrong.
void expect_point(PixelPoint p, float x, float y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
}

// Pixel distance between the first two points of a record, so it needs a record with at least two
// points, such as a line.
float length(const Drawn& d) {
    return std::hypot(d.points[1].x - d.points[0].x, d.points[1].y - d.points[0].y);
}

// --- mapping ---------------------------------------------------------------------

TEST(Mapping, WindowTakesBothXBeforeBothYAndTransformsBothWays) {
    auto s = std::make_unique<Sim>();
    // The arguments come as pixel x range, pixel y range, world x range, world y range. Column 1
    // of the table then holds pixel min x, min y, max x, max y, width, height (740 - 100 = 640,
    // 500 - 20 = 480), and column 2 holds the same six for the world (6 - 2 = 4, 4 - 1 = 3).
    window(*s, 1, 100, 740, 20, 500, 2, 6, 1, 4);
    const auto& w = s->graphing.windows;
    const float pixel[6] = {100, 20, 740, 500, 640, 480}, world[6] = {2, 1, 6, 4, 4, 3};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(w(1, k, 1), pixel[k - 1]) << "pixel item " << k;
        EXPECT_EQ(w(1, k, 2), world[k - 1]) << "world item " << k;
    }
    struct Case {
        float wx, wy, px, py;
    };
    // Both axes scale by 160 px a km (640 / 4 and 480 / 3). For example (4, 2.5) maps to 100 + 2 *
    // 160 = 420 and 20 + 1.5 * 160 = 260. (0, 0) lies outside the window and still maps, to -220,
    // -140, so transform does no clipping.
    for (const Case c : {Case{2, 1, 100, 20}, Case{6, 4, 740, 500}, Case{4, 2.5f, 420, 260},
                         Case{0, 0, -220, -140}}) {
        float x = 0, y = 0;
        ASSERT_TRUE(transform(*s, 1, c.wx, c.wy, x, y));
        EXPECT_NEAR(x, c.px, 1e-3);
        EXPECT_NEAR(y, c.py, 1e-3);
        // Same variables in and out; back to the world point.
        ASSERT_TRUE(reverse(*s, 1, x, y, x, y));
        // The tighter 1e-5 bound checks that the inverse undoes the forward map almost exactly,
        // even when reverse reads and writes the same variables.
        EXPECT_NEAR(x, c.wx, 1e-5);
        EXPECT_NEAR(y, c.wy, 1e-5);
    }
}

TEST(Mapping, AWindowWithAZeroExtentHasNoMapping) {
    // The table before the first run, then each extent zero in turn.
    auto  s = std::make_unique<Sim>();
    float x = -7, y = -7;
    // A fresh Sim has no window yet, so both directions report failure.
    EXPECT_FALSE(transform(*s, 1, 1, 1, x, y));
    EXPECT_FALSE(reverse(*s, 1, 1, 1, x, y));
    // Each row zeroes one extent in turn: pixel x, pixel y, world x, world y.
    const float boxes[4][8] = {{0, 0, 0, 500, 0, 10, 0, 5},
                               {0, 1000, 0, 0, 0, 10, 0, 5},
                               {0, 1000, 0, 500, 3, 3, 0, 5},
                               {0, 1000, 0, 500, 0, 10, 2, 2}};
    for (const auto& b : boxes) {
        window(*s, 1, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
        EXPECT_FALSE(transform(*s, 1, 1, 1, x, y));
        EXPECT_FALSE(reverse(*s, 1, 1, 1, x, y));
    }
    EXPECT_EQ(x, -7); // untouched: no NaN or infinity handed on
    EXPECT_EQ(y, -7);

    // Shapes draw nothing on such a window, even inside the display square.
    RecordingBridge fake;
    s->draw = &fake;
    // The window left over from the loop is the last row, whose world y range 2..2 has zero
    // extent. So it is the failed transform, not the display square, that keeps the shapes below
    // from drawing.
    s->set2.xmax(1) = 10, s->set2.ymax(1) = 5;
    float k = 1;
    marker(*s, 1, 1, 1, 3, 0.1f, 2);
    dxmarker(*s, 1, 1, 1, 1, 0, k, 8, 0.1f, 2);
    line(*s, 1, 1, 1, 2, 2, 1, 2);
    EXPECT_TRUE(fake.calls.empty());
}

// Only the window is set here, not the display square, so passing the first check shows chkpnt
// reads the window's world range 0..10 x 0..5.
TEST(Mapping, ChkpntCountsOnlyPointsStrictlyInside) {
    auto s = std::make_unique<Sim>();
    window(*s, 1, 0, 100, 0, 100, 0, 10, 0, 5);
    int flag = 3;
    // chkpnt adds one to the caller's counter rather than setting it: 3 becomes 4.
    chkpnt(*s, 1, 5, 2.5f, flag);
    EXPECT_EQ(flag, 4);
    // The four edge points and the two outside points all leave the counter at 4, so the edges
    // count as outside here, unlike the symbol test below.
    for (const auto& p : {std::pair{0.0f, 2.5f},
                          {10.0f, 2.5f},
                          {5.0f, 0.0f},
                          {5.0f, 5.0f},
                          {-1.0f, 2.5f},
                          {5.0f, 6.0f}})
        chkpnt(*s, 1, p.first, p.second, flag);
    EXPECT_EQ(flag, 4);
}

// --- pens ------------------------------------------------------------------------------

TEST_F(Drawing, EveryPenHasItsPaletteColour) {
    // palette[pen] is the colour index that newpen hands back and that every shape drawn with that
    // pen carries.
    const int palette[20] = {22, 5,  9, 23, 0,  25, 12, 19, 17, 6,
                             10, 24, 1, 26, 27, 21, 30, 20, 29, 28};
    for (int pen = 0; pen < 20; ++pen) {
        int c = -1;
        ASSERT_TRUE(newpen(pen, c));
        EXPECT_EQ(c, palette[pen]) << "pen " << pen;
        // Marker type 4 records a single point at (500, 200), so each pen adds exactly one call.
        marker(*s, 1, 5, 2, 4, 0.1f, pen);
    }
    ASSERT_EQ(fake.calls.size(), 20u);
    for (int pen = 0; pen < 20; ++pen) EXPECT_EQ(fake.calls[pen].colour, palette[pen]);
}

TEST_F(Drawing, APenOutsideTheTableDrawsNothing) {
#ifdef VELM_CHECKED
    // The checked build stops at the caller's bug.
    EXPECT_DEATH(marker(*s, 1, 5, 2, 4, 0.1f, 20), "pen: index 1 = 20 outside 0..19");
    EXPECT_DEATH(line(*s, 1, 1, 1, 2, 2, 1, -1), "pen: index 1 = -1 outside 0..19");
#else
    // These cover one below the range, one above it, further above, and far above.
    for (int pen : {-1, 20, 21, 1000}) {
        int c = -5;
        // A refused pen leaves the caller's colour untouched, and marker, line and fillbox then
        // record nothing.
        EXPECT_FALSE(newpen(pen, c));
        EXPECT_EQ(c, -5);
        marker(*s, 1, 5, 2, 4, 0.1f, pen);
        line(*s, 1, 1, 1, 2, 2, 1, pen);
        fillbox(*s, 1, 1, 1, 2, 1, 1, 2, 2, 2, pen);
    }
    EXPECT_TRUE(fake.calls.empty());
#endif
}

// --- visibility -------------------------------------------------------------------------

TEST_F(Drawing, SymbolsOnTheEdgeOfTheDisplaySquareAreDrawnOutsideNot) {
    struct Case {
        float x, y;
        bool  drawn;
    };
    // Symbols treat the edge of the display square as inside, corners included. Moving 0.001 km
    // past any edge drops them.
    const Case cases[] = {{0, 2, true},        {10, 2, true},       {5, 0, true},
                          {5, 5, true},        {10, 5, true},       {0, 0, true},
                          {-0.001f, 2, false}, {10.001f, 2, false}, {5, -0.001f, false},
                          {5, 5.001f, false}};
    for (const Case& c : cases) {
        const bool drawn = c.drawn;
        // Marker, dxmarker and dxarrow all share this same inclusive edge rule.
        for (int kind = 0; kind < 3; ++kind) {
            fake.calls.clear();
            float k = 1;
            if (kind == 0) marker(*s, 1, c.x, c.y, 4, 0.1f, 2);
            if (kind == 1) dxmarker(*s, 1, c.x, c.y, 1, 0, k, 1, 0.1f, 2);
            if (kind == 2) dxarrow(*s, 1, c.x, c.y, 1, 0, 1, 0, 0.1f, 2);
            EXPECT_EQ(!fake.calls.empty(), drawn) << kind << " at " << c.x << ", " << c.y;
        }
    }
}

TEST_F(Drawing, FillboxNeedsADiagonalSampleStrictlyInside) {
    // Corner 3 at (12, 2), corner 1 on the edge at (10, 2): every sample of
    // the diagonal lies on or outside the edge.
    fillbox(*s, 1, 10, 2, 11, 1, 11, 3, 12, 2, 2);
    EXPECT_TRUE(fake.calls.empty());
    // A diagonal along the bottom edge.
    fillbox(*s, 1, 1, 0, 2, -1, 2, 1, 3, 0, 2);
    EXPECT_TRUE(fake.calls.empty());
    // Corner 1 just inside: the last sample counts.
    fillbox(*s, 1, 9.99f, 2, 11, 1, 11, 3, 12, 2, 2);
    // With corner 1 at 9.99 km, its sample lies strictly inside, so the polygon is recorded
    // unclipped, with corners reaching past pixel 1000.
    ASSERT_EQ(fake.calls.size(), 1u);
    // Filled in the order corner 1, 2, 3, 4 (the arguments carry 4 before 3).
    const Drawn& d = fake.calls[0];
    EXPECT_EQ(d.what, "polygon");
    ASSERT_EQ(d.points.size(), 4u);
    expect_point(d.points[0], 999, 200);
    expect_point(d.points[1], 1100, 100);
    expect_point(d.points[2], 1200, 200);
    expect_point(d.points[3], 1100, 300);
    // Colour 9 is palette[2], pen 2.
    EXPECT_EQ(d.colour, 9);
}

TEST_F(Drawing, LineSamplesFromItsSecondEndAndSkipsItsFirst) {
    // (x1, y1) = (9.5, 2) alone inside; the samples from (20, 2) stop at 10.55.
    line(*s, 1, 9.5f, 2, 20, 2, 3, 4);
    EXPECT_TRUE(fake.calls.empty());
    // With the ends swapped, the samples start at 20 km and reach 9.5 km, inside, so the line is
    // recorded from the first argument (2000 px) to the second (950 px).
    line(*s, 1, 20, 2, 9.5f, 2, 3, 4);
    ASSERT_EQ(fake.calls.size(), 1u);
    const Drawn& d = fake.calls[0];
    EXPECT_EQ(d.what, "line");
    // The plain primitives draw on the moving layer; the _f twins draw on the fixed one.
    EXPECT_EQ(d.layer, Layer::moving);
    expect_point(d.points[0], 2000, 200);
    expect_point(d.points[1], 950, 200);
    EXPECT_EQ(d.size, 1.0f); // the width argument is not used
    EXPECT_EQ(d.colour, 0);  // pen 4 red
    // A line whose inner samples cross the square though both ends are outside.
    line(*s, 1, -5, 2, 15, 2, 1, 4);
    EXPECT_EQ(fake.calls.size(), 2u);
}

TEST_F(Drawing, MlineNeedsAnEndInsideThenTheLineTest) {
    // mline checks for an end inside before it runs the same sample test as line, so both tests
    // have to pass.
    mline(*s, 1, -5, 2, 15, 2, 1, 4, 3); // crosses, but neither end inside
    EXPECT_TRUE(fake.calls.empty());
    mline(*s, 1, 9.5f, 2, 20, 2, 1, 4, 3); // an end inside, the line test refuses
    EXPECT_TRUE(fake.calls.empty());
    mline(*s, 1, 20, 2, 9.5f, 2, 1, 4, 3);
    EXPECT_EQ(fake.calls.size(), 1u);
}

// --- shapes -------------------------------------------------------------------------------

TEST_F(Drawing, MarkerTypes) {
    struct Case {
        int         mt;
        const char* what;
        std::size_t count;  // calls
        std::size_t points; // points of the first call
    };
    const Case cases[] = {{1, "point", 1, 1},   {4, "point", 1, 1},    {2, "circle", 1, 1},
                          {3, "polygon", 1, 4}, {10, "polygon", 1, 4}, {12, "polygon", 1, 4},
                          {5, "line", 4, 2},    {8, "line", 4, 2},     {6, "polygon", 1, 8},
                          {7, "polygon", 1, 3}, {9, "", 0, 0},         {11, "", 0, 0},
                          {0, "", 0, 0},        {-3, "", 0, 0}};
    for (const Case& c : cases) {
        fake.calls.clear();
        marker(*s, 1, 5, 2, c.mt, 0.1f, 6);
        ASSERT_EQ(fake.calls.size(), c.count) << "mt " << c.mt;
        if (c.count == 0) continue;
        EXPECT_EQ(fake.calls[0].what, c.what) << "mt " << c.mt;
        EXPECT_EQ(fake.calls[0].points.size(), c.points) << "mt " << c.mt;
        // Colour 12 is palette[6], pen 6.
        EXPECT_EQ(fake.calls[0].colour, 12) << "mt " << c.mt;
    }
    // The shapes around C = (500, 200) with Sx = Sy = 10.
    fake.calls.clear();
    marker(*s, 1, 5, 2, 2, 0.1f, 6);
    // 0.1 km at 100 px a km gives a size of 10 px. The circle records that size rather than any
    // outline points.
    EXPECT_NEAR(fake.calls[0].size, 10, 1e-3);
    marker(*s, 1, 5, 2, 3, 0.1f, 6);
    const auto& sq = fake.calls[1].points;
    // The square's half-side is 5 px, so its corners are C ± (5, 5).
    expect_point(sq[0], 495, 195);
    expect_point(sq[2], 505, 205);
    marker(*s, 1, 5, 2, 7, 0.1f, 6); // the triangle's point is at the bottom
    expect_point(fake.calls[2].points[1], 500, 195);
    expect_point(fake.calls[2].points[0], 495, 205);
    marker(*s, 1, 5, 2, 6, 0.1f, 6);
    // The octagon's first vertex sits a quarter size off the centre in x (500 - 2.5) and at the
    // top edge (205).
    expect_point(fake.calls[3].points[0], 497.5f, 205);
    expect_point(fake.calls[3].points[5], 505, 197.5f);
    // The outline square closes on its first corner.
    fake.calls.clear();
    marker(*s, 1, 5, 2, 8, 0.1f, 6);
    // Type 8 draws four separate lines. The end of the fourth side returns to (495, 195), the
    // square's first corner.
    expect_point(fake.calls[3].points[1], 495, 195);
}

TEST_F(Drawing, DxmarkerStretchesThePlusUHalfByK) {
    // Along +x: u = (10, 0), n = (0, 10).
    const auto rect = [&](float k) {
        fake.calls.clear();
        dxmarker(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 2);
        EXPECT_EQ(fake.calls.size(), 1u);
        return fake.calls.at(0).points;
    };
    const auto one = rect(1), two = rect(2);
    ASSERT_EQ(one.size(), 4u);
    // Each rectangle runs from 0.5u back to 0.5u * k forward, giving a length of 5 + 5k px: 10 px
    // for k = 1 and 15 px for k = 2.
    const float len1 = one[0].x - one[1].x, len2 = two[0].x - two[1].x;
    EXPECT_NEAR(len1, 10, 1e-3);
    EXPECT_NEAR(len2, 15, 1e-3);               // 1.5 times as long ...
    EXPECT_NEAR(two[1].x, one[1].x, 1e-3);     // ... the -u side unchanged
    EXPECT_NEAR(one[0].y - one[3].y, 5, 1e-3); // half-width 0.25 each side

    float k = -3;
    // k is clamped up to -1 and written back. The length becomes 5 + 5 * (-1) = 0, so both ends
    // sit at 500 - 5 = 495.
    dxmarker(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 2);
    EXPECT_EQ(k, -1.0f);
    const auto& flat = fake.calls.back().points;
    EXPECT_NEAR(flat[0].x - flat[1].x, 0, 1e-3);
    EXPECT_NEAR(flat[0].x, 495, 1e-3);

    // Type 9 is twice as wide; 5 and 10 are outlines; an unknown type nothing.
    k = 1;
    fake.calls.clear();
    dxmarker(*s, 1, 5, 2, 1, 0, k, 9, 0.1f, 2);
    // Type 9 spans ±0.5n, 10 px across, where type 8 spans ±0.25n.
    EXPECT_NEAR(fake.calls[0].points[0].y - fake.calls[0].points[3].y, 10, 1e-3);
    dxmarker(*s, 1, 5, 2, 0, 1, k, 10, 0.1f, 2); // along +y: u = (0, 10), n = (-10, 0)
    // One filled rectangle for type 9 plus four outline lines for type 10 makes five calls.
    ASSERT_EQ(fake.calls.size(), 5u);
    expect_point(fake.calls[1].points[0], 497.5f, 200);
    // This is the second side of the type 10 outline: from 0.25n to the left of C (497.5) down to
    // -0.5u (195).
    expect_point(fake.calls[1].points[1], 500, 195);
    dxmarker(*s, 1, 5, 2, 1, 0, k, 5, 0.1f, 2);
    EXPECT_EQ(fake.calls.size(), 9u);
    dxmarker(*s, 1, 5, 2, 1, 0, k, 7, 0.1f, 2);
    EXPECT_EQ(fake.calls.size(), 9u);
}

TEST_F(Drawing, DxmarkerSetsTheCallersKWithoutABridgeTooButNotOutside) {
    s->draw = nullptr;
    float k = -2.5f;
    // The clamp of k happens even with no bridge to draw on.
    dxmarker(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 2);
    EXPECT_EQ(k, -1.0f);
    k = -0.5f;
    dxmarker_f(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 2);
    // Only values below -1 are raised, so -0.5 is kept as it is.
    EXPECT_EQ(k, -0.5f);
    s->draw = &fake;
    k = -4;
    dxmarker(*s, 1, 50, 2, 1, 0, k, 8, 0.1f, 2); // outside: nothing at all
    // For a point outside, dxmarker returns before the clamp, so the caller's k is left at -4.
    EXPECT_EQ(k, -4.0f);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(Drawing, DxarrowDrawsTheStemAndTheArrowsOfItsDigits) {
    struct Case {
        int         mt;
        std::size_t lines;
    };
    // The hundreds, tens and units digits each add a three-line arrow only when the digit is 1.
    // The stem is always one line, so 111 gives 1 + 3 * 3 = 10 lines. A digit of 2 adds nothing,
    // and a negative code draws only the stem.
    for (const Case c : {Case{101, 7}, Case{20, 1}, Case{0, 1}, Case{-111, 1}, Case{111, 10},
                         Case{10, 4}, Case{1, 4}, Case{100, 4}, Case{211, 7}}) {
        fake.calls.clear();
        dxarrow(*s, 1, 5, 2, -1, 0, 7, c.mt, 0.1f, 4);
        EXPECT_EQ(fake.calls.size(), c.lines) << "mt " << c.mt;
    }
    // (dx, dy) = (-1, 0): travel along +x, f = (10, 0), left L = (0, 10).
    fake.calls.clear();
    dxarrow(*s, 1, 5, 2, -1, 0, 7, 111, 0.1f, 4);
    // With 111 the lines come in this order: the stem, then three lines each for left, through and
    // right.
    const auto& d = fake.calls;
    expect_point(d[0].points[0], 498, 200, "stem"); // C - 0.2f
    expect_point(d[0].points[1], 495, 200, "stem"); // C - 0.5f
    expect_point(d[1].points[1], 505, 203.5f, "left tip");
    expect_point(d[3].points[1], 505, 202.45f, "left barb");
    expect_point(d[4].points[1], 506.5f, 200, "through tip");
    expect_point(d[7].points[0], 499, 200, "right shaft");
    expect_point(d[7].points[1], 505, 196.5f, "right tip");
    expect_point(d[9].points[1], 504, 196.5f, "right barb");
    // Colour 0 is palette[4], pen 4.
    for (const auto& l : d) EXPECT_EQ(l.colour, 0);
}

TEST_F(Drawing, DlineDrawsDashesFromTheSecondEnd) {
    dline(*s, 1, 1, 1, 5, 1, 1, 2, 0, 0.5f);
    dline(*s, 1, 1, 1, 5, 1, 1, 2, -2, 0.5f);
    // A dash count of zero or below draws nothing.
    EXPECT_TRUE(fake.calls.empty());
    dline(*s, 1, 1, 1, 5, 1, 1, 2, 4, 0.5f);
    // From (5, 1) to (1, 1) is 400 px, so four dashes give a 100 px step. A fraction of 0.5 makes
    // each dash 50 px, and the first dash starts at the second end, 500 px.
    ASSERT_EQ(fake.calls.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto& p = fake.calls[i].points;
        expect_point(p[0], static_cast<float>(500 - 100 * i), 100, "dash start");
        expect_point(p[1], static_cast<float>(450 - 100 * i), 100, "dash end");
    }
    // Each dash keeps its own visibility test.
    fake.calls.clear();
    dline_f(*s, 1, 8, 1, 12, 1, 1, 2, 4, 0.5f); // dashes from 12, 11, 10, 9 km
    // The dashes starting at 12 and 11 km lie outside. The one starting at 10 km begins on the
    // edge and counts as inside, so it is recorded from pixel 1000.
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].layer, Layer::fixed);
    expect_point(fake.calls[0].points[0], 1000, 100);
}

TEST_F(Drawing, TwinsDrawOnTheirOwnLayer) {
    float      k = 1;
    // Runs the plain routine and then its twin. It expects the plain calls in the first half and
    // the twin's calls in the second, with matching kinds.
    const auto both = [&](auto plain, auto fixed) {
        fake.calls.clear();
        plain();
        fixed();
        ASSERT_EQ(fake.calls.size() % 2, 0u);
        const std::size_t half = fake.calls.size() / 2;
        ASSERT_GT(half, 0u);
        for (std::size_t i = 0; i < half; ++i) {
            EXPECT_EQ(fake.calls[i].layer, Layer::moving);
            EXPECT_EQ(fake.calls[half + i].layer, Layer::fixed);
            EXPECT_EQ(fake.calls[i].what, fake.calls[half + i].what);
        }
    };
    both([&] { clearscrn(*s); }, [&] { clearscrn_fixed(*s); });
    both([&] { plot_c(*s, 1, 2, 3, 4, 21); }, [&] { plot_c_f(*s, 1, 2, 3, 4, 21); });
    both([&] { setpix(*s, 1, 2, 21); }, [&] { setpix_f(*s, 1, 2, 21); });
    both([&] { circle(*s, 1, 2, 3, 21); }, [&] { circle_f(*s, 1, 2, 3, 21); });
    const PixelPoint tri[3] = {{0, 0}, {1, 0}, {0, 1}};
    both([&] { fill(*s, tri, 21); }, [&] { fill_f(*s, tri, 21); });
    both([&] { line(*s, 1, 1, 1, 2, 2, 1, 3); }, [&] { line_f(*s, 1, 1, 1, 2, 2, 1, 3); });
    both([&] { marker(*s, 1, 5, 2, 6, 0.1f, 3); }, [&] { marker_f(*s, 1, 5, 2, 6, 0.1f, 3); });
    both([&] { dxmarker(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 3); },
         [&] { dxmarker_f(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 3); });
    both([&] { dxarrow(*s, 1, 5, 2, 1, 0, 0, 111, 0.1f, 3); },
         [&] { dxarrow_f(*s, 1, 5, 2, 1, 0, 0, 111, 0.1f, 3); });
    both([&] { fillbox(*s, 1, 1, 1, 2, 1, 1, 2, 2, 2, 3); },
         [&] { fillbox_f(*s, 1, 1, 1, 2, 1, 1, 2, 2, 2, 3); });
    // The pixel calls pass on their points and palette index as they are.
    fake.calls.clear();
    fill(*s, tri, 21);
    // Pixel routines skip the world mapping: the end (3, 4) is recorded as (3, 4), not (300, 400).
    plot_c(*s, 1, 2, 3, 4, 30);
    ASSERT_EQ(fake.calls.size(), 2u);
    expect_point(fake.calls[0].points[2], 0, 1);
    EXPECT_EQ(fake.calls[0].colour, 21);
    expect_point(fake.calls[1].points[1], 3, 4);
    EXPECT_EQ(fake.calls[1].size, 1.0f);
    EXPECT_EQ(fake.calls[1].colour, 30);
}

TEST_F(Drawing, WithoutABridgeNothingIsDrawnAndNothingFails) {
    // Detaching the bridge leaves fake with nothing attached. The check that follows confirms that
    // no routine reached it and none crashed on the null bridge.
    s->draw = nullptr;
    float            k = 1;
    const PixelPoint tri[3] = {{0, 0}, {1, 0}, {0, 1}};
    const float      xs[2] = {1, 2}, ys[2] = {1, 1};
    clearscrn(*s), clearscrn_fixed(*s), plot_c(*s, 1, 2, 3, 4, 21), setpix(*s, 1, 2, 3);
    circle(*s, 1, 2, 3, 4), fill(*s, tri, 21), line(*s, 1, 1, 1, 2, 2, 1, 3);
    mline(*s, 1, 1, 1, 2, 2, 1, 3, 1), dline(*s, 1, 1, 1, 2, 2, 1, 3, 4, 0.5f);
    marker(*s, 1, 5, 2, 6, 0.1f, 3), dxmarker(*s, 1, 5, 2, 1, 0, k, 8, 0.1f, 3);
    dxarrow(*s, 1, 5, 2, 1, 0, 0, 111, 0.1f, 3), fillbox(*s, 1, 1, 1, 2, 1, 1, 2, 2, 2, 3);
    box(*s, 1, 1, 1, 2, 2, 3), croshair(*s, 1, 1, 1, 2, 2, 3), fillin(*s, 1, 1, 1, 2, 2, 3);
    markers(*s, 1, xs, ys, 1, 0.1f, 3), abox(*s, 1, 5, 2, 1, 0.5f, 1, 0);
    plot_c_empty(*s, 1, 2, 3, 4, 5);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(Drawing, TheRoutinesNoRunCalls) {
    box(*s, 1, 1, 1, 3, 2, 2);
    // The box (1, 1)..(3, 2) is drawn as four lines. The second one is the side at x = 3 km.
    ASSERT_EQ(fake.calls.size(), 4u);
    expect_point(fake.calls[1].points[0], 300, 100);
    expect_point(fake.calls[1].points[1], 300, 200);
    fake.calls.clear();
    // The centre is the midpoint (5, 2) km, at (500, 200). Each arm spans a tenth of the box on
    // its axis: 100 of 1000 px and 40 of 400 px.
    croshair(*s, 1, 0, 0, 10, 4, 2);
    ASSERT_EQ(fake.calls.size(), 2u);
    expect_point(fake.calls[0].points[0], 450, 200);
    expect_point(fake.calls[0].points[1], 550, 200);
    expect_point(fake.calls[1].points[0], 500, 180);
    expect_point(fake.calls[1].points[1], 500, 220);
    fake.calls.clear();
    fillin(*s, 1, 1, 1, 2, 3, 2);
    ASSERT_EQ(fake.calls.size(), 1u);
    // Point 2 of the filled polygon is the far corner (2, 3) km.
    expect_point(fake.calls[0].points[2], 200, 300);
    fake.calls.clear();
    const float xs[3] = {1, 0, 2}, ys[3] = {1, 1, 2};
    markers(*s, 1, xs, ys, 1, 0.1f, 2);
    ASSERT_EQ(fake.calls.size(), 2u);
    // Only two calls are recorded for three entries. The second call is the third entry (2, 2), so
    // the entry at x = 0 yields no call.
    expect_point(fake.calls[1].points[0], 200, 200);
    fake.calls.clear();
    abox(*s, 1, 5, 2, 2, 0.5f, 1, 0); // 2 km long, 1 km wide
    ASSERT_EQ(fake.calls.size(), 4u);
    // 2 km long and 1 km wide give 200 px and 100 px. The 0.5 argument is therefore a half-width.
    EXPECT_NEAR(length(fake.calls[0]), 200, 1e-3);
    EXPECT_NEAR(length(fake.calls[1]), 100, 1e-3);
    // Colour 22 is palette[0], so the last argument is the pen.
    EXPECT_EQ(fake.calls[0].colour, 22);
    fake.calls.clear();
    plot_c_empty(*s, 1, 2, 3, 4, 5);
    // plot_c_empty records its call with a size of 0, where plot_c records 1.
    EXPECT_EQ(fake.calls.at(0).size, 0.0f);
    int c = 0;
    getpix(*s, 1, 1, c);
    // getpix writes its result into the caller's variable, 1 here.
    EXPECT_EQ(c, 1);
    text(*s, 1, 5, 2, "label", 1, 2, 0, 1);
    // Text makes exactly one recorded call.
    EXPECT_EQ(fake.calls.size(), 1u);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
