// The optional "plt_dsp.dat": per link, the driver-dispersion factors of the
// free speed, the speed at capacity and the capacity.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/network/network.h"

#include <vector>

namespace velm {

namespace {

constexpr const char* kDispersionFile = kFileDispersion;
constexpr float       kDispersionMarker = 1000.0f;   // pltdsp(l, 4); nothing reads it
constexpr int         kErrDispersionFile = 212430;   // the file cannot be read whole
constexpr int         kErrDispersionBeyond = 212431; // a record beyond the count

// Movement divides the free-flow time of the link by 1 + 3p of the first
// factor; a p that makes that zero or negative gives no usable time.
bool usable_first_factor(float p) {
    return 1.0f + 3.0f * p > 0.0f;
}

struct Factors {
    int   l = 0;
    float f1 = 0.0f, f2 = 0.0f, f3 = 0.0f;
};

// The factors are stored only once the whole file is read.
bool read_factors(Sim& s, FreeReader& in, netin::OptionalStop& at) {
    auto& u = s.units;
    if (!netin::read_echoed_title(s, in, "     - Platoon Dispersion Data file:")) return false;
    int count = 0;
    if (at.failed(in, in.record(count))) return false;
    wfree(u, kUnitSummary, "      - Number of Platoon Disp Fact:", count);
    std::vector<Factors> kept;
    for (int i = 1; i <= count; ++i) {
        Factors r;
        if (at.failed(in, in.record(r.l, r.f1, r.f2, r.f3))) return false;
        if (r.l < 1 || r.l > kMaxLinks) {
            wfree(u, kUnitRunLog, " plt_dsp.dat: link", r.l, " is outside 1 to", kMaxLinks,
                  " - line", in.line(), " skipped");
            optional_input_error(s);
            continue;
        }
        if (!usable_first_factor(r.f1)) {
            wfree(u, kUnitRunLog, " plt_dsp.dat: link", r.l, " free-speed factor", r.f1,
                  " would give drivers no speed - line", in.line(), " skipped");
            optional_input_error(s);
            continue;
        }
        kept.push_back(r);
    }
    if (!netin::records_end_at_count(s, in, at, kDispersionFile, kErrDispersionBeyond, count))
        return false;
    auto& p = s.link4.pltdsp;
    for (const Factors& r : kept) {
        p(r.l, 1) = r.f1;
        p(r.l, 2) = r.f2;
        p(r.l, 3) = r.f3;
        u.line(kUnitSummary,
               fmt_i(r.l, 5) + fmt_f(r.f1, 8, 3) + fmt_f(r.f2, 8, 3) + fmt_f(r.f3, 8, 1));
    }
    return true;
}

} // namespace

void rdpltdsp(Sim& s) {
    auto& u = s.units;
    netin::open_section(u, " 19. Platoon dispersion customization ");
    for (int l = 1; l <= kMaxLinks; ++l) s.link4.pltdsp(l, 4) = kDispersionMarker;

    netin::OptionalFile f(input_path(s, kDispersionFile), kDispersionFile, kErrDispersionFile);
    f.opened = {"     a. Platoon Dispersion Data File    ", kUnitRunLog};
    f.complete = {"       - platoon dispersion file completed "};
    f.absent = {"       - no platoon dispersion file completed"};
    f.broken = {"       - platoon dispersion file not read whole (see the run log): none used"};
    netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_factors(s, in, at); });
}

} // namespace velm
