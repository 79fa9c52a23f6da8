// World-to-pixel mapping and the core's drawing primitives.
#include "core/display/graphing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velm {

namespace {

// Palette index of each pen.
constexpr std::array<int, kPens> kPenColour = {22, 5,  9, 23, 0,  25, 12, 19, 17, 6,
                                               10, 24, 1, 26, 27, 21, 30, 20, 29, 28};
// Width in pixels that every pen-drawn line hands to the bridge; only dxarrow_on's arrows take
// their width from an ArrowStroke instead.
constexpr float                  kPenLineWidth = 1.0f;
// line_on's visibility test takes ten points, at f = 0 to 0.9, from the second end toward the
// first. The first end itself is never sampled.
constexpr int                    kLineSamples = 10; // line test: s = 0, 0.1, ..., 0.9
// fillbox_on takes eleven points, both ends included, along the diagonal from corner 3 to corner
// 1.
constexpr int                    kBoxSamples = 11;  // quadrilateral test: s = 0, 0.1, ..., 1.0
constexpr int                    kOutlinePen = 0;   // pen of abox

// A plain 2-D point or offset. It is used for world coordinates and pixel coordinates alike, and
// the operators below do the vector sums for the corner arithmetic.
struct Vec {
    float x = 0.0f;
    float y = 0.0f;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(float f, Vec a) {
    return {f * a.x, f * a.y};
}
PixelPoint pixel(Vec v) {
    return {v.x, v.y};
}

// Entry of window tn's table: quantity k (min, max or extent on either axis) of its pixel or world
// box. The writable overload is what window() fills.
float& win(Sim& s, int tn, int k, int box) {
    return s.graphing.windows(tn, k, box);
}
float win(const Sim& s, int tn, int k, int box) {
    return s.graphing.windows(tn, k, box);
}

// All four extents must be non-zero, so map_point can divide by either box's extent in either
// direction without a zero divisor.
bool has_extent(const Sim& s, int tn) {
    return win(s, tn, kWinXExt, kPixelBox) != 0.0f && win(s, tn, kWinYExt, kPixelBox) != 0.0f &&
           win(s, tn, kWinXExt, kWorldBox) != 0.0f && win(s, tn, kWinYExt, kWorldBox) != 0.0f;
}

// from -> to linearly through window tn's boxes.
bool map_point(const Sim& s, int tn, int from, int to, float xin, float yin, float& xout,
               float& yout) {
    if (!has_extent(s, tn)) return false;
    // Linear map along x: the distance from the source minimum, scaled by the ratio of extents.
    // Example: world 0..10 onto pixels 0..500 maps x = 4 to 0 + 500 * 4 / 10 = 200.
    const float x = win(s, tn, kWinXMin, to) + win(s, tn, kWinXExt, to) *
                                                   (xin - win(s, tn, kWinXMin, from)) /
                                                   win(s, tn, kWinXExt, from);
    const float y = win(s, tn, kWinYMin, to) + win(s, tn, kWinYExt, to) *
                                                   (yin - win(s, tn, kWinYMin, from)) /
                                                   win(s, tn, kWinYExt, from);
    // A non-finite result, from an infinite or NaN input, is rejected and leaves xout and yout
    // unchanged.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    xout = x;
    yout = y;
    return true;
}

// In the display square, edges included.
bool in_square(const Sim& s, float x, float y) {
    // The display square is box 1 of set2. Its edges count as inside.
    const auto& d = s.set2;
    return d.xmin(1) <= x && x <= d.xmax(1) && d.ymin(1) <= y && y <= d.ymax(1);
}

// The pixel centre C of a symbol at (x1, y1) and the pixel extents of a world
// size ms along each axis.
struct Symbol {
    Vec   c;
    float sx = 0.0f;
    float sy = 0.0f;
};
// Maps the anchor and the point ms further along both world axes. The signed pixel differences
// become the symbol's extents, so one world size gives a per-axis pixel size.
bool symbol_at(const Sim& s, int tn, float x1, float y1, float ms, Symbol& out) {
    Vec corner;
    if (!transform(s, tn, x1, y1, out.c.x, out.c.y) ||
        !transform(s, tn, x1 + ms, y1 + ms, corner.x, corner.y))
        return false;
    out.sx = corner.x - out.c.x;
    out.sy = corner.y - out.c.y;
    return true;
}

void bridge_line(Sim& s, Layer layer, Vec a, Vec b, float width, int col) {
    s.draw->draw_line(layer, a.x, a.y, b.x, b.y, width, col);
}

void bridge_polygon(Sim& s, Layer layer, std::span<const PixelPoint> points, int col) {
    s.draw->draw_polygone_a(layer, col, points);
}

// Skips lines that the samples find wholly outside the display square. A line passing the test is
// then sent whole; it is not clipped.
void line_on(Sim& s, Layer layer, int tn, float x1, float y1, float x2, float y2, int col) {
    if (s.draw == nullptr) return;
    bool seen = false;
    for (int i = 0; i < kLineSamples && !seen; ++i) {
        const float f = 0.1f * static_cast<float>(i);
        seen = in_square(s, x2 + (x1 - x2) * f, y2 + (y1 - y2) * f);
    }
    if (!seen) return;
    Vec a, b;
    int pc = 0;
    if (!transform(s, tn, x1, y1, a.x, a.y) || !transform(s, tn, x2, y2, b.x, b.y) ||
        !newpen(col, pc))
        return;
    bridge_line(s, layer, a, b, kPenLineWidth, pc);
}

// Dashes: the line is cut into nsteps equal steps from (x2, y2) toward (x1, y1), and each step
// draws its first fract share. Example: nsteps 4, fract 0.5 draws the spans 0 to 0.125, 0.25 to
// 0.375, 0.5 to 0.625 and 0.75 to 0.875 of the way. Each dash passes line_on's test on its own.
void dline_on(Sim& s, Layer layer, int tn, float x1, float y1, float x2, float y2, int col,
              int nsteps, float fract) {
    if (s.draw == nullptr) return;
    const Vec  p1{x1, y1}, p2{x2, y2};
    const auto at = [&](float f) { return (1.0f - f) * p2 + f * p1; };
    for (int i = 1; i <= nsteps; ++i) {
        const float n = static_cast<float>(nsteps);
        const Vec   a = at(static_cast<float>(i - 1) / n);
        const Vec   b = at((static_cast<float>(i - 1) + fract) / n);
        line_on(s, layer, tn, a.x, a.y, b.x, b.y, col);
    }
}

// The closed outline through the corners, one line per side.
void outline(Sim& s, Layer layer, std::span<const Vec> corners, int pc) {
    // The modulo joins the last corner back to the first, closing the outline.
    for (std::size_t i = 0; i < corners.size(); ++i)
        bridge_line(s, layer, corners[i], corners[(i + 1) % corners.size()], kPenLineWidth, pc);
}

void filled(Sim& s, Layer layer, std::span<const Vec> corners, int pc) {
    // The buffer holds eight points, so callers pass at most eight corners. The octagon uses all
    // eight.
    std::array<PixelPoint, 8> points{};
    for (std::size_t i = 0; i < corners.size(); ++i) points[i] = pixel(corners[i]);
    bridge_polygon(s, layer, std::span<const PixelPoint>(points.data(), corners.size()), pc);
}

// Only the anchor is tested against the display square, so a symbol whose centre is inside is
// drawn whole even where it reaches past the edge.
void marker_on(Sim& s, Layer layer, int tn, float x1, float y1, int mt, float ms, int c) {
    if (s.draw == nullptr || !in_square(s, x1, y1)) return;
    Symbol sym;
    int    pc = 0;
    if (!symbol_at(s, tn, x1, y1, ms, sym) || !newpen(c, pc)) return;
    const Vec                C = sym.c;
    // Half and quarter extents. The square spans the full ms around the centre, and the octagon
    // cuts its corners at the quarter marks.
    const float              hx = sym.sx / 2, hy = sym.sy / 2, qx = sym.sx / 4, qy = sym.sy / 4;
    const std::array<Vec, 4> square = {C + Vec{-hx, -hy}, C + Vec{hx, -hy}, C + Vec{hx, hy},
                                       C + Vec{-hx, hy}};
    switch (mt) {
    // Types 1 and 4 give a 1-pixel dot. Type 2 gives a circle of radius sx, twice the square's
    // half side. Types 3, 10 and 12 give a filled square, types 5 and 8 an outline square, 6 a
    // filled octagon and 7 a filled triangle. Any other type draws nothing.
    case 1:
    case 4:
        s.draw->draw_point(layer, C.x, C.y, pc);
        break;
    case 2:
        s.draw->draw_circle(layer, C.x, C.y, sym.sx, pc);
        break;
    case 3:
    case 10:
    case 12:
        filled(s, layer, square, pc);
        break;
    case 5:
    case 8:
        outline(s, layer, square, pc);
        break;
    case 6: {
        const std::array<Vec, 8> octagon = {C + Vec{-qx, hy},  C + Vec{-hx, qy}, C + Vec{-hx, -qy},
                                            C + Vec{-qx, -hy}, C + Vec{qx, -hy}, C + Vec{hx, -qy},
                                            C + Vec{hx, qy},   C + Vec{qx, hy}};
        filled(s, layer, octagon, pc);
        break;
    }
    case 7: {
        // With pixel y upward, the apex at -hy lies below the centre, so the triangle points down.
        const std::array<Vec, 3> triangle = {C + Vec{-hx, hy}, C + Vec{0, -hy}, C + Vec{hx, hy}};
        filled(s, layer, triangle, pc);
        break;
    }
    default:
        break;
    }
}

// Symbol along direction (dx, dy). k stretches only the front half: the front edge lies at 0.5k of
// the length ahead of the centre, the back edge always half a length behind.
void dxmarker_on(Sim& s, Layer layer, int tn, float x1, float y1, float dx, float dy, float& k,
                 int mt, float ms, int c) {
    // The square test comes before the clamp, so an anchor outside the square leaves the caller's
    // k as it was.
    if (!in_square(s, x1, y1)) return;
    // Clamping at -1 keeps the front edge from crossing the back one. At k = -1 both lie half a
    // length behind the centre and the shape has no length.
    if (k <= -1.0f) k = -1.0f;
    Symbol sym;
    int    pc = 0;
    if (s.draw == nullptr || !symbol_at(s, tn, x1, y1, ms, sym) || !newpen(c, pc)) return;
    const Vec  C = sym.c;
    // u is the direction scaled to the pixel extents, and n is u turned a quarter turn to its
    // left. Types 5, 8 and 9 are a quarter or half of ms wide on each side of the axis.
    const Vec  u{dx * sym.sx, dy * sym.sy};
    const Vec  n{-dy * sym.sy, dx * sym.sx};
    const auto stretched = [&](float half_width) {
        return std::array<Vec, 4>{C + 0.5f * k * u + half_width * n, C - 0.5f * u + half_width * n,
                                  C - 0.5f * u - half_width * n, C + 0.5f * k * u - half_width * n};
    };
    switch (mt) {
    // Only types 1, 5, 8, 9 and 10 are drawn; any other type draws nothing.
    case 1:
        s.draw->draw_point(layer, C.x, C.y, pc);
        break;
    case 5: {
        const std::array<Vec, 4> rect = {C + 0.5f * u + 0.25f * n, C - 0.5f * u + 0.25f * n,
                                         C - 0.5f * u - 0.25f * n, C + 0.5f * u - 0.25f * n};
        outline(s, layer, rect, pc);
        break;
    }
    case 8:
        filled(s, layer, stretched(0.25f), pc);
        break;
    case 9:
        filled(s, layer, stretched(0.5f), pc);
        break;
    case 10: {
        const std::array<Vec, 4> diamond = {C + 0.25f * n, C - 0.5f * u, C - 0.25f * n,
                                            C + 0.5f * u};
        outline(s, layer, diamond, pc);
        break;
    }
    default:
        break;
    }
}

// The segments of a movement arrow (at most a stem and three shafts with two
// barbs each).
struct ArrowSegments {
    // Ten slots: the stem plus a shaft and two barbs for each of the three movements.
    std::array<std::array<Vec, 2>, 10> seg{};
    std::size_t                        n = 0;
    void                               add(Vec a, Vec b) { seg[n++] = {a, b}; }
};

// mt is read as three decimal digits. A 1 in the hundreds adds the left shaft, in the tens the
// through shaft, in the units the right shaft. Example: mt = 110 gives the stem plus the left and
// through shafts with their barbs, seven segments.
void dxarrow_on(Sim& s, Layer layer, int tn, float x1, float y1, float dx, float dy, int mt,
                float ms, int c, const ArrowStroke& stroke = {}) {
    if (s.draw == nullptr || !in_square(s, x1, y1)) return;
    Symbol sym;
    int    pc = 0, outline = 0;
    if (!symbol_at(s, tn, x1, y1, ms, sym) || !newpen(c, pc)) return;
    // A negative outline pen means no black edge. An outline pen outside the pens drops the whole
    // arrow.
    if (stroke.outline_pen >= 0 && !newpen(stroke.outline_pen, outline)) return;
    const Vec     C = sym.c;
    const Vec     f{-dx * sym.sx, -dy * sym.sy}; // forward, the direction of travel
    const Vec     L{dy * sym.sy, -dx * sym.sx};  // the driver's left
    ArrowSegments a;
    // The stem runs from 0.2 to 0.5 of the size behind the centre. The left and through shafts
    // start from its front end, the right shaft from 0.1 behind the centre.
    a.add(C - 0.2f * f, C - 0.5f * f);
    if ((mt / 100) % 10 == 1) {
        const Vec tip = C + 0.5f * f + 0.35f * L;
        a.add(C - 0.2f * f, tip);
        a.add(tip, C + 0.35f * f + 0.35f * L);
        a.add(tip, C + 0.5f * f + 0.245f * L);
    }
    if ((mt / 10) % 10 == 1) {
        const Vec tip = C + 0.65f * f;
        a.add(C - 0.2f * f, tip);
        a.add(tip, C + 0.35f * f + 0.105f * L);
        a.add(tip, C + 0.35f * f - 0.105f * L);
    }
    if (mt % 10 == 1) {
        const Vec tip = C + 0.5f * f - 0.35f * L;
        a.add(C - 0.1f * f, tip);
        a.add(tip, C + 0.5f * f - 0.28f * L);
        a.add(tip, C + 0.4f * f - 0.35f * L);
    }
    // The whole outline first, so it never covers the colour of another segment.
    if (stroke.outline_pen >= 0)
        for (std::size_t i = 0; i < a.n; ++i)
            bridge_line(s, layer, a.seg[i][0], a.seg[i][1], stroke.width + 2.0f * stroke.outline,
                        outline);
    // The coloured pass is drawn second and narrower, so the outline shows only as an edge of
    // stroke.outline pixels on each side.
    for (std::size_t i = 0; i < a.n; ++i)
        bridge_line(s, layer, a.seg[i][0], a.seg[i][1], stroke.width, pc);
}

// Visibility here uses chkpnt, the strict inside of window tn's world box, not the display square.
// One sample inside is enough to draw the whole quadrilateral.
void fillbox_on(Sim& s, Layer layer, int tn, Vec c1, Vec c2, Vec c3, Vec c4, int c) {
    if (s.draw == nullptr) return;
    int inside = 0;
    for (int i = 0; i < kBoxSamples; ++i) {
        const float f = 0.1f * static_cast<float>(i);
        const Vec   p = (1.0f - f) * c3 + f * c1;
        chkpnt(s, tn, p.x, p.y, inside);
    }
    if (inside == 0) return;
    std::array<Vec, 4> corners = {c1, c2, c3, c4};
    // Corners are mapped in place. If any of them cannot be mapped, nothing is filled.
    for (Vec& v : corners)
        if (!transform(s, tn, v.x, v.y, v.x, v.y)) return;
    int pc = 0;
    if (newpen(c, pc)) filled(s, layer, corners, pc);
}

} // namespace

// --- mapping ---------------------------------------------------------------------

void window(Sim& s, int tn, float x1, float x2, float y1, float y2, float xmin, float xmax,
            float ymin, float ymax) {
    // Both boxes keep their extents as max minus min. A max below its min gives a negative extent,
    // which mirrors that axis in map_point.
    win(s, tn, kWinXMin, kPixelBox) = x1;
    win(s, tn, kWinYMin, kPixelBox) = y1;
    win(s, tn, kWinXMax, kPixelBox) = x2;
    win(s, tn, kWinYMax, kPixelBox) = y2;
    win(s, tn, kWinXExt, kPixelBox) = x2 - x1;
    win(s, tn, kWinYExt, kPixelBox) = y2 - y1;
    win(s, tn, kWinXMin, kWorldBox) = xmin;
    win(s, tn, kWinYMin, kWorldBox) = ymin;
    win(s, tn, kWinXMax, kWorldBox) = xmax;
    win(s, tn, kWinYMax, kWorldBox) = ymax;
    win(s, tn, kWinXExt, kWorldBox) = xmax - xmin;
    win(s, tn, kWinYExt, kWorldBox) = ymax - ymin;
}

// World to pixel for window tn. It returns false, leaving the outputs as they were, when the
// window has a zero extent or the result is not finite.
bool transform(const Sim& s, int tn, float xin0, float yin0, float& xout, float& yout) {
    return map_point(s, tn, kWorldBox, kPixelBox, xin0, yin0, xout, yout);
}

bool reverse(const Sim& s, int tn, float xin0, float yin0, float& xout, float& yout) {
    return map_point(s, tn, kPixelBox, kWorldBox, xin0, yin0, xout, yout);
}

// Counts rather than sets: each call adds one for a point strictly inside the world box, so
// callers can total several points in one flag.
void chkpnt(const Sim& s, int tn, float x1, float y1, int& flag) {
    if (win(s, tn, kWinXMin, kWorldBox) < x1 && x1 < win(s, tn, kWinXMax, kWorldBox) &&
        win(s, tn, kWinYMin, kWorldBox) < y1 && y1 < win(s, tn, kWinYMax, kWorldBox))
        ++flag;
}

// Taken from the x axis only; the result is 0 while the window has no mapping.
float pixels_per_km(const Sim& s, int tn) {
    if (!has_extent(s, tn)) return 0.0f;
    return std::abs(win(s, tn, kWinXExt, kPixelBox) / win(s, tn, kWinXExt, kWorldBox));
}

// Reverse-maps the layer corners (0, 0) and (w, h), then sorts each axis, so the box comes out the
// same whichever way either axis runs.
bool shown_world_box(const Sim& s, int tn, float& x0, float& y0, float& x1, float& y1) {
    if (s.draw == nullptr) return false;
    float w = 0.0f, h = 0.0f, ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    s.draw->return_drawing_area_sizes(w, h);
    if (!(w > 0.0f) || !(h > 0.0f) || !reverse(s, tn, 0.0f, 0.0f, ax, ay) ||
        !reverse(s, tn, w, h, bx, by))
        return false;
    x0 = std::min(ax, bx), x1 = std::max(ax, bx);
    y0 = std::min(ay, by), y1 = std::max(ay, by);
    return true;
}

// Width in world units of what the layers show. Without a bridge or a usable mapping it falls back
// to the width of set2's box 2.
float detail_width(const Sim& s) {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    if (shown_world_box(s, kNetworkWindow, x0, y0, x1, y1)) return x1 - x0;
    return s.set2.xmax(2) - s.set2.xmin(2);
}

// Pen numbers 0 to kPens-1 become palette indices through kPenColour. Any other pen returns false
// and leaves cout unchanged, which makes every caller skip its shape.
bool newpen(int cin, int& cout) {
    if (cin < 0 || cin >= kPens) {
#ifdef VELM_CHECKED
        detail::bad_index("pen", 1, cin, 0, kPens - 1);
#endif
        return false;
    }
    cout = kPenColour[static_cast<std::size_t>(cin)];
    return true;
}

// --- calls into the bridge ----------------------------------------------------------

void clearscrn(Sim& s) {
    if (s.draw != nullptr) s.draw->clear_drawing_area(Layer::moving);
}
void clearscrn_fixed(Sim& s) {
    if (s.draw != nullptr) s.draw->clear_drawing_area(Layer::fixed);
}
// Emptying devices_shown together with the layer makes needs_drawing see every device as never
// drawn. The next passes of psignal, pdetloc and prmpmet then draw all of them, without erasing.
void clearscrn_devices(Sim& s) {
    if (s.draw == nullptr) return;
    s.draw->clear_drawing_area(Layer::devices);
    s.graphing.devices_shown.clear();
}
// These bridge calls take pixel coordinates and palette colours as they are: no mapping, no pen
// lookup and no square test.
void plot_c(Sim& s, float x1, float y1, float x2, float y2, int col) {
    if (s.draw != nullptr) s.draw->draw_line(Layer::moving, x1, y1, x2, y2, kPenLineWidth, col);
}
void plot_c_f(Sim& s, float x1, float y1, float x2, float y2, int col) {
    if (s.draw != nullptr) s.draw->draw_line(Layer::fixed, x1, y1, x2, y2, kPenLineWidth, col);
}
// x1 and x2 are the point's x and y.
void setpix(Sim& s, float x1, float x2, int c) {
    if (s.draw != nullptr) s.draw->draw_point(Layer::moving, x1, x2, c);
}
void setpix_f(Sim& s, float x1, float x2, int c) {
    if (s.draw != nullptr) s.draw->draw_point(Layer::fixed, x1, x2, c);
}
void circle(Sim& s, float x1, float x2, float r, int col) {
    if (s.draw != nullptr) s.draw->draw_circle(Layer::moving, x1, x2, r, col);
}
void circle_f(Sim& s, float x1, float x2, float r, int col) {
    if (s.draw != nullptr) s.draw->draw_circle(Layer::fixed, x1, x2, r, col);
}
void fill(Sim& s, std::span<const PixelPoint> points, int c) {
    if (s.draw != nullptr) bridge_polygon(s, Layer::moving, points, c);
}
void fill_f(Sim& s, std::span<const PixelPoint> points, int c) {
    if (s.draw != nullptr) bridge_polygon(s, Layer::fixed, points, c);
}

// --- shapes ---------------------------------------------------------------------------

void line(Sim& s, int tn, float x1, float y1, float x2, float y2, float, int col) {
    // The thickness argument is not passed on; lines are drawn kPenLineWidth wide.
    line_on(s, Layer::moving, tn, x1, y1, x2, y2, col);
}
void line_f(Sim& s, int tn, float x1, float y1, float x2, float y2, float, int col) {
    line_on(s, Layer::fixed, tn, x1, y1, x2, y2, col);
}
void mline(Sim& s, int tn, float x1, float y1, float x2, float y2, float thi, int col, int) {
    // A line is drawn only when at least one end is in the display square, and line_on's own
    // sampled test then applies as well.
    if (in_square(s, x1, y1) || in_square(s, x2, y2)) line(s, tn, x1, y1, x2, y2, thi, col);
}
void dline(Sim& s, int tn, float x1, float y1, float x2, float y2, float, int col, int nsteps,
           float fract) {
    dline_on(s, Layer::moving, tn, x1, y1, x2, y2, col, nsteps, fract);
}
void dline_f(Sim& s, int tn, float x1, float y1, float x2, float y2, float, int col, int nsteps,
             float fract) {
    dline_on(s, Layer::fixed, tn, x1, y1, x2, y2, col, nsteps, fract);
}
void marker(Sim& s, int tn, float x1, float y1, int mt, float ms, int c) {
    marker_on(s, Layer::moving, tn, x1, y1, mt, ms, c);
}
void marker_f(Sim& s, int tn, float x1, float y1, int mt, float ms, int c) {
    marker_on(s, Layer::fixed, tn, x1, y1, mt, ms, c);
}
void dxmarker(Sim& s, int tn, float x1, float y1, float dx, float dy, float& k, int mt, float ms,
              int c) {
    dxmarker_on(s, Layer::moving, tn, x1, y1, dx, dy, k, mt, ms, c);
}
void dxmarker_f(Sim& s, int tn, float x1, float y1, float dx, float dy, float& k, int mt, float ms,
                int c) {
    dxmarker_on(s, Layer::fixed, tn, x1, y1, dx, dy, k, mt, ms, c);
}
void dxarrow(Sim& s, int tn, float x1, float y1, float dx, float dy, float, int mt, float ms,
             int c) {
    dxarrow_on(s, Layer::moving, tn, x1, y1, dx, dy, mt, ms, c);
}
void dxarrow_f(Sim& s, int tn, float x1, float y1, float dx, float dy, float, int mt, float ms,
               int c) {
    dxarrow_on(s, Layer::fixed, tn, x1, y1, dx, dy, mt, ms, c);
}
void marker_d(Sim& s, int tn, float x1, float y1, int mt, float ms, int c) {
    // The devices-layer forms are what device_drawing.cpp uses, so its symbols land on the layer
    // that erase_d and clearscrn_devices clear.
    marker_on(s, Layer::devices, tn, x1, y1, mt, ms, c);
}
void dxarrow_d(Sim& s, int tn, float x1, float y1, float dx, float dy, int mt, float ms, int c,
               const ArrowStroke& stroke) {
    dxarrow_on(s, Layer::devices, tn, x1, y1, dx, dy, mt, ms, c, stroke);
}
void disc_d(Sim& s, int tn, float x1, float y1, float ms, int c) {
    // The disc's radius is sx, matching the circle of marker type 2 at the same size.
    if (s.draw == nullptr || !in_square(s, x1, y1)) return;
    Symbol sym;
    int    pc = 0;
    if (symbol_at(s, tn, x1, y1, ms, sym) && newpen(c, pc))
        s.draw->draw_disc(Layer::devices, sym.c.x, sym.c.y, sym.sx, pc);
}
void erase_d(Sim& s, int tn, float x1, float y1, float ms) {
    if (s.draw == nullptr) return;
    Symbol sym;
    if (!symbol_at(s, tn, x1, y1, ms, sym)) return;
    // Half a line width and antialiasing beyond the symbol's own extent.
    constexpr float kMargin = 2.0f;
    // The cleared box reaches |sx| + 2 pixels on each side of the centre. Example: sx = 5 clears a
    // 14 by 14 pixel box, which covers a circle or disc of radius 5 with room for its stroke.
    const float     hx = std::abs(sym.sx) + kMargin, hy = std::abs(sym.sy) + kMargin;
    s.draw->clear_box(Layer::devices, sym.c.x - hx, sym.c.y - hy, sym.c.x + hx, sym.c.y + hy);
}
void fillbox(Sim& s, int tn, float a1, float b1, float a2, float b2, float a4, float b4, float a3,
             float b3, int c) {
    // The arguments arrive in the order corners 1, 2, 4, 3. They are handed on as c1, c2, c3, c4,
    // so the polygon is filled in the order 1, 2, 3, 4.
    fillbox_on(s, Layer::moving, tn, {a1, b1}, {a2, b2}, {a3, b3}, {a4, b4}, c);
}
void fillbox_f(Sim& s, int tn, float a1, float b1, float a2, float b2, float a4, float b4, float a3,
               float b3, int c) {
    fillbox_on(s, Layer::fixed, tn, {a1, b1}, {a2, b2}, {a3, b3}, {a4, b4}, c);
}
// Draws nothing.
void text(Sim&, int, float, float, std::string_view, float, int, float, int) {}

// --- the rest of the family -------------------------------------------------------------

void box(Sim& s, int tn, float xmin, float ymin, float xmax, float ymax, int c) {
    // Four world-coordinate sides, each with its own visibility test in line_on.
    line(s, tn, xmin, ymin, xmax, ymin, kPenLineWidth, c);
    line(s, tn, xmax, ymin, xmax, ymax, kPenLineWidth, c);
    line(s, tn, xmax, ymax, xmin, ymax, kPenLineWidth, c);
    line(s, tn, xmin, ymax, xmin, ymin, kPenLineWidth, c);
}

// A rectangle centred on (xcen, ycen), size long along (dx, dy) and size * asp across, drawn in
// pen 0. Example: size 2, asp 0.5, (dx, dy) = (1, 0) gives corners at x ± 1, y ± 0.5.
void abox(Sim& s, int tn, float xcen, float ycen, float size, float asp, float dx, float dy) {
    const Vec                C{xcen, ycen};
    const Vec                u = (0.5f * size) * Vec{dx, dy};
    const Vec                n = (0.5f * size * asp) * Vec{-dy, dx};
    const std::array<Vec, 4> c = {C + u + n, C - u + n, C - u - n, C + u - n};
    for (std::size_t i = 0; i < c.size(); ++i) {
        const Vec a = c[i], b = c[(i + 1) % c.size()];
        line(s, tn, a.x, a.y, b.x, b.y, kPenLineWidth, kOutlinePen);
    }
}

void croshair(Sim& s, int tn, float xmin, float ymin, float xmax, float ymax, int c) {
    // Each arm spans the middle tenth of the box. Example: a box from 0 to 10 gives a horizontal
    // arm from 4.5 to 5.5 at y = 5.
    const float xl = xmin + 0.45f * (xmax - xmin), xh = xmin + 0.55f * (xmax - xmin);
    const float yl = ymin + 0.45f * (ymax - ymin), yh = ymin + 0.55f * (ymax - ymin);
    const float xc = 0.5f * (xmin + xmax), yc = 0.5f * (ymin + ymax);
    line(s, tn, xl, yc, xh, yc, kPenLineWidth, c);
    line(s, tn, xc, yl, xc, yh, kPenLineWidth, c);
}

// A filled rectangle with no visibility test: it is skipped only when a corner cannot be mapped or
// the pen is not valid.
void fillin(Sim& s, int tn, float xmin, float ymin, float xmax, float ymax, int c) {
    if (s.draw == nullptr) return;
    std::array<Vec, 4> corners = {Vec{xmin, ymin}, Vec{xmax, ymin}, Vec{xmax, ymax},
                                  Vec{xmin, ymax}};
    for (Vec& v : corners)
        if (!transform(s, tn, v.x, v.y, v.x, v.y)) return;
    int pc = 0;
    if (newpen(c, pc)) filled(s, Layer::moving, corners, pc);
}

void markers(Sim& s, int tn, std::span<const float> x, std::span<const float> y, int, float,
             int c) {
    int pc = 0;
    if (s.draw == nullptr || !newpen(c, pc)) return;
    // Pairs the spans up to the shorter one and skips any point whose x is not above zero. Each
    // drawn point becomes a 1-pixel dot on the moving layer.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        float px = 0, py = 0;
        if (x[i] > 0.0f && transform(s, tn, x[i], y[i], px, py)) setpix(s, px, py, pc);
    }
}

// Per-element pens and text heights are not kept: every caller names its pen.
void setcolor(Sim&) {}

void plot_c_empty(Sim& s, float x1, float y1, float x2, float y2, int col) {
    // Same as plot_c but with a line width of zero passed to the bridge.
    if (s.draw != nullptr) s.draw->draw_line(Layer::moving, x1, y1, x2, y2, 0.0f, col);
}

void getpix(Sim&, float, float, int& c) {
    // The colour reported is always 1, whatever the pixel.
    c = 1;
}

// The cursor of the older interface: nothing to move.
void mov_cur(Sim&, float, float) {}
void shf_cur(Sim&, float, float, float, float) {}
void textplot(Sim&) {}
void findmouse(Sim&) {}
void rnewpen(Sim&) {}
void plot(Sim&) {}

} // namespace velm
