// Node table preparation around the node file, the zone extents, the network
// window, the node-type totals and the node checks.
#include "core/io/writers.h"
#include "core/network/network.h"

#include <algorithm>
#include <cstdlib>

namespace velm {

// Sets every node to "not coded": the reader later treats a nonzero ntyp as "already coded", and
// uturn stays -1 unless a record's negative node number sets it to 1. Resetting mnodenum and
// mzones lets maxnod and read_record rebuild them from the records alone.
void setcor(Sim& s) {
    auto& g = s.graph1;
    g.x.fill(kNodeNotCoded);
    g.y.fill(kNodeNotCoded);
    g.ntyp.zero();
    g.uturn.fill(-1);
    s.set2.mnodenum = 0;
    s.set2.mzones = 0;
}

// Called once per node record, with the type as finally kept, so a node the reader has marked
// invalid is counted by that type. mzones ends as the highest zone node number, not a count: zone
// nodes 3 and 7 give mzones = 7.
void maxnod(Sim& s, int node, int nt) {
    auto& e = s.set2;
    // While no zone node has been seen, the extents are reset to their sentinels on each call. The
    // first call with nt 1..3 makes mzones at least 1, because node numbers start at 1, so later
    // calls keep the extents. With no origin at all, minorg stays 99999 and maxorg stays 0.
    if (e.mzones == 0) {
        e.minorg = 99999;
        e.mindst = 99999;
        e.maxorg = 0;
        e.maxdst = 0;
    }
    if (nt >= 1 && nt <= 3 && node > e.mzones) e.mzones = node;
    // Origins are types 1 (origin and destination) and 3 (origin only).
    if (nt == 1 || nt == 3) {
        e.maxorg = std::max(e.maxorg, node);
        e.minorg = std::min(e.minorg, node);
    }
    // Destinations are types 1 and 2 (destination only).
    if (nt == 1 || nt == 2) {
        e.maxdst = std::max(e.maxdst, node);
        e.mindst = std::min(e.mindst, node);
    }
}

namespace {
// Writes window 1's four extents to the summary; makewind calls it once before and once after the
// margins are added.
void window_lines(Sim& s) {
    const auto& e = s.set2;
    s.units.line(kUnitSummary, "     - Minimum X =" + fmt_f(e.xmin(1), 10, 3));
    s.units.line(kUnitSummary, "     - Maximum X =" + fmt_f(e.xmax(1), 10, 3));
    s.units.line(kUnitSummary, "     - Minimum Y =" + fmt_f(e.ymin(1), 10, 3));
    s.units.line(kUnitSummary, "     - Maximum Y =" + fmt_f(e.ymax(1), 10, 3));
}
} // namespace

// Only nodes 1..mnodenum with a positive x count, so uncoded nodes, which still hold setcor's
// not-coded value, stay out. Example: x from 2 to 6 and y from 1 to 3 give side 4 and centre (4,
// 2). Before the margins the window is x 2..6, y 0..4; after them it is x 1.8..6.2, y -0.2..4.2.
void makewind(Sim& s) {
    auto&       e = s.set2;
    const auto& g = s.graph1;
    float       x0 = 999999.0f, x1 = -999999.0f, y0 = 999999.0f, y1 = -999999.0f;
    for (int n = 1; n <= e.mnodenum; ++n) {
        // The skip tests x only, so a node's y enters the ranges whatever its sign.
        if (g.x(n) <= 0.0f) continue;
        x0 = std::min(x0, g.x(n));
        x1 = std::max(x1, g.x(n));
        y0 = std::min(y0, g.y(n));
        y1 = std::max(y1, g.y(n));
    }
    // A square window centred on the nodes.
    const float side = std::max(x1 - x0, y1 - y0);
    const float xc = (x0 + x1) / 2.0f;
    const float yc = (y0 + y1) / 2.0f;
    e.xmin(1) = xc - side / 2.0f;
    e.xmax(1) = xc + side / 2.0f;
    e.ymin(1) = yc - side / 2.0f;
    e.ymax(1) = yc + side / 2.0f;
    wfree(s.units, kUnitSummary, "   ");
    wfree(s.units, kUnitSummary, "  a. Node coordinate ranges:   ");
    window_lines(s);

    // Five percent of the square's side is added on every edge, so each extent grows to 1.1 times
    // the side.
    const float margin = 0.05f * side;
    e.xmin(1) -= margin;
    e.xmax(1) += margin;
    e.ymin(1) -= margin;
    e.ymax(1) += margin;
    wfree(s.units, kUnitSummary, "   ");
    wfree(s.units, kUnitSummary, "  b. Network window coordinates:   ");
    window_lines(s);

    // Windows 2 to 4 start as copies of the final window 1.
    for (int w = 2; w <= 4; ++w) {
        e.xmin(w) = e.xmin(1);
        e.xmax(w) = e.xmax(1);
        e.ymin(w) = e.ymin(1);
        e.ymax(w) = e.ymax(1);
    }
    s.graph1.symb.zero();
}

// Counts the coded nodes by type and the nodes with a message-sign compliance above 0. A node
// coded 12000.5 is counted; one coded 12000 is not, because its cms fraction is 0.
void nodeanal(Sim& s) {
    auto& g = s.graph1;
    g.numtyp.zero();
    g.cmstot = 0;
    for (int n = 1; n <= s.set2.mnodenum; ++n) {
        if (g.x(n) <= 0.0f) continue;
        // Types outside 1..kInvalidNode would index numtyp out of its range, so they are left out
        // of the totals.
        if (g.ntyp(n) >= 1 && g.ntyp(n) <= kInvalidNode) g.numtyp(g.ntyp(n)) += 1;
        if (g.cms(n) > 0.0f) g.cmstot += 1;
    }
    auto& u = s.units;
    wfree(u, kUnitSummary, " ");
    wfree(u, kUnitSummary, "  b. Analysis of Node Type Totals  ");
    wfree(u, kUnitSummary, "     - Number origin and destinations=", g.numtyp(1));
    wfree(u, kUnitSummary, "     - Number destinations only      =", g.numtyp(2));
    wfree(u, kUnitSummary, "     - Number origin only            =", g.numtyp(3));
    wfree(u, kUnitSummary, "     - Number nodes only             =", g.numtyp(4));
    wfree(u, kUnitSummary, "     - Number of invalid nodes       =", g.numtyp(5));
    wfree(u, kUnitSummary, "  ");
    wfree(u, kUnitSummary, "     - Number of CMS coded nodes     =", g.cmstot);
    wfree(u, kUnitSummary, "  ");
    // Type 1 counts both as an origin and as a destination, so it enters both totals.
    wfree(u, kUnitSummary, "     - Number origins (total)        =", g.numtyp(1) + g.numtyp(3));
    wfree(u, kUnitSummary, "     - Number destinations (total)   =", g.numtyp(1) + g.numtyp(2));
    wfree(u, kUnitSummary, "     - Number nodes (total)          =",
          g.numtyp(1) + g.numtyp(2) + g.numtyp(3) + g.numtyp(4));
    wfree(u, kUnitSummary, "  ");
}

// Bounded by kMaxNodes as well as by the highest coded node number.
void setnlin(Sim& s) {
    for (int n = 1; n <= std::min(s.set2.mnodenum, kMaxNodes); ++n) {
        s.graph1.nlinto(n) = 0;
        s.graph1.nlinfr(n) = 0;
    }
}

// mzones is the highest zone node number, so zone numbers that are gaps between coded zones are
// cleared too.
void setpark(Sim& s) {
    for (int z = 1; z <= std::min(s.set2.mzones, kMaxZones); ++z) {
        s.invisible.ntinv(z) = 0;
        s.invisible.maxpark(z) = 0;
        s.invisible.tmaxpark(z) = 0;
    }
}

// The bounds are the highest origin and destination numbers, capped at kMaxZones, and the class
// count, clamped to 0..kClasses. With no origin coded, maxorg is 0 and nothing is cleared.
void setdep(Sim& s) {
    auto&     nd = s.nodes;
    const int morg = std::min(s.set2.maxorg, kMaxZones);
    const int mdst = std::min(s.set2.maxdst, kMaxZones);
    const int ncl = std::clamp(s.set2.nvehtyp, 0, kClasses);
    for (int c = 1; c <= ncl; ++c)
        for (int d = 1; d <= mdst; ++d)
            for (int o = 1; o <= morg; ++o) {
                nd.dptrs(o, d, c) = 0;
                nd.arvls(o, d, c) = 0;
                nd.trtim(o, d, c) = 0.0f;
            }
}

namespace {
// One failed node check: counted, code line, detail line, a blank line.
template <class... T> void node_error(Sim& s, const char* head, int code, const T&... detail) {
    // Each failed check adds one to numerr and one to errt1. checknode returns after its first
    // failure, so one call adds at most one to each.
    s.errcount.numerr += 1;
    wfree(s.units, kUnitRunLog, head, code);
    wfree(s.units, kUnitRunLog, detail...);
    wfree(s.units, kUnitRunLog, " ");
    s.errcount.errt1 += 1;
}
constexpr const char* kHead = "Input File 1  Error ";
} // namespace

// Runs the checks in a fixed order: the window, then the node count, then every record by
// position. It reports only the first failure.
void checknode(Sim& s) {
    const auto& e = s.set2;
    const auto& g = s.graph1;
    // Written as a negated "less than" so that a NaN extent fails as well.
    if (!(e.xmin(1) < e.xmax(1)))
        return node_error(s, kHead, 112010, "xmin=", e.xmin(1), " is greater than xmax", e.xmax(1));
    if (!(e.ymin(1) < e.ymax(1)))
        return node_error(s, kHead, 112020, "ymin=", e.ymin(1), e.ymin(2), e.ymin(3), e.ymin(4),
                          " is greater than ymax=", e.ymax(1), e.ymax(2), e.ymax(3), e.ymax(4));
    // The width after margins is 1.1 times the side. A side of 0.09 gives 0.099, which is not
    // above 0.1, so it fails.
    if (!(e.xmin(1) + 0.1f < e.xmax(1)))
        return node_error(s, kHead, 112030, "xmin=", e.xmin(1),
                          " is within 0.1 km of xmax=", e.xmax(1));
    if (!(e.ymin(1) + 0.1f < e.ymax(1)))
        return node_error(s, "Input File 1  Error", 112050, "ymin=", e.ymin(1),
                          " is within 0.1 km of ymax=", e.ymax(1));
    // mnodenum is the highest node number coded and nnodes is the record count. Duplicates are
    // refused by the reader, so the highest number cannot be below the count.
    if (e.mnodenum < e.nnodes)
        return node_error(s, kHead, 112120, "Maximum node number =", e.mnodenum, " is less than",
                          "number of nodes=", e.nnodes);

    for (int k = 1; k <= std::min(e.nnodes, kMaxNodes); ++k) {
        const int n = g.nodnum(k);
        if (n > e.mnodenum)
            return node_error(s, kHead, 112210, "Node number =", n, " on LINE=", k + 2,
                              " is higher than max node number=", e.mnodenum);
        if (n <= 0)
            return node_error(s, kHead, 112220, "Node number =", n, " on LINE=", k + 2,
                              " is less than 1 ");
        // The coordinates are checked as scaled; the line is the record's.
        if (g.x(n) > 10000.0f)
            return node_error(s, kHead, 112230, "Node number =", n, " has x-cor=", g.x(n),
                              " which is higher than max x-cor=", 10000, " on LINE=", k + 2);
        if (g.y(n) > 10000.0f)
            return node_error(s, kHead, 112240, "Node number =", n, " has y-cor=", g.y(n),
                              " which is higher than max y-cor=", 10000, " on LINE=", k + 2);
        // x must be strictly positive, matching the nodes makewind takes into the window; y may be
        // 0.
        if (g.x(n) <= 0.0f)
            return node_error(s, kHead, 112250, "Node number =", n, " has x-cor=", g.x(n),
                              " which is less than min x-cor=", 0, " on LINE=", k + 2,
                              " (x must be above 0)");
        if (g.y(n) < 0.0f)
            return node_error(s, kHead, 112260, "Node number =", n, " has y-cor=", g.y(n),
                              " which is less than min y-cor=", 0, " on LINE=", k + 2,
                              " (y must be 0 or above)");
        if (g.ntyp(n) > kPlainNode)
            return node_error(s, kHead, 112270, "Node =", n, " has node type=", g.ntyp(n),
                              " which is higher than max=", 4);
        if (g.ntyp(n) <= 0)
            return node_error(s, kHead, 112280, "Node =", n, " has node type=", g.ntyp(n),
                              " which is less than min=", 1);
        // The macro checks apply only to zone types 1 and 2 within the zone range, the same range
        // for which the reader stores macrzon. A negative macro number names a cluster whose
        // centroid node is found through mazn.
        if ((g.ntyp(n) == kZoneBoth || g.ntyp(n) == kZoneDestination) && n <= kMaxZones) {
            const int mz = g.macrzon(n);
            if (std::abs(mz) > kMaxMacroZones)
                return node_error(s, kHead, 114200, "Node =", n, " has macro=", mz,
                                  " which exceeds maximum=", kMaxMacroZones);
            if (mz == 0)
                return node_error(s, kHead, 114220, "Node =", n, " has node type=", g.ntyp(n),
                                  " but has invalid macro cluster", mz);
            // mazn holds 0 unless some record coded a node as that cluster's centroid.
            if (g.mazn(std::abs(mz)) == 0)
                return node_error(s, kHead, 114220, "Node =", n, " has macro=", mz,
                                  " which has no macro cluster centroid");
        }
    }
}

} // namespace velm
