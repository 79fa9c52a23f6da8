// Maximum speed per vehicle class from the optional "mxvehspd.dat".
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/demand/demand.h"
#include "core/demand/demand_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"

#include <string>

namespace velm {

namespace {

constexpr const char* kCapsFile = kFileClassSpeeds;
constexpr int         kErrCapsFile = 310410;  // the file cannot be read whole
constexpr int         kErrCapsValue = 310420; // a cap outside 1..kNoSpeedCap
// A cap of 0 or below would stop the class for good, or drive it backwards.
constexpr netin::Range kCapRange{"maximum speed", 1.0, kNoSpeedCap, "km/h"};

// The five caps, stored only when all five are read and within their range.
bool read_caps(Sim& s, FreeReader& r, netin::OptionalStop& at) {
    auto&       u = s.units;
    std::string title;
    if (!r.text_line(title)) return false;
    wfree(u, kUnitSummary, "     - max vehicle speed file : ",
          std::string(trim_right(title.substr(0, kShortTitleChars))));
    int caps[kClasses] = {};
    r.start_record();
    for (int& c : caps)
        if (at.failed(r, r.next(c))) return false;
    for (int c = 1; c <= kClasses; ++c)
        if (const std::string why = kCapRange.refuses(caps[c - 1]); !why.empty()) {
            wfree(u, kUnitRunLog, " " + std::string(kCapsFile) + " Error", kErrCapsValue, "at line",
                  r.line(),
                  " - class " + std::to_string(c) + " " + why + "; every class is unrestricted");
            optional_input_error(s);
            at.reported = true;
            return false;
        }
    for (int c = 1; c <= kClasses; ++c) s.mxvehspd.mspvh(c) = caps[c - 1];
    for (int c = 1; c <= kClasses; ++c)
        wfree(u, kUnitSummary, "    - Max. speed veh type:", c, " =", s.mxvehspd.mspvh(c));
    return true;
}

} // namespace

void rdmxvhsp(Sim& s) {
    auto& u = s.units;
    section_heading(u, kUnitSummary, " 31. Max Vehicle Speed - inputs  ");
    s.mxvehspd.reset();
    netin::OptionalFile f(input_path(s, kCapsFile), kCapsFile, kErrCapsFile);
    f.opened = {"     - max vehicle speed   file opened "};
    f.complete = {"     - input of maximum vehicle speed complete "};
    f.absent = {"     - vehicle type speeds unrestricted "};
    netin::read_optional(
        s, f, [&s](FreeReader& in, netin::OptionalStop& at) { return read_caps(s, in, at); });
    wfree(u, kUnitSummary, "     ");
}

} // namespace velm
