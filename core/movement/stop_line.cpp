// The stop-line decision of every vehicle, every tick: the reasons that forbid
// it to pass the end of its link (ramp meter, signal indication, movement and
// class permissions, amber, stop sign and turn on red without a full stop,
// refused gap), the waiting clocks at the link end, and the braking threshold
// car following uses.
#include "core/movement/stop_line.h"

#include "core/control/control.h"
#include "core/control/signal_clearances.h"
#include "core/control/signal_indications.h"
#include "core/model/mod_opsgap.h"
#include "core/movement/car_following.h"
#include "core/movement/lane_decisions.h"
#include "core/movement/movement.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr int   kLeftAllowed = 100;        // movement codes from here allow left turns
constexpr float kWaitingStartKmh = 4.32f;  // a lane head this slow starts to wait
constexpr int   kWaitingSentinel = 999990; // wait(vid, 1) above: not waiting
constexpr float kDefaultStandingS = 3.5f;  // full stop at a stop sign or before a turn on red
constexpr float kWaitingKmh = 10.0f;       // waiting threshold on faster links
constexpr float kSlowLinkKmh = 40.0f;      // links up to this speed at capacity scale it down
// s of a clearance a vehicle must still have when it reaches its line: the
// link transfer lets it over in the tick after it gets there.
constexpr float kCrossingMarginS = 2.0f * kSecondsPerTick;

// Whether the green of the vehicle's movement ends with the clearance its
// signal shows: the whole link's (its last amber), or, where the link keeps
// its slot into the next phase, that of a movement or class the slot of the
// next phase does not carry. r is the turn angle.
bool movement_ends(const Sim& s, const LanePass& p, int ind, float r) {
    if (ind == kIndicationAmberLast) return true;
    if (ind <= kIndicationRed || ind > kPhaseSlots || p.sig < 1 || p.sig > kMaxSignals ||
        s.signal.sigstat(p.sig, ss::kState) != kSignalIntergreen)
        return false;
    int moves = 0, classes = 0;
    kept_after_clearance(s, p.nl, p.sig, moves, classes);
    const bool carried = r > kLeftAbove    ? moves >= kLeftAllowed
                         : r < kRightBelow ? code_digit(moves, 1) != 0
                                           : code_digit(moves, 10) != 0;
    return !carried || (p.vt >= 1 && p.vt <= kClasses && class_digit(classes, p.vt) <= 0);
}

// Whether a vehicle at u km/h remdis m before the line waits for the next
// green when `left` s of its green or clearance remain. It goes when it reaches the line at its
// speed with kClearanceSpareS in hand (a standing vehicle counts 1 km/h). Otherwise it waits where
// the stop-line braking can still stop it. One it cannot stop (it would have to brake harder than
// that braking attempts) still goes when it reaches the line within the clearance at its speed;
// where it would not, it stops as hard as it must while the hardest braking still can, and only a
// vehicle past that point runs on.
bool waits_for_next_green(float left, float u, float remdis) {
    const float to_line = u > 1.0f ? kKmhPerMps * remdis / u : kKmhPerMps * remdis;
    if (left - kClearanceSpareS >= to_line) return false;
    if (stops_before_line(u, remdis)) return true;
    return left - kCrossingMarginS < to_line && stops_at_bound(u, remdis);
}

// Whether a vehicle at u km/h remdis m before the line, gaining speed as its
// engine allows (a m/s2), reaches it with `left` s of its clearance still to
// run: a lane head that waited at its line through the end of its green
// takes the clearance's gap only then.
bool reaches_in_clearance(float left, float u, float remdis, float a) {
    const float v = std::max(u, 0.0f) / kKmhPerMps;
    const float gain = std::max(a, kLeastGain);
    return (std::sqrt(v * v + 2.0f * gain * remdis) - v) / gain <= left - kCrossingMarginS;
}

// Whether such a lane head, which will not cross before the clearance has
// run, may still move up to its line: after another tick of gaining speed the
// stop-line braking can still stop it short of the line, and outside the
// tick's travel at the link's speed at capacity (spdcap km/h) within which
// the link transfer takes a lane head as arrived.
bool may_move_up(float u, float remdis, float a, float spdcap) {
    const float u1 = std::max(u, 0.0f) + kKmhPerTickPerMps2 * std::max(a, kLeastGain);
    const float x1 = remdis - u1 / kKmhPerMps * kSecondsPerTick;
    return x1 > spdcap / kKmhPerMps * kSecondsPerTick && stops_before_line(u1, x1);
}

// The tick by which a vehicle let go now, at tick t10, with `left` s of its
// green or clearance to run, is to have crossed its line.
int crossing_due(int t10, float left) {
    return t10 + static_cast<int>(std::lround(left * kTicksPerSecond));
}

// Whether lane head vid (head: first in its lane) has stood at its line
// since before tick `began`.
bool waited_from(const Sim& s, int vid, bool head, int began) {
    const int w = s.vehicle.wait(vid, 1);
    return head && w <= kWaitingSentinel && kTicksPerSecond * w <= began;
}

// What the turn rules add to the stop code of a vehicle turning by r at
// indication ind, its link carrying movements `moves`, open when nothing
// holds it yet: a right turn on red (or one the phase does not carry) where
// the link allows right turns on red becomes a turn on red even behind a red
// ramp meter, its full stop still owed (tor, thr).
int turn_rules(int ind, int moves, float r, bool right_on_red, bool open, bool& tor, int& thr) {
    if (ind <= kIndicationRed) {
        if (r < kRightBelow && right_on_red) {
            tor = true;
            thr = kStopThresholdFullStop;
            return 0;
        }
        return open ? kStopRedNoTurn : 0;
    }
    if (r > kLeftAbove) return open && moves < kLeftAllowed ? kStopLeftBarred : 0;
    if (r < kRightBelow) {
        if (code_digit(moves, 1) != 0) return 0;
        if (right_on_red) {
            tor = true;
            return 0;
        }
        return open ? kStopRightBarred : 0;
    }
    return open && code_digit(moves, 10) == 0 ? kStopThroughBarred : 0;
}

// Clearance of a movement whose green ends: a vehicle goes when it reaches
// the stop line within the clearance at its speed now (waits_for_next_green);
// it is then to cross by the clearance's end (due), and the speed update
// keeps it fast enough to. A lane head that was already waiting at its line
// for a gap in the opposing flow when the clearance began (a left turner, or
// any movement its gap acceptance has refused since: a refusal holds to the
// tick after it) takes the gap the clearance gives it, as one already in the
// junction would: it goes once the opposing vehicles that could not stop
// have passed, in front of the next green's vehicles by their critical lag,
// while it can still cross before the clearance has run, or where braking at
// the bound can no longer stop it; otherwise it moves up to the line, for
// the next clearance, and stops there. Returns the amber's stop code, or 0.
int clearance_rule(const Sim& s, const LanePass& p, int t10, int ind, float r, bool head, int& due,
                   int& thr) {
    float left = 0.0f;
    int   began = 0;
    if (!movement_ends(s, p, ind, r) || !clearance_left(s, p.sig, t10, left, began)) return 0;
    const float u = s.vehplot.spd(p.vid, 1);
    const float a = s.vehplot.accmod(p.vid, 3);
    const bool  gave_way =
        waited_from(s, p.vid, head, began) && (r > kLeftAbove || s.vehicle.wait(p.vid, 4) >= began);
    // One that took the gap but no longer reaches its line as its engine's
    // gain promised (at its free speed it gains no more) goes on once braking
    // at the bound cannot stop it short of the line, as a vehicle that never
    // waited does: stopping it would take a brake no car has.
    if (gave_way ? reaches_in_clearance(left, u, p.remdis, a) || !stops_at_bound(u, p.remdis)
                 : !waits_for_next_green(left, u, p.remdis)) {
        due = crossing_due(t10, left);
        return 0;
    }
    if (gave_way && may_move_up(u, p.remdis, a, p.spdcap)) return 0;
    thr = kStopThresholdAmber;
    return kStopAmber;
}

} // namespace

float waiting_threshold(float spdcap) {
    return spdcap <= kSlowLinkKmh ? std::min(kWaitingKmh, spdcap / 4.0f) : kWaitingKmh;
}

void stop_line_decision(Sim& s, LanePass& p, int t10) {
    const int   t = t10 / kTicksPerSecond;
    const float tr = static_cast<float>(t10) / kTicksPerSecond;
    const int   nl = p.nl;
    const int   vid = p.vid;
    const auto& signal = s.link3.signal;
    const int   ind = signal(nl, 1);
    const int   moves = signal(nl, 2);
    const bool  right_on_red = s.link3.tsignal(nl) < 0;
    const bool  known_class = p.vt >= 1 && p.vt <= kClasses;
    const bool  red = ind <= kIndicationRed;

    auto&       wait = s.vehicle.wait;
    const bool  head = p.vinlan[p.lane1] == 0;
    const float u = s.vehplot.spd(vid, 1);

    int   code = 0;
    int   thr = 0;
    float left = 0.0f;
    int   began = 0;
    int   due = 0; // the tick by which a vehicle let go as its green ends is to cross
    if (s.rmpmeter.rmpset(nl) > 1) code += kStopRampRed;
    // A ramp meter shows no amber: while it cycles, its green is its own
    // clearance. It releases the lane head that stood at it when the green
    // began; a vehicle that will not reach it before the green ends waits.
    if (code == 0 && s.rmpmeter.rmpset(nl) == kMeterGreen &&
        meter_green_left(s, nl, t10, left, began)) {
        if (!waited_from(s, vid, head, began) && waits_for_next_green(left, u, p.remdis))
            code += kStopRampRed;
        else
            due = crossing_due(t10, left);
    }

    if (code == 0 && red && p.ldest == kTripEndsHere) code += kStopRedTripEnds;

    float r = kStraightOn;
    if (p.ldest >= 1 && p.ldest <= kMaxLinks)
        crelang2(s, s.graph1.ang(nl), s.graph1.ang(p.ldest), r);

    bool tor = false;
    code += turn_rules(ind, moves, r, right_on_red, code == 0, tor, thr);

    if (code == 0 && ind < kIndicationNoSignal && !tor && known_class &&
        class_digit(signal(nl, 3), p.vt) <= 0)
        code += kStopClassBarred;

    if (code == 0) code += clearance_rule(s, p, t10, ind, r, head, due, thr);
    // What the signal and the ramp meter say (and below, a refused gap); the
    // link transfer keeps a lane head at the line while they forbid it to
    // pass.
    s.oddat.vsigstp(vid, 3) = code;

    // Waiting clocks (whole s). A red without turn on red keeps restarting
    // the clock, so standing times count from the green.
    if (wait(vid, 1) <= kWaitingSentinel) {
        if (red && !tor) wait(vid, 1) = t;
    } else if (head && p.spd <= kWaitingStartKmh) {
        wait(vid, 1) = t;
    }
    if (p.spd > waiting_threshold(p.spdcap)) wait(vid, 2) = t;

    // Full stop at a stop sign or before a turn on red.
    const int   coded = s.errflg.errchk[kStandingTimeSwitch];
    const float standing = coded > 0 ? static_cast<float>(coded) : kDefaultStandingS;
    const bool  waiting = wait(vid, 1) <= kWaitingSentinel;
    if (!waiting || static_cast<float>(t - wait(vid, 1)) < standing) {
        if (s.opsgap.stopsign(nl) == kStopSign) {
            code += kStopSignNotStopped;
            thr = kStopThresholdFullStop;
        }
        if (tor) {
            code += kStopTurnOnRedNotStopped;
            thr = kStopThresholdFullStop;
        }
    }

    // A refused gap, where the vehicle can still stop for it braking no
    // harder than the hardest braking: the link transfer keeps it at the
    // line too, whatever its exit time says. A refusal that comes later than
    // that is not given: the vehicle was judged while it could still stop,
    // and goes.
    const auto refuse = [&] {
        code += kStopGapRefused;
        thr = 0;
        s.oddat.vsigstp(vid, 3) += kStopGapRefused;
    };
    float joiner = 0.0f;
    p.joining_kmh = -1.0f;
    if (head && p.remtim <= kGapHorizonS) {
        int flag = 0;
        opslfac(s, p.car, nl, flag, tr, static_cast<float>(wait(vid, 1)), p.merge, joiner);
        if (flag == 1 && stops_at_bound(u, p.remdis)) {
            refuse();
        } else {
            joiner = 0.0f;
        }
    }
    // One free to go gives way at its line, where it can still stop short of
    // it, to a vehicle that has entered its exit in front of it from another
    // approach nearer than the spacing of a moment, or so near that it could
    // no longer keep that spacing behind it: their paths meet only at the
    // node, and it sets off once car following lets it. Reading that vehicle
    // as its leader, a car released 6.4 m short of its line at 6.5 km/h as a
    // truck entered its exit stood dead.
    if (head && code == 0 && gives_way_to_tail_just_in(s, p)) refuse();
    // One free to go, head or not, follows in a vehicle of another approach
    // that will join the lane it aims at first.
    if (code == 0 && p.remtim <= kGapHorizonS) note_joining(s, p);

    p.behind_joiner = joiner;
    p.stopcode = code;
    p.stopthr = thr;
    s.oddat.vsigstp(vid, 4) = code == 0 ? due : 0;
}

} // namespace velm
