// History graphs: one link's or one signal's last hour, one trip's last 45
// seconds, and the records of all trips, turned into point series with their
// texts for the plotting routine.
#include "core/not_run/history_graphs.h"

#include "core/base/errors.h"
#include "core/io/writers.h"
#include "core/model/mod_arrivals.h"
#include "core/not_run/sampleplots.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace velm {

namespace {

// Slots in each per-minute history ring. Minute m is read from slot hour_ring_slot(m).
constexpr int   kHourMinutes = 60;
// Up to 3540 s (minute 59) the window starts at minute 1. After that, last_hour starts it 58
// minutes before the current one, so it keeps about an hour.
constexpr int   kFullHourUntil = 3540;   // s: the window starts at minute 1 until then
// At 599 s or less, time_axis returns 60, turning minute positions into seconds.
constexpr int   kSecondsAxisUntil = 599; // s: the time axis is in seconds until then
// Points of a distribution. Larger bins are folded into bin 100.
constexpr int   kMaxBins = 100;
// A distribution with any trip shows at least 10 bins, so its axis reaches at least x = 4.5.
constexpr int   kMinDistanceBins = 10;
// The cumulative graphs split the horizon simtim1 into 60 equal intervals.
constexpr int   kCumulativeIntervals = 60;
// The trip-time histogram spans at least 120 s, even when every trip was shorter.
constexpr float kMinLongestTrip = 120.0f; // s
// When the longest trip exceeds 600 s, the trip-time axis is given in minutes.
constexpr float kMinutesAxisAbove = 600.0f;
// The zone window of filter 1 covers this whole day.
constexpr int   kWholeDay = 86400;

std::string field_i(long v, int w) {
    return fmt_i(v, w);
}
std::string field_f(double v, int w) {
    return fmt_f(v, w, 2);
}

// Level-of-service grade 1..6 of a measure against five falling thresholds.
int grade(float measure, const float (&limits)[5]) {
    // Each threshold the measure stays under lowers the grade by one. With the signal limits {80,
    // 55, 35, 20, 10}, a delay of 30 s is under 80, 55 and 35 and gives 3. A delay of 5 s gives 1,
    // and 90 s gives 6.
    int g = 6;
    for (float lim : limits)
        if (measure < lim) --g;
    return g;
}

// The grading of one kind of facility: five falling thresholds for grade, the graph name, and one
// legend line per grade.
struct Facility {
    float       limits[5];
    const char* name;
    const char* lines[6];
};
constexpr Facility kSignFacility{{50, 35, 25, 15, 10},
                                 "LOS at Stop-Yield Signs:Based on Delay/Vehicle",
                                 {"1- LOS A ( 0-10 s)", "2- LOS B (10-15 s)", "3- LOS C (15-25 s)",
                                  "4- LOS D (25-35 s)", "5- LOS E (35-50 s)",
                                  "6- LOS F (50+   s)"}};
constexpr Facility kSignalFacility{{80, 55, 35, 20, 10},
                                   "LOS at Traffic Signals: Based on Delay/Vehicle",
                                   {"1- LOS A ( 0-10 s)", "2- LOS B (10-20 s)",
                                    "3- LOS C (20-35 s)", "4- LOS D (35-55 s)",
                                    "5- LOS E (55-80 s)", "6- LOS F (80+   s)"}};
constexpr Facility kHighwayFacility{{28, 22, 16, 11, 7},
                                    "LOS on Highway Sections: Based on Density/Lane-Km",
                                    {"1-LOS A ( 0- 7 v/k)", "2-LOS B ( 7-11 v/k)",
                                     "3-LOS C (11-16 v/k)", "4-LOS D (16-22 v/k)",
                                     "5-LOS E (22-28 v/k)", "6-LOS F (28+   v/k)"}};

// The facility follows the absolute control code. Above kLastSignalCode it is a sign, from 1 to
// kLastSignalCode a signal, and 0 a highway section graded by density.
const Facility& facility_of(int tsignal) {
    const int c = std::abs(tsignal);
    if (c > kLastSignalCode) return kSignFacility;
    if (c >= 1) return kSignalFacility;
    return kHighwayFacility;
}

// One entry per flow_his graph ind, at ind - 1: the y-axis text, the graph name and the factor
// applied to the minute record. For example, 60 turns vehicles per minute into vehicles per hour,
// and 0.1 turns tenths of a second into seconds.
struct FlowText {
    const char* axis;
    const char* name;
    float       factor;
};
constexpr FlowText kFlowTexts[9] = {
    {" Vehicles per Minute", "Flow by Vehicle Type Plus Total", 1.0f},
    {" Vehicles per Hour", "Flow by Vehicle Type Plus Total", 60.0f},
    {" Seconds", "Time by Vehicle Type Plus Average", 0.1f},
    {" Seconds", "Travel Time versus Flow", 0.1f},
    {" Seconds", "Delay Relative to Free Speed", 0.1f},
    {" Vehicle Stops", "Vehicle Stops per Vehicle", 1.0f},
    {" Density veh/ln-km", "Link Density per Lane-Kilometer", 1.0f},
    {" Level of Service", "", 1.0f},
    {" Km/h", "Speed in km/h", 10.0f},
};

// The time axis of the last-hour graphs: x factor and label.
float time_axis(GraphFrame& f, int t) {
    // Positions are built in minutes. The returned factor 60 turns them into seconds while t is at
    // most 599 s; otherwise they stay in minutes.
    if (t <= kSecondsAxisUntil) {
        f.title(1, "Simulation Time (seconds)");
        return 60.0f;
    }
    f.title(1, "Simulation Time (minutes)");
    return 1.0f;
}

std::string window_text(const MinuteWindow& w) {
    return " Time window:" + field_i(w.first, 5) + " to" + field_i(w.last, 5) + "mins.";
}

// The trip's origin and destination zones, when both index the zone tables.
bool zones_of(const Sim& s, int n, int& o, int& d) {
    // A zone below 1 or beyond the trp_dst table gives false, which leaves the trip out of the
    // distance graphs.
    o = s.vehicle.norig(n);
    d = s.vehicle.ndest(n);
    return o >= 1 && d >= 1 && o <= s.nodes.trp_dst.hi1() && d <= s.nodes.trp_dst.hi2();
}

// ind2 2 keeps one origin, 3 one destination, and 4 both. Filter 5 keeps scheduled departures
// strtrp(n,1) within [stim, etim], bounds included. Filter 1 and any other value keep every trip.
bool passes(const Sim& s, const TripFilter& f, int n) {
    switch (f.ind2) {
    case 2:
        return s.vehicle.norig(n) == f.iorg;
    case 3:
        return s.vehicle.ndest(n) == f.idst;
    case 4:
        return s.vehicle.norig(n) == f.iorg && s.vehicle.ndest(n) == f.idst;
    case 5: {
        const float dep = s.vehicle.strtrp(n, 1);
        return dep >= static_cast<float>(f.stim) && dep <= static_cast<float>(f.etim);
    }
    default:
        return true;
    }
}

// The filter's answers against their ranges; top is the highest filter offered.
bool filter_ok(const Sim& s, const TripFilter& f, int top) {
    // top limits the filters a graph offers; for example, top 4 refuses the time window 5. A zone
    // answer must lie within 1..mzones.
    if (f.ind2 < 1 || f.ind2 > top) return false;
    const bool org = f.ind2 == 2 || f.ind2 == 4;
    const bool dst = f.ind2 == 3 || f.ind2 == 4;
    if (org && (f.iorg < 1 || f.iorg > s.set2.mzones)) return false;
    if (dst && (f.idst < 1 || f.idst > s.set2.mzones)) return false;
    if (f.ind2 == 5 && (f.stim < 0 || f.etim < f.stim)) return false;
    return true;
}

// Trips 1..count that the routine may read.
int trip_count(const Sim& s, int count) {
    // A negative count gives no trips, and a count beyond the dept table stops at its end.
    return std::clamp(count, 0, s.vehicle.dept.hi());
}

int class_of(const Sim& s, int n) {
    // A vehicle type outside 1..kClasses is counted in the nearest class.
    return std::clamp(static_cast<int>(s.oddat.vtyp(n)), 1, kClasses);
}

// A trip counts as completed when its dept entry is zero or below.
bool completed(const Sim& s, int n) {
    return s.vehicle.dept(n) <= 0.0f;
}

// The zone-frequency window: the whole day for ind2 1, else the time answers.
bool zone_window(const TripFilter& f, int& stim, int& etim) {
    if (f.ind2 == 1) {
        stim = 0;
        etim = kWholeDay;
        return true;
    }
    // Filters 2..5 use their own time answers. A negative start, or an end before the start,
    // refuses the graph.
    stim = f.stim;
    etim = f.etim;
    return stim >= 0 && etim >= stim;
}

int distance_bin(float metres) {
    // Half-kilometre bins rounded to the nearest, with bin 1 centred on 0. For 2400 m: 4.8 + 0.5
    // truncates to 5, plus 1 gives bin 6, plotted at x = 2.5 km.
    return std::min(static_cast<int>(metres / 1000.0f * 2.0f + 0.5f) + 1, kMaxBins);
}

int half_minute_bin(float minutes) {
    // The same rounding in half-minute bins. For 3.2 min: 6.4 + 0.5 truncates to 6, giving bin 7
    // at x = 3 min.
    return std::min(static_cast<int>(minutes * 2.0f + 0.5f) + 1, kMaxBins);
}

// The trip's zone-to-zone distance in km and its half-kilometre bin.
bool distance_of(const Sim& s, int n, float& km, int& bin) {
    int o = 0, d = 0;
    if (!zones_of(s, n, o, d)) return false;
    // The distance comes from the zone pair, not from the route driven, so all trips of one pair
    // share a bin.
    const float metres = s.nodes.trp_dst(o, d);
    km = metres / 1000.0f;
    bin = distance_bin(metres);
    return true;
}

// Trips departing (as scheduled) within [stim, etim] s per origin (ind1 3)
// or destination zone (4): class k in column k when by_class, the total in
// column total. Returns the number of zones, and sets the zone axis and the
// zone texts.
int zone_frequencies(const Sim& s, GraphFrame& f, int ind1, int stim, int etim, int trips,
                     bool by_class, int total) {
    const auto& v = s.vehicle;
    // Zones beyond the frame's ld() points are not drawn.
    const int   zones = std::min(ind1 == 3 ? s.set2.maxorg : s.set2.maxdst, f.ld());
    for (int n = 1; n <= trips; ++n) {
        const float dep = v.strtrp(n, 1);
        if (dep < static_cast<float>(stim) || dep > static_cast<float>(etim)) continue;
        const int z = ind1 == 3 ? v.norig(n) : v.ndest(n);
        if (z < 1 || z > zones) continue;
        // Class k adds to curve k and every trip adds to curve total. With by_class false, only
        // the total curve is filled.
        if (by_class) f.y(z, class_of(s, n)) += 1.0f;
        f.y(z, total) += 1.0f;
    }
    // Every curve shares the zone number as its x.
    for (int z = 1; z <= zones; ++z)
        for (int k = 1; k <= total; ++k) f.x(z, k) = static_cast<float>(z);
    f.title(1, ind1 == 3 ? "Origin Zone" : "Destination Zone");
    f.title(2, "Vehicle Departures");
    return zones;
}

// The answers of a departure or arrival graph: the zone frequencies
// (ind1 3 and 4) take only their time window from them, the others the trip
// filter up to filter top.
bool trip_answers_ok(const Sim& s, int ind1, const TripFilter& flt, int top, int& stim, int& etim) {
    // For the zone frequencies, any filter 1..5 only sets the window. Filter 1 gives the whole day
    // and 2..5 give stim..etim; their zone answers are not checked.
    if (ind1 == 3 || ind1 == 4)
        return flt.ind2 >= 1 && flt.ind2 <= 5 && zone_window(flt, stim, etim);
    return filter_ok(s, flt, top);
}

std::string zone_window_text(int stim, int etim) {
    return "Departure Frequency from:" + field_i(stim, 10) + " to:" + field_i(etim, 10) + " sec";
}

} // namespace

// --- frame --------------------------------------------------------------------

GraphFrame::GraphFrame(int ld, int curves)
    : ld_(std::max(ld, 1)), curves_(curves),
      px_(static_cast<std::size_t>(ld_) * static_cast<std::size_t>(curves)),
      py_(static_cast<std::size_t>(ld_) * static_cast<std::size_t>(curves)) {
    // Every title and legend starts as blanks of its full width, so unset ones are handed on as
    // blank texts.
    for (auto& t : titles_) t = blanks(kGraphTitleWidth);
    for (auto& l : legend_) l = blanks(kGraphLegendWidth);
}

std::size_t GraphFrame::index(int i, int k) const {
    // Points and curves count from 1. An index outside the frame throws std::out_of_range rather
    // than reaching past px_ or py_.
    if (i < 1 || i > ld_ || k < 1 || k > curves_) throw std::out_of_range("graph point index");
    // The layout is curve-major: point i of curve k sits at (k-1)·ld + i - 1. With ld 100, point 3
    // of curve 2 is element 102.
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ld_) +
           static_cast<std::size_t>(i - 1);
}

void GraphFrame::title(int k, const std::string& text) {
    // at throws for a title number outside the titles array.
    titles_.at(static_cast<std::size_t>(k - 1)) = fmt_a(text, kGraphTitleWidth);
}

void GraphFrame::legend(int k, const std::string& text) {
    legend_.at(static_cast<std::size_t>(k - 1)) = fmt_a(text, kGraphLegendWidth);
}

// np points of each curve are plotted, with c as both nx and ny. nc passes ld_, the spacing of
// curves in px_ and py_.
void GraphFrame::plot(Sim& s, int kind, int np, int c) const {
    PlotCall call;
    call.kind = kind;
    call.np = np;
    call.nx = call.ny = c;
    call.nc = ld_;
    call.mypx = px_;
    call.mypy = py_;
    call.titles = titles_;
    call.legend = legend_;
    sampleplots(s, call);
}

void nograph(Sim& s, const std::string& title) {
    std::string       t = fmt_a(title, 200);
    const std::string mes[] = {
        "Sorry, not enough points available at this time",
        "in order to permit the desired graph to be plotted",
        "",
        "Press any key or click mouse in order to continue",
    };
    pop_box(s, 4, t, mes);
}

GraphResult hand_over(Sim& s, const GraphFrame& f, const std::string& name, int kind, int np,
                      int curves) {
    // With no points, a notice box replaces the graph, and the result tells callers which one
    // happened.
    if (np <= 0) {
        nograph(s, name);
        return GraphResult::no_graph;
    }
    f.plot(s, kind, np, curves);
    return GraphResult::plotted;
}

// A minute window ending lead minutes after t/60. At t = 4000 s, 4000/60 = 66, so lead 1 gives
// minutes 8 to 67, sixty in all.
MinuteWindow last_hour(int t, int lead) {
    MinuteWindow w;
    w.first = t <= kFullHourUntil ? 1 : t / 60 - 58;
    w.last = t / 60 + lead;
    return w;
}

// Minute m goes to ring slot (m - 1) mod 60 + 1. Minute 60 uses slot 60, and minute 61 wraps back
// to slot 1.
int hour_ring_slot(int m) {
    return ((m + kHourMinutes - 1) % kHourMinutes) + 1;
}

// One curve of whole minutes from t10 ticks. While the minutes fit, a (0,0) point leads; otherwise
// only the last room minutes are kept. With room 60 and 100 minutes, h runs 41..100. x is h
// minutes in seconds, and value receives the ring slot of h.
int minute_series(GraphFrame& f, int t10, int curve, const std::function<float(int)>& value) {
    const int minutes = std::max(t10, 0) / kTicksPerMinute;
    const int room = std::min(f.ld(), kRecordedMinutes);
    int       np = 0;
    int       first = 1;
    if (minutes + 1 <= room) {
        np = 1;
        f.x(1, curve) = 0.0f;
        f.y(1, curve) = 0.0f;
    } else {
        first = minutes - room + 1;
    }
    for (int h = first; h <= minutes; ++h) {
        ++np;
        f.x(np, curve) = static_cast<float>(h) * 60.0f;
        f.y(np, curve) = value((h - 1) % kRecordedMinutes + 1);
    }
    return np;
}

// --- one link's last hour -------------------------------------------------------

GraphResult flow_his(Sim& s, int ind, int ilink) {
    const auto& l1 = s.link1;
    // ind 1–2 is flow, 3 time, 4 time against flow, 5 delay, 6 stops, 7 density, 8 level of
    // service and 9 speed.
    if (ind < 1 || ind > 9) return GraphResult::refused;
    // The link must fit every table read below; otherwise no graph is offered.
    if (ilink < 1 || ilink > kMaxLinks || ilink > l1.flowhis.hi1() ||
        ilink > s.link3.tsignal.hi() || ilink > s.delay.fretim.hi() || ilink > s.link4.llength.hi())
        return GraphResult::refused;
    // A number the link file does not use has no history.
    if (s.link4.llength(ilink) < 0.0f) return GraphResult::refused;

    const FlowText&   ft = kFlowTexts[ind - 1];
    const Facility&   fac = facility_of(s.link3.tsignal(ilink));
    const std::string name = ind == 8 ? fac.name : ft.name;
    const int         t = s.control.t;
    // Before the first full minute there is no history to draw.
    if (s.control.t10 / kTicksPerMinute == 0) {
        nograph(s, name);
        return GraphResult::no_graph;
    }

    GraphFrame         f;
    // lead 1 extends the window one minute past t/60.
    const MinuteWindow w = last_hour(t, 1);
    f.title(2, ft.axis);
    f.title(3, "  On Link:" + field_i(ilink, 5));
    f.title(4, window_text(w));
    f.title(5, name);
    float xf = 1.0f;
    if (ind <= 3)
        xf = time_axis(f, t);
    else if (ind == 4) {
        f.title(1, "Flow (vehicles per hour)");
        xf = 60.0f;
    } else
        f.title(1, "Simulation Time (minutes)");

    const float fretim = s.delay.fretim(ilink);
    const float len = s.link4.llength(ilink);
    int         np = 0;
    // At most f.ld() points are drawn. Each minute reads the ring slot of m.
    for (int m = w.first; m <= w.last && np < f.ld(); ++m) {
        const int slot = hour_ring_slot(m);
        ++np;
        float flow[kClasses + 1] = {}, tim[kClasses + 1] = {};
        float total = 0.0f, weighted = 0.0f, delay = 0.0f;
        for (int c = 1; c <= kClasses; ++c) {
            flow[c] = static_cast<float>(l1.flowhis(ilink, c, slot));
            tim[c] = static_cast<float>(l1.timehis(ilink, c, slot, 1));
            total += flow[c];
            weighted += flow[c] * tim[c];
            // Class delay is its time in seconds over the free travel time fretim, weighted by the
            // class flow.
            delay += flow[c] * (tim[c] / 10.0f - fretim);
        }
        // In a minute without flow, the average time falls back to class 1's time and the average
        // delay to 0.
        const float avg_time = total > 0.0f ? weighted / total : tim[1];
        const float avg_delay = total > 0.0f ? delay / total : 0.0f;
        // Times are in tenths of a second. For len 0.5 km and 300 tenths, 3600 · 0.5 / 300 = 6,
        // and the graph-9 factor 10 gives 60 km/h.
        const auto  speed = [&](float tenths) {
            return tenths > 0.0f ? kSecondsPerHour * len / tenths : 0.0f;
        };
        // col[1] is the all-vehicles curve, and col[c+1] is class c.
        float col[kClasses + 2] = {};
        switch (ind) {
        case 1:
        case 2:
            col[1] = total * ft.factor;
            for (int c = 1; c <= kClasses; ++c) col[c + 1] = flow[c] * ft.factor;
            break;
        case 3:
        case 4:
            col[1] = avg_time * ft.factor;
            for (int c = 1; c <= kClasses; ++c) col[c + 1] = tim[c] * ft.factor;
            break;
        case 5:
            col[1] = avg_delay;
            // Class delay subtracts fretim from the class time after the 0.1 factor converts it to
            // seconds.
            for (int c = 1; c <= kClasses; ++c) col[c + 1] = tim[c] * ft.factor - fretim;
            break;
        case 6:
            // stphis is divided by 100 and by the minute's total flow. A minute with under one
            // vehicle shows 0.
            col[1] =
                total >= 1.0f ? static_cast<float>(l1.stphis(ilink, slot)) / 100.0f / total : 0.0f;
            break;
        case 7:
            col[1] = static_cast<float>(l1.denhis(ilink, slot));
            break;
        case 8: {
            // Highway sections grade the minute's density, while signs and signals grade the
            // flow-weighted average delay. Every curve gets the same grade.
            const bool  density = &fac == &kHighwayFacility;
            const float measure = density ? static_cast<float>(l1.denhis(ilink, slot)) : avg_delay;
            for (int k = 1; k <= kClasses + 1; ++k)
                col[k] = static_cast<float>(grade(measure, fac.limits));
            break;
        }
        default: // 9
            col[1] = speed(avg_time) * ft.factor;
            for (int c = 1; c <= kClasses; ++c) col[c + 1] = speed(tim[c]) * ft.factor;
            break;
        }
        // x is the middle of minute m, (m - 0.5) scaled by xf. Graph 4 instead uses the minute's
        // flow in veh/h.
        const float x = ind == 4 ? total * 60.0f : (static_cast<float>(m) - 0.5f) * xf;
        for (int k = 1; k <= kClasses + 1; ++k) {
            f.x(np, k) = x;
            f.y(np, k) = col[k];
        }
    }

    // Level of service labels the six grade bands instead of giving curve means.
    if (ind == 8) {
        for (int k = 1; k <= 6; ++k) f.legend(k, fac.lines[k - 1]);
    } else {
        // Each curve's mean over the window.
        for (int k = 1; k <= kClasses + 1; ++k) {
            double sum = 0.0;
            for (int i = 1; i <= np; ++i) sum += f.y(i, k);
            const std::string label = k == 1 ? "All: " : "VC=" + std::to_string(k - 1) + " ";
            f.legend(k, label + field_f(np > 0 ? sum / np : 0.0, 10));
        }
    }
    // Graphs 1, 2, 8 and 9 plot all kClasses + 1 curves. The others plot only the all-vehicles
    // curve, though every column was filled.
    const int c = (ind <= 2 || ind >= 8) ? kClasses + 1 : 1;
    // The notice, if any, carries title 5 as fitted into the frame.
    return hand_over(s, f, f.title(5), kGraphCurveKind, np, c);
}

// --- one signal's last hour -------------------------------------------------------

GraphResult cyc_his(Sim& s, int ind, int isig) {
    const auto& sg = s.signal;
    // ind 1 is cycle length, 2 offset, 3 both, and 4 each phase's duration with the cycle.
    if (ind < 1 || ind > 4) return GraphResult::refused;
    if (isig < 1 || isig > sg.msignal || isig > sg.sighis1.hi1() || isig > sg.phases.hi())
        return GraphResult::refused;
    static constexpr const char* kAxis[4] = {" Cycle Length - Time Series", " Offset - Time Series",
                                             " Offset and Cycle Length", " Phase Durations"};
    static constexpr const char* kName[4] = {"Cycle Time in Seconds", "Offset in Seconds",
                                             "Offset and Cycle in Seconds",
                                             "Phase duration in seconds"};
    if (s.control.t10 / kTicksPerMinute == 0) {
        nograph(s, kName[ind - 1]);
        return GraphResult::no_graph;
    }
    // Phases are limited to the phshis table's third dimension, while title 3 still shows the
    // signal's own count.
    const int          phases = std::clamp(sg.phases(isig), 0, sg.phshis.hi3());
    const int          t = s.control.t;
    GraphFrame         f;
    // lead 0 ends the window at minute t/60.
    const MinuteWindow w = last_hour(t, 0);
    const float        xf = time_axis(f, t);
    f.title(2, kAxis[ind - 1]);
    f.title(3, "Signal:" + field_i(isig, 5) + "  Phases:" + field_i(sg.phases(isig), 5));
    f.title(4, window_text(w));
    f.title(5, kName[ind - 1]);
    int c = 1;
    switch (ind) {
    case 1:
        f.legend(1, "Cycle Length");
        break;
    case 2:
        f.legend(1, "Offset");
        break;
    case 3:
        c = 2;
        f.legend(1, "cycle length");
        f.legend(2, "Offset");
        break;
    default:
        // The phase curves come first, with the cycle length in the curve after the last phase.
        c = phases + 1;
        for (int p = 1; p <= phases; ++p) f.legend(p, "Phase:" + field_i(p, 5));
        f.legend(c, "Cycle Length");
        break;
    }
    int np = 0;
    for (int m = w.first; m <= w.last && np < f.ld(); ++m) {
        const int slot = hour_ring_slot(m);
        ++np;
        const float cycle = static_cast<float>(sg.sighis1(isig, slot, 1));
        const float offset = static_cast<float>(sg.sighis1(isig, slot, 2));
        float       col[kGraphCurves + 1] = {};
        switch (ind) {
        case 1:
            col[1] = cycle;
            break;
        case 2:
            col[1] = offset;
            break;
        case 3:
            col[1] = cycle;
            col[2] = offset;
            break;
        default:
            for (int p = 1; p <= phases; ++p) col[p] = static_cast<float>(sg.phshis(isig, slot, p));
            col[c] = cycle;
            break;
        }
        for (int k = 1; k <= c; ++k) {
            // Each point sits at the middle of its minute, as in flow_his.
            f.x(np, k) = (static_cast<float>(m) - 0.5f) * xf;
            f.y(np, k) = col[k];
        }
    }
    return hand_over(s, f, f.title(5), kGraphCurveKind, np, c);
}

// --- one trip's last 45 seconds -----------------------------------------------------

GraphResult lst_pos(Sim& s, int ind, int iveh) {
    // ind 1 is position, 2 speed and 3 acceleration.
    if (ind < 1 || ind > 3) return GraphResult::refused;
    if (iveh < 1 || iveh > kMaxTrips || iveh > s.vehindx.vehid.hi() ||
        iveh > s.vehplot.trpdst.hi1())
        return GraphResult::refused;
    // The trip number is mapped to its network slot, which indexes the history ring.
    const int vid = s.vehindx.vehid(iveh);
    // A trip not on the network has no ring of its own.
    if (vid < 1 || vid > s.vehplot.dis_his.hi1() || vid > s.vehplot.spd.hi1() ||
        vid > s.vehicle.vacc.hi1())
        return GraphResult::refused;
    static constexpr const char* kAxis[3] = {" Distance in Meters", " Speed in Km/h",
                                             " Acceleration in m/s^2"};
    static constexpr const char* kName[3] = {"Position during last minute",
                                             "Speed during last minute",
                                             " Acceleration during last minute"};
    // Speed needs one sample after j and acceleration two, so each takes one point fewer.
    const int                    k = 10 - ind; // 9, 8 or 7 samples from the ring
    const auto&                  his = s.vehplot.dis_his;
    // at wraps any ring count into 1..kDistanceSamples, so r0 + j may run past the ring's end.
    const int  r0 = (s.control.t10 / kTicksPerDistanceSample + 1) % kDistanceSamples;
    const auto at = [&](int j) { return static_cast<float>(his(vid, (j % kDistanceSamples) + 1)); };
    GraphFrame f;
    for (int j = 1; j <= k; ++j) {
        // Samples are 5 s apart. Speed is the forward difference (d2 - d1)/5 in m/s, converted to
        // km/h. Acceleration is the second difference (d3 + d1 - 2·d2)/25 in m/s².
        const float d1 = at(r0 + j - 1), d2 = at(r0 + j), d3 = at(r0 + j + 1);
        f.x(j, 1) = 5.0f * static_cast<float>(j - 1);
        f.y(j, 1) = ind == 1   ? d1
                    : ind == 2 ? (d2 - d1) / 5.0f * kKmhPerMps
                               : (d3 + d1 - 2.0f * d2) / 25.0f;
    }
    // The last point is the present: trip distance from km into metres, current speed and
    // acceleration.
    const float dist = s.vehplot.trpdst(iveh, 1) * 1000.0f;
    const float spd = s.vehplot.spd(vid, 1);
    const float acc = s.vehicle.vacc(vid, 1);
    f.x(k + 1, 1) = 5.0f * static_cast<float>(k);
    f.y(k + 1, 1) = ind == 1 ? dist : ind == 2 ? spd : acc;
    f.title(1, "Time (Seconds)");
    f.title(2, kAxis[ind - 1]);
    f.title(3, "Veh:" + field_i(iveh, 5) + "  Tim:" + field_i(s.control.t, 5));
    f.title(4,
            "Dst:" + field_f(dist, 10) + "  Spd:" + fmt_f(spd, 5, 1) + " Acc:" + fmt_f(acc, 5, 1));
    f.title(5, kName[ind - 1]);
    f.legend(1, "Distance (m)");
    // No empty check is needed, because at least eight points are always plotted.
    f.plot(s, kGraphCurveKind, k + 1, 1);
    return GraphResult::plotted;
}

// --- every completed trip ------------------------------------------------------------

GraphResult triptime(Sim& s, int ind1, const TripFilter& flt) {
    struct Text {
        const char *axis, *heading, *label, *unit, *legend;
    };
    static constexpr Text kText[11] = {
        {"Trip Length (min)", "Time Series of Trip Times", "Mean Trip Length:", " minutes",
         "Trip Time (min)"},
        {"Trip Length (km)", "Time Series of Trip Distance", "Mean Trip Length:", " km",
         "Trip Length (km)"},
        {"Vehicle Stops", "Time Series of Vehicle Stops", "Mean Trip Stops:", "", "Vehicle Stops"},
        {"Trip Stop Delay (secs)", "Time Series of Stop Delay", "Mean Trip Delay:", " secs",
         "Trip Stop Delay (secs)"},
        {"Trip Delay (secs)", "Time Series of Trip Delay", "Mean Trip Stop Delay:", "sec",
         "Trip Delay (secs)"},
        {"Trip Fuel (liters)", "Time Series of Fuel Use", "Mean Trip Fuel:", " l",
         "Trip Fuel (liters)"},
        {"Trip HC Emissions (g)", "Time Series of HC", "Mean Trip Emissions:", "",
         "Trip HC Emissions (g)"},
        {"Trip CO Emissions (g)", "Time Series of CO", "Mean Trip Emissions", "",
         "Trip CO Emissions (g)"},
        {"Trip NOx Emissions (g)", "Time Series of NOx", "Mean Trip Emissions:", "",
         "Trip NOx Emissions (g)"},
        {"Trip CO2 Emissions (g)", "Time Series of CO2", "Mean Trip Emissions:", "",
         "Trip CO2 Emissions (g)"},
        {"Trip Tolls ($)", "Time Series of Trip Tolls", "Mean Trip Toll:", "", "Trip Tolls ($)"},
    };
    // Trip filters 1..5 are allowed.
    if (ind1 < 1 || ind1 > 11 || !filter_ok(s, flt, 5)) return GraphResult::refused;
    const Text& tx = kText[ind1 - 1];
    const auto& v = s.vehicle;
    const int   trips = trip_count(s, s.set2.tdemand);
    const int   curves = ind1 == 1 ? 2 : 1;
    // One point per trip, allocated for this call only.
    GraphFrame f(trips, curves);
    int        np = 0;
    double     sum = 0.0;
    for (int n = 1; n <= trips; ++n) {
        // Only completed trips passing the filter count, each as a point at its scheduled
        // departure minute.
        if (!passes(s, flt, n) || !completed(s, n)) continue;
        float y = 0.0f;
        switch (ind1) {
        case 1:
            // Trip time in minutes, from scheduled departure strtrp(n,1) to arrival.
            y = (v.arrt(n) - v.strtrp(n, 1)) / 60.0f;
            break;
        case 2:
            y = s.vehplot.trpdst(n, 1);
            break;
        case 3:
            y = s.link1.stops(n, 1);
            break;
        case 4:
            y = v.stpdel(n, 2);
            break;
        case 5:
            y = v.stpdel(n, 4);
            break;
        case 11:
            y = s.tolplaz.vehtol(n, 2);
            break;
        default:
            y = v.envt(n, ind1 - 5);
            break; // fuel, HC, CO, NOx, CO2
        }
        ++np;
        f.x(np, 1) = v.strtrp(n, 1) / 60.0f;
        f.y(np, 1) = y;
        sum += y;
        if (curves == 2) {
            // The generalised cost adds the tolls at the trip's value of time.
            const float vot = s.tolplaz.valtim(n);
            f.x(np, 2) = f.x(np, 1);
            // A toll of 2 with valtim 12 adds 2/12·60 = 10 minutes. A value of time of zero or
            // below adds nothing.
            f.y(np, 2) = y + (vot > 0.0f ? s.tolplaz.vehtol(n, 2) / vot * 60.0f : 0.0f);
        }
    }
    f.title(1, "Vehicle Departure Time (mins)");
    f.title(2, tx.axis);
    f.title(3, tx.heading);
    // The mean runs over the plotted trips only.
    f.title(4, tx.label + field_f(np > 0 ? sum / np : 0.0, 10) + tx.unit);
    f.title(5, "Trip Characteristics :" + field_i(np, 10) + " vehicles");
    f.legend(1, tx.legend);
    if (curves == 2) f.legend(2, "Gen. Cost (min)");
    return hand_over(s, f, f.title(3), kGraphCurveKind, np, curves);
}

// --- departures ----------------------------------------------------------------------

GraphResult dept_his(Sim& s, int ind1, const TripFilter& flt) {
    int stim = 0, etim = 0;
    // ind1 1 gives class counts, 2 the departure rate per minute, 3/4 zone frequencies, 5 the
    // distance distribution and 6 the trip-time distribution.
    if (ind1 < 1 || ind1 > 6) return GraphResult::refused;
    // The classes (ind1 1) take no answer.
    if (ind1 != 1 && !trip_answers_ok(s, ind1, flt, ind1 == 2 ? 4 : 5, stim, etim))
        return GraphResult::refused;
    const auto& v = s.vehicle;
    const int   trips = trip_count(s, s.set2.nveh);
    GraphFrame  f;
    int         np = 0, curves = kClasses + 1, kind = kGraphCurveKind;
    std::string name;

    if (ind1 == 1) {
        // Every trip is counted here, whatever filter answers were given.
        int count[kClasses + 1] = {}, total = 0;
        for (int n = 1; n <= trips; ++n) {
            ++count[class_of(s, n)];
            ++total;
        }
        for (int c = 1; c <= kClasses; ++c) {
            f.x(c, 1) = static_cast<float>(c);
            f.y(c, 1) = static_cast<float>(count[c]);
        }
        np = kClasses;
        curves = 1;
        kind = kGraphBarKind;
        f.title(1, "Vehicle Classes 1-5");
        f.title(2, "Vehicle Departures");
        f.title(3, "Total Departures =" + field_i(total, 10));
        name = "Frequency by Type";
        f.legend(1, "Number of Vehicles");
        // With no trip at all, the notice replaces the bars.
        if (total == 0) np = 0;
    } else if (ind1 == 2) {
        long count[kClasses + 2] = {};
        for (int n = 1; n <= trips; ++n) {
            if (!passes(s, flt, n)) continue;
            // Minute of scheduled departure, counting from 1. Each trip adds 60, so a bin reads as
            // veh/h: 25 departures in minute 3 plot as 1500.
            const int m = static_cast<int>(v.strtrp(n, 1) / 60.0f) + 1;
            // Departures past the frame's last point are dropped.
            if (m < 1 || m > f.ld()) continue;
            const int c = class_of(s, n);
            f.y(m, c) += 60.0f;
            f.y(m, kClasses + 1) += 60.0f;
            ++count[c];
            ++count[kClasses + 1];
            // np is the last minute with a departure, and earlier empty minutes plot as zero.
            np = std::max(np, m);
        }
        for (int m = 1; m <= np; ++m)
            for (int k = 1; k <= curves; ++k) f.x(m, k) = static_cast<float>(m);
        f.title(1, "Departure Time (minutes)");
        f.title(2, "Departure Rate in veh/hr");
        f.title(3, "Departure Rate each Minute");
        f.title(4, "by Vehicle Type and Total");
        name = "Departure Rate vs Time";
        for (int c = 1; c <= kClasses; ++c)
            f.legend(c, "VC= " + std::to_string(c) + "-" + field_i(count[c], 10) + " vehicles");
        f.legend(kClasses + 1, "Total-" + field_i(count[kClasses + 1], 10) + " vehicles");
    } else if (ind1 == 3 || ind1 == 4) {
        // Origin zones get a curve per class plus the total, while destination zones get one bar
        // series.
        curves = ind1 == 3 ? kClasses + 1 : 1;
        kind = ind1 == 3 ? kGraphCurveKind : kGraphBarKind;
        np = zone_frequencies(s, f, ind1, stim, etim, trips, ind1 == 3, curves);
        name = zone_window_text(stim, etim);
        if (ind1 == 3) {
            for (int c = 1; c <= kClasses; ++c) f.legend(c, "Vehicle type " + std::to_string(c));
            f.legend(kClasses + 1, "Total");
        } else {
            f.legend(1, "Number of Vehicles");
        }
    } else {
        // Trip-length distributions: by distance (5), or by trip time in
        // half-minute bins over the completed trips (6).
        double sum[kClasses + 2] = {};
        long   count[kClasses + 2] = {};
        for (int n = 1; n <= trips; ++n) {
            if (!passes(s, flt, n)) continue;
            float value = 0.0f;
            int   bin = 0;
            if (ind1 == 5) {
                if (!distance_of(s, n, value, bin)) continue;
            } else {
                // Trip time is taken only from completed trips, and negative times are skipped.
                if (!completed(s, n)) continue;
                value = (v.arrt(n) - v.strtrp(n, 1)) / 60.0f;
                if (value < 0.0f) continue;
                bin = half_minute_bin(value);
            }
            const int c = class_of(s, n);
            f.y(bin, c) += 1.0f;
            f.y(bin, kClasses + 1) += 1.0f;
            sum[c] += value;
            sum[kClasses + 1] += value;
            ++count[c];
            ++count[kClasses + 1];
            np = std::max(np, bin);
        }
        // Any counted trip stretches the axis to at least kMinDistanceBins bins.
        if (count[kClasses + 1] > 0) np = std::max(np, kMinDistanceBins);
        for (int i = 1; i <= np; ++i)
            for (int k = 1; k <= curves; ++k) f.x(i, k) = static_cast<float>(i - 1) / 2.0f;
        const auto mean = [&](int k) {
            return count[k] > 0 ? sum[k] / static_cast<double>(count[k]) : 0.0;
        };
        const char* unit = ind1 == 5 ? " km" : " min";
        f.title(1, ind1 == 5 ? "Trip Length in km" : "Trip Length in min");
        f.title(2, "Vehicle Departures");
        // Title 4 carries the mean over all classes, and each legend carries its class mean.
        f.title(4, "Mean Trip Length:" + field_f(mean(kClasses + 1), 10) + unit);
        name = "Trip Length Frequency Distribution";
        for (int c = 1; c <= kClasses; ++c)
            f.legend(c, "Vt=" + std::to_string(c) + " Mean=" + field_f(mean(c), 10) + unit);
        f.legend(kClasses + 1, "All vehicle types");
    }
    f.title(5, name);
    return hand_over(s, f, name, kind, np, curves);
}

// --- arrivals ------------------------------------------------------------------------

GraphResult arr_his(Sim& s, int ind1, const TripFilter& flt) {
    int stim = 0, etim = 0;
    // The cumulative graphs (1, 2) allow filters up to 4; the others allow up to 5.
    if (ind1 < 1 || ind1 > 7 || !trip_answers_ok(s, ind1, flt, ind1 <= 2 ? 4 : 5, stim, etim))
        return GraphResult::refused;
    const auto& v = s.vehicle;
    const int   trips = trip_count(s, s.set2.nveh);
    GraphFrame  f;
    int         np = 0, curves = 1, kind = kGraphBarKind;
    std::string name;

    if (ind1 <= 2) {
        const int horizon = s.set1.simtim1;
        // Graph 1 shows scheduled and actual departures; graph 2 adds the actual arrivals.
        curves = ind1 == 1 ? 2 : 3;
        kind = kGraphCurveKind;
        long       count[kCumulativeIntervals + 1][4] = {};
        // Maps a time to 1..60 across simtim1. With simtim1 3600, a time of 130 s gives 2.17,
        // truncated and plus 1, so interval 3. Times at or past the horizon give 61 and are not
        // counted.
        const auto interval = [&](float time) {
            return static_cast<int>(time / static_cast<float>(horizon) * kCumulativeIntervals) + 1;
        };
        const auto add = [&](int k, float time) {
            const int i = interval(time);
            if (i >= 1 && i <= kCumulativeIntervals) ++count[i][k];
        };
        // A horizon of zero or below plots nothing, so interval never divides by it.
        if (horizon > 0) {
            for (int n = 1; n <= trips; ++n) {
                if (!passes(s, flt, n)) continue;
                // Graph 1 takes trips whose actual departure strtrp(n,2) is above 0. Graph 2 takes
                // only trips whose dept is below 0.
                if (ind1 == 1 ? !(v.strtrp(n, 2) > 0.0f) : !(v.dept(n) < 0.0f)) continue;
                add(1, v.strtrp(n, 1));
                add(2, v.strtrp(n, 2));
                if (ind1 == 2) add(3, v.arrt(n));
            }
            // Points run over intervals 1..59.
            np = kCumulativeIntervals - 1;
        }
        long run[4] = {};
        for (int i = 1; i <= np; ++i)
            for (int k = 1; k <= curves; ++k) {
                // Running sums make each curve cumulative.
                run[k] += count[i][k];
                f.x(i, k) = (static_cast<float>(i) + 0.5f) * static_cast<float>(horizon) / 60.0f;
                f.y(i, k) = static_cast<float>(run[k]);
            }
        f.title(1, ind1 == 1 ? "Departure Time" : "Departure/Arrival Time");
        f.title(2, ind1 == 1 ? "Number of Departures" : "Number of Vehicles");
        name = ind1 == 1 ? "Cumulative Departures" : "Cumulative Vehicles";
        f.legend(1, "Scheduled Departures");
        f.legend(2, "Actual Departures");
        if (ind1 == 2) f.legend(3, "Actual Arrivals");
    } else if (ind1 == 3 || ind1 == 4) {
        np = zone_frequencies(s, f, ind1, stim, etim, trips, false, 1);
        name = zone_window_text(stim, etim);
        f.legend(1, "Number of Vehicles");
    } else {
        double      sum = 0.0;
        long        count = 0;
        // The trip-time histogram spans the longest completed trip passing the filter, never less
        // than 120 s.
        float       longest = kMinLongestTrip;
        const auto& od = s.feedback.odtime;
        if (ind1 == 7)
            for (int n = 1; n <= trips; ++n)
                if (passes(s, flt, n) && v.dept(n) < 0.0f)
                    longest = std::max(longest, v.arrt(n) - v.strtrp(n, 1));
        const bool minutes_axis = longest > kMinutesAxisAbove;
        for (int n = 1; n <= trips; ++n) {
            if (!passes(s, flt, n)) continue;
            int   bin = 0;
            float value = 0.0f;
            if (ind1 == 5) {
                if (!distance_of(s, n, value, bin)) continue;
            } else if (ind1 == 6) {
                const int o = v.norig(n), d = v.ndest(n), c = class_of(s, n);
                // Graph 6 bins the odtime of the trip's zone pair and class, divided by 60. A trip
                // outside the table is skipped.
                if (od.size() == 0 || o < 1 || d < 1 || o > od.hi(1) || d > od.hi(2)) continue;
                value = static_cast<float>(od(o, d, c, 1)) / 60.0f;
                bin = half_minute_bin(value);
            } else {
                if (!(v.dept(n) < 0.0f)) continue;
                const float tt = v.arrt(n) - v.strtrp(n, 1);
                if (tt < 0.0f) continue;
                value = tt / 60.0f;
                // Bins are longest/100 wide. With longest 900 s, a 450 s trip falls in bin 51, and
                // the longest trip itself is kept in bin 100.
                bin = std::min(static_cast<int>(tt / longest * kMaxBins) + 1, kMaxBins);
            }
            if (bin < 1) continue;
            f.y(bin, 1) += 1.0f;
            sum += value;
            ++count;
            np = std::max(np, bin);
        }
        // With any trip counted, all 100 bins are drawn.
        if (ind1 == 7 && count > 0) np = kMaxBins;
        for (int i = 1; i <= np; ++i) {
            float x = static_cast<float>(i - 1) / 2.0f;
            if (ind1 == 7) {
                // Bin i starts at (i-1)·longest/100 s, shown in minutes when the longest trip
                // exceeds 600 s.
                x = static_cast<float>(i - 1) * longest / kMaxBins;
                if (minutes_axis) x /= 60.0f;
            }
            f.x(i, 1) = x;
        }
        const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
        if (ind1 == 5) {
            f.title(1, "Trip Length in km");
            f.title(4, "Mean Trip Length:" + field_f(mean, 10) + " km");
            name = "Trip Length Frequency Distribution";
        } else if (ind1 == 6) {
            f.title(1, "Trip Length in Minutes");
            f.title(4, "Mean Trip Length:" + field_f(mean, 10) + " minutes");
            name = "Trip Length Frequency Distribution";
        } else {
            f.title(1, minutes_axis ? "Trip Length in Minutes" : "Trip Length in Seconds");
            f.title(4, "Mean Trip Length:" + field_f(mean, 10) + " minutes");
            name = "Trip Time Frequency Distribution";
        }
        f.title(2, ind1 == 7 ? "Number of Vehicles" : "Vehicle Departures");
        f.legend(1, "Number of Vehicles");
    }
    f.title(5, name);
    // The notice, if any, carries the graph name.
    return hand_over(s, f, name, kind, np, curves);
}

} // namespace velm
