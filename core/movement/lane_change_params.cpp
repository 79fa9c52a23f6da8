// The optional lane-change parameter file "lanechange.dat": a title line and
// ten values in free format. A file that ends early or holds something that
// is not a number is an error of its own, counted, and none of its values is
// used (every one of them then keeps its default, so no value escapes the
// range checks). Values outside their ranges are fatal input errors.
#include "core/movement/lane_change_params.h"

#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/movement/movement.h"

#include <algorithm>
#include <string>

namespace velm {

namespace {

constexpr const char* kLaneChangeFile = kFileLaneChange;
constexpr int         kErrLaneChangeFile = 412710; // the file cannot be read whole

struct RangeCheck {
    int         index; // wvedat entry
    float       low, high;
    const char* message;
};

constexpr RangeCheck kRanges[] = {
    {1, 5.0f, 15.0f, "ERROR: Hardwall factor out of range (5 to 15)"},
    {2, 5.0f, 15.0f, "ERROR: Softwall factor out of range (5 to 15)"},
    {3, 0.0f, 0.5f, "ERROR: Relative inertia out of range (0.0 to 0.5)"},
    {4, 0.0f, 15.0f, "ERROR: Absolute inertia out of range (0 to 15)"},
    {5, 5.0f, 25.0f, "ERROR: Inertia cap out of range (5 to 25)"},
};
constexpr RangeCheck kLaterRanges[] = {
    {6, 1.0f, 5.0f, "ERROR: Lane change duration out of range (1 to 5)"},
    {7, 0.0f, 0.05f, "ERROR: Rel. lane change bias out of range (0 to .05)"},
    {8, 0.0f, 2.0f, "ERROR: Abs. lane change bias out of range (0 to 2)"},
};

bool out_of_range(float v, const RangeCheck& c) {
    // A value that is not a number fails its check as well.
    return !(v >= c.low && v <= c.high);
}

} // namespace

int check_lane_change_params(Sim& s) {
    const auto& w = s.wvedat.wvedat;
    int         failed = 0;
    auto        fail = [&](const char* message) {
        wfree(s.units, kUnitRunLog, message);
        s.errcount.errt1 += 1;
        ++failed;
    };
    for (const RangeCheck& c : kRanges)
        if (out_of_range(w(c.index), c)) fail(c.message);
    if (w(4) > w(5)) fail("ERROR: Inertia cap less than abasolute inertia");
    for (const RangeCheck& c : kLaterRanges)
        if (out_of_range(w(c.index), c)) fail(c.message);
    return failed;
}

void rdwvedat(Sim& s) {
    auto& u = s.units;
    section_heading(u, kUnitSummary, " 27. Lane Change Data Customization ");
    s.wvedat.reset();

    // The input directory (its first lpath characters) in front of the name.
    std::string name = s.filenam.path1.substr(
        0, static_cast<std::size_t>(
               std::clamp(s.pathnam.lpath[1], 0, static_cast<int>(s.filenam.path1.size()))));
    name.append(kLaneChangeFile);
    netin::OptionalFile f(name, kLaneChangeFile, kErrLaneChangeFile);
    f.opened = {"    - Lane change customization file opened "};
    f.complete = {"    - Input of lane change data complete "};
    f.absent = {"    - Lane change parameters set to defaults "};
    const auto read = netin::read_optional(
        s, f,
        [&](FreeReader& in, netin::OptionalStop& at) {
            std::string title;
            if (!in.text_line(title)) return false;
            u.line(kUnitSummary,
                   free_line("    - Lane change customization file name: ") +
                       fmt_a(title.substr(0, std::min(title.size(),
                                                      static_cast<std::size_t>(kShortTitleChars))),
                             kShortTitleChars));
            in.start_record();
            for (int k = 1; k <= kLaneChangeValues; ++k) {
                float v = 0.0f;
                if (at.failed(in, in.next(v))) return false;
                s.wvedat.wvedat(k) = v;
            }
            return true;
        },
        [&s] { s.wvedat.reset(); });
    if (read == netin::OptionalRead::complete) check_lane_change_params(s);
    wfree(u, kUnitSummary, "     ");
}

} // namespace velm
