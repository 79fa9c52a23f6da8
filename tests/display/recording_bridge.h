/*
 * Stands in for the host's drawing surface. Each drawing override appends one Drawn entry to
 * calls, in call order. The two size queries answer from the public view and area arrays, and a
 * redraw only raises redraws. A test points the simulation's draw pointer at it, may set view or
 * area first, runs the code under test, then reads calls directly or filters them by kind with of.
 */
#pragma once
// A drawing bridge that keeps every call: the primitive, its layer, its pixel
// coordinates and its palette index, for the tests of the core's drawing.
#include "core/display/drawing_bridge.h"

#include <string>
#include <vector>

namespace velm::support {

// One recorded call. The what field holds the kind word the override chose, not the method's name,
// so draw_polygone_a is recorded as polygon and draw_rectangle_fill as box.
struct Drawn {
    std::string what; // clear, erase, point, disc, circle, line, polygon, rectangle, box
    Layer       layer = Layer::moving;
    std::vector<PixelPoint> points;   // centre, end points or vertices
    float                   size = 0; // radius or line width
    // Stays -1 for clear and erase, whose calls carry no colour.
    int                     colour = -1;
};

class RecordingBridge : public DrawingBridge {
  public:
    void clear_drawing_area(Layer layer) override { add("clear", layer, {}, 0, -1); }
    void clear_box(Layer layer, float x0, float y0, float x1, float y1) override {
        add("erase", layer, {{x0, y0}, {x1, y1}}, 0, -1);
    }
    void draw_point(Layer layer, float x, float y, int colour) override {
        add("point", layer, {{x, y}}, 1, colour);
    }
    void draw_disc(Layer layer, float xc, float yc, float radius, int colour) override {
        add("disc", layer, {{xc, yc}}, radius, colour);
    }
    void draw_circle(Layer layer, float xc, float yc, float radius, int colour) override {
        add("circle", layer, {{xc, yc}}, radius, colour);
    }
    void draw_line(Layer layer, float x1, float y1, float x2, float y2, float width,
                   int colour) override {
        add("line", layer, {{x1, y1}, {x2, y2}}, width, colour);
    }
    void draw_polygone_a(Layer layer, int colour, std::span<const PixelPoint> points) override {
        add("polygon", layer, {points.begin(), points.end()}, 0, colour);
    }
    void draw_rectangle(Layer layer, float xc, float yc, float width, float height, int line_width,
                        int colour) override {
        // The second point carries width and height rather than a corner, and the integer line
        // width is kept in size as a float.
        add("rectangle", layer, {{xc, yc}, {width, height}}, float(line_width), colour);
    }
    void draw_rectangle_fill(Layer layer, float xc, float yc, float width, float height,
                             int colour) override {
        add("box", layer, {{xc, yc}, {width, height}}, 0, colour);
    }
    // Answers from area, so a test that changes area before drawing changes the layer size the
    // code under test sees.
    void return_drawing_area_sizes(float& width, float& height) override {
        width = area[0];
        height = area[1];
    }
    void get_virtual_screen(float& x0, float& y0, float& x1, float& y1) override {
        x0 = view[0], y0 = view[1], x1 = view[2], y1 = view[3];
    }
    // Only counted, never recorded, so a redraw leaves calls empty; the view tests expect redraws
    // at 1 with no calls when nothing changed.
    void redraw_drawing_area() override { ++redraws; }

    // The calls of one kind.
    std::vector<Drawn> of(const std::string& what) const {
        // Copies the matching entries in call order, so the index of an entry in the result
        // follows the order of the drawing.
        std::vector<Drawn> out;
        for (const auto& d : calls)
            if (d.what == what) out.push_back(d);
        return out;
    }

    std::vector<Drawn> calls;
    float              view[4] = {0, 0, 640, 480};
    float              area[2] = {640, 480}; // the layers' size
    int                redraws = 0;

  private:
    void add(const char* what, Layer layer, std::vector<PixelPoint> points, float size,
             int colour) {
        calls.push_back({what, layer, std::move(points), size, colour});
    }
};

} // namespace velm::support
