// The plume and travel grids: 100 x 100 cells over the network window that
// collect, per simulated minute, the HC, CO and NOx emitted in each cell and
// six travel and safety measures; the plume grid's output file (slot 27).
#include "core/energy/grids.h"

#include "core/base/errors.h"
#include "core/base/run_files.h"
#include "core/energy/energy.h"
#include "core/io/writers.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace velm {

namespace {

// Adding just under 1 before truncating keeps a point on a cell's upper edge in that cell. With a
// window from 0 to 1000, v 5 gives 1.49999 and v 10 gives 1.99999, so both fall in column 1.
constexpr float kCellTolerance = 0.99999f; // a point on a cell's upper edge stays in it
constexpr int   kPlumeSpecies = 3;         // HC, CO, NOx
// The file is written on unit kUnitPlume, while its name and use flag are kept under kPlumeSlot;
// the assert ties the two numbers together.
static_assert(kUnitPlume == kPlumeSlot);   // written on the unit of its slot
constexpr int kPlumeValuesPerLine = 10;

// Column (or row) 1..100 of coordinate v in [lo, hi], 0 when outside.
int grid_index(float v, float lo, float hi) {
    const float w = hi - lo;
    // A window of zero or negative width, or a NaN bound, puts every point outside the grid.
    if (!(w > 0.0f)) return 0;
    const float f = (v - lo) / w * static_cast<float>(kGridCells) + kCellTolerance;
    // Tested as a real first: a far-off point would not fit an integer.
    if (!(f >= 1.0f && f < static_cast<float>(kGridCells + 1))) return 0;
    return static_cast<int>(f);
}

// slot 2 = slot 1, slot 3 += slot 1, slot 1 = 0 for every cell and layer;
// `clear` first clears the slots listed.
void roll(Array4<float>& g, int layers, std::initializer_list<int> clear) {
    // The order matters for each cell: slots in clear are zeroed before the copy. Clearing
    // kGridCurrent therefore sets the last-minute slot to 0 and adds nothing to the cumulative
    // slot.
    for (int k = 1; k <= layers; ++k)
        for (int iy = 1; iy <= kGridCells; ++iy)
            for (int ix = 1; ix <= kGridCells; ++ix) {
                for (int c : clear) g(ix, iy, k, c) = 0.0f;
                const float now = g(ix, iy, k, kGridCurrent);
                g(ix, iy, k, kGridLastMinute) = now;
                g(ix, iy, k, kGridCumulative) += now;
                g(ix, iy, k, kGridCurrent) = 0.0f;
            }
}

// Writes section 27 of the summary and opens the plume file when its slot names one. The slot's
// filuse ends as 1 only when the file opened, and 0 otherwise.
void open_plume_file(Sim& s, int tim) {
    auto& u = s.units;
    wfree(u, kUnitSummary, "        ");
    section_heading(u, kUnitSummary, " 27. Plume dispersion output file ");
    wfree(u, kUnitSummary, "     Output interval:", tim, " secs");
    int& used = s.pathnam.filuse[kPlumeSlot];
    used = 0;
    const std::string& name = s.filenam.files(kPlumeSlot);
    if (!slot_unused(name)) {
        wfree(u, kUnitSummary, "    Plume dispersion file =", name);
        const std::string path = output_path(s, name);
        if (u.open_write(kUnitPlume, path))
            used = 1;
        else
            output_not_written(s, path);
    }
    wfree(u, kUnitSummary,
          used == 1 ? "      - plume dispersion file set up "
                    : "      - no plume dispersion file set up ");
}

// Writes the header: pollutant count, grid size and the signed ddd, then the interval, then the
// window bounds with three decimals, all in fields 10 wide.
void write_header(Sim& s, int period, int inter) {
    auto&       u = s.units;
    const auto& e = s.set2;
    u.line(kUnitPlume, " Plume dispersion input profile ");
    u.line(kUnitPlume, fmt_i(kPlumePollutants, 10) + fmt_i(kGridCells, 10) + fmt_i(kGridCells, 10) +
                           fmt_i(period, 10));
    u.line(kUnitPlume, fmt_i(inter, 10));
    u.line(kUnitPlume, fmt_f(e.xmin(1), 10, 3) + fmt_f(e.ymin(1), 10, 3) + fmt_f(e.xmax(1), 10, 3) +
                           fmt_f(e.ymax(1), 10, 3));
}

} // namespace

// Both indices are set even when false is returned; a point counts only when both of its
// coordinates are inside the window.
bool grid_cell(const Sim& s, float x, float y, int& ix, int& iy) {
    const auto& e = s.set2;
    ix = grid_index(x, e.xmin(1), e.xmax(1));
    iy = grid_index(y, e.ymin(1), e.ymax(1));
    return ix > 0 && iy > 0;
}

// Adds confact's first three entries (HC, CO, NOx) to the current minute of layers 1 to 3 of the
// point's cell. A point outside the window adds nothing.
void plumsum(Sim& s, const std::array<float, 5>& confact, float xin, float yin, int) {
    int ix = 0, iy = 0;
    if (!grid_cell(s, xin, yin, ix, iy)) return;
    for (int k = 1; k <= kPlumeSpecies; ++k)
        s.plume.plume(ix, iy, k, kGridCurrent) += confact[static_cast<std::size_t>(k - 1)];
}

void travelsum(Sim& s, int iflag, const std::array<float, 5>& moe, float xin, float yin,
               float moe2) {
    int ix = 0, iy = 0;
    if (!grid_cell(s, xin, yin, ix, iy)) return;
    auto& g = s.plume.travel;
    // iflag 1 adds moe[1] to moe[4] into layers 1 to 4, and moe[0] is not used. iflag 2 or 3 adds
    // moe2 into layer 5 or 6. Any other iflag adds nothing.
    if (iflag == 1)
        for (int k = 1; k <= 4; ++k) g(ix, iy, k, kGridCurrent) += moe[static_cast<std::size_t>(k)];
    else if (iflag == 2 || iflag == 3)
        g(ix, iy, iflag + 3, kGridCurrent) += moe2;
}

// flag 1 opens the file and clears the current and dispersion slots before rolling. Any other flag
// closes the minute, moving current into the last-minute and cumulative slots.
void plumset(Sim& s, int flag, int tim) {
    if (flag == 1) open_plume_file(s, tim);
    if (flag == 1)
        roll(s.plume.plume, kPlumePollutants, {kGridCurrent, kGridDispersion});
    else
        roll(s.plume.plume, kPlumePollutants, {});
}

// Rolls the travel grid the same way; its flag 1 clears only the current slot.
void travelset(Sim& s, int flag, int) {
    if (flag == 1)
        roll(s.plume.travel, kTravelMeasures, {kGridCurrent});
    else
        roll(s.plume.travel, kTravelMeasures, {});
}

void plumwrt(Sim& s, int t, int ddd, int inter) {
    if (!s.units.is_open(kUnitPlume)) return; // the file was never set up
    // period is ddd's magnitude. The sign of ddd only decides when the header goes out: at t 0 for
    // a positive ddd, or at t equal to the period for a negative one.
    const int period = std::abs(ddd);
    if ((t == 0 && ddd > 0) || (ddd < 0 && t == period)) write_header(s, ddd, inter);
    auto& u = s.units;
    u.line(kUnitPlume, fmt_i(t, 10) + fmt_i(kPlumePollutants, 10));
    // The last completed minute, scaled to the output period.
    const float scale = inter > 0 ? static_cast<float>(period) / static_cast<float>(inter) : 0.0f;
    // With a 300 s period and a 60 s interval, each last-minute total is multiplied by 5. An
    // interval of 0 writes zeros.
    const auto& g = s.plume.plume;
    std::string line;
    // Each layer and row gets a line with k and iy, then its values ten to a line, 12 wide in
    // exponent form. With 100 columns a row ends on a full line, so line is empty when the next
    // row starts.
    for (int k = 1; k <= kPlumePollutants; ++k)
        for (int iy = 1; iy <= kGridCells; ++iy) {
            u.line(kUnitPlume, fmt_i(k, 10) + fmt_i(iy, 10));
            for (int ix = 1; ix <= kGridCells; ++ix) {
                line += fmt_e(g(ix, iy, k, kGridLastMinute) * scale, 12, 5);
                if (ix % kPlumeValuesPerLine == 0) {
                    u.line(kUnitPlume, line);
                    line.clear();
                }
            }
        }
}

void pickxy(int m, float x1, float y1, float spd1, float spd2, float xspd1, float xspd2,
            float yspd1, float yspd2, float& x2, float& y2, float& w1) {
    // ratio is crosswind speed over downwind speed, and 0 without a positive downwind speed. Cases
    // 2 and 3 scale the downwind step by 1 - ratio and 1 + ratio.
    const float ratio = spd1 > 0.0f ? spd2 / spd1 : 0.0f;
    switch (m) {
    // Cases 1 and 4 take the downwind step minus and plus the crosswind step.
    case 1:
        x2 = x1 + xspd1 - xspd2;
        y2 = y1 + yspd1 - yspd2;
        w1 = 0.15f;
        break;
    case 2:
        x2 = x1 + (1.0f - ratio) * xspd1;
        y2 = y1 + (1.0f - ratio) * yspd1;
        w1 = 0.15f;
        break;
    case 3:
        x2 = x1 + (1.0f + ratio) * xspd1;
        y2 = y1 + (1.0f + ratio) * yspd1;
        w1 = 0.15f;
        break;
    case 4:
        x2 = x1 + xspd1 + xspd2;
        y2 = y1 + yspd1 + yspd2;
        w1 = 0.15f;
        break;
    default:
        x2 = x1 + xspd1;
        y2 = y1 + yspd1;
        w1 = 0.4f;
        break;
    }
}

// Spreads each species over one interval of wind. A cell's dispersion mass plus its last minute is
// split evenly over res by res sub-cells. Each sub-cell centre goes to pickxy's five points, and
// each share lands in the cell holding its point. Shares whose point leaves the window are lost.
void plumdisp(Sim& s, int inter) {
    const auto& w = s.wind;
    const int   res = w.nwnres;
    if (w.nwndst < 1 || w.nwndrd < 1 || res < 1) return; // no wind: nothing moves
    // Heading: where the wind blows to, degrees clockwise from north; speeds km/h.
    const float        h = w.wndhd(w.nwndrd, 1) * std::numbers::pi_v<float> / 180.0f;
    const float        spd1 = w.wndspd(w.nwndrd, 1, 1), spd2 = w.wndspd(w.nwndrd, 1, 2);
    const float        hours = static_cast<float>(inter) / kSecondsPerHour;
    // Speed times hours gives a distance per interval: 18 km/h over a 60 s interval is 0.3 along
    // the heading. The crosswind direction (cos h, -sin h) is the heading turned 90 degrees
    // clockwise.
    const float        xspd1 = spd1 * hours * std::sin(h), yspd1 = spd1 * hours * std::cos(h);
    const float        xspd2 = spd2 * hours * std::cos(h), yspd2 = -spd2 * hours * std::sin(h);
    const auto&        e = s.set2;
    // Cell width and height in window units turn sub-cell positions, counted in cells, back into
    // coordinates.
    const float        cw = (e.xmax(1) - e.xmin(1)) / kGridCells;
    const float        ch = (e.ymax(1) - e.ymin(1)) / kGridCells;
    auto&              g = s.plume.plume;
    // Shares collect in a separate buffer, so mass moved in this step is not moved again when the
    // sweep reaches its target cell.
    std::vector<float> moved(static_cast<std::size_t>(kGridCells * kGridCells));
    // With res 2, each sub-cell carries a quarter of the mass, centred at 0.25 and 0.75 of the
    // cell in each direction.
    const float        share = 1.0f / static_cast<float>(res * res);
    const auto         fres = static_cast<float>(res);
    for (int k = 1; k <= kPlumeSpecies; ++k) {
        std::fill(moved.begin(), moved.end(), 0.0f);
        for (int iy = 1; iy <= kGridCells; ++iy)
            for (int ix = 1; ix <= kGridCells; ++ix) {
                const float mass = g(ix, iy, k, kGridDispersion) + g(ix, iy, k, kGridLastMinute);
                if (mass <= 0.0f) continue;
                for (int a = 1; a <= res; ++a)
                    for (int b = 1; b <= res; ++b) {
                        // The centre of sub-cell (a, b) of the cell, in cells.
                        const float cx =
                            static_cast<float>(ix - 1) + (static_cast<float>(a) - 0.5f) / fres;
                        const float cy =
                            static_cast<float>(iy - 1) + (static_cast<float>(b) - 0.5f) / fres;
                        const float x1 = e.xmin(1) + cx * cw;
                        const float y1 = e.ymin(1) + cy * ch;
                        // The weights for m 1 to 5 sum to 4 × 0.15 + 0.4 = 1. The shares of all
                        // sub-cells and points therefore give back the cell's whole mass when
                        // every point stays inside.
                        for (int m = 1; m <= 5; ++m) {
                            float x2 = 0.0f, y2 = 0.0f, w1 = 0.0f;
                            pickxy(m, x1, y1, spd1, spd2, xspd1, xspd2, yspd1, yspd2, x2, y2, w1);
                            int jx = 0, jy = 0;
                            if (grid_cell(s, x2, y2, jx, jy))
                                moved[static_cast<std::size_t>((jy - 1) * kGridCells + jx - 1)] +=
                                    mass * share * w1;
                        }
                    }
            }
        // The moved mass replaces the dispersion slot rather than adding to it; the last-minute
        // slot is left as it was.
        for (int iy = 1; iy <= kGridCells; ++iy)
            for (int ix = 1; ix <= kGridCells; ++ix)
                g(ix, iy, k, kGridDispersion) =
                    moved[static_cast<std::size_t>((iy - 1) * kGridCells + ix - 1)];
    }
}

} // namespace velm
