/*
 * Keeps three cairo image layers in iin_main_data, for moving objects, the fixed network and
 * devices, and draws onto them in core coordinates, where y grows upward. Each drawing method
 * takes the drawing lock, picks the layer's context, sets the palette colour through begin and
 * flips each y as height minus y. paint later copies a whole layer onto the toolkit's context. The
 * constructor must run first, since it fills the palette and creates the surfaces every other call
 * uses; replace and clear_drawing rebuild all three layers.
 */
#include "frontend/core_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velm::gui {

namespace {

// The palette, 0..255 per component.
constexpr int kPalette[kPaletteColours][3] = {
    {244, 67, 54},   {233, 30, 99},   {156, 39, 176},  {103, 58, 183},  {63, 81, 181},
    {33, 150, 243},  {3, 169, 244},   {0, 188, 212},   {0, 150, 136},   {76, 175, 80},
    {139, 195, 74},  {205, 220, 57},  {255, 235, 59},  {255, 193, 7},   {255, 152, 0},
    {255, 87, 34},   {121, 85, 72},   {158, 158, 158}, {96, 125, 139},  {55, 64, 70},
    {192, 192, 192}, {0, 0, 0},       {255, 255, 255}, {139, 0, 139},   {244, 102, 204},
    {0, 255, 255},   {224, 255, 255}, {255, 255, 51},  {183, 177, 174}, {72, 78, 81},
    {120, 120, 120}};
constexpr int    kDefaultResolutions[kResolutions][2] = {{720, 480},   {720, 576},   {1280, 720},
                                                         {1920, 1080}, {1920, 1200}, {2560, 1440},
                                                         {3840, 2160}, {7680, 4320}};
constexpr double kCircleWidth = 0.5;
constexpr double kPointRadius = 1.0;

} // namespace

// Converts each palette component from 0..255 to cairo's 0..1 range, so 255 becomes 1.0 and 0
// stays 0.0. It also records the layer size that init_drawing reads.
void Init_iin_data(iin_data& data, int width, int height) {
    for (int k = 0; k < kPaletteColours; ++k)
        data.nii_colors[k] = {kPalette[k][0] / 255.0, kPalette[k][1] / 255.0,
                              kPalette[k][2] / 255.0};
    for (int k = 0; k < kResolutions; ++k)
        for (int j = 0; j < 2; ++j) data.default_resolutions[k][j] = kDefaultResolutions[k][j];
    data.nii_draw_width = width;
    data.nii_draw_height = height;
}

DrawingLayers::DrawingLayers(int width, int height) {
    Held held(LockId::drawing, "init_drawing");
    Init_iin_data(iin_main_data, width, height);
    init_drawing();
}

DrawingLayers::~DrawingLayers() {
    Held held(LockId::drawing, "end_drawing");
    end_drawing();
}

// Creates each layer as an ARGB32 surface of nii_draw_width by nii_draw_height with its own
// context, so the sizes must be set before this runs.
void DrawingLayers::init_drawing() {
    auto& d = iin_main_data;
    d.nii_drawing =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.nii_draw_width, d.nii_draw_height);
    d.internal_drawing_surface = cairo_create(d.nii_drawing);
    // The vehicles, hundreds of small shapes drawn again every few ticks: their
    // edges unsmoothed, crisp at a few pixels and cheaper to fill.
    cairo_set_antialias(d.internal_drawing_surface, CAIRO_ANTIALIAS_NONE);
    d.network_drawing_surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.nii_draw_width, d.nii_draw_height);
    d.fixed_internal_drawing_surface = cairo_create(d.network_drawing_surface);
    d.devices_surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.nii_draw_width, d.nii_draw_height);
    d.devices_context = cairo_create(d.devices_surface);
}

// Releases the contexts and surfaces of all three layers and nulls every pointer. No drawing call
// may run after this until init_drawing.
void DrawingLayers::end_drawing() {
    auto& d = iin_main_data;
    cairo_destroy(d.internal_drawing_surface);
    cairo_surface_destroy(d.nii_drawing);
    cairo_destroy(d.fixed_internal_drawing_surface);
    cairo_surface_destroy(d.network_drawing_surface);
    cairo_destroy(d.devices_context);
    cairo_surface_destroy(d.devices_surface);
    d.internal_drawing_surface = d.fixed_internal_drawing_surface = d.devices_context = nullptr;
    d.nii_drawing = d.network_drawing_surface = d.devices_surface = nullptr;
}

// The size is stored before the rebuild because init_drawing reads it; all three layers come back
// empty.
void DrawingLayers::replace(int width, int height) {
    Held held(LockId::drawing, "reallocate_drawing_area");
    iin_main_data.nii_draw_width = width;
    iin_main_data.nii_draw_height = height;
    end_drawing();
    init_drawing();
}

void DrawingLayers::clear_drawing() {
    // New image surfaces are transparent already.
    Held held(LockId::drawing, "clear_drawing");
    end_drawing();
    init_drawing();
}

// Records the size only. The surfaces keep the size they were created with until replace or
// clear_drawing rebuilds them, while the drawing calls flip y with the new height at once.
void DrawingLayers::drawing_area_set_sizes(int width, int height) {
    Held held(LockId::drawing, "drawing_area_set_sizes");
    iin_main_data.nii_draw_width = width;
    iin_main_data.nii_draw_height = height;
}

// Both values are read under one lock, so a caller never pairs the width of one size with the
// height of another.
void DrawingLayers::sizes(int& width, int& height) {
    Held held(LockId::drawing, "sizes");
    width = iin_main_data.nii_draw_width;
    height = iin_main_data.nii_draw_height;
}

void DrawingLayers::return_drawing_area_sizes(float& width, float& height) {
    int w = 0, h = 0;
    sizes(w, h);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
}

// Copies the whole layer at (0, 0) onto the toolkit's context under the drawing lock, so no
// drawing call changes the layer mid-copy.
void DrawingLayers::paint(cairo_t* cr, Layer layer) {
    Held held(LockId::drawing, "on_draw_event");
    cairo_set_source_surface(cr, surface(layer), 0, 0);
    cairo_paint(cr);
}

long DrawingLayers::calls() const {
    Held held(LockId::drawing, "calls");
    return calls_;
}

// Layer::moving, and any value not listed, falls through to the moving layer's context.
cairo_t* DrawingLayers::context(Layer layer) const {
    switch (layer) {
    case Layer::fixed:
        return iin_main_data.fixed_internal_drawing_surface;
    case Layer::devices:
        return iin_main_data.devices_context;
    case Layer::moving:
        break;
    }
    return iin_main_data.internal_drawing_surface;
}

cairo_surface_t* DrawingLayers::surface(Layer layer) const {
    switch (layer) {
    case Layer::fixed:
        return iin_main_data.network_drawing_surface;
    case Layer::devices:
        return iin_main_data.devices_surface;
    case Layer::moving:
        break;
    }
    return iin_main_data.nii_drawing;
}

// Counts the call even when the colour is refused; with a refused colour nothing is drawn. A new
// path drops any path left over from an earlier call on the same context.
bool DrawingLayers::begin(cairo_t* cr, int colour) {
    ++calls_;
    if (!palette_colour_ok(colour)) return false;
    const Rgb& c = iin_main_data.nii_colors[colour];
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    cairo_new_path(cr);
    return true;
}

// Painting with CLEAR makes every pixel transparent. The operator goes back to OVER so later
// drawing composites normally.
void DrawingLayers::clear_drawing_area(Layer layer) {
    Held     held(LockId::drawing, "clear_drawing_area");
    cairo_t* cr = context(layer);
    ++calls_;
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Takes two corners in any order, with y upward. With height 600, x0 50, x1 10, y0 100 and y1 250,
// the cleared rectangle starts at (10, 350) and is 40 by 150. save and restore bring back the
// operator.
void DrawingLayers::clear_box(Layer layer, float x0, float y0, float x1, float y1) {
    Held     held(LockId::drawing, "clear_box");
    cairo_t* cr = context(layer);
    ++calls_;
    const double h = iin_main_data.nii_draw_height;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    cairo_rectangle(cr, std::min(x0, x1), h - std::max(y0, y1), std::abs(x1 - x0),
                    std::abs(y1 - y0));
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawingLayers::arc(Layer layer, float xc, float yc, float radius, int colour, bool fill,
                        double width) {
    Held     held(LockId::drawing, "draw_arc");
    cairo_t* cr = context(layer);
    if (!begin(cr, colour)) return;
    // Only the centre's y is flipped; the radius and the full 0 to 2π sweep are the same either
    // way.
    cairo_arc(cr, xc, static_cast<float>(iin_main_data.nii_draw_height) - yc, radius, 0,
              2 * std::numbers::pi);
    if (fill) {
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
}

void DrawingLayers::draw_point(Layer layer, float x, float y, int colour) {
    // A filled circle of radius kPointRadius.
    arc(layer, x, y, kPointRadius, colour, true, 0);
}

void DrawingLayers::draw_disc(Layer layer, float xc, float yc, float radius, int colour) {
    arc(layer, xc, yc, radius, colour, true, 0);
}

void DrawingLayers::draw_circle(Layer layer, float xc, float yc, float radius, int colour) {
    // Stroked with a kCircleWidth line, not filled.
    arc(layer, xc, yc, radius, colour, false, kCircleWidth);
}

void DrawingLayers::draw_line(Layer layer, float x1, float y1, float x2, float y2, float width,
                              int colour) {
    Held     held(LockId::drawing, "draw_line");
    cairo_t* cr = context(layer);
    if (!begin(cr, colour)) return;
    const double h = iin_main_data.nii_draw_height;
    cairo_set_line_width(cr, width);
    // Both ends are flipped, so the line keeps its core direction.
    cairo_move_to(cr, x1, h - y1);
    cairo_line_to(cr, x2, h - y2);
    cairo_stroke(cr);
}

void DrawingLayers::draw_polygone_a(Layer layer, int colour, std::span<const PixelPoint> points) {
    Held     held(LockId::drawing, "draw_polygone_a");
    cairo_t* cr = context(layer);
    // An empty list draws nothing, though begin has already counted the call. The first point
    // starts the path, the rest extend it, and the closed shape is filled.
    if (!begin(cr, colour) || points.empty()) return;
    const double h = iin_main_data.nii_draw_height;
    cairo_move_to(cr, points[0].x, h - points[0].y);
    for (const PixelPoint& p : points.subspan(1)) cairo_line_to(cr, p.x, h - p.y);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void DrawingLayers::draw_rectangle(Layer layer, float xc, float yc, float width, float height,
                                   int line_width, int colour) {
    Held     held(LockId::drawing, "draw_rectangle");
    cairo_t* cr = context(layer);
    if (!begin(cr, colour)) return;
    cairo_set_line_width(cr, line_width);
    // Only the corner's y is flipped, and the height is added in the surface's downward direction.
    // With layer height 600, yc 100 and height 20, the rectangle covers surface rows 500 to 520,
    // below yc in core terms.
    cairo_rectangle(cr, xc, static_cast<float>(iin_main_data.nii_draw_height) - yc, width, height);
    cairo_stroke(cr);
}

void DrawingLayers::draw_rectangle_fill(Layer layer, float xc, float yc, float width, float height,
                                        int colour) {
    Held     held(LockId::drawing, "draw_rectangle_fill");
    cairo_t* cr = context(layer);
    if (!begin(cr, colour)) return;
    // Placed like draw_rectangle, but filled instead of stroked.
    cairo_rectangle(cr, xc, static_cast<float>(iin_main_data.nii_draw_height) - yc, width, height);
    cairo_fill(cr);
}

} // namespace velm::gui
