// The node file (master slot 1): node coordinates, types, macro zones,
// message signs, U-turn permission and, in the second layout, zone land uses.
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/record_count.h"
#include "core/base/required_file.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/network/network.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace velm {

namespace {

// The master-file slot of the node file; it indexes the slot's title, its file name and its filuse
// flag.
constexpr int kNodeSlot = 1;

// How a node-file read stopped.
enum class NodeExit { done, failure, bad_value };

// Carries the simulation and the open reader through one read. stage and line are updated as the
// read moves on, so they show where it stopped.
struct NodeReader {
    Sim&        s;
    FreeReader& in;
    int         stage = kReadOpen;
    int         line = 0;

    NodeReader(Sim& sim, FreeReader& reader) : s(sim), in(reader) {}

    // A fatal record check: its first line (may be empty), the code line and
    // the detail line; the caller then takes the failure exit.
    template <class... T> NodeExit fatal(const char* first, int code, const T&... detail) {
        if (first[0] != '\0') wfree(s.units, kUnitRunLog, first);
        wfree(s.units, kUnitRunLog, "Input File 1  Error ", code);
        wfree(s.units, kUnitRunLog, detail...);
        return NodeExit::failure;
    }

    // A record that ends with the file counts as a failure; any other read problem is a bad value.
    static NodeExit of(ReadResult r) {
        return r == ReadResult::end_of_file ? NodeExit::failure : NodeExit::bad_value;
    }

    NodeExit read_all();
    NodeExit read_nodes();
    NodeExit read_record(int k, bool layout2, double xs, double ys);

    int header_numbers = 0; // the numbers line 2 holds
};

// The numbers a line holds before its first word that is not one.
int numbers_on(std::string_view line) {
    // Copies the line into its own stream and counts numbers until the first token that is not
    // one. "-120 1.0 1.0 3" gives 4, and "120 1 1 abc" gives 3.
    std::istringstream in{std::string(line)};
    FreeReader         r(in);
    int                n = 0;
    r.start_record();
    for (double v = 0; r.next(v) == ReadResult::ok;) ++n;
    return n;
}

NodeExit NodeReader::read_all() {
    const NodeExit e = read_nodes();
    // A link file in the node file's slot (the first two slot lines
    // swapped) fails on some node check that does not say so.
    constexpr int kLinkHeaderNumbers = 6; // the link file's count and five factors
    if (e != NodeExit::done && header_numbers == kLinkHeaderNumbers)
        wfree(s.units, kUnitRunLog, " Slot 1 holds what looks like a link file: its line 2 holds",
              kLinkHeaderNumbers, " numbers, as a link file's header does (a node file's holds",
              " 3 or 4); check the order of the master file's slot lines");
    return e;
}

NodeExit NodeReader::read_nodes() {
    auto& set2 = s.set2;

    stage = kReadTitle;
    line = 1;
    std::string title;
    if (!in.text_line(title)) return NodeExit::failure;
    s.filenam.ftitle(kNodeSlot) = netin::first_chars(title, kShortTitleChars);
    s.units.line(kUnitSummary, " 1. Open Node/Zone Coordinates File: ");
    s.units.line(kUnitSummary, "     - " + fmt_a(s.filenam.ftitle(kNodeSlot), kTitleLineChars));

    stage = kReadData;
    line = 2;
    // A negative first number selects the layout with land uses, and its absolute value is the
    // node count. "-250 1.0 1.0 3" gives 250 nodes with 3 land uses per zone record.
    double first = 0, xs = 0, ys = 0, nlu = 0;
    in.start_record();
    if (ReadResult r = in.next(first); r != ReadResult::ok) return of(r);
    // Measured once the first number has been read, so the header line is already current.
    header_numbers = numbers_on(in.current_line());
    const bool layout2 = first < 0;
    if (ReadResult r = in.next(xs); r != ReadResult::ok) return of(r);
    if (ReadResult r = in.next(ys); r != ReadResult::ok) return of(r);
    if (layout2)
        if (ReadResult r = in.next(nlu); r != ReadResult::ok) return of(r);
    // Scale factors are kept in single precision.
    xs = static_cast<float>(xs);
    ys = static_cast<float>(ys);
    set2.nnodes = netin::trunc_sat(std::fabs(first));
    s.landuse.nlanduse = layout2 ? netin::trunc_sat(nlu) : 0;

    if (set2.nnodes > kMaxNodes)
        return fatal(" FATAL ERROR", 111010, "Number of nodes=", set2.nnodes,
                     "exceeds maximum=", kMaxNodes);
    // A network needs at least two nodes.
    if (set2.nnodes <= 1)
        return fatal(" FATAL ERROR", 111020, "Number of nodes=", set2.nnodes, "is below min =", 1);
    if (s.landuse.nlanduse > kMaxLandUses)
        return fatal(" FATAL ERROR", 111025, "Number of land uses=", s.landuse.nlanduse,
                     "exceeds max =", kMaxLandUses);

    for (int k = 1; k <= set2.nnodes; ++k) {
        // Set before the record is read, so a failure reports the line of the failing record.
        line = k + 2;
        if (NodeExit e = read_record(k, layout2, xs, ys); e != NodeExit::done) {
            // Only a short file is reported as ending early, with k - 1 records read whole.
            if (in.at_end_of_file()) netin::ends_before_count(s, set2.nnodes, k - 1, "nodes");
            return e;
        }
        if (k % 1000 == 0)
            wfree(s.units, kUnitRunLog, "     - Reading node=", k, " of ", set2.nnodes);
    }
    // A record after the counted ones makes the whole file fatal rather than being ignored.
    if (const auto extra = netin::record_beyond_count(in)) {
        line = extra->line;
        return fatal(" FATAL ERROR", 111110,
                     netin::beyond_count_text(s.filenam.files(kNodeSlot), set2.nnodes, *extra));
    }

    // These need every record: the coordinates for the window and mnodenum and mzones for the
    // clears. setdep waits until maxorg and maxdst have passed their checks.
    makewind(s);
    nodeanal(s);
    setnlin(s);
    setpark(s);

    wfree(s.units, kUnitSummary, "  c. Analysis of Min/Max Zone/Node Numbers ");
    wfree(s.units, kUnitSummary, "     - Minimum origin     =", set2.minorg);
    wfree(s.units, kUnitSummary, "     - Minimum destination=", set2.mindst);
    wfree(s.units, kUnitSummary, "     - Maximum origin     =", set2.maxorg);
    wfree(s.units, kUnitSummary, "     - Maximum destination=", set2.maxdst);
    if (set2.maxorg > kMaxZones)
        return fatal(" FATAL ERROR", 111090, "Maximum Origin=", set2.maxorg,
                     "exceeds max.=", kMaxZones);
    if (set2.maxdst > kMaxZones)
        return fatal(" FATAL ERROR", 111100, "Maximum Destin=", set2.maxdst,
                     "exceeds max.=", kMaxZones);
    // Read whole only once the zone extents are checked too.
    s.pathnam.filuse[kNodeSlot] = 1;
    setdep(s);
    stage = kReadComplete;
    return NodeExit::done;
}

// Reads six numbers: the node (negative allows U-turns), x, y, type, macro zone and sign code,
// then the land uses in the second layout.
NodeExit NodeReader::read_record(int k, bool layout2, double xs, double ys) {
    auto& g = s.graph1;

    double f[7] = {};
    in.start_record();
    for (int i = 1; i <= 6; ++i)
        if (ReadResult r = in.next(f[i]); r != ReadResult::ok) return of(r);

    const bool   uturn_ok = f[1] < 0;
    // -17.9 gives node 17 with U-turns allowed.
    const double node = std::trunc(std::fabs(f[1]));
    // Range checks in double: a node number beyond any integer is an error, not a wrap.
    if (node > kMaxNodes)
        return fatal(" FATAL ERROR", 111030, "Node Number=", node, "exceeds max.=", kMaxNodes);
    if (node < 1) return fatal(" FATAL ERROR", 111040, "Node Number=", node, "exceeds min.=", 1);
    const int n = static_cast<int>(node);
    // Already coded is told by the type, so a node with a negative x is not
    // silently overwritten.
    if (g.ntyp(n) != 0)
        return fatal(" FATAL ERROR", 111050, "Node Number=", node, " at line", line,
                     "already exists");
    if (std::fabs(f[5]) > kMaxMacroZones)
        return fatal(" FATAL ERROR", 111060, "Macro Zone =", std::fabs(f[5]),
                     "exceeds max.=", kMaxMacroZones);

    const int typ = netin::trunc_sat(f[4]);
    // The land-use values are read for any type up to 3 so the record stays aligned. They are
    // stored only for node numbers within the zone range.
    if (layout2 && f[4] <= 3) {
        for (int j = 1; j <= s.landuse.nlanduse; ++j) {
            double v = 0;
            if (ReadResult r = in.next(v); r != ReadResult::ok) return of(r);
            if (n <= kMaxZones) s.landuse.landuse(n, j) = static_cast<float>(v);
        }
    }

    if (uturn_ok) g.uturn(n) = 1;
    g.x(n) = static_cast<float>(f[2] * xs);
    g.y(n) = static_cast<float>(f[3] * ys);
    g.ntyp(n) = typ;
    if (n <= kMaxZones) g.macrzon(n) = netin::trunc_sat(f[5]);

    // A negative macro number makes this node its cluster's centroid, with one centroid per
    // cluster. -0.5 truncates to cluster 0 and is refused.
    if (f[5] < 0) {
        const int m = netin::trunc_sat(std::fabs(f[5]));
        if (m >= 1) {
            if (g.mazn(m) != 0)
                return fatal("FATAL ERROR ", 111066, "Node=", node, " is coded as zone centroid ",
                             f[5], " which already exists as =", g.mazn(m));
            g.mazn(m) = n;
            s.set2.mmazon = std::max(s.set2.mmazon, m);
        } else {
            return fatal("FATAL ERROR ", 111066, "Node=", node, " is coded as zone centroid ", f[5],
                         " which exceeds max. number =", kMaxMacroZones);
        }
    } else if (f[5] > 0) {
        return fatal("FATAL ERROR ", 111067, "Node=", node, " is coded as a non-zone centroid ",
                     f[5], ". Solution: code as a zone centroid");
    }

    // Message sign: integer part = five class digits, fraction = compliance.
    g.cms(n) = static_cast<float>(f[6] - std::trunc(f[6]));
    // The 0.1 guards against the sign code's integer part being read just below its value.
    // 12034.75 gives compliance 0.75 and, with place starting at 10000, classes 1 to 5 become 1,
    // 2, 0, 3, 4.
    const int digits = netin::trunc_sat(f[6] + 0.1);
    int       place = 10000;
    for (int c = 1; c <= kClasses; ++c, place /= 10) {
        const int d = (digits / place) % 10;
        g.cmstyp(n, c) = d;
        // The digit is already stored when it is refused.
        if (d > 5) {
            wfree(s.units, kUnitRunLog, "Input File 1  Error ", 111070);
            wfree(s.units, kUnitRunLog, " Node=", n, " Vehicle Type=", c,
                  " is coded as becoming type ", d);
            wfree(s.units, kUnitRunLog, " this value should be 0-5 ");
            return NodeExit::failure;
        }
    }
    // Recorded before the type checks, so checknode's walk also visits nodes marked invalid below.
    g.nodnum(k) = n;

    if (f[4] >= kZoneBoth && f[4] <= kZoneOrigin && n > kMaxZones)
        return fatal("FATAL ERROR ", 111060, "Node=", node, " is type origin/destination",
                     " but exceeds maximum zones =", kMaxZones);
    // An out-of-range type is not fatal here: the node is kept as kInvalidNode and counted among
    // the invalid nodes in the summary.
    if (f[4] > kPlainNode || f[4] < kZoneBoth) {
        wfree(s.units, kUnitRunLog, "Input File 1  Error ", 111070);
        wfree(s.units, kUnitRunLog, "Node=", n, "Invalid Type=", typ);
        g.ntyp(n) = kInvalidNode;
    }
    // The fraction is negative only for a negative sign code: -0.3 gives cms -0.3.
    if (g.cms(n) < 0) {
        wfree(s.units, kUnitRunLog, "Input File 1  Error ", 111080);
        wfree(s.units, kUnitRunLog, "Node=", n, "Invalid cms=", g.cms(n));
        g.ntyp(n) = kInvalidNode;
    }
    s.set2.mnodenum = std::max(s.set2.mnodenum, n);
    // Passes the type as corrected above, not the type read.
    maxnod(s, n, g.ntyp(n));
    return NodeExit::done;
}

// Node columns of an earlier run of a batch must not survive into this one.
void reset_node_columns(Sim& s) {
    auto& g = s.graph1;
    g.cms.zero();
    g.cmstyp.zero();
    g.nodnum.zero();
    g.macrzon.zero();
    g.mazn.zero();
    s.landuse.nlanduse = 0;
    s.landuse.landuse.zero();
    s.oddat.treereq.zero();
    s.set2.nnodes = 0;
}

} // namespace

// filuse stays 0 unless read_nodes reaches its end. setcor and the column reset must come before
// the read, because duplicate detection and the extents depend on that clean start.
void read1(Sim& s, const std::string& filnam) {
    section_banner(s.units);
    s.set2.mmazon = 0;
    s.pathnam.filuse[kNodeSlot] = 0;
    setcor(s);
    reset_node_columns(s);

    netin::RequiredFile file{kNodeSlot, filnam, input_path(s, filnam)};
    file.failure_note = "Error in Reading Data file=";
    file.note_width = 200;
    netin::read_required_by<NodeReader>(s, file, NodeExit::failure);
}

} // namespace velm
