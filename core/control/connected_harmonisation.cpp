// Connected-vehicle speed harmonisation: on each controlled link, connected
// vehicles in the middle zone drive no faster than a speed commanded by a
// sliding-mode law that steers the mean speed of the connected vehicles on the
// link ahead towards its speed at capacity while that link's density is in
// the band. A command above what car following allows is not followed: the
// vehicle would close in on its leader.
// Each controlled-link pair keeps its own band test and error integral; the
// command is worked out once per pair and tick, when the speed update reaches
// the controlled link.
#include "core/base/errors.h" // output_not_written
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/control/control.h"
#include "core/control/highway_harmonisation.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velm {

namespace {

constexpr const char* kCvFile = kFileConnectedHarmonisation;
constexpr const char* kCvEcho = kFileConnectedEcho;
constexpr const char* kNoCvFile = "     - No High way speed harmonization (SpdHarmHw) file input";
// s: ten days, far beyond any run, and its ticks always a whole number.
constexpr float kMaxInterval = 864000.0f;

// The echo file's lines; none when the file could not be created.
template <class... T> void echo(Sim& s, const T&... items) {
    if (s.units.is_open(kUnitCvEcho)) wfree(s.units, kUnitCvEcho, items...);
}

// Every fault of the file is one counted run-log line; none of it is used.
void log_refused(Sim& s, int code, int line, const std::string& what) {
    wfree(s.units, kUnitRunLog, kCvFile, " Error", code, "at line", line,
          "- " + what + "; connected-vehicle speed harmonisation is off");
    optional_input_error(s);
}

// A link the law can work on: on the network, with lanes and a relation.
bool usable_link(const Sim& s, int l) {
    if (l < 1 || l > std::min(s.link2.mlnum, kMaxLinks) || !(s.link4.llength(l) > 0.0f))
        return false;
    const auto& spdvol = s.link1.spdvol;
    return s.link1.nulans(l) != 0 && spdvol(l, sv::kFreeSpeed) > 0.0f &&
           spdvol(l, sv::kJamDensity) > 0.0f;
}

// The parameter records; false with the run-log line when one is short, not
// numeric or out of range. A value out of range is named with the line it
// stands on.
bool read_parameters(Sim& s, FreeReader& in) {
    auto&      c = s.spdharmhw;
    ReadResult r = ReadResult::ok;
    // The next value of the record; `line` takes the line it stood on.
    auto next = [&](auto& v, int* line = nullptr) {
        if (r == ReadResult::ok) r = in.next(v);
        if (line != nullptr) *line = in.line();
    };
    int active_line = 0, interval_line = 0, constant_line = 0, pairs_line = 0, classes_line = 0;
    in.start_record();
    next(c.active_spdharmhw, &active_line);
    next(c.spdharmhw_interval, &interval_line);
    next(c.spdharmhw_distanceratio);
    next(c.spdharmhw_max_distancerange);
    if (r == ReadResult::ok)
        echo(s, c.active_spdharmhw, c.spdharmhw_interval, c.spdharmhw_distanceratio,
             c.spdharmhw_max_distancerange);
    if (r == ReadResult::ok) in.start_record();
    for (float* v : {&c.eta, &c.k_rt, &c.landa, &c.distrlow, &c.distrhigh}) next(*v);
    next(c.a_constant, &constant_line);
    if (r == ReadResult::ok) echo(s, c.eta, c.k_rt, c.landa, c.distrlow, c.distrhigh, c.a_constant);
    if (r == ReadResult::ok) r = in.record(c.spdharmhw_lowctrlbnd, c.spdharmhw_highctrlbnd);
    if (r == ReadResult::ok) echo(s, c.spdharmhw_lowctrlbnd, c.spdharmhw_highctrlbnd);
    if (r == ReadResult::ok) in.start_record();
    next(c.nctrdlinks, &pairs_line);
    next(c.cv_classes, &classes_line);
    if (r != ReadResult::ok) {
        log_refused(s, kErrCvHeader, in.stopped_at(r), "parameters short or not numeric");
        return false;
    }
    echo(s, c.nctrdlinks, c.cv_classes);
    const auto refused = [&s](int line, const std::string& why) {
        log_refused(s, kErrCvHeader, line, why);
        return false;
    };
    // The first value switches the strategy: 1 on, 0 off; the file is read
    // and checked either way.
    if (c.active_spdharmhw != 0 && c.active_spdharmhw != 1)
        return refused(active_line,
                       free_line("switch", c.active_spdharmhw, "is neither 1 (on) nor 0 (off)"));
    if (!(c.spdharmhw_interval <= kMaxInterval))
        return refused(interval_line, free_line("interval", c.spdharmhw_interval, "s is beyond",
                                                kMaxInterval, "s"));
    if (!(c.spdharmhw_interval >= kSecondsPerTick))
        return refused(interval_line, free_line("interval", c.spdharmhw_interval, "s is below",
                                                kSecondsPerTick, "s (one tick)"));
    if (c.nctrdlinks < 0 || c.nctrdlinks > kMaxLinks)
        return refused(pairs_line,
                       free_line("pair count", c.nctrdlinks, "is outside 0 to", kMaxLinks));
    if (c.a_constant == 0.0f) return refused(constant_line, "the density constant is 0");
    if (!(c.cv_classes >= 0.0f && c.cv_classes < 100000.0f))
        return refused(classes_line,
                       free_line("class code", c.cv_classes, "is not a code of five digits"));
    return true;
}

bool read_pairs(Sim& s, FreeReader& in) {
    auto& c = s.spdharmhw;
    c.spdharmhw_ctrdlk_matrix.zero();
    c.pair_of_link.zero();
    for (int i = 1; i <= c.nctrdlinks; ++i) {
        int        from = 0, ahead = 0;
        ReadResult r = in.record(from, ahead);
        if (r != ReadResult::ok) {
            log_refused(s, kErrCvPair, in.stopped_at(r), "pairs short or not numeric");
            return false;
        }
        if (!usable_link(s, from) || !usable_link(s, ahead)) {
            log_refused(s, kErrCvPair, in.line(), "a pair names a link the network does not have");
            return false;
        }
        echo(s, from, ahead);
        c.spdharmhw_ctrdlk_matrix(i, 1) = from;
        c.spdharmhw_ctrdlk_matrix(i, 2) = ahead;
        if (c.pair_of_link(from) == 0) c.pair_of_link(from) = i;
    }
    if (const auto extra = netin::record_beyond_count(in)) {
        netin::refuse_beyond_count(s, kCvFile, kErrCvBeyond, c.nctrdlinks, *extra);
        return false;
    }
    return true;
}

void class_digits(Sim& s) {
    auto&        c = s.spdharmhw;
    const double code = static_cast<double>(c.cv_classes) + 0.5;
    double       place = 10000.0;
    for (int k = 1; k <= kClasses; ++k, place /= 10.0)
        c.cv_digit[k] = static_cast<int>(std::fmod(std::trunc(code / place), 10.0));
    echo(s, "-----------------------------------------");
    echo(s, "CV Classes");
    echo(s, c.cv_digit[1], c.cv_digit[2], c.cv_digit[3], c.cv_digit[4], c.cv_digit[5]);
    if (c.cv_digit[1] + c.cv_digit[2] + c.cv_digit[3] + c.cv_digit[4] + c.cv_digit[5] == 0)
        wfree(s.units, kUnitConsole,
              " Error in input_SpdHarmHw.dat: SH on HW is not activated (00000), Please specify "
              "CV class, e.g., 10000");
    echo(s, "-----------------------------------------");
}

int control_period(const mod_spdharmhw& c) {
    return std::max(1, static_cast<int>(kTicksPerSecond * c.spdharmhw_interval));
}

// Mean speed (km/h) of the connected vehicles on link n from the link's
// distance and time sums, weighted by the class digits; false when no
// connected vehicle is there.
bool connected_speed(const Sim& s, int n, float& ul) {
    const auto& c = s.spdharmhw;
    int         count[kClasses + 1] = {};
    const int   base = s.link2.nbqu(n);
    for (int j = 1; j <= s.link2.ntqu(n); ++j) {
        const int vt = s.oddat.vtyp(s.vehicle.big(base + j));
        if (vt >= 1 && vt <= kClasses) ++count[vt];
    }
    float weight = 0.0f, sum = 0.0f;
    for (int vt = 1; vt <= kClasses; ++vt) {
        const float w = static_cast<float>(c.cv_digit[vt] * count[vt]);
        if (w == 0.0f) continue;
        const float tm = s.delay.tllink(n, vt, 2);
        const float r = tm > 0.0f ? kKmhPerMps * s.delay.tllink(n, vt, 1) / tm : 0.0f;
        weight += w;
        sum += w * r;
    }
    if (!(weight > 0.0f)) return false;
    ul = sum / weight;
    return true;
}

} // namespace

void rd_spdharmhw(Sim& s) {
    auto& c = s.spdharmhw;
    auto& u = s.units;
    c = mod_spdharmhw{};
    // The echo goes to a file of its own in the output folder.
    auto read = [&](FreeReader& in, netin::OptionalStop& at) {
        const std::string echo_name = output_path(s, kCvEcho);
        if (!u.open_write(kUnitCvEcho, echo_name)) output_not_written(s, echo_name);
        std::string title;
        bool        ok = in.text_line(title);
        if (!ok)
            log_refused(s, kErrCvHeader, 1, "no title line");
        else
            echo(s, netin::first_chars(title, kShortTitleChars));
        ok = ok && read_parameters(s, in) && read_pairs(s, in);
        if (ok) class_digits(s);
        if (ok && c.active_spdharmhw == 0)
            wfree(
                u, kUnitRunLog,
                " " + std::string(kCvFile) +
                    ": its first value is 0 (off) - connected-vehicle speed harmonisation is off");
        at.reported = !ok;
        return ok;
    };
    const netin::OptionalFile f(input_path(s, kCvFile), kCvFile);
    const auto                r = netin::read_optional(s, f, read, [&s, &c] {
        c.active_spdharmhw = 0;
        c.nctrdlinks = 0;
        c.pair_of_link.zero();
        echo(s, kNoCvFile);
    });
    if (r == netin::OptionalRead::absent) {
        wfree(u, kUnitRunLog, kNoCvFile);
        return;
    }
    echo(s, "     ");
    u.close(kUnitCvEcho);
}

int spdharmhw_link_tick(Sim& s, int l) {
    auto& c = s.spdharmhw;
    if (c.active_spdharmhw != 1 || l < 1 || l > kMaxLinks) return 0;
    const int p = c.pair_of_link(l);
    if (p == 0) return 0;
    const int period = control_period(c);
    const int t10 = s.control.t10;
    if (t10 < period) return 0;
    if (t10 == period) {
        c.flag_under_ctrl(p) = 0;
        c.sum_error_spdharmhw(p) = 0.0f;
    }
    c.has_command(p) = 0;
    const int   n = c.spdharmhw_ctrdlk_matrix(p, 2);
    const auto& spdvol = s.link1.spdvol;
    const float kj = spdvol(n, sv::kJamDensity), uf = spdvol(n, sv::kFreeSpeed),
                ub = spdvol(n, sv::kCapacitySpeed);
    const float c1 = spdvol(n, sv::kC1), c2 = spdvol(n, sv::kC2), c3 = spdvol(n, sv::kC3);
    const float len_n = s.link4.llength(n);
    const float ka = static_cast<float>(s.link2.ntqu(n)) / len_n;
    const float kc = static_cast<float>(s.link2.ntqu(l)) / s.link4.llength(l);
    const bool  control_tick = t10 % period == 0;
    if (control_tick) {
        const float ka_lane = ka / static_cast<float>(std::abs(s.link1.nulans(n)));
        c.flag_under_ctrl(p) =
            ka_lane >= c.spdharmhw_lowctrlbnd * kj && ka_lane <= c.spdharmhw_highctrlbnd * kj;
        if (c.flag_under_ctrl(p) == 0) c.sum_error_spdharmhw(p) = 0.0f;
    }
    if (c.flag_under_ctrl(p) == 0) return p;
    float ul = 0.0f;
    if (!connected_speed(s, n, ul) || !(ul < uf)) return p;
    const float gap = uf - ul;
    const float h = c1 + c3 * ul + c2 / gap;
    const float alfa = -(c2 + c3 * gap * gap) / (gap * gap * h * h);
    if (!(alfa != 0.0f) || !std::isfinite(alfa)) return p;
    const float g = (c.a_constant * kc) / (len_n * alfa);
    if (!(g != 0.0f) || !std::isfinite(g)) return p;
    const float e = ub - ul;
    if (control_tick) c.sum_error_spdharmhw(p) += (c.spdharmhw_interval / kSecondsPerHour) * e;
    const float sl = e + c.landa * c.sum_error_spdharmhw(p);
    const float sg = sl > 0.0f ? 1.0f : -1.0f;
    const float f = -(c.a_constant * ka * ul) / (len_n * alfa);
    const float dl = c.distrlow * g, du = c.distrhigh * g;
    const float dd = (du + dl) / 2.0f, df = (du - dl) / 2.0f;
    const float cmd = (-f - c.eta * sg - c.k_rt * sl - c.landa * e - (dd - df * sg)) / g;
    if (!std::isfinite(cmd)) return p;
    c.spdharmhw_control_speed(p) = std::clamp(cmd, 0.0f, std::max(0.0f, spdvol(l, sv::kFreeSpeed)));
    c.has_command(p) = 1;
    return p;
}

float fun_spdharmhw(const Sim& s, int p, int l, float snew, float d, int vt) {
    const auto& c = s.spdharmhw;
    if (p == 0 || c.has_command(p) == 0) return snew;
    if (vt < 1 || vt > kClasses || c.cv_digit[vt] != 1) return snew;
    const float lm = kMetresPerKm * s.link4.llength(l);
    const float h = std::min(lm * c.spdharmhw_distanceratio, c.spdharmhw_max_distancerange);
    const float x = lm - d;
    if (x < lm / 2.0f - h || x > lm / 2.0f + h) return snew;
    return c.spdharmhw_control_speed(p);
}

} // namespace velm
