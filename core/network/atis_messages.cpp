// Traveller-information messages: the optional "atis_msg.dat" and the way
// routing lays the messages in force on the link times of a tree build.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/network/network.h"

#include <algorithm>
#include <array>

namespace velm {

namespace {

constexpr const char* kAtisFile = kFileAtis;
constexpr int         kErrAtisFile = 212510;   // the file cannot be read whole
// Values are truncated when stored. 1.257 is kept as 125 and read back as 1.25 by add_atis and the
// summary listing.
constexpr float       kValueScale = 100.0f;    // values are kept in hundredths
constexpr int         kErrAtisBeyond = 212520; // a message beyond the count

// Messages of the file, in file order, leaving out those that name no link of
// the table; false, with the line, when a record cannot be read.
bool read_messages(Sim& s, FreeReader& in, netin::OptionalStop& at) {
    auto& u = s.units;
    auto& am = s.atis_msg;
    if (!netin::read_echoed_title(s, in, "     - ATIS file name    :")) return false;
    int count = 0;
    if (at.failed(in, in.record(count))) return false;
    wfree(u, kUnitSummary, "     - Number of messages:", count);
    // Past the maximum, only the first kMaxAtisMessages records are read. The count check at the
    // end is then skipped, so the unread lines raise no kErrAtisBeyond.
    const bool cut = count > kMaxAtisMessages;
    if (cut) {
        wfree(u, kUnitRunLog, " ATIS Message stream error -", count, " messages exceed the maximum",
              kMaxAtisMessages, ": the rest are not read");
        optional_input_error(s);
        count = kMaxAtisMessages;
    }
    for (int rec = 1; rec <= count; ++rec) {
        std::array<float, 6> f{};
        in.start_record();
        for (float& v : f)
            if (at.failed(in, in.next(v))) return false;
        // A negative field 1 is only logged. The record is still kept.
        if (f[0] < 0.0f) wfree(u, kUnitRunLog, " ATIS Message stream error - Field 1");
        const int link = netin::trunc_sat(f[1]);
        // A record with a bad link is skipped without taking a number. Because of this, natismsg
        // and the message index can fall behind rec.
        if (link < 1 || link > kMaxLinks) {
            wfree(u, kUnitRunLog, " ATIS Message stream error - link", link, " is outside 1 to",
                  kMaxLinks, " - line", in.line(), " skipped");
            optional_input_error(s);
            continue;
        }
        const int i = ++am.natismsg;
        am.atismsg(i, 1) = link;
        am.atismsg(i, 2) = netin::trunc_sat(f[2]);
        am.atismsg(i, 3) = netin::trunc_sat(f[3]);
        am.atismsg(i, 4) = netin::trunc_sat(f[4]);
        am.atismsg(i, 5) = netin::trunc_sat(kValueScale * f[5]);
    }
    return cut || netin::records_end_at_count(s, in, at, kAtisFile, kErrAtisBeyond, count);
}

} // namespace

// The table is reset first, so a missing or refused file leaves no messages in force.
void rd_atis(Sim& s) {
    auto& u = s.units;
    auto& am = s.atis_msg;
    am.reset();
    netin::OptionalFile f(netin::open_file_section(s, " 34. ATIS Message Stream      ", kAtisFile),
                          kAtisFile, kErrAtisFile);
    f.opened = {"     a. ATIS Message Stream provided", kUnitRunLog};
    f.absent = {"     - No ATIS Messages specified        "};
    f.broken = {"     - ATIS message file not read whole (see the run log): no messages"};
    const auto r = netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_messages(s, in, at); },
        [&] { am.reset(); });
    // The message listing goes to the summary only after a complete read.
    if (r != netin::OptionalRead::complete) return;
    for (int i = 1; i <= am.natismsg; ++i) {
        std::string l = "     - msg: " + fmt_i(i, 6) + " - ";
        for (int k = 1; k <= 4; ++k) l += fmt_i(am.atismsg(i, k), 8);
        l += fmt_f(static_cast<float>(am.atismsg(i, 5)) / kValueScale, 8, 2);
        u.line(kUnitSummary, l);
    }
}

void add_atis(Sim& s, int t, Array1<float>& lnktime) {
    const auto& am = s.atis_msg;
    // The clamp keeps the loop inside the table even if natismsg was never set in range.
    const int   n = std::clamp(am.natismsg, 0, kMaxAtisMessages);
    for (int i = 1; i <= n; ++i) {
        // A message applies from its start time up to, but not including, its end time. With start
        // 300 and end 600, it applies for t = 300 through 599.
        if (t < am.atismsg(i, 2) || t >= am.atismsg(i, 3)) continue;
        const int link = am.atismsg(i, 1);
        if (link < lnktime.lo() || link > lnktime.hi()) continue;
        const float v = static_cast<float>(am.atismsg(i, 5)) / kValueScale;
        // Messages act in file order on the same link time. Starting from 10, an add of 2 followed
        // by a scale of 1.5 gives 18. The same two messages in the other order give 17. A later
        // set overrides everything before it.
        switch (am.atismsg(i, 4)) {
        case kAtisSet:
            lnktime(link) = v;
            break;
        case kAtisAdd:
            lnktime(link) += v;
            break;
        case kAtisScale:
            lnktime(link) *= v;
            break;
        default:
            break; // other types have no effect
        }
    }
}

} // namespace velm
