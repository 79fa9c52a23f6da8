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

// Whether the green of the vehicle's movement ends with the clearance its
// signal shows: the whole link's (its last amber), or, where the link keeps
// its slot into the next phase, that of a movement or class the slot of the
// next phase does not carry. r is the turn angle.
bool movement_ends(const Sim& s, const LanePass& p, int ind, float r) {
    if (ind == kIndicationAmberLast) return true;
    if (ind <= kIndicationRed || ind > kPhaseSlots || p.sig < 1 || p.sig > kMaxSignals ||
        s.signal.sigstat(p.sig, 2) != kSignalIntergreen)
        return false;
    int moves = 0, classes = 0;
    kept_after_clearance(s, p.nl, p.sig, moves, classes);
    const bool carried = r > kLeftAbove    ? moves >= kLeftAllowed
                         : r < kRightBelow ? code_digit(moves, 1) != 0
                                           : code_digit(moves, 10) != 0;
    return !carried || (p.vt >= 1 && p.vt <= kClasses && class_digit(classes, p.vt) <= 0);
}

// Whether a vehicle at u km/h remdis m before the line waits for the next
// green when `left` s of its green or clearance remain: it does not reach the
// line with kClearanceSpareS in hand (a standing vehicle counts 1 km/h) and
// the stop-line braking can still stop it there. One that can no longer stop
// was committed before and goes on.
bool waits_for_next_green(float left, float u, float remdis) {
    const float to_line = u > 1.0f ? kKmhPerMps * remdis / u : kKmhPerMps * remdis;
    return left - kClearanceSpareS < to_line && stops_before_line(u, remdis);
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
    // A lane head standing at the line since before tick `began`.
    const auto waited_from = [&](int began) {
        return head && wait(vid, 1) <= kWaitingSentinel && kTicksPerSecond * wait(vid, 1) <= began;
    };

    int   code = 0;
    int   thr = 0;
    float left = 0.0f;
    int   began = 0;
    if (s.rmpmeter.rmpset(nl) > 1) code += kStopRampRed;
    // A ramp meter shows no amber: while it cycles, its green is its own
    // clearance. It releases the lane head that stood at it when the green
    // began; a vehicle that will not reach it before the green ends waits.
    if (code == 0 && s.rmpmeter.rmpset(nl) == kMeterGreen &&
        meter_green_left(s, nl, t10, left, began) && !waited_from(began) &&
        waits_for_next_green(left, u, p.remdis))
        code += kStopRampRed;

    if (code == 0 && red && p.ldest == kTripEndsHere) code += kStopRedTripEnds;

    float r = kStraightOn;
    if (p.ldest >= 1 && p.ldest <= kMaxLinks)
        crelang2(s, s.graph1.ang(nl), s.graph1.ang(p.ldest), r);

    // Turn rules. A right turn on red (or one the phase does not carry) where
    // the link allows right turns on red becomes a turn on red even behind a
    // red ramp meter: its full stop is still owed.
    const bool open = code == 0;
    bool       tor = false;
    if (red) {
        if (r < kRightBelow && right_on_red) {
            tor = true;
            thr = kStopThresholdFullStop;
        } else if (open) {
            code += kStopRedNoTurn;
        }
    } else if (r > kLeftAbove) {
        if (open && moves < kLeftAllowed) code += kStopLeftBarred;
    } else if (r < kRightBelow) {
        if (code_digit(moves, 1) == 0) {
            if (right_on_red)
                tor = true;
            else if (open)
                code += kStopRightBarred;
        }
    } else if (open && code_digit(moves, 10) == 0) {
        code += kStopThroughBarred;
    }

    if (code == 0 && ind < kIndicationNoSignal && !tor && known_class &&
        class_digit(signal(nl, 3), p.vt) <= 0)
        code += kStopClassBarred;

    // Clearance of a movement whose green ends: a vehicle goes when it
    // reaches the stop line at its speed now with kClearanceSpareS of the
    // clearance in hand, or when the stop-line braking can no longer stop it
    // before the line: that vehicle was committed when the clearance began
    // (or when it last decided to go) and runs on. Should it still reach the
    // line after the clearance, the link transfer holds it there. A lane
    // head that was already waiting at its line for a gap in the opposing
    // flow when the clearance began (a left turner, or any movement its gap
    // acceptance has refused since: a refusal holds to the tick after it)
    // takes the gap the clearance gives it, as one already in the junction
    // would: it goes once the opposing vehicles that could not stop have
    // passed, in front of the next green's vehicles by their critical lag.
    const auto gave_way = [&] {
        return waited_from(began) && (r > kLeftAbove || wait(vid, 4) >= began);
    };
    if (code == 0 && movement_ends(s, p, ind, r) && clearance_left(s, p.sig, t10, left, began) &&
        !gave_way() && waits_for_next_green(left, u, p.remdis)) {
        code += kStopAmber;
        thr = kStopThresholdAmber;
    }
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

    if (head && p.remtim <= kGapHorizonS) {
        int flag = 0;
        opslfac(s, p.car, nl, flag, tr, static_cast<float>(wait(vid, 1)), p.merge);
        if (flag == 1) {
            code += kStopGapRefused;
            thr = 0;
            // A refused head that can still stop is kept at the line too,
            // whatever its exit time says; one that cannot was committed.
            if (stops_before_line(u, p.remdis)) s.oddat.vsigstp(vid, 3) += kStopGapRefused;
        }
    }

    p.stopcode = code;
    p.stopthr = thr;
}

} // namespace velm
