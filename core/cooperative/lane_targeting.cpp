// Lane targeting. Connected vehicles report their speeds; every second each
// link's segments and lanes get a speed from them. Every 5 s each vehicle
// gets the mean of those speeds over the segments ahead of it within
// communication range, per lane; the lane with the best expectation is the
// one advised, and an advised move is booked against the segment's counts
// and speeds so that the vehicles handled after it see the effect.
#include "core/cooperative/lane_targeting.h"

#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/random.h"
#include "core/base/run_files.h"
#include "core/cooperative/cooperative.h"
#include "core/energy/energy.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace velm {

namespace {

// rd_ola fills every trip's lane speeds with this once the segments are built, and compute_u_bar
// replaces a vehicle's row each time it advises that vehicle.
constexpr float kStartLaneSpeed = 10.0f; // km/h of every trip and lane before the first update
// calc_seg_lane_speed resets the previous speed to the free speed just before blending. With a
// free speed of 100 and a mean reported speed of 50, the cell gets 0.8*100 + 0.2*50 = 90, which is
// then capped at 100.
constexpr float kBlendOld = 0.8f;        // share of the free speed in a counted cell's speed
// A lane is chosen only when its mean is strictly above the best so far. If no lane beats this
// start value, lane 1 stays the choice.
constexpr float kBestStart = -10.0f;     // below any expectation

// The lane count may be stored with a sign, so its magnitude is taken. The cap keeps lane indices
// within the kMaxLinkLanes cells that each segment has.
int link_lanes(const Sim& s, int l) {
    return std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
}

// --- trace file -------------------------------------------------------------

// Opens the trace file on first use; false when traces are not asked for or
// once the file could not be created.
bool trace_ready(Sim& s) {
    if (!s.write_traces) return false;
    // trace_state has three values: 0 means not tried yet, 1 means open, and -1 means creation
    // failed. Because -1 sticks, a failure is logged only once and is not retried.
    int& st = s.lane_target.trace_state;
    if (st == 0) {
        const std::string path = fixed_path(s, fixed_file(kLaneTargetTrace, RunFileUse::written));
        st = s.units.open_write(kUnitLaneTargetTrace, path) ? 1 : -1;
        if (st < 0) {
            wfree(s.units, kUnitRunLog, " Cannot create the lane-targeting trace file ",
                  std::string(kLaneTargetTrace));
            output_not_written(s, kLaneTargetTrace);
        }
    }
    return st > 0;
}

// trace does not open the unit itself, so every caller checks trace_ready first.
template <class... T> void trace(Sim& s, const T&... items) {
    s.units.line(kUnitLaneTargetTrace, free_line(items...));
}

// --- reader -----------------------------------------------------------------

// A line that cannot be read ends the run, after what was read so far is
// logged and every file is closed.
[[noreturn]] void read_failed(Sim& s, int line) {
    wfree(s.units, kUnitRunLog, std::string(kLaneTargetFile), " Error", kErrLaneTargetRead,
          "at line", line);
    listerr(s, kLaneTargetFile, kFixedNameFile, line, line <= 1 ? kReadTitle : kReadData,
            s.errcount.numerr);
    s.units.close(kUnitInput);
    fatal_error(s);
}

void check(Sim& s, const FreeReader& in, ReadResult r) {
    // stopped_at gives the line at which the failing read stopped, for the message.
    if (r != ReadResult::ok) read_failed(s, in.stopped_at(r));
}

// A skipped record is logged and counted as an input error, and reading goes on with the next
// record.
void record_skipped(Sim& s, int line, const char* what, int link, int lane) {
    wfree(s.units, kUnitRunLog, std::string(kLaneTargetFile), " Error", kErrLaneTargetRecord,
          "at line", line, std::string(" - ") + what + " of link", link, "lane", lane,
          "is not in the network and is skipped");
    optional_input_error(s);
}

// Segments of a penalty record count back from the link's end; the link's
// own share and the recommendation's weights stay finite within these.
constexpr netin::Range kPenaltySegments{"penalty segments", 0, kMaxSegments};
// rd_ola checks these four ranges after the whole file is read. A value outside them turns lane
// targeting off instead of ending the run. The lower bound on the connected share keeps the
// divisions by it in book_move finite.
constexpr netin::Range kConnectedShare{"connected share", 1e-6, 1.0};
constexpr netin::Range kSegmentLength{"segment length", 1.0, 100000.0, "m"};
constexpr netin::Range kPenaltyShare{"penalty percentage", -100.0, 100.0};
constexpr netin::Range kSpeedSpread{"speed coefficient of variation", 0.0, 10.0};

bool lane_in_network(const Sim& s, int link, int lane) {
    // The link bounds are tested before link_lanes runs, so the lane count is never looked up for
    // a link number outside the table.
    return link >= 1 && link <= kMaxLinks && lane >= 1 && lane <= link_lanes(s, link);
}

// These two counts size the lists that follow the header record; they are not kept in lane_target.
struct Parameters {
    int num_rsu = 0;
    int acc_records = 0;
};

Parameters read_parameters(Sim& s, FreeReader& in) {
    auto&      lt = s.lane_target;
    Parameters p;
    in.start_record();
    ReadResult r = ReadResult::ok;
    // Once one read fails, later calls leave the fields untouched, so r keeps the first failure
    // for check. The order of the take calls is the order of the fields in the record.
    auto       take = [&](auto& v) {
        if (r == ReadResult::ok) r = in.next(v);
    };
    take(lt.lane_tar_enbld);
    take(lt.mpr);
    take(lt.target_class);
    take(p.num_rsu);
    take(lt.com_range);
    take(lt.lookback);
    take(lt.com_range_cof_var);
    take(lt.frequency_of_recommendation);
    take(lt.spd_cof_var);
    take(lt.cvs_wght);
    take(lt.llan_wt);
    take(lt.lane_diff_wt);
    take(lt.spd_delta_wt);
    for (int k = 1; k <= kClasses; ++k) take(lt.con_veh_class(k));
    take(p.acc_records);
    take(lt.ramp_traf_rate);
    take(lt.init_seg_length);
    check(s, in, r);
    return p;
}

// The records come in a fixed order: roadside units, acceleration lanes, one record with the
// penalty count and percentage, the penalty records, one text line, then the link list.
void read_records(Sim& s, FreeReader& in, const Parameters& p,
                  std::vector<LanePenalty>& penalties) {
    auto& lt = s.lane_target;
    for (int i = 1; i <= p.num_rsu; ++i) {
        RoadsideUnit u;
        check(s, in, in.record(u.v[0], u.v[1], u.v[2]));
        lt.rsu_info.push_back(u);
    }
    for (int i = 1; i <= p.acc_records; ++i) {
        int link = 0, lane = 0;
        check(s, in, in.record(link, lane));
        // A link and lane outside the network map to 0 here, so they fall into the skip below
        // together with global lane numbers out of range.
        const int lan = lane_in_network(s, link, lane) ? s.lanexch.lannum(link, lane) : 0;
        if (lan < 1 || lan > kMaxLanes) {
            record_skipped(s, in.line(), "acceleration lane", link, lane);
            continue;
        }
        lt.acc_lanes(lan) = 1;
    }

    int count = 0;
    check(s, in, in.record(count, lt.penality_percentage));
    for (int i = 1; i <= count; ++i) {
        LanePenalty pen{};
        check(s, in, in.record(pen.link, pen.lane, pen.segments));
        if (trace_ready(s))
            trace(s, "i = ", i, " Link_ID = ", pen.link, " lane_id = ", pen.lane,
                  " num_seg = ", pen.segments);
        if (!lane_in_network(s, pen.link, pen.lane)) {
            record_skipped(s, in.line(), "penalty", pen.link, pen.lane);
            continue;
        }
        // refuses returns an empty string when the value is accepted, and otherwise the reason.
        if (const std::string why = kPenaltySegments.refuses(pen.segments); !why.empty()) {
            netin::record_refused(s, kLaneTargetFile, kErrLaneTargetRecord, i, in.line(), why);
            continue;
        }
        penalties.push_back(pen);
    }

    std::string skipped;
    // This line's text is read and discarded. A missing line ends the run, reported at the line
    // after the last one read.
    if (!in.text_line(skipped)) read_failed(s, in.line() + 1);
    int links = 0;
    check(s, in, in.record(links));
    for (int i = 1; i <= links; ++i) {
        int link = 0;
        check(s, in, in.record(link));
        if (!netin::link_coded(s, link)) {
            wfree(s.units, kUnitRunLog, std::string(kLaneTargetFile), " Error",
                  kErrLaneTargetRecord, "at line", in.line(), " - link", link,
                  "is not in the network and is skipped");
            optional_input_error(s);
            continue;
        }
        // Only links that pass link_coded are marked. The marks start from zero in set_defaults.
        lt.ola_flag(link) = 1;
    }
    // Like a line that cannot be read, a record beyond the last list ends the run.
    if (const auto extra = netin::record_beyond_count(in)) {
        netin::refuse_beyond_count(s, kLaneTargetFile, kErrLaneTargetBeyond, links, *extra);
        s.units.close(kUnitInput);
        fatal_error(s);
    }
}

// Defaults of every value the file sets, so that a second run in the same
// process starts where the first did.
void set_defaults(Sim& s) {
    auto& lt = s.lane_target;
    lt.lane_tar_enbld = 0;
    lt.com_range = 500;
    lt.frequency_of_recommendation = 10;
    lt.spd_cof_var = 0.0f;
    lt.con_veh_class.zero();
    lt.acc_lanes.zero();
    lt.ola_flag.zero();
    lt.rsu_info.clear();
    lt.ola_data.clear();
    // Resetting the seed and the waiting second deviate makes get_random give the same sequence in
    // each run.
    lt.noise_seed = 6;
    lt.noise_waiting = false;
    lt.noise_z2 = 0.0;
}

// --- recommendation -----------------------------------------------------------

// The predicted effect of moving one vehicle from lane c to lane b in
// segment s0: the target lane slows, the current lane speeds up.
void book_move(Sim& s, int l, int n, Segment_data& d, int s0, int b, int c) {
    auto&        lt = s.lane_target;
    const double g = d.individual_segment_length;
    const double c1 = s.link1.spdvol(l, sv::kC1), c2 = s.link1.spdvol(l, sv::kC2),
                 c3 = s.link1.spdvol(l, sv::kC3);
    const double uf = s.link1.spdvol(l, sv::kFreeSpeed);
    int&         nb = d.car_count[static_cast<std::size_t>(Segment_data::cell(s0, b))];
    int&         nc = d.car_count[static_cast<std::size_t>(Segment_data::cell(s0, c))];
    // The int cast truncates. When the current count is 0, n2 comes out negative; the max with 0
    // below keeps that density at 0, so u_of_k returns the free speed.
    const int    n1 = static_cast<int>(static_cast<float>(nb + 1) / lt.mpr);
    const int    n2 = static_cast<int>(static_cast<float>(nc - 1) / lt.mpr);
    const double k1 = std::max(0.0, 1000.0 * n1 / g);
    const double k1b = std::max(0.0, 1000.0 * (n1 - 1) / g);
    const double k2 = std::max(0.0, 1000.0 * n2 / g);
    const double k2b = std::max(0.0, 1000.0 * (n2 + 1) / g);
    // v1 is the target lane's speed before the move (one vehicle fewer) and v2 its speed after, so
    // dv_opt is usually negative.
    const double v1 = u_of_k(k1b, c1, c2, c3, uf), v2 = u_of_k(k1, c1, c2, c3, uf);
    const double v1b = u_of_k(k2b, c1, c2, c3, uf), v2b = u_of_k(k2, c1, c2, c3, uf);
    const float  dv_opt = static_cast<float>(v2 - v1);
    const float  dv_cur = static_cast<float>(v2b - v1b);
    // The deltas replace any earlier ones in these cells. compute_u_bar adds them to the cell
    // speeds for the vehicles handled later, until calc_seg_lane_speed zeroes them.
    d.s_data_delta_v[static_cast<std::size_t>(Segment_data::cell(s0, b))] = dv_opt;
    d.s_data_delta_v[static_cast<std::size_t>(Segment_data::cell(s0, c))] = dv_cur;
    const int old_b = nb, old_c = nc;
    // The counts change too, so a second vehicle moving into the same cell starts from the raised
    // count.
    nb += 1;
    nc -= 1;

    // The booking above happens whether or not traces are written; only the logging depends on it.
    if (!trace_ready(s)) return;
    static const std::string sep = " " + std::string(39, '+') + " ";
    trace(s, sep);
    trace(s, " optimal lane = ", b, " current = ", c);
    trace(s, " U_bar opt = ", lt.lane_speed(n, b), " current U_bar = ", lt.lane_speed(n, c));
    trace(s, "C1 = ", c1, " C2 = ", c2, " C3 = ", c3);
    trace(s, " d1 = ", k1, " d2 = ", k2, " d1b = ", k1b, " d2b = ", k2b);
    trace(s, "spdvol(Link_ID, sv::kFreeSpeed) = ", uf);
    trace(s, " v1 = ", v1, " v2 = ", v2, " v1b = ", v1b, " v2b = ", v2b);
    trace(s, " Delta V Optimal = ", dv_opt, " Delta V Current = ", dv_cur);
    trace(s, " count old optimal = ", old_b, " count old current = ", old_c,
          " count new optimal = ", nb, " count new current = ", nc);
    trace(s, sep);
}

} // namespace

// --- input --------------------------------------------------------------------

void rd_ola(Sim& s) {
    auto& lt = s.lane_target;
    auto& u = s.units;
    // Every value is reset first, so a missing or partial file leaves the defaults in place, not
    // values from an earlier run.
    set_defaults(s);

    // A file that cannot be read ends the run where it stops.
    const std::string        name = input_path(s, kLaneTargetFile);
    std::vector<LanePenalty> penalties;
    auto                     read = [&](FreeReader& in, netin::OptionalStop&) {
        std::string title;
        if (!in.text_line(title)) read_failed(s, 1);
        wfree(u, kUnitSummary, "  Open Lane targeting file:", name);
        // Only the first kWideTitleEchoChars characters of the title go into the summary.
        u.line(kUnitSummary, "     - " + title.substr(0, std::min<std::size_t>(
                                                             title.size(), kWideTitleEchoChars)));
        const Parameters p = read_parameters(s, in);
        read_records(s, in, p, penalties);
        return true;
    };
    netin::OptionalFile f(name, kLaneTargetFile);
    f.unreadable_ends_run = true;
    // Anything short of a complete read returns before the values are checked or the segments are
    // built.
    if (netin::read_optional(s, f, read) != netin::OptionalRead::complete) return;

    if (lt.lane_tar_enbld != 1) return;
    // Written as !(x > 0) so that NaN is refused as well as zero and negatives.
    if (!(lt.init_seg_length > 0.0f) || !(lt.mpr > 0.0f)) {
        wfree(u, kUnitRunLog, std::string(kLaneTargetFile), " Error", kErrLaneTargetValues,
              " - segment length", lt.init_seg_length, "and connected share", lt.mpr,
              "must be positive: lane targeting stays off");
        optional_input_error(s);
        lt.lane_tar_enbld = 0;
        return;
    }
    for (const auto& [range, v] :
         {std::pair{kConnectedShare, lt.mpr}, std::pair{kSegmentLength, lt.init_seg_length},
          std::pair{kPenaltyShare, lt.penality_percentage},
          std::pair{kSpeedSpread, lt.spd_cof_var}})
        if (const std::string why = range.refuses(v); !why.empty()) {
            wfree(u, kUnitRunLog, std::string(kLaneTargetFile), " Error", kErrLaneTargetValues,
                  " - " + why + ": lane targeting stays off");
            optional_input_error(s);
            lt.lane_tar_enbld = 0;
            return;
        }
    // The segments must exist before the lane speeds are filled and before any per-second update
    // reads ola_data.
    iniialize_ola(s, lt.init_seg_length, penalties);
    lt.lane_speed.fill(kStartLaneSpeed);
}

// Entry 0 of ola_data is unused, so links index it directly. A link is cut into whole segments of
// at least the given length. For example, 2300 m with 500 m gives trunc(4.6) = 4 segments of 575
// m. A link no longer than the given length keeps one segment of its full length.
void iniialize_ola(Sim& s, float initial_distance_for_segments,
                   const std::vector<LanePenalty>& penalties) {
    auto&     lt = s.lane_target;
    const int mlnum = s.link2.mlnum;
    lt.ola_data.assign(static_cast<std::size_t>(mlnum) + 1, Segment_data{});
    for (int l = 1; l <= mlnum; ++l) {
        Segment_data& d = lt.ola_data[static_cast<std::size_t>(l)];
        const float   len = 1000.0f * s.link4.llength(l);
        int           segs = 1;
        if (initial_distance_for_segments < len) {
            const double whole =
                std::trunc(static_cast<double>(len) / initial_distance_for_segments);
            segs = static_cast<int>(std::clamp(whole, 1.0, static_cast<double>(kMaxSegments)));
            if (whole > kMaxSegments)
                wfree(s.units, kUnitRunLog, " Lane targeting: link", l, "is cut into", kMaxSegments,
                      "segments of", len / kMaxSegments, "m");
        }
        d.number_of_segments = segs;
        d.individual_segment_length = len / static_cast<float>(segs);
        // Each segment always has kMaxLinkLanes cells, whatever the link's own lane count.
        const std::size_t cells = static_cast<std::size_t>(segs) * kMaxLinkLanes;
        d.s_data.assign(cells, 0.0f);
        d.s_data_prev.assign(cells, 0.0f);
        d.s_data_delta_v.assign(cells, 0.0f);
        d.s_data_penality.assign(cells, 0.0f);
        d.car_count.assign(cells, 0);
    }
    for (const LanePenalty& p : penalties) {
        // A record is applied only if its link is among the mlnum links built and its lane has a
        // cell.
        if (p.link < 1 || p.link > mlnum || p.lane < 1 || p.lane > kMaxLinkLanes) continue;
        Segment_data& d = lt.ola_data[static_cast<std::size_t>(p.link)];
        // The last p.segments segments are marked. With 6 segments and 2 in the record, first is
        // 5, so segments 5 and 6 are marked. With 0, first is 7 and nothing is marked. With more
        // than 6, first is 1 and every segment is marked.
        const int     first = std::max(1, d.number_of_segments - p.segments + 1);
        for (int seg = first; seg <= d.number_of_segments; ++seg)
            d.s_data_penality[static_cast<std::size_t>(Segment_data::cell(seg, p.lane))] = 1.0f;
    }
}

// --- per second ---------------------------------------------------------------

void calc_seg_lane_speed(Sim& s) {
    auto&     lt = s.lane_target;
    // The link count is capped by the size of ola_data, so with no segments built (size 0) the
    // loop does not run.
    const int mlnum = std::min(s.link2.mlnum, static_cast<int>(lt.ola_data.size()) - 1);
    for (int l = 1; l <= mlnum; ++l) {
        Segment_data& d = lt.ola_data[static_cast<std::size_t>(l)];
        // Zeroing the counts and deltas drops the moves booked since the last update. A link
        // without length keeps these zeros but also keeps its previous speeds, because the
        // continue below skips their refill.
        std::fill(d.car_count.begin(), d.car_count.end(), 0);
        std::fill(d.s_data_delta_v.begin(), d.s_data_delta_v.end(), 0.0f);
        if (!(s.link4.llength(l) > 0.0f)) continue;
        const float uf = s.link1.spdvol(l, sv::kFreeSpeed);
        std::fill(d.s_data.begin(), d.s_data.end(), 0.0f);
        std::fill(d.s_data_prev.begin(), d.s_data_prev.end(), uf);
        const int   segs = d.number_of_segments;
        const float g = d.individual_segment_length;
        const int   base = s.link2.nbqu(l);
        // The link's queue holds ntqu entries starting after offset nbqu. Only trips whose vehicle
        // class is marked as connected are counted.
        for (int i = 1; i <= s.link2.ntqu(l); ++i) {
            const int car = s.vehicle.big(base + i);
            if (car < 1 || car > kMaxTrips) continue;
            const int vid = s.vehindx.vehid(car);
            const int vt = s.oddat.vtyp(car);
            if (vid < 1 || vid > kMaxVehicles || vt < 1 || vt > kClasses) continue;
            if (lt.con_veh_class(vt) != 1) continue;
            const int k = s.oddat.vlan(vid, 1);
            if (k < 1 || k > kMaxLinkLanes) continue;
            // A vehicle at or past the link's end counts in the last segment.
            const int  seg = std::clamp(static_cast<int>(s.vehplot.dis(vid, 1) / g) + 1, 1, segs);
            const auto c = static_cast<std::size_t>(Segment_data::cell(seg, k));
            d.car_count[c] += 1;
            d.s_data[c] += s.vehplot.spd(vid, 2);
        }
        // A cell with no connected vehicle reports the free speed. Otherwise its mean speed is
        // blended toward the free speed and capped by it.
        for (std::size_t c = 0; c < d.s_data.size(); ++c) {
            if (d.car_count[c] == 0)
                d.s_data[c] = uf;
            else
                d.s_data[c] =
                    std::min(kBlendOld * d.s_data_prev[c] + (1.0f - kBlendOld) * d.s_data[c] /
                                                                static_cast<float>(d.car_count[c]),
                             uf);
            d.s_data_prev[c] = d.s_data[c];
        }
    }
}

void print_segemnt_data(Sim&, int) {}

// --- recommendation -----------------------------------------------------------

int delta_function(const Sim& s, double x_position) {
    // In compute_u_bar, x is the distance from the vehicle's segment. With com_range 500 and g =
    // 200, the offsets 0, 200 and 400 count and 600 does not, so three segments enter the mean.
    return x_position <= static_cast<double>(s.lane_target.com_range) ? 1 : 0;
}

// Speed from density k (per km) with link parameters c1, c2, c3 and free speed uf. When c3 is 0,
// speed is uf - c2/(1/k - c1) while the spacing 1/k exceeds c1, and 0 otherwise. For example, uf
// 100, c1 0.01, c2 1 and k 20 give 100 - 1/0.04 = 75.
double u_of_k(double k, double c1, double c2, double c3, double uf) {
    if (k < 0.01) return uf;
    if (c3 == 0.0) {
        const double spacing = 1.0 / k;
        return spacing > c1 ? uf - c2 / (spacing - c1) : 0.0;
    }
    // Otherwise the speed is the smaller root of c3*k*u^2 + beta*u + (uf - c2*k - c1*uf*k) = 0. A
    // negative discriminant yields 0.
    const double beta = c1 * k - c3 * uf * k - 1.0;
    const double rad = beta * beta - 4.0 * c3 * k * (uf - c2 * k - c1 * uf * k);
    if (rad < 0.0) return 0.0;
    return (-beta - std::sqrt(rad)) / (2.0 * c3 * k);
}

// For each lane of the link, u sums the speeds of the cells from the vehicle's segment to the
// link's end that lie within communication range, each cell adjusted by the deltas already booked
// and by a penalty where marked. u is then divided by the number of segments in range. The highest
// mean gives the advised lane, and ties keep the lower lane number.
void compute_u_bar(Sim& s, int link_id, int veh_global_id) {
    auto&     lt = s.lane_target;
    const int l = link_id, n = veh_global_id;
    // An out-of-range link, trip or vehicle returns with no row written and nothing booked.
    if (l < 1 || l >= static_cast<int>(lt.ola_data.size()) || n < 1 || n > kMaxTrips) return;
    const int vid = s.vehindx.vehid(n);
    if (vid < 1 || vid > kMaxVehicles) return;
    Segment_data& d = lt.ola_data[static_cast<std::size_t>(l)];
    const int     segs = d.number_of_segments;
    const double  g = d.individual_segment_length;
    const int     c = s.oddat.vlan(vid, 1);
    const int     lanes = link_lanes(s, l);
    // A vehicle at or past the link's end is in the last segment.
    const int s0 =
        g > 0.0 ? std::clamp(static_cast<int>(s.vehplot.dis(vid, 1) / g) + 1, 1, segs) : 1;
    const bool tracing = trace_ready(s);

    // Every factor is cleared first, so lanes beyond the link's own count keep 0.
    for (int k = 1; k <= kMaxLinkLanes; ++k) lt.ola_fr_factor(n, k) = 0.0f;
    float best = kBestStart;
    int   b = 1;
    for (int k = 1; k <= lanes; ++k) {
        float u = 0.0f;
        float sum_delta = 0.0f;
        for (int seg = s0; seg <= segs; ++seg) {
            const auto  cell = static_cast<std::size_t>(Segment_data::cell(seg, k));
            const int   delta = delta_function(s, (seg - s0) * g);
            const float t = static_cast<float>(delta) * (d.s_data[cell] + d.s_data_delta_v[cell]);
            const float pen = d.s_data_penality[cell];
            // pen is 0 or 1. With penality_percentage -0.5 and a cell term of 60 in a marked cell,
            // the term is -30, so that segment adds 30.
            const float penalty_term = lt.penality_percentage * t * pen;
            if (tracing) {
                trace(s, "Lane ID = ", k, " return value = ", delta);
                trace(s, "Link_ID = ", l, " seg_num_counter = ", seg);
                trace(s, "Veh_ID = ", vid, " Global Veh ID = ", n);
                trace(s, "Current Lane = ", c);
                trace(s, " Initial U_bar = ", u + t);
                trace(s, " Penalty = ",
                      lt.penality_percentage * static_cast<float>(delta) * (u + t) * pen);
            }
            u += t + penalty_term;
            if (tracing && penalty_term < 0.0f) {
                trace(s, "Lane ID = ", k);
                trace(s, "Link_ID = ", l);
                trace(s, " Initial U_bar = ", u - penalty_term);
                trace(s, " tmp_val_1 = ", t);
                trace(s, " Penalty = ", penalty_term);
                trace(s, " penalized U_bar = ", u);
            }
            sum_delta += static_cast<float>(delta);
        }
        // The factor drops by lane_diff_wt for each lane away from the current one. It is stored
        // for each lane, and the choice below compares u alone.
        const float factor = 1.0f - lt.lane_diff_wt * static_cast<float>(std::abs(k - c));
        lt.ola_fr_factor(n, k) = factor;
        const float undivided = u;
        // With no segment in range, u is left as the undivided sum.
        if (sum_delta > 0.0f) u /= sum_delta;
        if (tracing) {
            trace(s, " Initial U_bar = ", u);
            trace(s, " Coef = ", factor);
            trace(s, " Sum Delta = ", sum_delta);
            trace(s, " u_bar_size = ", lanes);
            trace(s, "b - counter = ", k, " U_Bar = ", undivided);
            trace(s, " Coef = ", factor);
            trace(s, " -------------------------");
            trace(s, "counter = ", k, " U_Bar * Fr = ", u);
            trace(s, " -------------------------");
        }
        if (u > best) {
            best = u;
            b = k;
        }
        lt.lane_speed(n, k) = u;
    }
    // No move is booked for a vehicle whose lane is not one of the link's, or
    // on a link without length.
    if (b == c || c < 1 || c > lanes || !(g > 0.0)) return;
    book_move(s, l, n, d, s0, b, c);
}

// Box–Muller: each pair of uniforms from the shared seed gives two normal deviates. The second is
// kept in noise_z2 and returned by the next call. The result is mu*(1 + cof_var*z), so mu 50,
// cof_var 0.1 and z = 1 give 55.
float get_random(Sim& s, float mu, float cof_var) {
    auto&        lt = s.lane_target;
    const double m = mu, cv = cof_var;
    if (lt.noise_waiting) {
        lt.noise_waiting = false;
        return static_cast<float>(m + m * cv * lt.noise_z2);
    }
    float u1 = 0.0f, u2 = 0.0f;
    random(lt.noise_seed, u1);
    random(lt.noise_seed, u2);
    const double r = std::sqrt(-2.0 * std::log(static_cast<double>(u2)));
    const double a = 2.0 * std::numbers::pi * static_cast<double>(u1);
    lt.noise_z2 = r * std::sin(a);
    lt.noise_waiting = true;
    return static_cast<float>(m + m * cv * r * std::cos(a));
}

} // namespace velm
