// Routing inputs from outside the run: the link flows and times of an earlier
// run (slot 6), the expected future link costs (slot 7), the external routing
// trees (slots 8 and 9), and the check of the first class trees.
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/record_count.h"
#include "core/base/required_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/routing/routing.h"
#include "core/routing/tree_schedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <istream>
#include <vector>

namespace velm {

namespace {

// A link record of file 6 has v[0] as its link number, then per class c its volume at v[3 + c],
// its time at v[10 + c] and its toll at v[15 + c]; the values between are read but not stored.
constexpr int kLinkRecord6 = 21;     // values of a link record of file 6
// In file 7 only the class costs at v[10 + c] are stored; the record's leading values, its link
// number among them, are read and dropped.
constexpr int kLinkRecord7 = 16;     // values of a link record of file 7
// A period header that gives a tree count outside 1 to this bound stops the period with error
// 181010.
constexpr int kMaxExternalTrees = 5; // trees per period of an external file
// Only used to report how many lines each entry spans: for 40 destinations, (40 - 1) / 15 + 1 = 3
// lines. The values themselves are read free-form across lines.
constexpr int kDestsPerLine = 15;    // destinations on the first line of an entry

// Record-error codes of the routing input files.
constexpr int kErrPeriods6 = 161010;
constexpr int kErrLink6 = 161020;
constexpr int kErrBeyond6 = 161030; // a record beyond the periods
constexpr int kErrPeriods7 = 171010;
constexpr int kErrBeyond7 = 171020;
// The 18xxxx codes serve both external tree slots, 8 and 9; the slot number is logged with each
// one.
constexpr int kErrTreeCount = 181010;
constexpr int kErrOrigin8 = 181020;
constexpr int kErrLink8 = 181030;
constexpr int kErrEntry8 = 181040;
constexpr int kErrBeyond8 = 181050; // a record beyond the periods

// Codes of the checktree messages. Each is logged after the fixed tree-error text padded to
// kTreeErrorWidth characters.
constexpr int         kCodeMicroDest = 2010;
constexpr int         kCodeMacroDest = 2020;
constexpr int         kCodeNoPath = 2030;
constexpr const char* kTreeErrorText = "Tree builder has detected an error in the input data";
constexpr int         kTreeErrorWidth = 55;
// A class whose share of an o-d pair is at or below this is taken as carrying no trips, so a
// missing tree path for it is not reported.
constexpr float       kNoShare = 0.00001f;

// The resolved input path, cut to kFullNameChars characters so that it fits the file-name fields
// it is stored in and listed with.
std::string full_name(const Sim& s, const std::string& name) {
    std::string n = input_path(s, name);
    if (n.size() > static_cast<std::size_t>(kFullNameChars))
        n.resize(static_cast<std::size_t>(kFullNameChars));
    return n;
}

// Reads n values of one record as reals (integers are truncated later).
bool read_values(FreeReader& in, std::vector<double>& v, int n) {
    // Sizes v to exactly n so that callers can index v[0..n-1] whatever size the previous record
    // had.
    v.assign(static_cast<std::size_t>(n), 0.0);
    in.start_record();
    for (auto& x : v)
        if (in.next(x) != ReadResult::ok) return false;
    return true;
}

int trunc_value(double v) {
    return netin::trunc_sat(v);
}

// Common state of the slot-6 and slot-7 readers.
struct FileReader {
    // Stage and line are what read_slot reports through ReadPlace when the body fails: which part
    // of the file failed and on which line.
    Sim&        s;
    FreeReader& in;
    int         slot;
    // The stage stays at kReadTitle until the first data read, so a failure on the title line is
    // reported as a title failure.
    int         stage = kReadTitle;
    int         line = 1;

    // Logs the slot and code and then the message, and marks the data stage. It returns false so
    // that a body can end with `return r.record_error(...)`.
    template <class... T> bool record_error(int code, const T&... message) {
        wfree(s.units, kUnitRunLog, "Input File ", slot, "  Error ", code);
        wfree(s.units, kUnitRunLog, message...);
        stage = kReadData;
        return false;
    }
    // The title line: its first characters become the slot's title.
    bool title() {
        std::string text;
        if (!in.text_line(text)) return false;
        s.filenam.ftitle(slot) = netin::first_chars(text, kTitleLineChars);
        return true;
    }
    bool values(std::vector<double>& v, int n) {
        stage = kReadData;
        // The next record starts on the line after the last one the reader consumed, so this is
        // the line reported if that record fails.
        line = in.line() + 1;
        return read_values(in, v, n);
    }
    // After the last period: false, with the fatal error, when a record follows.
    bool ends_at_count(int code, int periods, int links) {
        // The optional that comes back describes the first record found after the counted ones. It
        // is empty when only the end of the file follows.
        const auto extra = netin::record_beyond_count(in);
        if (!extra) return true;
        line = extra->line;
        return record_error(code,
                            netin::beyond_count_text(s.filenam.files(slot),
                                                     std::to_string(periods) + " periods of " +
                                                         std::to_string(links) + " link records",
                                                     *extra));
    }
};

// The link numbers of the defined links, ascending.
std::vector<int> defined_links(const Sim& s) {
    // A link counts as defined when its length is 0 or more, so a negative llength marks a link
    // number the network does not use.
    std::vector<int> out;
    const int        mlnum = std::min(s.link2.mlnum, kMaxLinks);
    for (int l = 1; l <= mlnum; ++l)
        if (s.link4.llength(l) >= 0.0f) out.push_back(l);
    return out;
}

bool read6_body(FileReader& r) {
    Sim&   s = r.s;
    auto&  fb = s.feedback;
    Units& u = s.units;
    if (!r.title()) return false;
    wfree(u, kUnitSummary, "    ", s.filenam.ftitle(kEarlierRunSlot));

    std::vector<double> v;
    // Header: periods, period duration, link count and maximum link number. Only the first two are
    // stored; the other two are just listed.
    if (!r.values(v, 4)) return false;
    const int np = trunc_value(v[0]);
    fb.perdur = trunc_value(v[1]);
    wfree(u, kUnitSummary, "    - Number of Periods      =", np);
    wfree(u, kUnitSummary, "    - Period Duration        =", fb.perdur);
    wfree(u, kUnitSummary, "    - Number of links        =", trunc_value(v[2]));
    wfree(u, kUnitSummary, "    - Maximum link number    =", trunc_value(v[3]));
    // Zero periods is accepted; the loop then reads nothing, and only the check for trailing
    // records runs.
    if (np < 0 || np > kHistoryPeriods)
        return r.record_error(kErrPeriods6, " Number of periods in file 6 =", np,
                              " is outside the range 0 to", kHistoryPeriods);
    fb.nperiods = np;

    const int mlnum = std::min(s.link2.mlnum, kMaxLinks);
    // Each period must hold exactly one record per defined link. The file's own link count from
    // the header is not used for this.
    const int nrec = static_cast<int>(defined_links(s).size());
    for (int p = 1; p <= np; ++p) {
        // The two values of each period header are read and not used.
        if (!r.values(v, 2)) return false;
        for (int i = 1; i <= nrec; ++i) {
            if (!r.values(v, kLinkRecord6)) return false;
            const int link = trunc_value(v[0]);
            // Records may come in any order. A link named twice in a period overwrites its earlier
            // values, and a link never named keeps its prefilled values.
            if (link < 1 || link > mlnum || s.link4.llength(link) < 0.0f)
                return r.record_error(kErrLink6, " Link ", link, " in period ", p,
                                      " of file 6 is not a link of the network");
            for (int c = 1; c <= kClasses; ++c) {
                const auto ci = static_cast<std::size_t>(c);
                fb.hisvol(link, c, p) = trunc_value(v[3 + ci]);
                fb.histim(link, c, p) = trunc_value(v[10 + ci]);
                // Tolls are stored in hundredths: a toll of 2.5 is stored as 250.
                fb.histol(link, c, p) = trunc_value(100.0 * v[15 + ci]);
            }
        }
    }
    // Every period was read; any further record is a fatal error.
    return r.ends_at_count(kErrBeyond6, np, nrec);
}

bool read7_body(FileReader& r) {
    Sim&   s = r.s;
    auto&  tr = s.trees;
    Units& u = s.units;
    if (!r.title()) return false;
    wfree(u, kUnitSummary, "7. Read Expected Future Travel Costs on Links:");
    wfree(u, kUnitSummary, "    ", s.filenam.ftitle(kFutureCostSlot));

    std::vector<double> v;
    r.line = 2;
    if (!read_values(r.in, v, 4)) {
        // An unreadable header counts as a file without data.
        r.stage = kReadTitle;
        r.line = 1;
        return false;
    }
    r.stage = kReadData;
    const int np = trunc_value(v[0]);
    const int pd = trunc_value(v[1]);
    const int nl = trunc_value(v[2]);
    const int ml = trunc_value(v[3]);
    // A count that differs from file 2 is only logged; reading goes on.
    if (nl != s.link2.nlinks) {
        wfree(u, kUnitRunLog, " Error in Reading File 7 ");
        wfree(u, kUnitRunLog, "   - number of links in file 7  : ", nl);
        wfree(u, kUnitRunLog, "   - is not equal to # in file 2: ", s.link2.nlinks);
    }
    if (ml != s.link2.mlnum) {
        wfree(u, kUnitRunLog, " Error in Reading File 7 ");
        wfree(u, kUnitRunLog, "   - maximum link #  in file 7    : ", ml);
        wfree(u, kUnitRunLog, "   - is not equal to max in file 2: ", s.link2.mlnum);
    }
    wfree(u, kUnitSummary, "    - number of future time periods  =", np);
    wfree(u, kUnitSummary, "    - duration of time periods (secs)=", pd);
    // Only a count above the limit is fatal; a negative count is stored as 0 below.
    if (np > kFuturePeriods)
        return r.record_error(kErrPeriods7, " Number of periods in file 7 =", np,
                              " is above the maximum", kFuturePeriods);
    tr.np_in = std::max(np, 0);
    tr.pd_in = pd;
    const std::vector<int> links = defined_links(s);
    // Without periods, futcost is left as it was, and only trailing records are checked for.
    if (np <= 0) return r.ends_at_count(kErrBeyond7, 0, static_cast<int>(links.size()));

    const int mlnum = std::min(s.link2.mlnum, kMaxLinks);
    // Reallocated on every read as defined-link range by periods by classes; the first dimension
    // is at least 1 even for an empty network.
    tr.futcost = Array3<int>("futcost", std::max(mlnum, 1), np, kClasses);
    for (int p = 1; p <= np; ++p) {
        wfree(u, kUnitSummary, "    - reading in  time period number =", p);
        if (!r.values(v, 2)) return false;
        // The n-th record fills the n-th defined link; its own link number is
        // not used.
        for (int link : links) {
            if (!r.values(v, kLinkRecord7)) return false;
            for (int c = 1; c <= kClasses; ++c)
                tr.futcost(link, p, c) = trunc_value(v[static_cast<std::size_t>(10 + c)]);
        }
    }
    return r.ends_at_count(kErrBeyond7, np, static_cast<int>(links.size()));
}

// Opens and reads a numbered slot file; a failure counts only in listerr.
template <class Body> bool read_slot(Sim& s, int slot, const std::string& filnam, Body body) {
    // Only the first kOpenNameChars characters of the given name are used to open the file and to
    // report it.
    const std::string name = netin::first_chars(filnam, kOpenNameChars);
    // An unused slot is listed as read completely with no error, and the read returns false, so
    // the caller's filuse flag stays 0.
    if (slot_unused(name)) {
        listerr(s, name, slot, 0, kReadComplete, s.errcount.numerr);
        return false;
    }
    netin::RequiredFile file{slot, name, full_name(s, name)};
    file.counts_failure = false;
    // Listings of another run: their records go on past the values read.
    file.values_after_records = true;
    return netin::read_required(s, file, [&](FreeReader& in, netin::ReadPlace& at) {
        FileReader r{s, in, slot};
        const bool ok = body(r);
        // On success the place is kReadComplete; otherwise it is the stage and line the body
        // stopped at.
        at = {ok ? kReadComplete : r.stage, r.line};
        return ok;
    });
}

} // namespace

void read6(Sim& s, const std::string& filnam) {
    auto&       fb = s.feedback;
    const auto& fretim = s.delay.fretim;
    // Histories of the run's links only: no record names a link above them.
    const int mlnum = std::clamp(s.link2.mlnum, 0, kMaxLinks);
    // The three histories are resized and zeroed for the run's links on every call, so a failed or
    // absent file leaves no values from an earlier read.
    fb.histim.resize_zeroed(mlnum, kClasses, kHistoryPeriods);
    fb.hisvol.resize_zeroed(mlnum, kClasses, kHistoryPeriods);
    fb.histol.resize_zeroed(mlnum, kClasses, kHistoryPeriods);
    // Each link's time in every period starts at its free-flow time. Periods the file does not
    // cover, and links it omits, keep that time, while their volumes and tolls stay 0.
    for (int p = 1; p <= kHistoryPeriods; ++p)
        for (int c = 1; c <= kClasses; ++c)
            for (int l = 1; l <= mlnum; ++l) fb.histim(l, c, p) = static_cast<int>(fretim(l));
    fb.nperiods = 0;
    fb.perdur = 0;
    section_banner(s.units);
    wfree(s.units, kUnitSummary, " 6. Average link flows and travel times:");
    // Set to 1 only after the whole file, including the check for trailing records, has read
    // without error.
    s.pathnam.filuse[kEarlierRunSlot] = 0;
    if (read_slot(s, kEarlierRunSlot, filnam, read6_body)) s.pathnam.filuse[kEarlierRunSlot] = 1;
}

void read7(Sim& s, const std::string& filnam) {
    section_banner(s.units);
    wfree(s.units, kUnitSummary, " 7. Read Expected Future Travel Costs on Links:");
    s.pathnam.filuse[kFutureCostSlot] = 0;
    // Reset first, so a missing or failed file leaves no future periods from an earlier call.
    s.trees.np_in = 0;
    // The slot is in use only when the file read cleanly and held at least one period.
    if (read_slot(s, kFutureCostSlot, filnam, read7_body) && s.trees.np_in > 0)
        s.pathnam.filuse[kFutureCostSlot] = 1;
}

namespace {

// One period of an external tree file on the open unit 1.
struct TreeFileReader {
    Sim&        s;
    FreeReader& in;
    int         slot;

    template <class... T> bool record_error(int code, const T&... message) {
        wfree(s.units, kUnitRunLog, "Input File ", slot, "  Error ", code);
        wfree(s.units, kUnitRunLog, message...);
        return false;
    }

    // Classes whose routing method takes this slot's trees.
    std::vector<int> classes() const {
        // A class takes this slot's trees only when its routing method is exactly the method tied
        // to the slot.
        const int method =
            slot == 9 ? routing::kExternalSlot9Method : routing::kExternalSlot8Method;
        std::vector<int> out;
        for (int c = 1; c <= kClasses; ++c)
            if (s.set1.tremet(c) == method) out.push_back(c);
        return out;
    }

    // An entry: its number, then the first or next link toward each
    // destination zone 1..maxdst.
    bool entry(std::vector<double>& v, int maxdst, int& number) {
        if (!read_values(in, v, 1 + maxdst)) return false;
        number = trunc_value(v[0]);
        const int mlnum = std::min(s.link2.mlnum, kMaxLinks);
        for (int i = 1; i <= maxdst; ++i) {
            const int x = trunc_value(v[static_cast<std::size_t>(i)]);
            // Values from -1 up to the highest link number are accepted; anything else ends the
            // period with error 181040.
            if (x < -1 || x > mlnum)
                return record_error(kErrEntry8, " Entry ", number, " gives link ", x,
                                    " toward zone ", i, " which is not a link of the network");
        }
        return true;
    }

    bool period(int& pernum) {
        Units&    u = s.units;
        auto&     tr = s.trees;
        const int maxdst = std::min(s.set2.maxdst, kMaxZones);
        wfree(u, kUnitSummary, "  ");
        std::vector<double> v;
        if (!read_values(in, v, 2)) return false;
        pernum = trunc_value(v[0]);
        const int n = trunc_value(v[1]);
        wfree(u, kUnitSummary, "       - Current period number  =", pernum);
        wfree(u, kUnitSummary, "       - Number of Trees        =", n);
        wfree(u, kUnitSummary,
              "       - Number lines per node  =", (maxdst - 1) / kDestsPerLine + 1);
        if (n < 1 || n > kMaxExternalTrees)
            return record_error(kErrTreeCount, " Number of trees =", n, " in period ", pernum,
                                " is outside the range 1 to", kMaxExternalTrees);

        const std::vector<int> cls = classes();
        // Bumped once per period read, before any tree data changes.
        ++tr.revision;
        // Every taking class's tree weights are reset to weight 0 and cumulative weight 1. Tree
        // slots beyond the n read in this period keep those values.
        for (int c : cls)
            for (int k = 1; k <= kTreesPerClass; ++k) {
                tr.tree_wt((c - 1) * kTreesPerClass + k, 1) = 0.0f;
                tr.tree_wt((c - 1) * kTreesPerClass + k, 2) = 1.0f;
            }
        // Running sum of the tree weights: weights 0.3 and 0.7 give cumulative weights 0.3 and
        // 1.0.
        float     cum = 0.0f;
        // The origin block holds one entry for each node of types 1 and 3 in the network.
        const int origins = s.graph1.numtyp(1) + s.graph1.numtyp(3);
        for (int k = 1; k <= n; ++k) {
            float number = 0.0f, weight = 0.0f;
            if (in.record(number, weight) != ReadResult::ok) return false;
            cum += weight;
            wfree(u, kUnitSummary, "    - Tree Number            =", number);
            wfree(u, kUnitSummary, "    - Tree Weight            =", weight);
            wfree(u, kUnitSummary, "    - Cumulative Weight      =", cum);
            for (int c : cls) {
                tr.tree_wt((c - 1) * kTreesPerClass + k, 1) = weight;
                tr.tree_wt((c - 1) * kTreesPerClass + k, 2) = cum;
            }
            // For each tree, its origin block must come before its link block; the reader consumes
            // them in that order.
            if (!block(v, origins, maxdst, k, cls, true)) return false;
            wfree(u, kUnitSummary, "      - Reading of trip origins complete");
            if (!block(v, s.link2.nlinks, maxdst, k, cls, false)) return false;
            wfree(u, kUnitSummary, "      - Reading of mid-trip routes complete ");
        }
        return true;
    }

    // The origin block (zones) or the link block of tree k.
    bool block(std::vector<double>& v, int count, int maxdst, int k, const std::vector<int>& cls,
               bool origins) {
        auto&       tr = s.trees;
        const auto& macrzon = s.graph1.macrzon;
        auto&       table = origins ? tr.tree1o : tr.tree1l;
        for (int j = 1; j <= count; ++j) {
            int number = 0;
            if (!entry(v, maxdst, number)) return false;
            // The entry is still read in full, so a number outside 1 to kMaxLinks is skipped
            // without putting later entries out of step.
            if (number < 1 || number > kMaxLinks) continue; // read and skipped
            // An origin must also be no greater than kMaxZones and the table's rows. The message
            // gives the smaller of the two as the bound.
            if (origins && (number > kMaxZones || number > table.rows()))
                return record_error(kErrOrigin8, " Origin zone ", number,
                                    " is not a zone of the network (at most ",
                                    std::min(kMaxZones, table.rows()), ")");
            if (!origins && number > table.rows())
                return record_error(kErrLink8, " Link ", number,
                                    " is not a link of the network (at most ", table.rows(), ")");
            for (int i = 1; i <= maxdst; ++i) {
                // The tables are indexed by macro zone, so each destination zone writes to its
                // macro zone's cell. When several zones share a macro zone, the last of them wins.
                const int m = std::abs(macrzon(i));
                // Zones without a macro zone, or whose macro zone lies beyond the table, are not
                // stored.
                if (m == 0 || m > table.dests()) continue;
                const auto x = static_cast<TreeLink>(trunc_value(v[static_cast<std::size_t>(i)]));
                // The same link goes into column (c - 1) * kTreesPerClass + k for every class that
                // takes this slot's trees.
                for (int c : cls) table(m, number, (c - 1) * kTreesPerClass + k) = x;
            }
        }
        return true;
    }
};

} // namespace

namespace {

// The lines of the stream before position `at` (where a reader that resumes
// a file there starts counting); the stream is left at `at`, cleared.
int lines_before(std::istream& is, std::istream::pos_type at) {
    // Counts newlines by reading each character from the start, so the cost grows with `at`. Only
    // failure paths call it.
    int lines = 0;
    // The stream may be at end of file or failed, so it is cleared before each seek; otherwise the
    // seek and the reads would do nothing.
    is.clear();
    is.seekg(0);
    for (std::streamoff k = 0; k < static_cast<std::streamoff>(at); ++k)
        if (is.get() == '\n') ++lines;
    is.clear();
    is.seekg(at);
    return lines;
}

} // namespace

void read8(Sim& s, const std::string& filnam, int mode, int& success, int& nper, int& perlen,
           int& pernum, int slot) {
    Units& u = s.units;
    section_banner(u);
    // The slot is marked unused until this period has read completely.
    s.pathnam.filuse[slot == 9 ? 9 : 8] = 0;
    success = 0;
    const std::string name = netin::first_chars(filnam, kOpenNameChars);
    // Every failure logs the slot and the file name and then goes to the slot's tree-file fault
    // handling.
    auto              failed = [&](const std::string& what) {
        wfree(u, kUnitRunLog, " External tree file of slot", slot, what);
        wfree(u, kUnitRunLog, "   ", name);
        routing::tree_file_fault(s, slot);
    };
    // The tree tables are sized on every call from the current zone, macro zone and link counts,
    // each clamped to its compile-time limit.
    s.trees.size_trees(std::min(s.set2.mmazon, kMaxMacroZones), std::min(s.link2.mlnum, kMaxLinks),
                       std::min(s.set2.mzones, kMaxZones));
    // Mode 1 opens the file and reads its title and header before the first period. Any other mode
    // reads the next period from the unit left open by the previous call.
    if (mode == 1) {
        nper = 0;
        perlen = 0;
        wfree(u, kUnitSummary, " 8. Checking Externally Specified Trees - File 8");
        // An unused slot returns with success 0, without a fault.
        if (slot_unused(name)) return;
        const std::string full = full_name(s, name);
        wfree(u, kUnitSummary, "   a. Looking for File  :", name);
        wfree(u, kUnitSummary, "   b. Attempting to Open:", fmt_a(full, kFullNameChars));
        if (!u.open_read(kUnitInput, full)) return failed(" cannot be opened");
        wfree(u, kUnitSummary, "   c. File Opened       :", name);
    }
    // Checked in every mode, because a later period needs the unit that mode 1 opened to still be
    // open.
    if (!u.is_open(kUnitInput) || !u.is_input(kUnitInput)) return failed(" is not open");
    // The reader resumes where the previous period stopped: a fresh
    // FreeReader on the same stream starts at its next line.
    std::istream&                is = u.in(kUnitInput);
    // tellg gives -1 when the stream has failed; lines_above then counts 0 lines.
    const std::istream::pos_type start = is.tellg();
    FreeReader                   in(is);
    // The lines of the file before this reader's first (told only when a
    // read failed: the stream is left at its end).
    auto lines_above = [&]() {
        return start == std::istream::pos_type(-1) ? 0 : lines_before(is, start);
    };
    // Turns a line of this reader into a line of the whole file by adding the lines consumed by
    // earlier calls.
    auto at_line = [&](int line) { return " at line " + std::to_string(lines_above() + line); };
    if (mode == 1) {
        std::string title;
        if (!in.text_line(title)) return failed(" has no title line");
        s.filenam.ftitle(slot == 9 ? 9 : 8) = netin::first_chars(title, kShortTitleChars);
        wfree(u, kUnitSummary, "   d. File Title        :", fmt_a(title, kShortTitleChars));
        std::vector<double> h;
        // The header has seven values. Only the period count and the period length are passed
        // back; the rest are just listed.
        if (!read_values(in, h, 7)) return failed(" has an unreadable header" + at_line(2));
        static constexpr std::array<const char*, 7> labels{
            "       - Number of periods      =", "       - Duration of periods    =",
            "       - Number of Origins      =", "       - Maximum Origin         =",
            "       - Maximum destination    =", "       - Number of links        =",
            "       - Maximum link number    ="};
        for (std::size_t i = 0; i < labels.size(); ++i)
            wfree(u, kUnitSummary, labels[i], trunc_value(h[i]));
        nper = trunc_value(h[0]);
        perlen = trunc_value(h[1]);
    }
    TreeFileReader rd{s, in, slot};
    // When the reader stopped at the end of the file, the failing record is reported as being on
    // the line after the last one.
    if (!rd.period(pernum))
        return failed(" ends early or holds a bad record" +
                      at_line(in.at_end_of_file() ? in.line() + 1 : in.line()));
    // An entry one value short (a deleted line) reads the entries after it
    // out of step.
    if (auto overrun = in.overrun(true)) {
        // The overrun's lines count from this reader's start; shifting them by the earlier lines
        // gives file lines.
        const int above = lines_above();
        overrun->start_line += above;
        overrun->line += above;
        return failed(": " + netin::overrun_text(*overrun));
    }
    s.pathnam.filuse[slot == 9 ? 9 : 8] = 1;
    success = 1;
}

// True when there is nothing beyond the nper periods: the unit is closed, the stream is at its
// end, or no record follows. Otherwise it logs a fatal error, counts it in both error totals and
// returns false.
bool read8_ends_at_count(Sim& s, int slot, int nper) {
    Units& u = s.units;
    if (!u.is_open(kUnitInput) || !u.is_input(kUnitInput)) return true;
    std::istream& is = u.in(kUnitInput);
    const auto    at = is.tellg();
    if (at == std::istream::pos_type(-1)) return true; // the last period ended the file
    FreeReader in(is);
    auto       extra = netin::record_beyond_count(in);
    if (!extra) return true;
    // Its line counts on from the lines of the periods read before.
    extra->line += lines_before(is, at);
    wfree(u, kUnitRunLog, " FATAL ERROR");
    wfree(u, kUnitRunLog, "Input File ", slot, "  Error ", kErrBeyond8);
    wfree(u, kUnitRunLog,
          netin::beyond_count_text(netin::first_chars(s.filenam.files(slot), kOpenNameChars),
                                   std::to_string(nper) + " periods", *extra));
    ++s.errcount.errt1;
    ++s.errcount.numerr;
    return false;
}

void checktree(Sim& s, int vt) {
    const auto&       od = s.oddat;
    const auto&       g = s.graph1;
    auto&             tr = s.trees;
    auto&             ec = s.errcount;
    Units&            u = s.units;
    const std::string first = fmt_a(kTreeErrorText, kTreeErrorWidth);
    // Pairs fodp to lodp, with the lower bound raised to 1 and the upper bound capped at
    // kMaxOdPairs.
    const int         last = std::min(od.lodp, kMaxOdPairs);
    for (int i = std::max(od.fodp, 1); i <= last; ++i) {
        const int o = od.o(i);
        // Skips a pair whose origin is -1, that has no trips, or whose demand starts at or after
        // simtim1.
        if (o == -1 || od.numod(i) <= 0.0f || od.demstr(i) >= static_cast<float>(s.set1.simtim1))
            continue;
        const int d = od.d(i);
        // A destination outside its table is a hard failure of this record.
        auto bad_destination = [&](int code, const char* kind, const char* title, int value) {
            ++ec.numerr;
            ++ec.errt1;
            wfree(u, kUnitRunLog, first, code);
            wfree(u, kUnitRunLog, "Invalid ", kind, " destination for", o, " to ", d,
                  " for o-d pair:", i, "and vehicle type", vt);
            wfree(u, kUnitRunLog, title, " destination = ", value);
            wfree(u, kUnitRunLog, " ");
        };
        if (d < 1 || d > kMaxZones) {
            bad_destination(kCodeMicroDest, "micro", "Micro", d);
            continue;
        }
        const int m = std::abs(g.macrzon(d));
        if (m < 1 || m > kMaxMacroZones) {
            bad_destination(kCodeMacroDest, "macro", "Macro", m);
            continue;
        }
        // The kvtyp column 2 is cumulative over the classes, so a class's share is its value minus
        // the previous class's value: 0.6 and then 0.9 give class 2 a share of 0.3.
        const float share = vt == 1
                                ? std::fabs(od.kvtyp(i, 1, 2))
                                : std::fabs(od.kvtyp(i, vt, 2)) - std::fabs(od.kvtyp(i, vt - 1, 2));
        if (share <= kNoShare) continue;
        // The pair passes only when the tree has a cell for this macro zone, origin and class, and
        // that cell is positive.
        const bool in_tree = tr.ortree.holds(m, o, vt);
        if (in_tree && tr.ortree(m, o, vt) > 0) continue;

        // numerr counts the missing path here; errt1 is counted once the search for a potential
        // link below is done.
        ++ec.numerr;
        wfree(u, kUnitRunLog, first, kCodeNoPath);
        wfree(u, kUnitRunLog, "No available path coded: ", o, " - ", d, " for o-d pair:", i,
              "and vehicle type", vt);
        wfree(u, kUnitRunLog, "Macro destination = ", m);
        // The distance trees are indexed by zone node: the macro zone's centroid.
        const int centroid = g.mazn(m);
        int       found = 0;
        if (o >= 1 && o <= kMaxNodes) {
            const int n = std::clamp(g.nlinfr(o), 0, kMaxNodeLinks);
            // Scans the links leaving the origin. If several links reach the centroid, the last
            // one found is kept.
            for (int k = 1; k <= n; ++k)
                if (distance_reachable(s, centroid, g.linfr(o, k))) found = g.linfr(o, k);
        }
        if (found > 0) {
            // The found link is written into the tree only when the tree has the cell; the
            // revision is bumped either way.
            if (in_tree) tr.ortree(m, o, vt) = static_cast<TreeLink>(found);
            ++tr.revision;
            wfree(u, kUnitRunLog, "     Potential path along link ", found,
                  " made infeasible due to link prohibitions ");
        } else {
            wfree(u, kUnitRunLog, "     No potential paths available ",
                  " even if link prohibitions are ignored ");
        }
        // Every missing path counts in errt1, whether or not a potential link was found.
        ++ec.errt1;
        wfree(u, kUnitRunLog, "  ");
    }
}

} // namespace velm
