// Highway speed harmonisation: listed highway links are measured every tick;
// every control period the links whose density is above the threshold are
// found and, when at least two are, the links that feed them get a control
// speed at which they carry their share of a sliding-mode inflow target. The
// speed update caps every vehicle in a feeder's middle zone at that speed.
#include "core/control/highway_harmonisation.h"
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/control/control.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/codes.h"
#include "core/network/speed_spacing.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velm {

namespace {

// Used both as the name shown in run-log lines and, through input_path, as the file that
// init_highway_spdharm opens.
constexpr const char* kHighwayFile = kFileHighwayHarmonisation;

// The relation as spacing (km per vehicle) c1 + c2 / (uf - u) + c3 u, fitted
// in float from the link's current values.
SpacingFit<float> spacing_terms(const SpeedDensity& r) {
    // The three terms are fitted again on every call, so spacing, compute_k_of_u, compute_q_of_u
    // and compute_u_of_q always use the link's current spdvol values.
    return fit_speed_spacing<float>(r.uf, r.uc, r.qc, r.kj);
}

// The spacing (km per vehicle) at speed u of the link's relation.
float spacing(const SpeedDensity& r, float u) {
    // Near the free speed the c2 term grows without bound. compute_k_of_u and compute_q_of_u call
    // this only for u below uf, so the divisor stays positive.
    const auto [c1, c2, c3] = spacing_terms(r);
    return c1 + c2 / (r.uf - u) + c3 * u;
}

// read_body refuses any listed link that fails this, so the fit and the relation functions later
// work only with four positive parameters.
bool relation_defined(const SpeedDensity& r) {
    return r.uf > 0.0f && r.uc > 0.0f && r.kj > 0.0f && r.qc > 0.0f;
}

// Every fault of the file is one counted run-log line; none of it is used.
void log_refused(Sim& s, int code, int line, const std::string& what) {
    // Each refusal also goes through optional_input_error, so it counts among the run's input
    // errors while the run goes on without harmonisation.
    wfree(s.units, kUnitRunLog, kHighwayFile, " Error", code, "at line", line,
          "- " + what + "; highway speed harmonisation is off");
    optional_input_error(s);
}

// The header's real values, each within what the law can work with: shares
// and smoothing weights, a length in m, the sliding gain.
struct HeaderValue {
    // A pointer to a float member, so that one loop in read_header can check each header value
    // against its range.
    float mod_highway_spdharm::*value;
    netin::Range                range;
};
const HeaderValue kHeaderRanges[] = {
    {&mod_highway_spdharm::congestion_threshold, {"congestion threshold", 0.0, 10.0}},
    {&mod_highway_spdharm::location_percentage, {"location share", 0.0, 1.0}},
    {&mod_highway_spdharm::smoothing_factor, {"smoothing factor", 0.0, 1.0}},
    {&mod_highway_spdharm::maximum_length_for_harmonization,
     {"harmonised length", 0.0, 100000.0, "m"}},
    {&mod_highway_spdharm::new_smoothing_factor, {"smoothing factor", 0.0, 1.0}},
    {&mod_highway_spdharm::sliding_parameter, {"sliding gain", 0.0, 10000.0}},
};

// The header; false with the run-log line when it is short or out of range.
bool read_header(Sim& s, FreeReader& in) {
    auto&      h = s.highway_spdharm;
    // Nine values in one record and in this order: link count, congestion threshold, period in
    // ticks, location share, class, smoothing factor, harmonised length, new smoothing factor and
    // sliding gain.
    ReadResult r =
        in.record(h.number_highway_links, h.congestion_threshold, h.sph_period,
                  h.location_percentage, h.v_class, h.smoothing_factor,
                  h.maximum_length_for_harmonization, h.new_smoothing_factor, h.sliding_parameter);
    if (r != ReadResult::ok) {
        log_refused(s, kErrHighwayHeader, in.stopped_at(r), "header short or not numeric");
        return false;
    }
    // The integer fields are checked here because kHeaderRanges holds only float members.
    if (h.number_highway_links < 1 || h.number_highway_links > kMaxLinks || h.sph_period < 1 ||
        h.v_class < 1 || h.v_class > kClasses) {
        log_refused(s, kErrHighwayHeader, in.line(),
                    "needs 1 or more links, a period of 1 tick or more and a class 1 to 5");
        return false;
    }
    // The first value out of range stops the read; refuses gives an empty string for a value
    // within range.
    for (const HeaderValue& v : kHeaderRanges)
        if (const std::string why = v.range.refuses(h.*v.value); !why.empty()) {
            log_refused(s, kErrHighwayHeader, in.line(), why);
            return false;
        }
    wfree(s.units, kUnitSummary, "     - Number of highway links:", h.number_highway_links);
    wfree(s.units, kUnitSummary, "     - Congestion Threshold:", h.congestion_threshold);
    wfree(s.units, kUnitSummary, "     - SPH_period:", h.sph_period);
    return true;
}

// Must run after read_header, since every size comes from number_highway_links.
void size_tables(Sim& s) {
    auto&     h = s.highway_spdharm;
    const int n = h.number_highway_links;
    h.release();
    h.hl_links_ids.resize(n);
    h.hl_connectivity_mat.resize(n, n);
    h.highway_tllink.resize(n, kClasses, 2);
    h.space_m_speed.resize(n, kClasses);
    h.hl_sampled.resize(n);
    h.previous_velocity.resize(n);
    h.hl_links_data.resize(n);
    h.it_links_congested.resize(n, 2);
    h.cong_target.resize(n);
    // One entry more than the congested links can number, because the candidate search stores the
    // start of an extra, empty feeder run after the last congested link.
    h.cong_first.resize(n + 1);
    h.cong_feeders.resize(n);
    h.it_links_for_sph.resize(n);
    h.it_target_flow.resize(n);
    // Unlike the other tables, this one is indexed by network link number, not by position in the
    // list, and it has at least one row. highway_cap leaves any link above hi1 uncapped.
    h.highway_sph_ctl_spd.resize(std::max(1, std::min(s.link2.mlnum, kMaxLinks)), kClasses);
}

// The file holds n link numbers, one per record, then an n by n feeder matrix, one row per record;
// any record after that refuses the whole file.
bool read_body(Sim& s, FreeReader& in) {
    auto&     h = s.highway_spdharm;
    const int n = h.number_highway_links;
    const int ml = std::min(s.link2.mlnum, kMaxLinks);
    for (int i = 1; i <= n; ++i) {
        int        l = 0;
        ReadResult r = in.record(l);
        if (r != ReadResult::ok) {
            log_refused(s, kErrHighwayLink, in.stopped_at(r), "link list short or not numeric");
            return false;
        }
        // The negated test also refuses a length that is NaN.
        if (l < 1 || l > ml || !(s.link4.llength(l) > 0.0f) ||
            !relation_defined(speed_density_of(s, l))) {
            log_refused(s, kErrHighwayLink, in.line(), "listed link is not a link of the network");
            return false;
        }
        h.hl_links_ids(i) = l;
    }
    // Entry (row, c) set to 1 means listed link row feeds listed link c. For example, with n = 2,
    // the rows "0 1" and "0 0" make the first listed link the feeder of the second.
    for (int row = 1; row <= n; ++row) {
        in.start_record();
        for (int c = 1; c <= n; ++c) {
            int        v = 0;
            ReadResult r = in.next(v);
            if (r != ReadResult::ok) {
                log_refused(s, kErrHighwayMatrix, in.stopped_at(r),
                            "feeder matrix short or not numeric");
                return false;
            }
            if (v != 0 && v != 1) {
                log_refused(s, kErrHighwayMatrix, in.line(),
                            "feeder matrix holds other than 0 or 1");
                return false;
            }
            h.hl_connectivity_mat(row, c) = v;
        }
    }
    if (const auto extra = netin::record_beyond_count(in)) {
        netin::refuse_beyond_count(s, kHighwayFile, kErrHighwayBeyond,
                                   std::to_string(n) + " links and their feeder matrix", *extra);
        return false;
    }
    return true;
}

// Starting state: every listed link at its free speed, nothing capped.
void start_state(Sim& s) {
    // previous_velocity starts at the free speed, so the first smoothing step blends from there.
    auto& h = s.highway_spdharm;
    h.highway_tllink.zero();
    h.space_m_speed.zero();
    h.hl_sampled.zero();
    for (int i = 1; i <= h.number_highway_links; ++i)
        h.previous_velocity(i) = s.link1.spdvol(h.hl_links_ids(i), sv::kFreeSpeed);
    h.it_len = h.it_len_congested = 0;
    for (int l = 1; l <= h.highway_sph_ctl_spd.hi1(); ++l)
        for (int c = 1; c <= kClasses; ++c)
            h.highway_sph_ctl_spd(l, c) = s.link1.spdvol(l, sv::kFreeSpeed);
}

// Every vehicle of each listed link: the distance it makes in this tick; then
// the space-mean speed of each class that had a vehicle there.
void space_mean_speed_for_highways(Sim& s) {
    // Called every tick. Per class it adds each vehicle's distance made in the tick and one tick
    // of time. The space-mean speed is then the total distance over the total time: two vehicles
    // that make 8 m and 12 m give 20 m over 2·kSecondsPerTick, converted by kKmhPerMps.
    auto&       h = s.highway_spdharm;
    const auto& big = s.vehicle.big;
    const auto& vehid = s.vehindx.vehid;
    const auto& vtyp = s.oddat.vtyp;
    const auto& dis = s.vehplot.dis;
    const auto& spd = s.vehplot.spd;
    for (int i = 1; i <= h.number_highway_links; ++i) {
        const int   l = h.hl_links_ids(i);
        const float len = kMetresPerKm * s.link4.llength(l);
        const int   n = s.link2.ntqu(l);
        if (!(len > 0.0f) || n <= 0) continue;
        const int base = s.link2.nbqu(l);
        bool      seen[kClasses + 1] = {};
        for (int j = 1; j <= n; ++j) {
            const int car = big(base + j);
            const int vid = vehid(car);
            const int c = vtyp(car);
            if (c < 1 || c > kClasses) continue;
            // The new position is clamped to the link's length, so a vehicle that leaves the link
            // is credited only with the distance up to its end.
            const float p = std::min(dis(vid, 1) + spd(vid, 1) / 36.0f, len);
            // The sums are not cleared here. reset_highway_sms scales them at the end of each
            // control period, so older ticks fade instead of dropping out.
            h.highway_tllink(i, c, 1) += p - dis(vid, 2);
            h.highway_tllink(i, c, 2) += kSecondsPerTick;
            seen[c] = true;
        }
        for (int c = 1; c <= kClasses; ++c)
            if (seen[c])
                h.space_m_speed(i, c) =
                    kKmhPerMps * h.highway_tllink(i, c, 1) / h.highway_tllink(i, c, 2);
        if (seen[h.v_class]) h.hl_sampled(i) = 1;
    }
}

// Every feeder is a listed link, so this puts back to free speed any speed that the last period's
// apply step set.
void reset_highway_speed_harmonization(Sim& s) {
    auto& h = s.highway_spdharm;
    for (int i = 1; i <= h.number_highway_links; ++i) {
        const int l = h.hl_links_ids(i);
        for (int c = 1; c <= kClasses; ++c)
            h.highway_sph_ctl_spd(l, c) = s.link1.spdvol(l, sv::kFreeSpeed);
    }
}

bool is_congested(const mod_highway_spdharm& h, int l, int found) {
    for (int j = 1; j <= found; ++j)
        if (h.it_links_congested(j, 1) == l) return true;
    return false;
}

// The congested links of this period, their inflow targets and feeders; the
// capped list is rebuilt when at least two are congested.
void get_highway_links_candidate_for_speed_harmonization(Sim& s) {
    // The smoothed speed is v = (1 − a)·previous + a·measured, and a link where the controlled
    // class was never seen is measured at its free speed. With a = 0.3, previous 80 and measured
    // 50, v = 56 + 15 = 71.
    auto&     h = s.highway_spdharm;
    const int n = h.number_highway_links;
    int       found = 0, feeders = 0;
    for (int i = 1; i <= n; ++i) {
        const int          l = h.hl_links_ids(i);
        const SpeedDensity r = speed_density_of(s, l);
        const float        measured = h.hl_sampled(i) ? h.space_m_speed(i, h.v_class) : r.uf;
        const float        v =
            (1.0f - h.smoothing_factor) * h.previous_velocity(i) + h.smoothing_factor * measured;
        h.previous_velocity(i) = v;
        // Per-link lines belong in the run log, not on the console.
        wfree(s.units, kUnitRunLog, "Link ID = ", l, " SMS = ", v);
        const float k = compute_k_of_u(r, v);
        h.hl_links_data(i) = k;
        const float kthr = highway_threshold_density(s, l);
        // A density equal to the threshold, or NaN, does not count as congested.
        if (!(k > kthr)) continue;
        wfree(s.units, kUnitRunLog, "Link = ", l, " k = ", k, " > ", kthr, " Kc = ", kthr,
              " kj = ", r.kj);
        ++found;
        h.it_links_congested(found, 1) = l;
        h.it_links_congested(found, 2) = i;
        // The call passes qd, alpha and beta as zero, so the target is qout − gain·|k −
        // kthr|·length. With qout 1800, gain 100, k 30, kthr 25 and length 0.5, the target is 1800
        // − 100·5·0.5 = 1550.
        const float qin = highway_spd_harm_sliding_mode_compute_inflow(
            compute_q_of_u(r, v), 0.0f, 0.0f, 0.0f, h.sliding_parameter, k, kthr,
            s.link4.llength(l));
        h.cong_target(found) = netin::trunc_sat(qin);
        // The feeders of congested entry j fill cong_feeders from cong_first(j) to cong_first(j+1)
        // − 1. For A with feeders x and y, then B with feeder z, cong_first is 1, 3 and then 4.
        h.cong_first(found) = feeders + 1;
        for (int row = 1; row <= n; ++row)
            if (h.hl_connectivity_mat(row, i) == 1) {
                h.cong_feeders.grow(++feeders);
                h.cong_feeders(feeders) = h.hl_links_ids(row);
            }
    }
    h.cong_first(found + 1) = feeders + 1;
    // When no link is congested, it_len_congested keeps the count from the last period that had
    // congestion.
    if (found > 0) h.it_len_congested = found;
    // With fewer than two congested links, it_len and the feeder list keep the previous period's
    // values, so apply_highway_speed_harmonization caps those feeders again.
    if (found < 2) return;
    h.it_len = 0;
    for (int j = 1; j <= found; ++j) {
        const int first = h.cong_first(j);
        const int last = h.cong_first(j + 1) - 1;
        int       taken = 0;
        // Only feeders that are not congested themselves share the target. A target of 1550 with
        // three feeders, one of them congested, gives 775 to each of the other two. max(taken, 1)
        // keeps the division defined when every feeder is congested.
        for (int f = first; f <= last; ++f)
            if (!is_congested(h, h.cong_feeders(f), found)) ++taken;
        const float share =
            static_cast<float>(h.cong_target(j)) / static_cast<float>(std::max(taken, 1));
        // A feeder of two congested links is listed twice. apply then sets its speed in list
        // order, so the share of the later congested entry wins.
        for (int f = last; f >= first; --f) {
            const int l = h.cong_feeders(f);
            if (is_congested(h, l, found)) continue;
            ++h.it_len;
            h.it_links_for_sph.grow(h.it_len);
            h.it_target_flow.grow(h.it_len);
            h.it_links_for_sph(h.it_len) = l;
            h.it_target_flow(h.it_len) = share;
        }
    }
}

void apply_highway_speed_harmonization(Sim& s) {
    auto& h = s.highway_spdharm;
    for (int k = 1; k <= h.it_len; ++k) {
        const int   l = h.it_links_for_sph(k);
        // The same speed is set for every class.
        const float u = compute_u_of_q(speed_density_of(s, l), h.it_target_flow(k));
        for (int c = 1; c <= kClasses; ++c) h.highway_sph_ctl_spd(l, c) = u;
    }
}

// Distance and time are scaled alike, so the speed they give is unchanged while later ticks weigh
// more. A factor of 0 forgets the whole period, and 1 keeps everything.
void reset_highway_sms(Sim& s) {
    auto& h = s.highway_spdharm;
    for (int i = 1; i <= h.number_highway_links; ++i)
        for (int c = 1; c <= kClasses; ++c)
            for (int m = 1; m <= 2; ++m) h.highway_tllink(i, c, m) *= h.new_smoothing_factor;
}

} // namespace

// The four spdvol columns, in the order in which SpeedDensity declares its fields.
SpeedDensity speed_density_of(const Sim& s, int l) {
    const auto& spdvol = s.link1.spdvol;
    return SpeedDensity{spdvol(l, sv::kFreeSpeed), spdvol(l, sv::kCapacitySpeed),
                        spdvol(l, sv::kJamDensity), spdvol(l, sv::kSaturationFlow)};
}

float compute_k_of_u(const SpeedDensity& r, float u) {
    // The negated test also gives 0 for a NaN speed.
    if (!(u < r.uf)) return 0.0f;
    return 1.0f / spacing(r, u);
}

float compute_q_of_u(const SpeedDensity& r, float u) {
    if (!(u < r.uf)) return 0.0f;
    return u / spacing(r, u);
}

// Solves q·spacing(u) = u. Multiplied by (uf − u), this becomes A·u² + B·u + C = 0 with A = 1 −
// q·c3, B = q·c3·uf − q·c1 − uf and C = q·(c1·uf + c2). Here a = −2A, b = B and disc = B² − 4AC,
// so the result is the (−B − √disc)/(2A) root.
float compute_u_of_q(const SpeedDensity& r, float q) {
    const auto [c1, c2, c3] = spacing_terms(r);
    const float a = 2.0f * (q * c3 - 1.0f);
    // Here A is zero, so the equation is not quadratic and the capacity speed is returned instead.
    if (a == 0.0f) return r.uc;
    const float b = (r.uf * c3 - c1) * q - r.uf;
    const float e = r.uf + q * c1 - q * c3 * r.uf;
    // A target above what the relation can carry has no real root. Clamping disc to zero then
    // returns −B/(2A), the vertex.
    const float disc = std::max(0.0f, 4.0f * (q * c3 - 1.0f) * (r.uf * q * c1 + q * c2) + e * e);
    return (std::sqrt(disc) + b) / a;
}

float highway_spd_harm_sliding_mode_compute_inflow(float qout, float qd, float alpha, float beta,
                                                   float eta, float density, float target_density,
                                                   float length_link) {
    // Works out to qout − qd − (alpha + beta + eta)·|density − target_density|·length_link.
    return (qout / length_link - qd / length_link -
            (alpha + beta + eta) * std::abs(density - target_density)) *
           length_link;
}

// Gives 1 when xval is among the first xlen entries, else 0; an xlen of 0 or less gives 0.
int val_in_vect(int xval, const Array1<int>& vect, int xlen) {
    for (int i = 1; i <= xlen; ++i)
        if (vect(i) == xval) return 1;
    return 0;
}

float highway_threshold_density(const Sim& s, int l) {
    const float spacing_at_capacity = s.link1.spdvol(l, sv::kCapacitySpacing);
    if (!(spacing_at_capacity > 0.0f)) return 0.0f;
    // With a threshold of 1.2 and a capacity spacing of 20 m, the threshold is 1.2·1000/20 = 60
    // vehicles per km. A spacing that is not positive gives 0, so any positive density then counts
    // as congested.
    return s.highway_spdharm.congestion_threshold * kMetresPerKm / spacing_at_capacity;
}

float highway_cap(const Sim& s, int l, int vt, float d, float u) {
    const auto& h = s.highway_spdharm;
    if (vt < 1 || vt > kClasses || l > h.highway_sph_ctl_spd.hi1()) return u;
    const float len = kMetresPerKm * s.link4.llength(l);
    if (!(len > 0.0f)) return u;
    // Vehicles within f of the link's middle are capped. With len 1000 m, a location share of 0.3
    // and a harmonised length of 400 m, f = min(0.3, 0.4) = 0.3, which caps positions strictly
    // between 200 m and 800 m.
    const float f = std::min(h.location_percentage, h.maximum_length_for_harmonization / len);
    if (std::abs(d / len - 0.5f) < f) u = std::min(u, h.highway_sph_ctl_spd(l, vt));
    return u;
}

void init_highway_spdharm(Sim& s) {
    auto& h = s.highway_spdharm;
    auto& u = s.units;
    // Cleared first so that any failed read leaves harmonisation off.
    h.highway_spdharm_activation_flag = 0;
    wfree(u, kUnitSummary, "Checking the highway_spdharm.dat");
    auto read = [&](FreeReader& in, netin::OptionalStop& at) {
        std::string title;
        bool        ok = in.text_line(title);
        if (!ok)
            log_refused(s, kErrHighwayHeader, 1, "no title line");
        else
            wfree(u, kUnitSummary, "     - highway speed harmonization file :",
                  netin::first_chars(title, kFullNameChars));
        ok = ok && read_header(s, in);
        if (ok) {
            size_tables(s);
            ok = read_body(s, in);
        }
        // Tells read_optional that the fault is already logged.
        at.reported = !ok;
        return ok;
    };
    netin::OptionalFile f(input_path(s, kHighwayFile), kHighwayFile);
    f.unit = kUnitHighway;
    f.opened = {"     -highway_spdharm file   opened "};
    // Tables are released whenever the read does not complete.
    if (netin::read_optional(s, f, read, [&h] { h.release(); }) != netin::OptionalRead::complete)
        return;
    start_state(s);
    h.highway_spdharm_activation_flag = 1;
}

void highway_spd_harm_run(Sim& s, int t10) {
    auto& h = s.highway_spdharm;
    // A switch set without a read file has nothing to measure.
    if (h.highway_spdharm_activation_flag != 1 || h.sph_period < 1) return;
    space_mean_speed_for_highways(s);
    // Measurement runs every tick, but control runs only on ticks that are multiples of
    // sph_period. The steps then go in order: clear old caps, find targets, apply speeds, and last
    // fade the sums the search has just used.
    if (t10 % h.sph_period != 0) return;
    reset_highway_speed_harmonization(s);
    get_highway_links_candidate_for_speed_harmonization(s);
    apply_highway_speed_harmonization(s);
    reset_highway_sms(s);
}

void clean_highway_spd_harm(Sim& s) {
    // With the flag at 0, highway_spd_harm_run returns at once and never touches the released
    // tables.
    s.highway_spdharm.highway_spdharm_activation_flag = 0;
    s.highway_spdharm.release();
}

} // namespace velm
