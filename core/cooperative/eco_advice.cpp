// Eco speed advice through several signals. A vehicle of a taking-part class
// on a link with one or two signals ahead (possibly beyond the link's end)
// is told, when arriving at free speed would meet red or the tail of a queue,
// the speed of the cheapest piecewise-constant acceleration profile through
// the signals. Queue lengths come from a per-link history over the cycle
// seconds, a count of the vehicles ahead, or the detector flow.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/cooperative/cooperative.h"
#include "core/cooperative/eco.h"
#include "core/energy/energy.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velm {

namespace {

constexpr const char* kEcmsFile = kFileEcoAdvice;
// A signal's entry in a record has six values. Values 1 to 3 go to lnk_down slots 1 to 3, with
// value 1 the signal. Value 4 is the detector station. Values 5 and 6 are distances stored in
// lnk_down slots 4 and 5.
constexpr int         kValuesPerSignal = 6;
// Each second's blend is 0.8 of the link's queue now plus 0.2 of the stored value: a stored 5 and
// a queue of 10 give 9.
constexpr float       kHistoryNew = 0.8f; // weight of the current queue in the history
constexpr float       kMaxDecel = 5.9f;   // m/s2
constexpr float       kMaxAccel = 3.0f;   // m/s2 of the two-signal search and the departure
// Above 30 s the time grid steps by trunc(time / 30), so a ttc1 of 95 s tries every third second.
constexpr int         kGridSeconds = 30;  // above this the two-signal grids coarsen

// --- reader ---------------------------------------------------------------------

void set_defaults(mod_ecms& m) {
    // msfmt and the fields a record writes (msdti, lnku, lnk_up) are not cleared here. The reset
    // after a broken file clears them as well.
    m.msspd.fill(kNoEcoAdvice);
    m.ecms_ctl.zero();
    m.msque.zero();
    m.msfreq.fill(kEcoDefaultInterval);
    m.msdet.zero();
    m.lnk_down.zero();
    m.hisque.zero();
    m.hist_second.zero();
    m.msflag.zero();
}

// Logs the refusal with the file, its record error code, the record's index and the line reached.
void skip_record(Sim& s, int record, int line, const std::string& why) {
    netin::record_refused(s, kEcmsFile, kErrEcmsRecord, record, line, why);
}

constexpr netin::Range kEcmsZone{"distance to the first stop line", 0.0, kMaxEcoDistance, "m"};
constexpr netin::Range kEcmsDistance{"distance", 0.0, kMaxEcoDistance, "m"};

// The reason a record's own values cannot be stored, or empty: a link the
// network does not code, a class code whose digits are not each 0 or 1, a
// distance the trajectories cannot span, a signal count out of range.
std::string record_fault(const Sim& s, int l, double code, float dti, float freq, int ns) {
    if (!netin::link_coded(s, l))
        return "link " + std::to_string(l) + " is not a link of the network";
    // The code must be a whole number in range with each of its five digits 0 or 1: 10100 takes
    // part for classes 1 and 3 only.
    bool digits = netin::whole_within(code, 0.0, kClassCodeMax);
    for (int k = 1; digits && k <= kClasses; ++k) digits = eco_class_digit(code, k) <= 1;
    if (!digits)
        return "class code " + netin::shown(code) +
               " names no class: it holds five class digits, each 0 or 1";
    if (std::string why = kEcmsZone.refuses(dti); !why.empty()) return why;
    if (std::string why = kEcoInterval.refuses(freq); !why.empty()) return why;
    // 0 and anything below -1 are refused. For -1 the per-signal checks below do not run, since
    // they loop only while k < ns.
    if (ns == 0 || ns > kEcmsSignals || ns < -1)
        return std::to_string(ns) + " signals given; a record lists 1.." +
               std::to_string(kEcmsSignals) + " signals, or -1 for a departure link";
    return {};
}

// Reads the header and the records; false, with the line where it stopped in
// `at`, when something could not be read.
bool read_ecaccms(Sim& s, FreeReader& in, netin::OptionalStop& at) {
    auto& m = s.ecms;
    auto& u = s.units;
    if (!netin::read_echoed_title(s, in, "     - ECACC multiple signals file : ",
                                  "     - ECACC multiple signals file opened "))
        return false;
    int        count = 0;
    const auto failed = [&](ReadResult r) { return at.failed(in, r); };
    // The header gives the record count and msfmt. msfmt 1 later selects the queue-free arrival
    // test; any other value selects the queue-aware one.
    if (failed(in.record(count, m.msfmt))) return false;
    for (int i = 1; i <= count; ++i) {
        float  number = 0.0f, dti = 0.0f, freq = 0.0f;
        int    l = 0, ns = 0;
        double code = 0.0;
        if (failed(in.record(number, l, code, dti, freq, ns))) return false;
        // A departure record (-1) still reads one signal's six values.
        const int given = std::abs(ns);
        // A record listing too many signals is skipped whole: its values are
        // taken (up to the table's slots) so that the next record starts clean.
        std::array<double, kEcmsSignalSlots * kValuesPerSignal> x{};
        for (int k = 0; k < std::min(given, kEcmsSignalSlots) * kValuesPerSignal; ++k)
            if (failed(in.next(x[static_cast<std::size_t>(k)]))) return false;
        std::string why = record_fault(s, l, code, dti, freq, ns);
        // Each listed signal must be coded, give a whole detector station and give both distances
        // in range. The first failure becomes the reason.
        for (int k = 0; why.empty() && k < ns; ++k) {
            const auto value = [&](int j) {
                return x[static_cast<std::size_t>(k * kValuesPerSignal + j)];
            };
            const double sig = value(0), det = value(3);
            if (!netin::signal_coded(s, netin::trunc_sat(sig)))
                why = "signal " + netin::shown(sig) + " is not coded in the signal plan";
            else if (!netin::whole_within(det, 0.0, kMaxDetectors))
                why = "detector station is outside 1.." + std::to_string(kMaxDetectors);
            else if (std::string d = kEcmsDistance.refuses(value(4)); !d.empty())
                why = std::move(d);
            else if (std::string d2 = kEcmsDistance.refuses(value(5)); !d2.empty())
                why = std::move(d2);
        }
        // A refused record stores nothing, so its link keeps whatever an earlier record gave it.
        if (!why.empty()) {
            skip_record(s, i, in.line(), why);
            continue;
        }
        m.msdti(l) = dti;
        m.msfreq(l) = freq;
        m.lnku(l) = ns;
        // lnk_up selects the advice in ecaccms: 0 for departure, 1 for one signal, 2 for two or
        // more listed signals.
        m.lnk_up(l) = ns == -1 ? 0 : ns == 1 ? 1 : 2;
        for (int k = 1; k <= kClasses; ++k) m.msflag(l, k) = eco_class_digit(code, k);
        for (int k = 1; k <= ns; ++k) {
            const auto field = [&](int j) {
                return netin::trunc_sat(
                    x[static_cast<std::size_t>((k - 1) * kValuesPerSignal + j - 1)]);
            };
            m.lnk_down(l, k, 1) = field(1);
            m.lnk_down(l, k, 2) = field(2);
            m.lnk_down(l, k, 3) = field(3);
            // msdet is per link, so with several signals the last one's station stays.
            m.msdet(l) = field(4);
            m.lnk_down(l, k, 4) = field(5);
            m.lnk_down(l, k, 5) = field(6);
        }
        // Adding 0.5 rounds the class code to a whole number for the summary line.
        if (ns > 0)
            wfree(u, kUnitSummary, "Veh Class: ", netin::trunc_sat(code + 0.5), "link #: ", l,
                  "signal number: ", m.lnk_down(l, 1, 1), m.lnk_down(l, 1, 2), m.lnk_down(l, 1, 3),
                  m.lnk_down(l, 1, 4), m.lnk_down(l, 1, 5), m.lnk_up(l));
    }
    // Records found past the count are reported under their own error code.
    return netin::records_end_at_count(s, in, at, kEcmsFile, kErrEcmsBeyond, count);
}

// --- queue history -------------------------------------------------------------------

void link_queue_constants(Sim& s, int nl) {
    auto&       m = s.ecms;
    const float kj = s.link1.spdvol(nl, sv::kJamDensity);
    // jsp is the metres each queued vehicle takes at jam density, given per km: 125 per km gives 8
    // m. It is 0 when the link gives no jam density.
    m.jsp(nl) = kj > 0.0f ? 1000.0f / kj : 0.0f;
    const float w = queue_wave_speed(s, nl);
    // hdw is the seconds the discharge wave takes to pass one jsp: 8 m at a wave of 18 km/h gives
    // 3.6 x 8 / 18 = 1.6 s. sigtimq turns a queue count into a length with jsp and into a
    // discharge time with hdw.
    m.hdw(nl) = w > 0.0f ? kKmhPerMps * m.jsp(nl) / w : 0.0f;
}

void update_history(Sim& s, int nl, int t10, float t) {
    auto& m = s.ecms;
    // History runs only on links that list signals, and only on whole-second ticks.
    if (m.lnku(nl) <= 0 || t10 % kTicksPerSecond != 0) return;
    // mark is the second plus one, so second 0 differs from the zeroed start. However many
    // vehicles call in one second, the history is blended once.
    const int mark = t10 / kTicksPerSecond + 1;
    if (m.hist_second(nl) == mark) return;
    for (int k = 1; k <= std::min(m.lnku(nl), kEcmsSignalSlots); ++k) {
        float ctim = 0.0f;
        if (!cycle_position(s, m.lnk_down(nl, k, 1), t, ctim)) continue;
        // Bucket c is signal k's whole cycle second, counted from 1. Seconds past the table are
        // dropped.
        const int c = static_cast<int>(std::trunc(ctim)) + 1;
        if (c > kEcmsCycleSeconds) continue;
        // Every listed signal blends the same link queue rqs, each into the bucket of its own
        // cycle second.
        m.hisque(nl, c) = kHistoryNew * static_cast<float>(s.link2.rqs(nl)) +
                          (1.0f - kHistoryNew) * m.hisque(nl, c);
    }
    m.hist_second(nl) = mark;
    // The jam spacing and discharge time are refreshed once per blended second.
    link_queue_constants(s, nl);
}

// --- advice ------------------------------------------------------------------------

struct Update {
    // The inputs of one update: v is the speed in m/s, T the link's update interval in s, dist the
    // metres from the link start, t the time in s, uf the free speed in km/h and L the link length
    // in km.
    int   car = 0, vid = 0, nl = 0, typ = 0;
    float v = 0.0f, T = 0.0f, dist = 0.0f, t = 0.0f;
    float uf = 0.0f, L = 0.0f;
};

std::array<int, 8> pack2(const Update& u, int sig, int phase, int ind) {
    // Slot 0 is unused. This is the vtmp2 layout that sigtimq, optspd1 and optspd2 read.
    return {0, sig, phase, ind, u.car, u.vid, u.nl, u.typ};
}

// The arrival test at one signal, without queue (msfmt 1) or with it.
int arrival(Sim& s, const Update& u, int sig, int phase, float& ttc, float tph, float tff,
            float& dsig, int ind) {
    // flag stays 0 when arriving at free speed meets the phase in force. Otherwise ttc ends as the
    // seconds to the start of the phase to aim for.
    int flag = 0;
    if (s.ecms.msfmt == 1) {
        sigtimnq(s, sig, phase, ttc, tph, tff, flag);
        return flag;
    }
    // In the queue test, ttc may move to the queue's discharge and dsig to the queue's tail. Both
    // are written back to the caller.
    std::array<float, 6> v1{0.0f, ttc, tph, tff, u.dist, dsig};
    sigtimq(s, v1, pack2(u, sig, phase, ind), flag);
    ttc = v1[1];
    dsig = v1[5];
    return flag;
}

// Single-signal advice, m/s; kNoEcoCap when nothing is advised.
float one_signal(Sim& s, const Update& u) {
    auto&     m = s.ecms;
    const int nl = u.nl;
    const int s1 = m.lnk_down(nl, 1, 1);
    float     vf_kmh = 0.0f;
    const int ph1 = approach_phase(s, u.car, s1, &vf_kmh);
    float     ctim = 0.0f;
    // With no usable phase or cycle for the first signal, nothing is advised.
    if (ph1 < 1 || ph1 > kMaxPhases || !cycle_position(s, s1, u.t, ctim)) return kNoEcoCap;
    float ttc1 = 0.0f, tph1 = 0.0f;
    sigtim(s, s1, ph1, ctim, ttc1, tph1);
    // This is the distance to the first stop line, which lies msdti metres beyond this link's end.
    float       dsig1 = m.msdti(nl) + 1000.0f * u.L - u.dist;
    // Free-speed time to the stop line in s: 300 m at 54 km/h gives 3.6 x 300 / 54 = 20 s.
    const float tff = kKmhPerMps * dsig1 / u.uf;
    int         ind = 0;
    // In a queue format with the stop line beyond this link, the history queue is used (ind 1).
    // The car's counted queue state is cleared first, so an old count is not reused.
    if (m.msfmt != 1 && m.msdti(nl) > 0.0f) {
        ind = 1;
        for (int k = 1; k <= 3; ++k) m.msque(u.car, k) = 0.0f;
        m.ecms_ctl(u.car) = 0;
    }
    const int flag = arrival(s, u, s1, ph1, ttc1, tph1, tff, dsig1, ind);
    if (flag == 0) return kNoEcoCap;
    // dsig3 lies lnk_down slot 4 metres past the stop line in either format. dsig1 itself may have
    // been shortened to the queue tail by the queue test.
    const float dsig3 = m.msfmt == 1 ? static_cast<float>(m.lnk_down(nl, 1, 4)) + dsig1
                                     : static_cast<float>(m.lnk_down(nl, 1, 4)) + m.msdti(nl) +
                                           1000.0f * u.L - u.dist;
    const std::array<float, 9> v3{0.0f, ttc1, dsig1, 0.0f, 0.0f, dsig3, u.v, vf_kmh / kKmhPerMps,
                                  u.T};
    m.msspd(u.car) = kNoEcoCap;
    optspd1(s, pack2(u, s1, ph1, ind), v3);
    return m.msspd(u.car);
}

struct TwoSignals {
    // s2 is the second signal and ksig its slot in this link's list. vf_kmh is the free speed of
    // the link after the last signal found.
    int   ph1 = 0, ph2 = 0, s2 = 0, ksig = 0;
    float vf_kmh = 0.0f;
    bool  fallback = false; // another control between the two: one-signal advice
};

// Walks the stored path for the first signal and the next listed one.
bool find_two_signals(Sim& s, const Update& u, int s1, TwoSignals& w) {
    const auto& tr = s.vehtre;
    const auto& m = s.ecms;
    bool        found1 = false;
    // Walks the stored path from tre_ind slot 1 (at least 1) up to just before slot 2. Each step
    // pairs a link with the next one.
    for (int e = std::max(tr.tre_ind(u.car, 1), 1); e < tr.tre_ind(u.car, 2); ++e) {
        const int l0 = tr.vehtre(e, 1), l1 = tr.vehtre(e + 1, 1);
        if (l0 < 1 || l0 > kMaxLinks) continue;
        const int ts = std::abs(s.link3.tsignal(l0));
        if (ts == 0) continue;
        if (ts == s1) {
            // Every slot that serves the turn: the last one counts.
            const int turn = eco_turn(s, l0, l1);
            for (int p = 1; p <= kPhaseSlots; ++p) {
                if (!phase_serves_turn(s, l0, p, turn)) continue;
                w.ph1 = s.link3.phase(l0, p, 1);
                if (l1 >= 1 && l1 <= kMaxLinks) w.vf_kmh = s.link1.spdvol(l1, sv::kFreeSpeed);
                found1 = true;
            }
            continue;
        }
        // Signalised links met before the first signal are ignored.
        if (!found1) continue;
        int ksig = 0;
        // The next signalised link after s1 must be listed in slots 2 onward for this link. Any
        // other control ends the walk with the one-signal fallback.
        for (int k = 2; k <= std::min(m.lnku(u.nl), kEcmsSignalSlots) && ksig == 0; ++k)
            if (m.lnk_down(u.nl, k, 1) == ts) ksig = k;
        if (ksig == 0) {
            w.fallback = true;
            return false;
        }
        const int turn = eco_turn(s, l0, l1);
        // Here the first serving slot decides. If no slot serves the turn, the walk goes on to the
        // next link.
        for (int p = 1; p <= kPhaseSlots; ++p) {
            if (!phase_serves_turn(s, l0, p, turn)) continue;
            w.ksig = ksig;
            w.s2 = ts;
            w.ph2 = s.link3.phase(l0, p, 1);
            if (l1 >= 1 && l1 <= kMaxLinks) w.vf_kmh = s.link1.spdvol(l1, sv::kFreeSpeed);
            return true;
        }
    }
    return false;
}

float two_signals(Sim& s, const Update& u) {
    auto&      m = s.ecms;
    const int  nl = u.nl;
    const int  s1 = m.lnk_down(nl, 1, 1);
    TwoSignals w;
    // When no second listed signal is found and no other control lies between, nothing is advised.
    if (!find_two_signals(s, u, s1, w)) return w.fallback ? one_signal(s, u) : kNoEcoCap;
    float ctim1 = 0.0f, ctim2 = 0.0f;
    if (w.ph1 < 1 || w.ph1 > kMaxPhases || w.ph2 < 1 || w.ph2 > kMaxPhases ||
        !cycle_position(s, s1, u.t, ctim1) || !cycle_position(s, w.s2, u.t, ctim2))
        return kNoEcoCap;
    float ttc1 = 0.0f, tph1 = 0.0f;
    sigtim(s, s1, w.ph1, ctim1, ttc1, tph1);
    const float to_end = m.msdti(nl) + 1000.0f * u.L - u.dist;
    float       dsig1 = to_end;
    const float tff = kKmhPerMps * dsig1 / u.uf;
    // ind depends on msdti alone. arrival reads it only in a queue format.
    const int   ind = m.msdti(nl) == 0.0f ? 0 : 1;
    if (arrival(s, u, s1, w.ph1, ttc1, tph1, tff, dsig1, ind) == 0) return kNoEcoCap;

    float ttc2 = 0.0f, tph2 = 0.0f;
    sigtim(s, w.s2, w.ph2, ctim2, ttc2, tph2);
    const float gap = static_cast<float>(m.lnk_down(nl, w.ksig, 5));
    const float after2 = static_cast<float>(m.lnk_down(nl, w.ksig, 4));
    // This is the arrival at the second signal when leaving the first as its phase starts: ttc1
    // plus the free-speed time over the gap.
    const float tff2 = ttc1 + kKmhPerMps * gap / u.uf;
    float       dsig2 = 0.0f, dsig3 = 0.0f;
    int         flag2 = 0;
    if (m.msfmt == 1) {
        float t2 = tff2;
        sigtimnq(s, w.s2, w.ph2, ttc2, tph2, t2, flag2);
        dsig2 = gap + dsig1;
        // When the second signal is met in its phase, the profile ends at the first signal's ramp
        // instead.
        dsig3 = flag2 != 0 ? after2 + dsig2 : static_cast<float>(m.lnk_down(nl, 1, 4)) + dsig1;
    } else {
        float d = gap;
        // The second signal always uses the history queue (ind 1). d comes back shortened by that
        // queue.
        flag2 = arrival(s, u, w.s2, w.ph2, ttc2, tph2, tff2, d, 1);
        dsig2 = m.msdti(nl) + d + 1000.0f * u.L - u.dist;
        dsig3 = after2 + to_end + gap;
    }
    std::array<float, 9> v3{0.0f, ttc1, dsig1, ttc2, dsig2, dsig3, u.v, w.vf_kmh / kKmhPerMps, u.T};
    m.msspd(u.car) = kNoEcoCap;
    // If the car is held at the second signal, the two-stage search runs. Otherwise only the first
    // signal shapes the profile, and dsig3 is reset to the first signal's ramp end.
    if (flag2 > 0) {
        optspd2(s, pack2(u, w.s2, w.ph2, 1), v3);
    } else {
        v3[5] = static_cast<float>(m.lnk_down(nl, 1, 4)) + to_end;
        optspd1(s, pack2(u, s1, w.ph1, ind), v3);
    }
    return m.msspd(u.car);
}

float departure(Sim& s, const Update& u) {
    auto& m = s.ecms;
    // A departure update clears the car's queue state each time.
    m.ecms_ctl(u.car) = 0;
    for (int k = 1; k <= 3; ++k) m.msque(u.car, k) = 0.0f;
    const float vf = u.uf / kKmhPerMps;
    const float ramp = static_cast<float>(m.lnk_down(u.nl, 1, 4));
    // Advice is given only before lnk_down slot 4 metres and only below free speed.
    if (!(ramp > u.dist && vf > u.v)) return kNoEcoCap;
    const float d = static_cast<float>(m.lnk_down(u.nl, 1, 5)) + ramp - u.dist;
    // This is the constant acceleration that reaches free speed over d, capped at 3 m/s2. With v
    // 10, vf 15 and d 125 it is (225 - 100) / 250 = 0.5; with T 2 the advice is 11 m/s.
    const float a = d > 0.0f ? std::min((vf * vf - u.v * u.v) / (2.0f * d), kMaxAccel) : kMaxAccel;
    return u.v + a * u.T;
}

// Adds level samples then a ramp to a trajectory that starts with u0.
void push_run(Trajectory& tr, int n, float a) {
    // Each sample is the last one plus a, one sample per second. Once the trajectory is full, the
    // rest is cut without notice.
    for (int i = 0; i < n && !tr.full(); ++i) tr.push(tr.last() + a);
}

// The cheapest candidate of a search so far (the first on ties), and the
// advice it gives: the speed after its first segment, or after one update
// interval when that segment is longer.
struct BestProfile {
    float best = 0.0f, a1 = 0.0f;
    int   tt = 0, kept = 0;
    void  offer(float cost, float cand_a1, int cand_tt) {
         // kept counts every candidate offered, so the search caps bound the profiles priced. The
         // first candidate is taken whatever it costs.
         ++kept;
         if (kept == 1 || cost < best) {
             best = cost;
             a1 = cand_a1;
             tt = cand_tt;
        }
    }
    float advice(float u0, float T) const {
        if (kept == 0) return kNoEcoCap;
        const float ft = static_cast<float>(tt);
        // The advice is a1 applied for min(tt, T) seconds: u0 10, a1 0.5, tt 10 and T 2 give 11
        // m/s.
        return ft < T ? u0 + a1 * ft : u0 + a1 * T;
    }
};

} // namespace

// --- signal timing -------------------------------------------------------------------

namespace {
// The arrival test at the very moment of a change (ttc 0): green that lasts
// past the arrival is aimed at its end, a red that ends before it at the next
// cycle.
void at_change(bool green, float tphase, float ttemp1, float cyc, float& ttc, int& flag) {
    if (green && tphase > ttemp1) {
        flag = 1;
        ttc = tphase;
    } else if (!green && ttemp1 > tphase) {
        flag = 2;
        ttc = cyc;
    }
}
} // namespace

void sigtim(const Sim& s, int sig, int phase, float ctim, float& ttc, float& tphase) {
    const float cyc = s.signal.cycle(sig);
    const float g1 = s.signal.phend(sig, phase, 1);
    const float g3 = s.signal.phend(sig, phase, 3);
    // The phase runs from phend 1 up to phend 3. Before it, ttc is the time to its start and
    // tphase its length. After it, ttc runs to its start in the next cycle. Within it, ttc is the
    // time to its end and tphase the rest of the cycle. With cycle 90 and phase 30..60, ctim 10
    // gives 20 and 30, and ctim 45 gives 15 and 60.
    if (ctim < g1) {
        ttc = g1 - ctim;
        tphase = g3 - g1;
    } else if (ctim >= g3) {
        ttc = g1 + cyc - ctim;
        tphase = g3 - g1;
    } else {
        ttc = g3 - ctim;
        tphase = cyc - (g3 - g1);
    }
}

void sigtimnq(const Sim& s, int sig, int phase, float& ttc, float tphase, float& ttemp1,
              int& flag) {
    const float cyc = s.signal.cycle(sig);
    // The free-speed arrival is folded into one cycle, and the whole cycles are added back to ttc
    // at the end. Cycle 90 and arrival 200 give ns 2 and ttemp1 20, and ttc grows by 180.
    const float ns = cyc > 0.0f ? std::trunc(ttemp1 / cyc) : 0.0f;
    ttemp1 -= ns * cyc;
    flag = 0;
    const bool green = s.signal.sigstat(sig, ss::kPhase) == phase;
    if (ttc == 0.0f) {
        at_change(green, tphase, ttemp1, cyc, ttc, flag);
    } else if (!green && ttc >= ttemp1) {
        flag = 1;
    } else if (green && ttemp1 > ttc && ttc + tphase >= ttemp1) {
        flag = 2;
        ttc += tphase;
    }
    ttc += ns * cyc;
}

void sigtimq(Sim& s, std::array<float, 6>& vtmp1, const std::array<int, 8>& vtmp2, int& flag) {
    auto&       m = s.ecms;
    float       ttc = vtmp1[1];
    const float tphase = vtmp1[2];
    float       ttemp1 = vtmp1[3];
    const float dist = vtmp1[4];
    float       dsig = vtmp1[5];
    const int   sig = vtmp2[1], phase = vtmp2[2], car = vtmp2[4], vid = vtmp2[5], nl = vtmp2[6];
    int         ind = vtmp2[3];
    const float cyc = s.signal.cycle(sig);
    const float uf = s.link1.spdvol(nl, sv::kFreeSpeed);
    const float L = s.link1.spdvol(nl, sv::kLengthKm);
    const float ns = cyc > 0.0f ? std::trunc(ttemp1 / cyc) : 0.0f;
    ttemp1 -= ns * cyc;
    const float ttc0 = ttc;
    // q3 is the car's stored queue discharge time in s.
    const float q3 = m.msque(car, 3);
    const bool  green = s.signal.sigstat(sig, ss::kPhase) == phase;
    flag = 0;
    if (ttc == 0.0f) {
        at_change(green, tphase, ttemp1, cyc, ttc, flag);
        // At a change with the phase not in force, a counted queue still discharging at arrival
        // holds the car.
        if (flag == 0 && !green && m.ecms_ctl(car) == 2 && m.msque(car, 3) > ttemp1) flag = 2;
    } else {
        // The phase is not in force: the car is held if it arrives before the start plus the
        // counted queue's discharge.
        if (!green && ttc + q3 > ttemp1) {
            flag = 1;
        } else if (green && ttemp1 > ttc && ttc + tphase >= ttemp1) {
            flag = 2;
            ttc += tphase;
        }
        // With the phase in force and a counted queue, el is the time the phase has run. The
        // arrival is moved to the queue tail. If the queue has not discharged by then, counted
        // from the phase start, the car aims at that start, -el.
        if (flag != 2 && m.ecms_ctl(car) == 2 && green && uf > 0.0f) {
            const float el = cyc - tphase - ttc;
            ttemp1 -= kKmhPerMps * m.msque(car, 2) / uf;
            if (m.msque(car, 3) - el > ttemp1) {
                flag = 2;
                ttc = -el;
            }
        }
    }
    if (flag != 0) {
        // An arrival beyond the current cycle always uses the history.
        if (ns > 0.0f) ind = 1;
        if (ind == 1) {
            // The history bucket of the arrival's cycle second adds hdw seconds per queued vehicle
            // and takes jsp metres per vehicle.
            const int c = cyc > 0.0f ? static_cast<int>(std::trunc(std::fmod(ttemp1, cyc))) + 1 : 0;
            if (c >= 1 && c <= kEcmsCycleSeconds) {
                ttc += m.hdw(nl) * m.hisque(nl, c);
                dsig -= m.hisque(nl, c) * m.jsp(nl);
            }
        } else {
            const float nq = static_cast<float>(vehicles_ahead_in_lane(s, nl, car, vid));
            // An arrival while the phase is off counts the vehicles ahead in the lane. State 2
            // marks that count for the tests above.
            if (flag == 1) {
                m.ecms_ctl(car) = 2;
                m.msque(car, 1) = nq;
                m.msque(car, 2) = m.jsp(nl) * nq;
                m.msque(car, 3) = m.hdw(nl) * nq;
            } else if (m.ecms_ctl(car) == 0) {
                m.ecms_ctl(car) = 1;
                const int   st = m.msdet(nl);
                const float flow = st >= 1 && st <= kMaxDetectors
                                       ? static_cast<float>(s.detloc.detvol(st, 2))
                                       : 0.0f;
                const float uc = s.link1.spdvol(nl, sv::kCapacitySpeed);
                // Example: L 0.5 km, dist 100 m and capacity speed 40 km/h give 400 / 40000 = 0.01
                // h, which is 36 s. Less ttc0 of 20 s leaves 16 s, and 900 veh/h gives 4 vehicles.
                float       q =
                    uc > 0.0f
                              ? ((1000.0f * L - dist) / (1000.0f * uc) - ttc0 / kSecondsPerHour) * flow
                              : 0.0f;
                // An estimate above vehlnk(vid) is replaced by the lane count.
                if (q > static_cast<float>(s.vehindx.vehlnk(vid))) q = nq;
                if (q < 0.0f) q = 0.0f;
                m.msque(car, 1) = q;
                m.msque(car, 2) = m.jsp(nl) * q;
                m.msque(car, 3) = m.hdw(nl) * q;
            }
            dsig = 1000.0f * L - dist - m.msque(car, 2);
            ttc += m.msque(car, 3);
            // If reaching the queue tail at free speed takes at least ttc, the queue is gone by
            // arrival and the car is not held.
            if (uf > 0.0f && kKmhPerMps * dsig / uf >= ttc) flag = 0;
        }
        if (dsig < 0.0f) dsig = 0.0f;
    }
    // ttc returns with the whole cycles restored, even when flag is 0.
    vtmp1[1] = ns * cyc + ttc;
    vtmp1[5] = dsig;
}

// --- searches ------------------------------------------------------------------------

void optspd1(Sim& s, const std::array<int, 8>& vtmp2, const std::array<float, 9>& vtmp3) {
    auto&       m = s.ecms;
    const int   car = vtmp2[4], vid = vtmp2[5], nl = vtmp2[6], typ = vtmp2[7];
    const float ttc1 = vtmp3[1], dx1 = vtmp3[2], dx2 = vtmp3[5] - vtmp3[2];
    const float u0 = vtmp3[6], vf = vtmp3[7], T = vtmp3[8];
    Trajectory& tr = m.work;
    BestProfile win;
    // A candidate accelerates at a1 for tt seconds, then cruises at u1 so that it reaches dx1
    // exactly at ttc1. It then changes speed at a constant a3 to free speed over dx2.
    const int   last = static_cast<int>(std::trunc(ttc1));
    for (int tt = 1; tt <= last && win.kept < kEcmsOneSignalProfiles; ++tt) {
        const float ft = static_cast<float>(tt);
        if (ft == ttc1) continue;
        // From u0 ttc1 + a1 (tt ttc1 - tt²/2) = dx1: u0 10, ttc1 20, dx1 300 and tt 10 give a1 =
        // 100 / 150 = 0.67 and u1 = 16.7 m/s.
        const float a1 = (dx1 - u0 * ttc1) / (ft * ttc1 - ft * ft / 2.0f);
        const float u1 = u0 + ft * a1;
        // A negative speed, a first-stage acceleration of 5.9 m/s2 or more in size, or no room
        // after the signal drops the candidate.
        if (!(u1 >= 0.0f && std::fabs(a1) < kMaxDecel) || !(dx2 > 0.0f)) continue;
        const float a3 = (vf * vf - u1 * u1) / (2.0f * dx2);
        if (std::fabs(a3) >= kMaxDecel) continue;
        // m3 is the whole seconds the a3 ramp takes to reach free speed.
        const int m3 = a3 != 0.0f ? static_cast<int>(std::trunc((vf - u1) / a3)) : 0;
        tr.start(u0);
        push_run(tr, tt, a1);
        push_run(tr, static_cast<int>(std::trunc(ttc1 - ft)), 0.0f);
        push_run(tr, m3, a3);
        // A trajectory with nothing past u0 gives no samples to price.
        if (tr.n <= 1) continue;
        win.offer(kzcpfm_traj_cost(s, car, vid, tr, nl, typ), a1, tt);
    }
    m.msspd(car) = win.advice(u0, T);
}

void optspd2(Sim& s, const std::array<int, 8>& vtmp2, const std::array<float, 9>& vtmp3) {
    auto&       m = s.ecms;
    const int   car = vtmp2[4], vid = vtmp2[5], nl = vtmp2[6], typ = vtmp2[7];
    const float ttc1 = vtmp3[1], ttc2 = vtmp3[3];
    const float dx1 = vtmp3[2], dx2 = vtmp3[4] - vtmp3[2], dx3 = vtmp3[5] - vtmp3[4];
    const float u0 = vtmp3[6], vf = vtmp3[7], T = vtmp3[8];
    Trajectory& tr = m.work;
    BestProfile win;
    // Both stretches after the first stop line must have positive length, or nothing is advised.
    if (!(dx2 > 0.0f) || !(dx3 > 0.0f)) {
        m.msspd(car) = kNoEcoCap;
        return;
    }
    const int   step1 = ttc1 > kGridSeconds ? static_cast<int>(std::trunc(ttc1 / kGridSeconds)) : 1;
    const float dtt = ttc2 - ttc1;
    const int   step2 = dtt > kGridSeconds ? static_cast<int>(std::trunc(dtt / kGridSeconds)) : 1;
    const int   last1 = static_cast<int>(std::trunc(ttc1));
    const int   last2 = static_cast<int>(std::trunc(dtt));
    for (int tt1 = 1; tt1 <= last1 && win.kept < kEcmsTwoSignalProfiles; tt1 += step1) {
        const float f1 = static_cast<float>(tt1);
        if (f1 == ttc1) continue;
        // The first stage is solved exactly as in optspd1 over ttc1, but with acceleration limited
        // to 3 m/s2.
        const float a1 = (dx1 - u0 * ttc1) / (f1 * ttc1 - f1 * f1 / 2.0f);
        const float u1 = u0 + f1 * a1;
        if (!(u1 >= 0.0f && a1 > -kMaxDecel && a1 < kMaxAccel)) continue;
        for (int tt2 = 1; tt2 <= last2 && win.kept < kEcmsTwoSignalProfiles; tt2 += step2) {
            const float f2 = static_cast<float>(tt2);
            // a2 covers the dx2 between the signals in dtt seconds, by the same relation starting
            // from u1.
            const float a2 = (dx2 - u1 * dtt) / (f2 * dtt - f2 * f2 / 2.0f);
            if (a2 > kMaxAccel || a2 < -kMaxDecel) continue;
            const float u2 = u1 + f2 * a2;
            if (!(u2 >= 0.0f && std::fabs(a2) < kMaxDecel)) continue;
            const float a3 = (vf * vf - u2 * u2) / (2.0f * dx3);
            const int   m3 = a3 != 0.0f ? static_cast<int>(std::trunc((vf - u2) / a3)) : 0;
            // Only a ramp that lasts at least one second and accelerates below 3 m/s2 is kept.
            if (m3 <= 0 || a3 >= kMaxAccel) continue;
            tr.start(u0);
            push_run(tr, tt1, a1);
            push_run(tr, static_cast<int>(std::trunc(ttc1 - f1)), 0.0f);
            push_run(tr, tt2, a2);
            push_run(tr, static_cast<int>(std::trunc(dtt - f2)), 0.0f);
            push_run(tr, m3, a3);
            if (tr.n <= 1) continue;
            // Only the first stage's a1 and tt1 are kept, since the advice covers only the next
            // interval.
            win.offer(kzcpfm_traj_cost(s, car, vid, tr, nl, typ), a1, tt1);
        }
    }
    m.msspd(car) = win.advice(u0, T);
}

// --- entries ------------------------------------------------------------------------

void rd_ecaccms(Sim& s) {
    auto& u = s.units;
    section_heading(u, kUnitSummary, " 35. ECACC Multiple Signals - inputs  ");
    // Defaults are set before reading, so links without a record give no advice.
    set_defaults(s.ecms);
    netin::OptionalFile f(input_path(s, kEcmsFile), kEcmsFile, kErrEcmsFile);
    f.complete = {"     - Input of ECACC Multiple Signals complete "};
    f.absent = {"     - No ECACC Multiple Signals file input"};
    f.broken = {"     - ECACC Multiple Signals file not read whole (see the run log): off"};
    netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_ecaccms(s, in, at); },
        [&s] {
            set_defaults(s.ecms);
            s.ecms.msfmt = 0;
            s.ecms.msdti.zero();
            s.ecms.lnku.zero();
            s.ecms.lnk_up.zero();
        });
    wfree(u, kUnitSummary, "     ");
}

void ecaccms(Sim& s, float scur, int nl, int vt, int typ, int car, int vid, float t, float dnew) {
    auto&     m = s.ecms;
    const int t10 = eco_tick(t);
    // History is blended on every call, before the due check, so it follows the link between
    // updates.
    update_history(s, nl, t10, t);
    if (!eco_update_due(t10, m.msfreq(nl))) return;
    Update u;
    u.car = car;
    u.vid = vid;
    u.nl = nl;
    u.typ = typ;
    u.v = scur / kKmhPerMps;
    u.T = m.msfreq(nl);
    u.dist = dnew;
    u.t = t;
    u.uf = s.link1.spdvol(nl, sv::kFreeSpeed);
    u.L = s.link1.spdvol(nl, sv::kLengthKm);
    float advice = kNoEcoCap;
    // A free speed of 0 would leave the free-speed times undefined, so nothing is advised.
    if (u.uf > 0.0f) {
        if (m.lnk_up(nl) == 2)
            advice = two_signals(s, u);
        else if (m.lnk_up(nl) == 1)
            advice = one_signal(s, u);
        else if (m.lnku(nl) == -1)
            advice = departure(s, u);
    }
    // The search still runs for classes that do not take part and may change the car's queue
    // state. Only its result is dropped here.
    if (vt < 1 || vt > kClasses || m.msflag(nl, vt) == 0) advice = kNoEcoCap;
    // The advice is in m/s; msspd holds km/h.
    m.msspd(car) = kKmhPerMps * advice;
}

} // namespace velm
