// Two optional link-attribute files: the grade of each link ("lnkgrade.dat")
// and the level-of-service report groups ("lnklos.dat").
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/network/network.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velm {

namespace {

constexpr const char* kGradeFile = kFileGrades;
constexpr const char* kLosFile = kFileLosGroups;
constexpr float       kGradeEchoed = 0.0001f; // smaller grades are stored but not listed
// A grade is rise over run: beyond 1 (45 degrees) no road climbs, and the
// dynamics and fuel models multiply it into forces.
constexpr float kMaxGrade = 1.0f;
constexpr int   kErrGradeFile = 213410;   // the file cannot be read whole
constexpr int   kErrGradeValue = 213420;  // a grade outside -1..1
constexpr int   kErrLosFile = 213430;     // "lnklos.dat" cannot be read whole
constexpr int   kErrGradeBeyond = 213440; // a record beyond the count of grades
constexpr int   kErrLosBeyond = 213450;   // a group beyond the count of groups

// The grades are stored only once the whole file is read.
bool read_grades(Sim& s, FreeReader& in, netin::OptionalStop& at) {
    auto& u = s.units;
    if (!netin::read_echoed_title(s, in, "     - Grade file name   :")) return false;
    int count = 0;
    if (at.failed(in, in.record(count))) return false;
    wfree(u, kUnitSummary, "     - Number of grades  :", count);
    std::vector<std::pair<int, float>> grades;
    for (int i = 1; i <= count; ++i) {
        float link_f = 0.0f, grade = 0.0f;
        if (at.failed(in, in.record(link_f, grade))) return false;
        const int l = netin::trunc_sat(link_f);
        if (l < 1 || l > kMaxLinks) {
            wfree(u, kUnitRunLog, " lnkgrade.dat: link", l, " is outside 1 to", kMaxLinks,
                  " - line", in.line(), " skipped");
            optional_input_error(s);
            continue;
        }
        const netin::Range range{"grade", -kMaxGrade, kMaxGrade};
        if (const std::string why = range.refuses(grade); !why.empty()) {
            netin::record_refused(s, kGradeFile, kErrGradeValue, i, in.line(),
                                  "link " + std::to_string(l) + " " + why);
            continue;
        }
        grades.emplace_back(l, grade);
    }
    if (!netin::records_end_at_count(s, in, at, kGradeFile, kErrGradeBeyond, count)) return false;
    for (const auto& [l, grade] : grades) s.lnkgrade.lnkgrade(l) = grade;
    return true;
}

// One group record as read, committed only when every count fits the tables.
struct LosGroup {
    int                           x = 0, typ = 0, n = 0;
    bool                          fits = true;
    std::vector<std::vector<int>> lists; // type 1: one list; others: one per approach
};

struct LosReader {
    Sim&        s;
    FreeReader& in;

    // A link number of group x: kept when it names a link of the table.
    void take_link(LosGroup& g, std::vector<int>& list, int link) {
        if (!g.fits) return;
        if (link >= 1 && link <= kMaxLinks && link <= s.link2.mlnum &&
            s.link4.llength(link) >= 0.0f) {
            list.push_back(link);
            return;
        }
        if (link >= 1 && link <= kMaxLinks) {
            // A link the network does not have would grade A with no delay
            // every period.
            wfree(s.units, kUnitRunLog, " Input error lnklos.dat: group", g.x, " names link", link,
                  " which the network does not have - left out of the group");
            optional_input_error(s);
            return;
        }
        wfree(s.units, kUnitRunLog, " lnklos.dat: group", g.x, " link", link, " is outside 1 to",
              kMaxLinks, " - left out of the group");
        optional_input_error(s);
    }
    void refuse(LosGroup& g, const char* what, int value, int lo, int hi) {
        if (g.fits) {
            wfree(s.units, kUnitRunLog, " lnklos.dat: group", g.x, what, value, " is outside", lo,
                  " to", hi, " - group skipped, line", in.line());
            optional_input_error(s);
        }
        g.fits = false;
    }
    // Reads `count` link numbers into list (or past them for a refused group).
    ReadResult read_links(LosGroup& g, std::vector<int>& list, int count) {
        for (int j = 1; j <= count; ++j) {
            int link = 0;
            if (const ReadResult r = in.next(link); r != ReadResult::ok) return r;
            take_link(g, list, link);
        }
        return ReadResult::ok;
    }
    ReadResult read_group(LosGroup& g);
    void       store(const LosGroup& g);
};

ReadResult LosReader::read_group(LosGroup& g) {
    if (const ReadResult r = in.record(g.x, g.typ, g.n); r != ReadResult::ok) return r;
    s.units.line(kUnitSummary, fmt_i(g.x, 4) + fmt_i(g.typ, 4) + fmt_i(g.n, 4));
    if (g.x < 1 || g.x > kMaxLosGroups) refuse(g, " number", g.x, 1, kMaxLosGroups);
    // Any other type would be stored and never reported.
    if (g.typ != kLosFreeway && g.typ != kLosArterial) refuse(g, " type", g.typ, 1, 2);
    if (g.typ == kLosFreeway) {
        if (g.n < 0 || g.n > kMaxLosLinks) refuse(g, " link count", g.n, 0, kMaxLosLinks);
        g.lists.resize(1);
        return read_links(g, g.lists[0], g.n);
    }
    if (g.n < 0 || g.n > kMaxLosApproaches) refuse(g, " approach count", g.n, 0, kMaxLosApproaches);
    if (g.fits) g.lists.resize(static_cast<std::size_t>(g.n));
    std::vector<int> unused;
    for (int a = 1; a <= g.n; ++a) {
        int m = 0;
        if (const ReadResult r = in.next(m); r != ReadResult::ok) return r;
        if (m < 0 || m > kMaxLosLinks) refuse(g, " approach link count", m, 0, kMaxLosLinks);
        auto& list = g.fits ? g.lists[static_cast<std::size_t>(a - 1)] : unused;
        if (const ReadResult r = read_links(g, list, m); r != ReadResult::ok) return r;
    }
    return ReadResult::ok;
}

void LosReader::store(const LosGroup& g) {
    if (!g.fits) return;
    auto& los = s.los;
    los.lostyp(g.x) = g.typ;
    los.n_los_lk(g.x) = g.n;
    if (g.typ == kLosFreeway) {
        const auto& list = g.lists[0];
        // Links left out leave the group shorter.
        los.n_los_lk(g.x) = static_cast<int>(list.size());
        for (std::size_t j = 0; j < list.size(); ++j)
            los.los_lk(g.x, static_cast<int>(j) + 1) = list[j];
        return;
    }
    for (int a = 1; a <= g.n; ++a) {
        const auto& list = g.lists[static_cast<std::size_t>(a - 1)];
        los.numlk(g.x, a) = static_cast<int>(list.size());
        for (std::size_t j = 0; j < list.size(); ++j)
            los.los_ap(g.x, a, static_cast<int>(j) + 1) = list[j];
    }
}

} // namespace

void rd_grade(Sim& s) {
    auto& u = s.units;
    auto& grade = s.lnkgrade.lnkgrade;
    grade.zero();
    netin::OptionalFile f(netin::open_file_section(s, " 35. Link Grade               ", kGradeFile),
                          kGradeFile, kErrGradeFile);
    f.opened = {"     a. Link Grade File provided", kUnitRunLog};
    f.absent = {"     - No Link Grades specified        "};
    f.broken = {"     - Link Grade file not read whole (see the run log): every link is level"};
    const auto r = netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_grades(s, in, at); });
    if (r != netin::OptionalRead::complete) return;
    for (int l = 1; l <= kMaxLinks; ++l)
        if (std::fabs(grade(l)) > kGradeEchoed)
            u.line(kUnitSummary, "     - grade:" + fmt_i(l, 6) + fmt_f(grade(l), 8, 3));
}

void rdlos(Sim& s) {
    auto& u = s.units;
    auto& los = s.los;
    los.reset_groups();
    wfree(u, kUnitSummary, std::string(46, ' '));
    wfree(u, kUnitSummary, std::string(46, '-'));
    wfree(u, kUnitSummary, " 32. Roadway LOS                              ");
    const std::string name = input_path(s, kLosFile);
    wfree(u, kUnitSummary, "     file: ", fmt_a(name, kFullNameChars));

    // The groups are stored only once the whole file is read.
    auto read_groups = [&](FreeReader& in, netin::OptionalStop& at) {
        if (!netin::read_echoed_title(s, in, "     - LOS File name   :")) return false;
        int count = 0;
        if (at.failed(in, in.record(count))) return false;
        wfree(u, kUnitSummary, "     - Number of LOS entries  :", count);
        const bool cut = count > kMaxLosGroups;
        if (cut) {
            wfree(u, kUnitRunLog, " lnklos.dat:", count, " groups exceed the maximum",
                  kMaxLosGroups, ": the rest are not read");
            count = kMaxLosGroups;
        }
        LosReader             r{s, in};
        std::vector<LosGroup> groups;
        std::vector<bool>     given(kMaxLosGroups + 1, false);
        for (int records = 0; records < count; ++records) {
            LosGroup& g = groups.emplace_back();
            if (at.failed(in, r.read_group(g))) return false;
            if (!g.fits) continue;
            if (given[static_cast<std::size_t>(g.x)]) {
                // The second would replace the first unseen.
                wfree(u, kUnitRunLog, " lnklos.dat: group", g.x,
                      " is given twice - the second is skipped, line", in.line());
                optional_input_error(s);
                g.fits = false;
            }
            given[static_cast<std::size_t>(g.x)] = true;
        }
        if (!cut && !netin::records_end_at_count(s, in, at, kLosFile, kErrLosBeyond, count))
            return false;
        // The summaries list groups 1 to nlos: every group stored, whatever
        // its number, is among them.
        los.nlos = 0;
        for (const LosGroup& g : groups) {
            r.store(g);
            if (g.fits) los.nlos = std::max(los.nlos, g.x);
        }
        return true;
    };
    netin::OptionalFile f(name, kLosFile, kErrLosFile);
    f.opened = {"     a. LOS File provided", kUnitRunLog};
    f.absent = {"     - No LOS file specified        "};
    f.broken = {"     - LOS file not read whole (see the run log): no groups"};
    netin::read_optional(s, f, read_groups);
}

} // namespace velm
