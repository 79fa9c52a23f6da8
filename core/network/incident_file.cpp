// The incident file (master slot 5): incidents that block lanes of one link
// during a time window, and their checks against the links and the horizon.
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/record_count.h"
#include "core/base/required_file.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/network/network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

// Slot of the incident file in the run's file list; it selects the title read, the file name
// quoted for a record past the count, and the filuse flag that read5 sets.
constexpr int   kIncidentSlot = 5;
constexpr float kShortSection = 0.25f; // km: the short layout blocks the link's last 250 m
// Values per record. The short layout holds number, link, lanes blocked, start and end. The long
// layout holds number, link, start and end location, start and end time, and a lane code.
constexpr int   kShortValues = 5;
constexpr int   kLongValues = 7;
constexpr int   kLaneClosed = 1;         // lane-code digit of a closed lane
constexpr float kDigitShare = 0.1f;      // share of a lane blocked per digit 2..9
constexpr int   kTimeRangeCode = 151142; // start, end or duration beyond whole seconds

// stage starts at kReadOpen and becomes kReadComplete only once every record and the end-of-file
// check have passed; line holds the line of the record being checked, for the messages.
struct IncidentReader {
    Sim&        s;
    FreeReader& in;
    int         stage = kReadOpen;
    int         line = 0;

    // Writes the code and detail to the run log and returns false, so a check can return it
    // directly; it does not count the error itself.
    template <class... T> bool fatal(int code, const T&... detail) {
        wfree(s.units, kUnitRunLog, "Input File 5  Error ", code);
        wfree(s.units, kUnitRunLog, detail...);
        return false;
    }
    bool read_all();
    bool record(bool long_layout);
    bool time_window(int k, float start, float end);
};

// Start and end are stored in whole seconds and the duration is their
// difference: all three must fit the integer fields.
bool IncidentReader::time_window(int k, float start, float end) {
    // Both times are truncated toward zero: 12.7 s and 99.9 s are stored as 12 and 99.
    const double t0 = std::trunc(static_cast<double>(start));
    const double t1 = std::trunc(static_cast<double>(end));
    if (!netin::whole_fits(t0) || !netin::whole_fits(t1) || t1 - t0 > netin::kWholeLimit)
        return fatal(kTimeRangeCode, " Incident ", k, " time window ", start, " to ", end,
                     " s does not fit in whole seconds ");
    s.incident.stinc(k) = static_cast<int>(t0);
    s.incident.eninc(k) = static_cast<int>(t1);
    return true;
}

// Reads the title, then the signed count, then exactly that many records; any further record is
// fatal.
bool IncidentReader::read_all() {
    auto&  inc = s.incident;
    Units& u = s.units;

    if (!netin::read_title(s, in, kIncidentSlot, " 5. Open Incident Data File:",
                           {kShortTitleChars, "     - ", kWideTitleEchoChars}, stage, line))
        return false;

    int count = 0; // the reader never gives INT_MIN, so -count is defined
    if (in.record(count) != ReadResult::ok) return false;
    // The sign of the count picks the layout for every record: -3 means three records of seven
    // values each.
    const bool long_layout = count < 0;
    inc.nminc = count < 0 ? -count : count;
    wfree(u, kUnitSummary, "     - number of incidents  =", inc.nminc);
    inc.mainc = 0;
    if (inc.nminc > kMaxIncidents)
        return fatal(151010, "Number of incidents listed ", inc.nminc,
                     " Exceeds permitted number of ", kMaxIncidents);

    for (int i = 1; i <= inc.nminc; ++i)
        if (!record(long_layout)) {
            // At end of file the shortfall is reported with the records completed: with a count of
            // 4, a failure on record 3 reports 2.
            if (in.at_end_of_file()) netin::ends_before_count(s, inc.nminc, i - 1, "incidents");
            return false;
        }
    if (const auto extra = netin::record_beyond_count(in)) {
        line = extra->line;
        return fatal(151020,
                     netin::beyond_count_text(s.filenam.files(kIncidentSlot), inc.nminc, *extra));
    }
    stage = kReadComplete;
    return true;
}

// Reads one record, checks it and stores it under its own incident number, so records may come in
// any order.
bool IncidentReader::record(bool long_layout) {
    auto&       inc = s.incident;
    const auto& llength = s.link4.llength;
    // One-based: element 0 is unused, so f[j] is the j-th value of the record.
    float       f[kLongValues + 1] = {};
    in.start_record();
    // The record about to be read begins on the line after the last one consumed.
    line = in.line() + 1;
    for (int j = 1; j <= (long_layout ? kLongValues : kShortValues); ++j)
        if (in.next(f[j]) != ReadResult::ok) return false;

    const int k = netin::trunc_sat(f[1]);
    if (k > kMaxIncidents)
        return fatal(151110, "Incident ", k, " line number  ", line, " exceeds maximum number ",
                     kMaxIncidents);
    if (k < 1)
        return fatal(151120, "Incident number ", k, " on line number ", line,
                     " is less than 1 and illegal ");
    // read5 fills lninc with kIncidentUnused beforehand, so any other value means the number was
    // already read.
    if (inc.lninc(k) != kIncidentUnused)
        return fatal(151130, "Duplicate incident number  ", k, " line number  ", line);

    // The range is checked on the float before truncation, so 0.5 is refused rather than read as
    // link 0.
    const float v = f[2];
    if (v < 1.0f)
        return fatal(151140, "Incident number: ", k, " is coded on link: ", v,
                     " which does not exist");
    if (v > static_cast<float>(kMaxLinks))
        return fatal(151150, "Incident number: ", k, " is coded on link: ", v,
                     " which does not exist");
    const int l = netin::trunc_sat(v);
    const int lanes = std::abs(s.link1.nulans(l));

    // Short layout: the link must have a length and lanes, and the given lanes blocked are spread
    // evenly. For example, 2 on a 4-lane link stores 0.5 in every lane entry.
    if (!long_layout) {
        if (llength(l) <= 0 || lanes == 0)
            return fatal(151150, "Incident number: ", k, " is coded on link: ", l,
                         " which does not exist");
        inc.lninc(k) = l;
        if (!time_window(k, f[4], f[5])) return false;
        // A link shorter than the section is blocked from its upstream end.
        inc.inclng(k, 1) = std::max(0.0f, llength(l) - kShortSection);
        inc.inclng(k, 2) = llength(l);
        for (int j = 1; j <= kMaxLinkLanes; ++j) inc.lane(k, j) = f[3] / static_cast<float>(lanes);
    } else {
        // Long layout: both locations must lie within 0 and the link length, with start not after
        // end.
        inc.lninc(k) = l;
        const float S = f[3], E = f[4];
        if (S < 0)
            return fatal(151132, " Incident", k, " start location is  ", S, " is less than  ",
                         0.0f);
        if (S > llength(l))
            return fatal(151133, " Incident ", k, " start location is  ", S, " is greater than  ",
                         llength(l));
        inc.inclng(k, 1) = S;
        if (E < 0)
            return fatal(151132, " Incident ", k, " end location is  ", E, " is less than  ", 0.0f);
        if (E > llength(l))
            return fatal(151133, " Incident ", k, " end location is  ", E, " is greater than  ",
                         llength(l));
        inc.inclng(k, 2) = E;
        if (S > E)
            return fatal(151134, " Incident ", k, " start location is  ", S,
                         " is after its end location ", E);
        if (!time_window(k, f[5], f[6])) return false;

        // Lane j takes digit j of the code counted from the right.
        const double code = std::round(static_cast<double>(f[7]));
        if (code < 0)
            return fatal(151137, " Incident ", k, " on link ", l, " has the lane code ", f[7],
                         " which is negative ");
        // Example: code 1201 on a 4-lane link gives lane 1 closed (-1), lane 2 open (0), lane 3 at
        // -0.2 and lane 4 closed. A nonzero digit on a lane the link lacks is fatal, and digits
        // past kMaxLinkLanes are never read.
        double place = 1;
        for (int j = 1; j <= kMaxLinkLanes; ++j, place *= 10) {
            const int digit = static_cast<int>(std::fmod(std::trunc(code / place), 10.0));
            if (digit >= 1 && j > lanes)
                return fatal(151136, " Incident ", k, " on link ", l, " impacts lane ", j,
                             " which does not exist ");
            inc.lane(k, j) = digit == 0             ? 0.0f
                             : digit == kLaneClosed ? -1.0f
                                                    : -kDigitShare * static_cast<float>(digit);
        }
    }

    // Compared in whole seconds: 100.2 and 100.9 both become 100, so the record is refused.
    if (inc.stinc(k) >= inc.eninc(k))
        return fatal(151140, " End of incident ", inc.eninc(k), " preceeds ", "start of incident ",
                     inc.stinc(k));
    inc.tminc(k) = inc.eninc(k) - inc.stinc(k);
    // mainc is the highest incident number stored; checkinc walks only up to it.
    inc.mainc = std::max(inc.mainc, k);
    return true;
}

} // namespace

// filuse stays 0 unless the whole file is read; lninc is marked unused first so that duplicates
// and gaps can be told apart.
void read5(Sim& s, const std::string& filnam) {
    section_banner(s.units);
    s.pathnam.filuse[kIncidentSlot] = 0;
    s.incident.lninc.fill(kIncidentUnused);

    // Only the first kOpenNameChars characters of the given name are used.
    const std::string name = netin::first_chars(filnam, kOpenNameChars);
    if (netin::read_required_by<IncidentReader>(s, {kIncidentSlot, name, input_path(s, name)},
                                                false))
        s.pathnam.filuse[kIncidentSlot] = 1;
}

// Times past the horizon are counted errors but not fatal; a link outside the table or without
// length is fatal and ends the check at that incident.
void checkinc(Sim& s) {
    const auto& inc = s.incident;
    const int   horizon = s.set1.simtim1;
    // Every finding adds to numerr; only fatal ones also add to errt1.
    auto        finding = [&s](bool fatal, int code, const auto&... detail) {
        wfree(s.units, kUnitRunLog, "Input File 5  Error ", code);
        wfree(s.units, kUnitRunLog, detail...);
        wfree(s.units, kUnitRunLog, " ");
        ++s.errcount.numerr;
        if (fatal) ++s.errcount.errt1;
    };
    for (int i = 1; i <= std::min(inc.mainc, kMaxIncidents); ++i) {
        const int l = inc.lninc(i);
        if (l == kIncidentUnused) continue;
        if (inc.stinc(i) > horizon)
            finding(false, 152220, "The incident on link ", l,
                    " begins after the simulation has ended.");
        if (inc.eninc(i) > horizon)
            finding(false, 152240, "The incident on link ", l,
                    " continues after the simulation has ended.");
        // A link number outside the table is reported rather than looked up.
        if (l < 1 || l > kMaxLinks) {
            finding(true, 152300, "Link ", l, " :on which incident ", "number ", i,
                    " was specified: does not exist.");
            return;
        }
        if (s.link4.llength(l) <= 0) {
            finding(true, 152320, "Link ", l, " :on which incident ", "number ", i,
                    " was specified: does not exist.");
            return;
        }
    }
}

} // namespace velm
