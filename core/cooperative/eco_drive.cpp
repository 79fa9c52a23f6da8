// Eco-driving at signalised approaches. On an approach link a vehicle of an
// advised class is slowed, along the cheapest constant-deceleration profile,
// so that it reaches the stop line (or the tail of the queue) when its phase
// shows green; on a departure link it is led back to free speed along the
// cheapest throttle profile or at a bounded constant acceleration. The advice
// is a speed cap per trip that the speed update applies.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/cooperative/cooperative.h"
#include "core/cooperative/eco.h"
#include "core/energy/energy.h"
#include "core/energy/fuel_models.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/network/turn_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velm {

namespace {

// Every message and record refusal of the reader names this file.
constexpr const char* kEcoDriveFile = kFileEcoDrive;
// Profiles whose constant deceleration a reaches this value are dropped by deceleration_advice.
// Because samples are one second apart and speeds are in m/s, a is in m/s2.
constexpr float       kMaxDeceleration = 5.9f; // m/s2 of a retained profile
// Upper limit on the role -2 advice. It is also the acceleration used when the vehicle is already
// past the acceleration distance.
constexpr float       kMaxAcceleration = 2.0f; // m/s2 of the constant-acceleration advice
// Scales only the aerodynamic term of the resistance in accmode.
constexpr float       kAltitudeFactor = 0.95f;
// Multiplies the wheel force in accmode. At 1 it leaves the force unchanged.
constexpr float       kGearFactor = 1.0f;
// throttle_advice tries the levels (2+k)/10 for k = 0..8.
constexpr int         kThrottleLevels = 9; // 0.2, 0.3, ..., 1.0
// The advice zone and the distance back to free speed, m: the trajectories
// cover at most 3000 one-second samples.
constexpr netin::Range kEcoDistance{"advice zone", 0.0, kMaxEcoDistance, "m"};
// Both ranges refuse distances outside 0..kMaxEcoDistance, so no advised profile outruns the
// trajectory buffers.
constexpr netin::Range kEcoRamp{"acceleration distance", 0.0, kMaxEcoDistance, "m"};

// --- reader ---------------------------------------------------------------------

void set_defaults(mod_ecodrive& e) {
    // Runs before the file is read and again when it proves damaged, so a half-read file leaves no
    // stray flags. Clearing unpriced_noted lets each class log its unpriced note once more.
    e.spdeco.fill(kNoEcoAdvice);
    e.eco_ctl.zero();
    e.qlen.zero();
    e.dti.zero();
    e.dtia.zero();
    e.eco_flag.zero();
    e.freq.fill(kEcoDefaultInterval);
    e.unpriced_noted.fill(false);
}

// One record in the order the fields are read, with one update interval per class. Code and
// station are doubles so they can be checked as whole numbers before they are truncated.
struct EcoRecord {
    float  number = 0.0f;
    int    link = 0;
    double code = 0.0;
    int    role = 0;
    int    sig = 0;
    int    phase = 0;
    float  dti = 0.0f;
    float  freq[kClasses] = {};
    double station = 0.0;
    float  dtia = 0.0f;
};

// Only logs the refusal; the caller's continue is what skips the record.
void skip_record(Sim& s, int record, int line, const std::string& why) {
    netin::record_refused(s, kEcoDriveFile, kErrEcoDriveRecord, record, line, why);
}

// The reason a record cannot be stored, or empty: a link or signal the
// network does not code, a class code that is not five class digits, a role
// or phase the advice does not know, a distance the trajectories cannot
// span, an update interval outside a hundredth of a second to an hour.
std::string record_fault(const Sim& s, const EcoRecord& r) {
    // The checks run in this order and the first that fails gives the reason.
    if (!netin::link_coded(s, r.link))
        return "link " + std::to_string(r.link) + " is not a link of the network";
    if (!netin::signal_coded(s, r.sig))
        return "signal " + std::to_string(r.sig) + " is not coded in the signal plan";
    if (!netin::whole_within(r.code, 0.0, kClassCodeMax))
        return "class code " + netin::shown(r.code) + " is not five class digits";
    // Roles as ecodrive uses them: 1 gives approach advice, -1 a throttle ramp, -2 a constant
    // acceleration, and 0 clears the advice.
    if (r.role != 1 && r.role != 0 && r.role != -1 && r.role != -2)
        return "link role " + std::to_string(r.role) + " is not 1, 0, -1 or -2";
    // When the signal has no phase count, kMaxPhases bounds the phase. Phase 0 passes, but it
    // makes every class flag 0 below.
    const int phases = s.signal.phases(r.sig) >= 1 ? s.signal.phases(r.sig) : kMaxPhases;
    if (r.phase < 0 || r.phase > phases)
        return "phase " + std::to_string(r.phase) + " is not a phase of signal " +
               std::to_string(r.sig) + " (0 to " + std::to_string(phases) + ")";
    if (const std::string why = kEcoDistance.refuses(r.dti); !why.empty()) return why;
    if (const std::string why = kEcoRamp.refuses(r.dtia); !why.empty()) return why;
    // Station 0 passes; approach_advice then reads a flow of 0 and estimates an empty queue.
    if (!netin::whole_within(r.station, 0.0, kMaxDetectors))
        return "detector station is outside 1.." + std::to_string(kMaxDetectors);
    // Each class's interval must pass, so one bad interval refuses the whole record.
    for (float f : r.freq)
        if (std::string why = kEcoInterval.refuses(f); !why.empty()) return why;
    return {};
}

// Reads the header and the records; false, with the line where it stopped in
// `at`, when something could not be read.
bool read_ecodrive(Sim& s, FreeReader& in, netin::OptionalStop& at) {
    auto& e = s.ecodrive;
    auto& u = s.units;
    if (!netin::read_echoed_title(s, in,
                                  "     - Eco-drive file : ", "     - Eco-drive file opened "))
        return false;
    int count = 0;
    if (at.failed(in, in.record(count, e.eco_fmt))) return false;
    for (int i = 1; i <= count; ++i) {
        EcoRecord r;
        // take stops reading at the first failure and keeps that result, so a short record reports
        // the field where it broke.
        in.start_record();
        ReadResult rr = ReadResult::ok;
        auto       take = [&](auto& v) {
            if (rr == ReadResult::ok) rr = in.next(v);
        };
        take(r.number);
        take(r.link);
        take(r.code);
        take(r.role);
        take(r.sig);
        take(r.phase);
        take(r.dti);
        for (float& f : r.freq) take(f);
        take(r.station);
        take(r.dtia);
        // A read failure stops the whole file. A refused record, below, only skips that record.
        if (at.failed(in, rr)) return false;
        if (const std::string why = record_fault(s, r); !why.empty()) {
            skip_record(s, i, in.line(), why);
            continue;
        }
        // A later record for the same link overwrites these fields.
        const int l = r.link;
        e.lnk_flag(l) = r.role;
        e.sig_num(l) = r.sig;
        e.pha_num(l) = r.phase;
        e.dti(l) = r.dti;
        for (int k = 1; k <= kClasses; ++k) e.freq(l, k) = r.freq[k - 1];
        e.qdet(l) = netin::trunc_sat(r.station);
        e.dtia(l) = r.dtia;
        // A nonzero flag stays from the first record that set it. For example, with five classes,
        // code 10100 and phase 3 flag classes 1 and 3 with 3 and leave the others 0.
        for (int k = 1; k <= kClasses; ++k)
            if (e.eco_flag(l, k) == 0) e.eco_flag(l, k) = r.phase * eco_class_digit(r.code, k);
        // The class code is shown rounded to the nearest whole number.
        wfree(u, kUnitSummary, "Veh Class: ", netin::trunc_sat(r.code + 0.5), "link #: ", l,
              "signal number: ", r.sig, "phase number: ", r.phase,
              "distance to the signal: ", r.dti);
    }
    // Checks whether records follow beyond the count the header declared.
    return netin::records_end_at_count(s, in, at, kEcoDriveFile, kErrEcoDriveBeyond, count);
}

// --- advice ---------------------------------------------------------------------

struct Approach {
    float v = 0.0f;  // current speed, m/s
    float vf = 0.0f; // free speed, m/s
    float T = 0.0f;  // update interval, s
    float d0 = 0.0f; // distance past the stop line back to free speed, m
    int   car = 0, vid = 0, nl = 0, typ = 0;
};

// Queue length and discharge time of q queued vehicles on link nl.
void queue_quantities(const Sim& s, int nl, float q, float& len, float& discharge) {
    // Only whole queued vehicles count, each taking 1000/kj m. For example, q = 4.7 and kj = 125
    // per km give 4 × 8 = 32 m. Discharge is 0 when the wave speed is 0.
    const float kj = s.link1.spdvol(nl, sv::kJamDensity);
    len = kj > 0.0f ? std::trunc(q) * 1000.0f / kj : 0.0f;
    const float w = queue_wave_speed(s, nl);
    discharge = w > 0.0f ? kKmhPerMps * len / (1.5f * w) : 0.0f;
}

// Queue columns of the car: 1 is the vehicle count, 2 the length in m, 3 the discharge time in s.
void set_queue(Sim& s, int nl, int car, float q) {
    auto& e = s.ecodrive;
    e.qlen(car, 1) = q;
    queue_quantities(s, nl, q, e.qlen(car, 2), e.qlen(car, 3));
}

// Cost of the deceleration profile (v decelerating at a for c seconds, then
// holding vs until ttc) followed by the ramp back to free speed over d0.
float profile_cost(Sim& s, const Approach& p, float ttc, float a, float c, float vs) {
    // Profile A has 1-s samples from the current speed. For ttc = 10.4 and c = 7.4 it has l1 = 11
    // samples: samples 2..7 decelerate and samples 8..11 hold vs.
    Trajectory& A = s.ecodrive.work_a;
    const int   l1 = static_cast<int>(std::trunc(1.0f + ttc));
    const int   cut = static_cast<int>(std::trunc(c));
    A.start(p.v);
    for (int j = 2; j <= l1 && !A.full(); ++j)
        A.push(j <= cut ? p.v - static_cast<float>(j - 1) * a : vs);
    // The cost only sums steps from sample 2 on, so a single sample is doubled to give one step.
    if (A.n == 1) A.push(A.last());

    Trajectory& B = s.ecodrive.work_b;
    // Profile B ramps from vs to vf over d0 at constant acceleration, taking the mean speed as the
    // time base. For example, d0 = 100, vs = 5 and vf = 15 give tb = 10 s, ab = 1 m/s2 and 11
    // samples.
    const float tb = vs + p.vf > 0.0f ? 2.0f * p.d0 / (vs + p.vf) : 0.0f;
    const float ab = tb > 0.0f ? (p.vf - vs) / tb : 0.0f;
    const int   l2 = tb > 0.0f ? static_cast<int>(std::trunc(tb)) + 1 : 1;
    B.start(vs);
    for (int j = 2; j <= l2 && !B.full(); ++j) B.push(vs + static_cast<float>(j - 1) * ab);
    if (B.n == 1) B.push(B.last());
    return kzcpfm_traj_cost(s, p.car, p.vid, A, p.nl, p.typ) +
           kzcpfm_traj_cost(s, p.car, p.vid, B, p.nl, p.typ);
}

// Advice (m/s) of the cheapest deceleration profile that covers d1 in ttc;
// kNoEcoCap when none is retained.
float deceleration_advice(Sim& s, const Approach& p, float ttc, float d1) {
    // The candidates shorten the deceleration phase c by one second each, from ttc down to the
    // fraction left over. At most kEcoProfiles are kept, and on a tie the longer c wins.
    float     best = 0.0f, best_c = 0.0f, best_vs = 0.0f;
    int       kept = 0;
    const int last = static_cast<int>(std::trunc(ttc));
    for (int i = 0; i <= last && kept < kEcoProfiles; ++i) {
        const float c = ttc - static_cast<float>(i);
        if (!(c > 0.0f)) continue;
        // a makes v·ttc + a(c²/2 − c·ttc) equal to d1, so the deceleration phase plus the hold
        // cover exactly d1 in ttc. For example, v = 15, ttc = 10 and d1 = 100 give a = 1 and vs =
        // 5 when c = 10.
        const float a = (d1 - p.v * ttc) / (c * c / 2.0f - c * ttc);
        const float vs = p.v - a * c;
        if (!(vs >= 0.0f && a < kMaxDeceleration)) continue;
        ++kept;
        const float cost = profile_cost(s, p, ttc, a, c, vs);
        if (kept == 1 || cost < best) {
            best = cost;
            best_c = c;
            best_vs = vs;
        }
    }
    if (kept == 0) return kNoEcoCap;
    const float slope = (best_vs - p.v) / best_c;
    // When the best deceleration lasts longer than the update interval, the speed after T seconds
    // along it is advised. In the example with T = 2 that is 15 − 1 × 2 = 13 m/s; otherwise the
    // hold speed vs is advised.
    return best_c > p.T ? p.v + slope * p.T : best_vs;
}

// Approach-link update: the advice in m/s, kNoEcoCap when nothing is advised.
float approach_advice(Sim& s, const Approach& p, int vt, float t, float dnew) {
    auto&       e = s.ecodrive;
    const int   nl = p.nl, car = p.car;
    const int   sig = e.sig_num(nl);
    const float uf = s.link1.spdvol(nl, sv::kFreeSpeed);
    // The phase that serves this car's turn at the link's signal; 0 when no route entry reaches
    // it.
    const int   ap = approach_phase(s, car, sig);
    float       ctim = 0.0f;
    if (ap < 1 || ap > kMaxPhases || !cycle_position(s, sig, t, ctim) || uf <= 0.0f)
        return kNoEcoCap;
    if (e.eco_fmt != 1 && e.eco_fmt != 2) return kNoEcoCap;
    const float cyc = s.signal.cycle(sig);
    float       ttc = 0.0f, tph = 0.0f;
    // sigtim sets ttc and tph from the cycle position. The branches below treat a ttc of 0 as a
    // case of its own.
    sigtim(s, sig, ap, ctim, ttc, tph);
    const bool green = ap == s.signal.sigstat(sig, ss::kPhase);

    const float dti = e.dti(nl);
    // Distance travelled into the advice zone. For example, a 500 m link with dti = 200 and dnew =
    // 350 gives dist = 50 and d1 = 150. Before the zone, dist becomes dti + 10, which fails the
    // check below.
    float       dist = dnew - (1000.0f * s.link1.spdvol(nl, sv::kLengthKm) - dti);
    if (dist <= 0.0f) dist = dti + 10.0f;
    if (!(dti > dist) || e.eco_flag(nl, vt) <= 0) return kNoEcoCap;

    float       d1 = dti - dist;
    float       d0 = p.d0;
    // Seconds needed to cover d1 at the link's free speed.
    const float tff = kKmhPerMps * d1 / uf;
    int         flag = 0;
    if (e.eco_fmt == 1) {
        if (ttc == 0.0f) {
            if (green && tph > tff) {
                flag = 1;
                ttc = tph;
            } else if (!green && tff > tph) {
                flag = 2;
                ttc = cyc;
            }
        } else if (!green && ttc >= tff) {
            flag = 1;
        } else if (green && tff > ttc) {
            flag = 2;
            ttc += tph;
        }
    } else {
        // The unchanged ttc feeds the detector-based queue estimate below.
        const float ttc0 = ttc;
        if (ttc == 0.0f) {
            if (green) {
                flag = 1;
            } else if (tff > tph) {
                flag = 2;
                ttc = cyc;
            } else if (e.eco_ctl(car) == 2 && e.qlen(car, 3) > tff) {
                flag = 2;
            }
        } else {
            if (!green) {
                flag = 1;
            } else if (tff > ttc) {
                flag = 2;
                ttc += tph;
            }
            // For a car already advised against a counted queue (eco_ctl 2) at green, the advice
            // switches to the detector-queue branch when the queue still takes longer to discharge
            // than el plus the time to reach its tail.
            if (flag != 2 && e.eco_ctl(car) == 2 && green) {
                const float el = cyc - tph - ttc;
                const float tq = kKmhPerMps * (d1 - e.qlen(car, 2)) / uf;
                if (e.qlen(car, 3) - el > tq) {
                    flag = 2;
                    ttc = -el;
                }
            }
        }
        // Only vehicles ahead in the car's own lane are counted.
        const int nq = vehicles_ahead_in_lane(s, nl, car, p.vid);
        // The target moves to the queue tail: d1 shrinks by the queue length and d0 grows by it,
        // and ttc gains the discharge time. If free speed already needs ttc or longer, nothing is
        // advised.
        if (flag == 1) {
            e.eco_ctl(car) = 2;
            set_queue(s, nl, car, static_cast<float>(nq));
            d1 = dti - dist - e.qlen(car, 2);
            d0 += e.qlen(car, 2);
            if (ttc == 0.0f) ttc = tph;
            ttc += e.qlen(car, 3);
            if (kKmhPerMps * d1 / uf >= ttc) flag = 0;
        } else if (flag == 2) {
            // The queue is estimated only on the first such update (eco_ctl 0). Later updates
            // reuse the stored queue until a departure link clears it.
            if (e.eco_ctl(car) == 0) {
                e.eco_ctl(car) = 1;
                const int   st = e.qdet(nl);
                const float flow = st >= 1 && st <= kMaxDetectors
                                       ? static_cast<float>(s.detloc.detvol(st, 2))
                                       : 0.0f;
                const float uc = s.link1.spdvol(nl, sv::kCapacitySpeed);
                // Hours to cross the zone at capacity speed, minus ttc0 in hours, times the
                // station's flow. The estimate is replaced by the lane count when it exceeds
                // vehlnk and raised to 0 when negative.
                float q = uc > 0.0f ? (dti / (1000.0f * uc) - ttc0 / kSecondsPerHour) * flow : 0.0f;
                if (q > static_cast<float>(s.vehindx.vehlnk(p.vid))) q = static_cast<float>(nq);
                if (q < 0.0f) q = 0.0f;
                set_queue(s, nl, car, q);
            }
            d1 -= e.qlen(car, 2);
            d0 += e.qlen(car, 2);
            ttc += e.qlen(car, 3);
        }
    }
    if (flag == 0) return kNoEcoCap;
    // When d2 is not positive, the current speed covers no more than d1 in ttc, so the advice
    // holds the current speed.
    const float d2 = p.v * ttc - d1;
    if (d2 <= 0.0f) return p.v;
    // A ttc within one update interval gets no cap.
    if (!(ttc > p.T)) return kNoEcoCap;
    Approach q = p;
    q.d0 = d0;
    return deceleration_advice(s, q, ttc, d1);
}

// Throttle advice on a departure link: the sample at the end of the update
// interval of the cheapest throttle profile, km/h.
float throttle_advice(Sim& s, const Approach& p, float d_a) {
    // Shares work_a with profile_cost. Sample idx is the speed T seconds from now; for example, T
    // = 3 gives sample 4.
    Trajectory& tr = s.ecodrive.work_a;
    const int   idx = static_cast<int>(std::trunc(p.T)) + 1;
    const float uf = kKmhPerMps * p.vf;
    float       best = 0.0f, advice = uf;
    for (int k = 0; k < kThrottleLevels; ++k) {
        const float level = static_cast<float>(2 + k) / 10.0f;
        accmode(s, p.nl, p.v, p.vf, level, d_a, tr, p.typ);
        if (tr.n == 1) tr.push(tr.last());
        const float cost = kzcpfm_traj_cost(s, p.car, p.vid, tr, p.nl, p.typ);
        if (k == 0 || cost < best) {
            best = cost;
            // A profile shorter than idx advises free speed. The advice is in km/h.
            advice = tr.n > idx ? kKmhPerMps * tr.at(idx) : uf;
        }
    }
    return advice;
}

} // namespace

// --- shared helpers ---------------------------------------------------------------

int eco_tick(float t) {
    // Rounds t in seconds to the nearest tick.
    return static_cast<int>(std::lround(static_cast<double>(t) * kTicksPerSecond));
}

// T is rounded to hundredths of a second. With the 0.1-s ticks the cruise code counts, 10·t10 is
// in hundredths, so T = 1.5 is due whenever t10 is a multiple of 15. A T below 0.005 s, one that
// is not finite, or one above 2e9 hundredths is never due.
bool eco_update_due(int t10, float T) {
    if (!(T > 0.0f) || !std::isfinite(T)) return false;
    const double step = std::round(static_cast<double>(T) * 100.0);
    if (step < 1.0 || step > 2.0e9) return false;
    const long long k = static_cast<long long>(step);
    return (10LL * t10) % k == 0;
}

// Places t in the signal's cycle after its offset. For example, cycle 90, offset 30 and t = 10
// give 70. fmod keeps the sign of its dividend, hence the shift; float rounding to cyc wraps to 0.
bool cycle_position(const Sim& s, int sig, float t, float& ctim) {
    if (sig < 1 || sig > kMaxSignals) return false;
    const float cyc = s.signal.cycle(sig);
    if (!(cyc > 0.0f)) return false;
    ctim = std::fmod(cyc + t - s.signal.offset(sig), cyc);
    if (ctim < 0.0f) ctim += cyc;
    if (ctim >= cyc) ctim = 0.0f;
    return true;
}

// The k-th of kClasses decimal digits counted from the left. Adding 0.5 first absorbs float error
// in the stored code.
int eco_class_digit(double code, int k) {
    const double scaled = std::trunc((code + 0.5) / std::pow(10.0, kClasses - k));
    return static_cast<int>(std::fmod(scaled, 10.0));
}

// dir stays 2 unless turn_ang sets it.
int eco_turn(Sim& s, int l0, int l1) {
    float rel = 0.0f;
    int   dir = 2;
    turn_ang(s, kMaxLinks, s.graph1.ang, l0, l1, rel, dir);
    return dir;
}

// Turn 1 reads the hundreds digit of the phase code, 2 the tens and any other value the units; a
// digit of 1 means the phase serves the turn.
bool phase_serves_turn(const Sim& s, int l0, int p, int turn) {
    const int code = s.link3.phase(l0, p, 2);
    const int digit = turn == 1 ? code / 100 % 10 : turn == 2 ? code / 10 % 10 : code % 10;
    return digit == 1;
}

// Walks the car's route entries from tre_ind(car,1) up to tre_ind(car,2) and takes the turn from
// each matching link to the next route link. A link at sig whose turn no phase serves is passed
// over and the search goes on. vf_next, when given, gets the next link's free speed.
int approach_phase(Sim& s, int car, int sig, float* vf_next) {
    const auto& tr = s.vehtre;
    const int   first = tr.tre_ind(car, 1), end = tr.tre_ind(car, 2);
    for (int e = std::max(first, 1); e < end; ++e) {
        const int l0 = tr.vehtre(e, 1), l1 = tr.vehtre(e + 1, 1);
        if (l0 < 1 || l0 > kMaxLinks || std::abs(s.link3.tsignal(l0)) != sig) continue;
        const int turn = eco_turn(s, l0, l1);
        // A turn several phases serve (a permitted and a protected left) is
        // served now when one of them shows green: that one, else the first.
        int served = 0;
        for (int p = 1; p <= kPhaseSlots; ++p) {
            if (!phase_serves_turn(s, l0, p, turn)) continue;
            const int ph = std::abs(s.link3.phase(l0, p, 1)); // negative: a protected left
            if (served == 0 || ph == s.signal.sigstat(sig, ss::kPhase)) served = ph;
        }
        if (served == 0) continue;
        if (vf_next && l1 >= 1 && l1 <= kMaxLinks) *vf_next = s.link1.spdvol(l1, sv::kFreeSpeed);
        return served;
    }
    return 0;
}

// Returns 0 when capacity speed is 0 or the denominator is not positive. For example, qs = 1800,
// uc = 40 and kj = 125 give 1800/80 = 22.5.
float queue_wave_speed(const Sim& s, int nl) {
    const float kj = s.link1.spdvol(nl, sv::kJamDensity);
    const float qs = s.link1.spdvol(nl, sv::kSaturationFlow);
    const float uc = s.link1.spdvol(nl, sv::kCapacitySpeed);
    return uc > 0.0f && kj - qs / uc > 0.0f ? qs / (kj - qs / uc) : 0.0f;
}

// Walks the link's queue list in order and stops at the car. If the car is not in the list, every
// vehicle in its lane is counted.
int vehicles_ahead_in_lane(const Sim& s, int nl, int car, int vid) {
    const int base = s.link2.nbqu(nl);
    const int lane = s.oddat.vlan(vid, 1);
    int       nq = 0;
    for (int i = 1; i <= s.link2.ntqu(nl); ++i) {
        const int other = s.vehicle.big(base + i);
        if (other == car) break;
        const int ov = other >= 1 && other <= kMaxTrips ? s.vehindx.vehid(other) : 0;
        if (ov >= 1 && s.oddat.vlan(ov, 1) == lane) ++nq;
    }
    return nq;
}

// Builds 1-s samples in m/s until v_fi is reached or the buffer fills, so with no net force it
// runs until the buffer is full. Wheel force is capped by friction on the axle mass share. x
// starts at v_in, then adds each sample as metres covered. The rest of d_a is then held at v_fi,
// with at least one sample and no more than the buffer holds.
void accmode(const Sim& s, int nl, float v_in, float v_fi, float thr, float d_a, Trajectory& traj,
             int typ) {
    traj.start(v_in);
    if (typ < 1 || typ > kVehicleTypes) return;
    const auto& vp = s.vehper;
    const float m = vp.vehmass(typ);
    if (!(m > 0.0f)) return;
    const float grade = nl >= 1 && nl <= kMaxLinks ? s.lnkgrade.lnkgrade(nl) : 0.0f;
    const float grip = vp.coeffric(typ) * vp.axlmass(typ) * m * kGravity;
    float       x = v_in;
    while (traj.n <= kTrajectorySamples - 1 && traj.last() < v_fi) {
        const float V = kKmhPerMps * traj.last();
        const float drive =
            V > 0.0f
                ? std::min(kNKmhPerKw * vp.transeff(typ) * thr * kGearFactor * vp.vehkw(typ) / V,
                           grip)
                : grip;
        const float resist = vp.frntarea(typ) * vp.dragcoef(typ) * (kAirDensity / kSpeedUnits) *
                                 kAltitudeFactor * V * V +
                             kGravity * m / kRollingScale * vp.rolcoef(typ, 1) *
                                 (vp.rolcoef(typ, 2) * V + vp.rolcoef(typ, 3)) +
                             grade * m * kGravity;
        const float next = traj.last() + (drive - resist) / m;
        traj.push(next);
        x += next;
    }
    if (traj.n <= kTrajectorySamples && x < d_a && v_fi > 0.0f) {
        int n = static_cast<int>(std::trunc((d_a - x) / v_fi));
        n = std::min(std::max(n, 1), kTrajectorySamples - traj.n);
        for (int i = 0; i < n; ++i) traj.push(v_fi);
    }
}

// acc is the change over one 1-s sample and speed goes in as km/h. A trajectory of one sample
// costs 0.
float kzcpfm_traj_cost(const Sim& s, int car, int vid, const Trajectory& traj, int nl, int typ) {
    float f = 0.0f;
    for (int l = 2; l <= traj.n; ++l) {
        const float      acc = traj.at(l) - traj.at(l - 1);
        const PowerRates r = kzcpxm_price(s, car, vid, typ, nl, kKmhPerMps * traj.at(l), acc);
        f += r.fuel + r.energy;
    }
    return f;
}

// Gasoline and diesel types need a nonzero among three power-model alphas and hybrids among four
// hybrid alphas. Battery electric types always count as priced; any other engine type never does.
bool eco_prices_type(const Sim& s, int typ) {
    if (typ < 1 || typ > kVehicleTypes) return false;
    const auto& ke = s.kzcpxm_energy;
    auto        any = [&](const Array2<float>& k, int n) {
        for (int j = 1; j <= n; ++j)
            if (k(typ, j) != 0.0f) return true;
        return false;
    };
    switch (s.vehper.engine_type(typ)) {
    case kEngineGasoline:
    case kEngineDiesel:
        return any(ke.kzcpfm_alpha, 3);
    case kBatteryElectric:
        return true; // priced by the battery's power draw
    case kEnginePlugInHybrid:
    case kEngineHybrid:
        return any(ke.hybrid_alpha, 4);
    default:
        return false;
    }
}

// The note is logged once per class until set_defaults clears it. A class out of range is refused
// without a note.
bool eco_advice_priced(Sim& s, int vt, int typ) {
    if (eco_prices_type(s, typ)) return true;
    if (vt >= 1 && vt <= kClasses) {
        bool& noted = s.ecodrive.unpriced_noted[static_cast<std::size_t>(vt)];
        if (!noted) {
            noted = true;
            wfree(s.units, kUnitRunLog,
                  " Vehicle class " + std::to_string(vt) +
                      " gets no eco advice: its vehicle type " + std::to_string(typ) +
                      " has no fuel coefficients to price the advised speed profiles");
        }
    }
    return false;
}

// --- entries ------------------------------------------------------------------------

void rd_ecodrive(Sim& s) {
    // Defaults come first so that an absent file also leaves no advice.
    auto& u = s.units;
    section_heading(u, kUnitSummary, " 34. Eco-drive file - inputs  ");
    set_defaults(s.ecodrive);
    netin::OptionalFile f(input_path(s, kEcoDriveFile), kEcoDriveFile, kErrEcoDriveFile);
    f.complete = {"     - Input of Eco-drive fiel complete "};
    f.absent = {"     - No eco-drive file input"};
    f.broken = {"     - Eco-drive file not read whole (see the run log): eco-drive off"};
    netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_ecodrive(s, in, at); },
        [&s] {
            // Without its flags no class is advised on any link.
            set_defaults(s.ecodrive);
            // With eco_fmt 0, approach_advice returns no cap.
            s.ecodrive.eco_fmt = 0;
        });
    wfree(u, kUnitSummary, "     ");
}

void ecodrive(Sim& s, float scur, int nl, int vt, int typ, int car, int vid, float t, float dnew) {
    auto& e = s.ecodrive;
    // Between updates the previous advice stays in force.
    if (vt < 1 || vt > kClasses || !eco_update_due(eco_tick(t), e.freq(nl, vt))) return;
    e.spdeco(car) = kNoEcoCap;
    Approach p;
    p.v = scur / kKmhPerMps;
    p.vf = s.link1.spdvol(nl, sv::kFreeSpeed) / kKmhPerMps;
    p.T = e.freq(nl, vt);
    p.d0 = e.dtia(nl);
    p.car = car;
    p.vid = vid;
    p.nl = nl;
    p.typ = typ;
    const int role = e.lnk_flag(nl);
    if (role == 1) e.spdeco(car) = kKmhPerMps * approach_advice(s, p, vt, t, dnew);
    // Leaving the approach in format 2 clears a detector-estimated queue, so the next approach
    // estimates it afresh. A counted queue (eco_ctl 2) stays.
    if (e.eco_fmt == 2 && role == -1 && e.eco_ctl(car) == 1) {
        e.eco_ctl(car) = 0;
        for (int k = 1; k <= 3; ++k) e.qlen(car, k) = 0.0f;
    }
    const float dist = dnew;
    // Ramps run only inside the advice zone and while the vehicle is below free speed.
    const bool  ramp = e.dti(nl) > dist && p.vf > p.v;
    if (role == -1 && ramp) e.spdeco(car) = throttle_advice(s, p, e.dtia(nl) - dist);
    if (role == -2 && ramp) {
        const float d_a = e.dtia(nl) - dist;
        // a = (vf² − v²)/(2·d_a). For example, v = 10, vf = 20 and d_a = 150 give a = 1 m/s2; the
        // result is capped at kMaxAcceleration.
        float       a = d_a > 0.0f ? (p.vf - p.v) / (2.0f * d_a / (p.v + p.vf)) : kMaxAcceleration;
        a = std::min(a, kMaxAcceleration);
        e.spdeco(car) = kKmhPerMps * (p.v + a * p.T);
    }
    // Role 0 marks the car as not advised rather than uncapped.
    if (role == 0) e.spdeco(car) = kNoEcoAdvice;
}

} // namespace velm
