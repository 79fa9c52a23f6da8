// Trace outputs of individual vehicles: the time-space records of probe-class
// 3 vehicles each second, and the subnetwork crossings of the links marked in
// "subnet.dat".
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/codes.h"
#include "core/reports/reports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace velm {

namespace {

inline constexpr int kTimeSpaceSlot = 30;
inline constexpr int kTimeSpaceProbe = 3; // probe class of the traced vehicles

inline constexpr const char* kSubnetFile = kFileSubnet;
inline constexpr const char* kSubnetOut = kFileSubnetTrace;
inline constexpr int         kErrSubnetRecord = 810710; // a record skipped
inline constexpr int         kErrSubnetFile = 810720;   // the file cannot be read whole
inline constexpr int         kSubnetFields = 9;         // integers of a crossing record
inline constexpr int         kErrSubnetBeyond = 810730; // a record beyond the count

// One free-format number of "subnet.dat", truncated to an integer.
ReadResult next_whole(FreeReader& in, int& v) {
    double d = 0.0;
    if (const ReadResult r = in.next(d); r != ReadResult::ok) return r;
    return truncate_to_int(d, v) ? ReadResult::ok : ReadResult::bad_data;
}

struct SubnetMark {
    int link = 0, zone = 0, type = 0;
};

// The marks of "subnet.dat" after its count, stored only once every record
// is read: a record that names a link the network does not code is refused
// with its line and link. The records kept in `kept`; false, with the line,
// when a record is not three numbers, the file ends before the last or a
// record follows it.
bool read_marks(Sim& s, FreeReader& in, netin::OptionalStop& at, int count, int& kept) {
    std::vector<SubnetMark> marks;
    for (int k = 1; k <= count; ++k) {
        SubnetMark m;
        in.start_record();
        ReadResult res = next_whole(in, m.link);
        if (res == ReadResult::ok) res = next_whole(in, m.zone);
        if (res == ReadResult::ok) res = next_whole(in, m.type);
        if (at.failed(in, res)) return false;
        if (!netin::link_coded(s, m.link)) {
            netin::record_refused(s, kSubnetFile, kErrSubnetRecord, k, in.line(),
                                  "link " + std::to_string(m.link) +
                                      " is not a link of the network");
            continue;
        }
        marks.push_back(m);
    }
    if (!netin::records_end_at_count(s, in, at, kSubnetFile, kErrSubnetBeyond, count)) return false;
    auto& sn = s.subnet;
    for (const SubnetMark& m : marks) {
        sn.subnetzn(m.link) = m.zone;
        sn.subnetty(m.link) = m.type;
    }
    kept = static_cast<int>(marks.size());
    return true;
}

} // namespace

void vehpos7(Sim& s, int t, int flag) {
    auto& u = s.units;
    if (flag == 1) {
        if (s.vehplot.timspc != 1 || slot_unused(s.filenam.files(kTimeSpaceSlot))) return;
        const std::string name = output_path(s, s.filenam.files(kTimeSpaceSlot));
        if (!u.open_write(kUnitTimeSpace, name)) output_not_written(s, name);
        return;
    }
    if (!u.is_open(kUnitTimeSpace)) return;
    const auto& l2 = s.link2;
    const auto& od = s.oddat;
    const auto& vp = s.vehplot;
    for (int i = 1; i <= l2.mlnum; ++i) {
        const int n = l2.ntqu(i);
        if (n <= 0 || s.link4.llength(i) < 0.0f) continue;
        for (int k = 1; k <= n; ++k) {
            const int car = s.vehicle.big(l2.nbqu(i) + k);
            if (od.probe(car) != kTimeSpaceProbe) continue;
            const int vid = s.vehindx.vehid(car);
            // Lanes are counted from the other side of the link in this file.
            const int lane = std::abs(s.link1.nulans(i)) - od.vlan(vid, 1) + 1;
            // Field by field: the short fields need no storage of their own.
            u.put(kUnitTimeSpace, fmt_i(t, 8));
            u.put(kUnitTimeSpace, fmt_i(car, 8));
            u.put(kUnitTimeSpace, fmt_i(od.vtyp(car), 4));
            u.put(kUnitTimeSpace, fmt_i(od.vehper2(car), 4));
            u.put(kUnitTimeSpace, fmt_f(kMetresPerKm * vp.trpdst(car, 1), 12, 2));
            u.put(kUnitTimeSpace, fmt_i(i, 5));
            u.put(kUnitTimeSpace, fmt_i(lane, 5));
            u.put(kUnitTimeSpace, fmt_f(vp.dis(vid, 1), 12, 2));
            u.put(kUnitTimeSpace, fmt_f(vp.spd(vid, 4), 10, 2));
            u.line(kUnitTimeSpace, fmt_f(vp.hdwy(vid, 1), 10, 2));
        }
    }
}

void rdsubnet(Sim& s, int mlnum) {
    auto& u = s.units;
    auto& sn = s.subnet;
    section_heading(u, kUnitSummary, " 18. Subnetwork Input File Processing ");
    // A run starts with no link traced: marks come from this run's file only.
    auto untraced = [&sn, mlnum] {
        sn.nsubnetl = 0;
        for (int l = 1; l <= std::clamp(mlnum, 0, kMaxLinks); ++l) sn.subnetzn(l) = -1;
        sn.subnetty.zero();
    };
    untraced();
    bool traced = false;
    auto read = [&](FreeReader& in, netin::OptionalStop& at) {
        std::string title;
        if (!in.text_line(title)) return false;
        wfree(u, kUnitSummary, "    - subnetwork file: ", fmt_a(title, kShortTitleChars));
        int count = 0;
        in.start_record();
        if (at.failed(in, next_whole(in, count))) return false;
        if (count < 0) {
            at.line = in.line();
            return false;
        }
        wfree(u, kUnitSummary, "    - number of links: ", count);
        int kept = 0;
        if (!read_marks(s, in, at, count, kept)) return false;
        const std::string out = output_path(s, kSubnetOut);
        if (!u.open_write(kUnitSubnet, out)) {
            output_not_written(s, out);
            untraced();
            return true; // read whole; the trace has nowhere to go
        }
        sn.nsubnetl = kept;
        traced = true;
        return true;
    };
    netin::OptionalFile f(input_path(s, kSubnetFile), kSubnetFile, kErrSubnetFile);
    netin::read_optional(s, f, read, untraced);
    wfree(u, kUnitSummary,
          traced ? "     - subnetwork file input completed "
                 : "     - subnetwork file not read in     ");
    wfree(u, kUnitSummary, "       ");
}

void wrsubnet(Sim& s, int t, int car, int o, int departure, int d, int l) {
    if (l < 1 || l > kMaxLinks) return;
    const int type = s.subnet.subnetty(l);
    if (std::abs(type) < 1 || !s.units.is_open(kUnitSubnet)) return;
    const int   fields[kSubnetFields] = {t, car, o, departure, d, l, type, 0, 0};
    std::string r;
    for (int v : fields) r += fmt_i(v, 8);
    s.units.line(kUnitSubnet, r);
}

} // namespace velm
