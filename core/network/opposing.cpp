// Opposing links and gap-acceptance times: from the link file's opposing
// codes, the built-in defaults and the optional file "ops_gaps.dat".
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/network/network.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace velm {

namespace {
constexpr int kOpposingLeftOut = 122840; // a warning: more links into a node than a list holds
} // namespace

void oplinval(Sim& s) {
    auto&       l1 = s.link1;
    const auto& g = s.graph1;
    for (int l = 1; l <= kMaxLinks; ++l) {
        if (l1.opslin(l, 1) >= 0) {
            // Explicit opposing links (or none): no gap of the link's own.
            l1.opsgap(l, 1) = 0;
            l1.opsgap(l, 2) = 0;
            continue;
        }
        // A gap code: the gap times, and every other link into the
        // downstream node as an opposing link.
        l1.opsgap(l, 1) = std::abs(l1.opslin(l, 1));
        l1.opsgap(l, 2) = std::abs(l1.opslin(l, 2));
        int         k = 0;
        std::string left_out; // the links into the node beyond the list's room
        const int   e = l1.tonode(l);
        if (e >= 1 && e <= kMaxNodes)
            for (int i = 1; i <= g.nlinto(e); ++i) {
                const int o = g.linto(e, i);
                if (o == l) continue;
                if (k < kOpposingLinks)
                    l1.opslin(l, ++k) = o;
                else
                    left_out += " " + std::to_string(o);
            }
        while (k < kOpposingLinks) l1.opslin(l, ++k) = 0;
        if (left_out.empty()) continue;
        // Its drivers never look at the links beyond the first ones: said, as
        // a warning, so that a junction that wants them is coded otherwise.
        s.errcount.numerr += 1;
        wfree(s.units, kUnitRunLog, "Input File 2  Error ", kOpposingLeftOut);
        wfree(s.units, kUnitRunLog, " Link=", l, " gives way at node=", e, " to the first",
              kOpposingLinks, " other links into it by link number, not to link(s)" + left_out);
        wfree(s.units, kUnitRunLog, " ");
    }
}

namespace {

constexpr const char* kGapFile = kFileOpposingGaps;
constexpr int         kErrGapBeyond = 211310; // a record beyond the count of records
constexpr int         kRefused = -1;          // read_gap_file: a fatal error, already reported

void defaults_block(Sim& s) {
    auto&       u = s.units;
    const auto& o = s.opsgap;
    wfree(u, kUnitSummary, "     - Opposing gap global defaults ");
    wfree(u, kUnitSummary, "       a. Opposing gap default size :", o.ogapdef);
    wfree(u, kUnitSummary, "       b. Opposing gap decay inter. :", o.ogapdec);
    wfree(u, kUnitSummary, "       c. Opposing gap coef. of var.:", o.ogapcov);
    wfree(u, kUnitSummary, "       d. Correction for right turn :", -0.5f);
    wfree(u, kUnitSummary, "       e. Correction for left turn  :", 0.5f);
    wfree(u, kUnitSummary, "       f. Correction for stop sign  :", 0.0f);
    wfree(u, kUnitSummary, "       g. Correction for added lane :", 0.5f);
    // a. and b. are the gap of the links that name their opposing links;
    // the links coded 0 0, most of a network, keep their own.
    wfree(u, kUnitSummary, "     - Links coded 0 0 in fields 14-15, whatever a. and b. say:");
    wfree(u, kUnitSummary, "       Opposing gap size            :", kUncodedGap / 100.0f);
    wfree(u, kUnitSummary, "       Opposing gap decay inter.    :", kUncodedDecay / 100.0f);
    wfree(u, kUnitSummary, "  ");
}

// A damaged optional file: reported like a reader's data error, but the
// run goes on with the defaults and the records read so far.
void report_damaged(Sim& s, int line, int stage) {
    const int fatal_before = s.errcount.errt1;
    listerr(s, kGapFile, kFixedNameFile, line, stage, s.errcount.numerr);
    s.errcount.errt1 = fatal_before;
    ++s.errcount.errt3; // numerr is raised by listerr
}

// Reads the file's records; the stage it stopped at (kReadComplete when whole),
// or kRefused.
int read_gap_file(Sim& s, FreeReader& in, const std::vector<char>& takes_default) {
    auto& l1 = s.link1;
    auto& o = s.opsgap;
    auto& u = s.units;

    std::string title;
    if (!in.text_line(title)) return kReadTitle;
    wfree(u, kUnitSummary, "     - Opposing Gap file:", fmt_a(title, kShortTitleChars));

    int   count = 0;
    float def = o.ogapdef, dec = o.ogapdec, cov = o.ogapcov;
    if (in.record(count, def, dec, cov) != ReadResult::ok) return kReadData;

    // Values a record leaves out (after a "/") keep those of the record before.
    // The opposing link numbers are reals ("12.0"), truncated once in range.
    // Nothing is stored before the whole file is read.
    struct Record {
        int   l = 0;
        float v[6] = {};
        float g[6] = {};
    };
    std::vector<Record> records;
    Record              r;
    for (int n = 1; n <= count; ++n) {
        in.start_record();
        if (in.next(r.l) != ReadResult::ok) return kReadData;
        for (int k = 1; k <= kOpposingLinks; ++k)
            if (in.next(r.v[k]) != ReadResult::ok || in.next(r.g[k]) != ReadResult::ok)
                return kReadData;
        if (r.l >= 1 && r.l <= kMaxLinks) records.push_back(r);
    }
    if (const auto extra = netin::record_beyond_count(in)) {
        netin::refuse_beyond_count(s, kGapFile, kErrGapBeyond, count, *extra);
        return kRefused;
    }
    o.ogapdef = def;
    o.ogapdec = dec;
    o.ogapcov = cov;
    for (int l = 1; l <= kMaxLinks; ++l)
        if (takes_default[static_cast<std::size_t>(l)]) {
            l1.opsgap(l, 1) = netin::trunc_sat(100.0f * o.ogapdef);
            l1.opsgap(l, 2) = netin::trunc_sat(100.0f * o.ogapdec);
        }
    for (const Record& x : records)
        for (int k = 1; k <= kOpposingLinks; ++k) {
            if (!(x.v[k] > 0.0f && x.v[k] <= static_cast<float>(kMaxLinks))) continue;
            l1.opslin(x.l, k) = netin::trunc_sat(x.v[k]);
            if (x.g[k] > 0.0f) l1.opsgap(x.l, 1) = netin::trunc_sat(100.0f * x.g[k]);
        }
    wfree(u, kUnitSummary, "     - Read in ", count, " link oppositions ");
    return kReadComplete;
}

} // namespace

void rdopsgap(Sim& s) {
    auto& l1 = s.link1;
    auto& o = s.opsgap;
    auto& u = s.units;
    section_heading(u, kUnitSummary, " 28. Customization of opposing links ");
    o.ogapdef = 4.0f;
    o.ogapdec = 120.0f;
    o.ogapcov = 0.0f;

    std::vector<char> takes_default(kMaxLinks + 1, 0);
    for (int l = 1; l <= kMaxLinks; ++l) {
        if (l1.opsgap(l, 1) > 0) continue;
        l1.opsgap(l, 1) = netin::trunc_sat(100.0f * o.ogapdef);
        l1.opsgap(l, 2) = netin::trunc_sat(100.0f * o.ogapdec);
        takes_default[static_cast<std::size_t>(l)] = 1;
    }

    // A file that cannot be read whole is reported by listerr and leaves the
    // tables as the link file set them.
    auto read = [&](FreeReader& in, netin::OptionalStop& at) {
        const int stage = read_gap_file(s, in, takes_default);
        if (stage == kReadComplete) return true;
        if (stage != kRefused) report_damaged(s, in.line(), stage);
        at.reported = true;
        return false;
    };
    netin::OptionalFile f(input_path(s, kGapFile), kGapFile);
    f.opened = {"     a. Opposing Gap Data File    ", kUnitRunLog};
    f.absent = {"     - No additional opposing links specified"};
    f.broken = {"     - Opposing gap file not read whole (see the run log): none used"};
    netin::read_optional(s, f, read);
    defaults_block(s);
}

} // namespace velm
