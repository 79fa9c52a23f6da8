// Gap acceptance and the clearances: what an opposing link on a signal shows
// once its clearance has run, the protection of left turns that ends with
// a clearance, and a vehicle still crossing the junction.
#include "core/control/signal_clearances.h"
#include "core/control/signal_indications.h"
#include "core/model/stop_codes.h"
#include "core/movement/gap_acceptance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

// m of junction a vehicle crosses beyond its stop line before its rear (a jam
// spacing times its pcu further on) has cleared the path of another approach.
constexpr float kJunctionAcrossM = 10.0f;

} // namespace

bool carries(int moves, int classes, float rel, int vt) {
    if ((rel >= kLeftFrom && moves <= 99) ||
        (rel >= kRightBelow && rel < kLeftFrom && code_digit(moves, 10) == 0) ||
        (rel < kRightBelow && code_digit(moves, 1) == 0))
        return false;
    return vt < 1 || vt > kClasses || class_digit(classes, vt) != 0;
}

Shows shows_for(Sim& s, int o, int q, int pcar, const Shows& sh) {
    if (sh.later_moves <= 0) return sh;
    const int next = s.vehicle.nxtlnk(q, 1);
    if (!link_known(next)) return sh;
    float rel = 0.0f;
    crelang2(s, s.graph1.ang(o), s.graph1.ang(next), rel);
    const int vt = s.oddat.vtyp(pcar);
    if (carries(sh.moves, sh.classes, rel, vt) ||
        !carries(sh.later_moves, sh.later_classes, rel, vt))
        return sh;
    return {1, sh.later_moves, sh.later_classes, sh.later_from, 0, 0, 0.0f};
}

bool opposing_shows(const Sim& s, int o, int t10, Shows& sh) {
    const auto& signal = s.link3.signal;
    sh = {signal(o, 1), signal(o, 2), signal(o, 3), 0.0f};
    const int n = std::abs(s.link3.tsignal(o));
    int       began = 0;
    if (sh.ind != kIndicationRed) {
        float left = 0.0f;
        if (sh.ind <= kPhaseSlots && n >= 1 && n <= kMaxSignals &&
            clearance_left(s, n, t10, left, began)) {
            kept_after_clearance(s, o, n, sh.later_moves, sh.later_classes);
            sh.later_from = std::max(left, 0.0f);
        }
        return true;
    }
    if (n < 1 || n > kMaxSignals) return false;
    if (!clearance_left(s, n, t10, sh.from, began)) return false;
    kept_after_clearance(s, o, n, sh.moves, sh.classes);
    sh.ind = 1; // a green slot of the phase that follows
    sh.from = std::max(sh.from, 0.0f);
    return sh.moves > 0;
}

bool next_green_shows(const Sim& s, int o, int t10, Shows& sh) {
    if (s.link3.signal(o, 1) != kIndicationRed) return false;
    const int n = std::abs(s.link3.tsignal(o));
    float     from = 0.0f;
    if (!next_green_in(s, n, t10, from)) return false;
    int moves = 0, classes = 0;
    kept_after_clearance(s, o, n, moves, classes);
    sh = {1, moves, classes, from};
    return moves > 0;
}

bool crossing_in_junction(Sim& s, const Own& v, int o, bool ended_only, bool against_way) {
    const auto& ang = s.graph1.ang;
    const int   ind = s.link3.signal(o, 1);
    if (ended_only && (ind < kIndicationRed || ind > kPhaseSlots)) return false;
    const int lanes = std::min(std::abs(s.link1.nulans(o)), kMaxLinkLanes);
    for (int j = 1; j <= lanes; ++j) {
        const int lan = s.lanexch.lannum(o, j);
        const int car = lan >= 1 && lan <= kMaxLanes ? s.link3.lotfl(lan, 3) : 0;
        const int q = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (q < 1 || q > kMaxVehicleSlots) continue;
        const int x = s.oddat.curlnk(q);
        if (!link_known(x) || s.link1.frnode(x) != s.link1.tonode(o)) continue;
        const float rear = kJunctionAcrossM + s.link5.minhd(x, 1) * std::fabs(s.vehicle.pcu(car));
        const float since = v.tr - static_cast<float>(s.link3.lotfl(lan, 1)) / kMillisPerSecond;
        // One that went on the last amber of o is given the lag it turned
        // on, the critical lag of its own approach and weight (a truck's is
        // twice a car's), wherever it is by then.
        const float turned_on = ended_only && ind == kIndicationRed
                                    ? critical_lag(s.link1.opsgap(o, 1), s.vehicle.pcu(car))
                                    : 0.0f;
        if (s.vehplot.dis(q, 1) >= rear && since >= turned_on) continue;
        if ((ended_only || against_way) && since >= std::max(v.g1, turned_on)) continue;
        if (ended_only) {
            float rel = 0.0f;
            crelang2(s, ang(o), ang(x), rel);
            if (carries(s.link3.signal(o, 2), s.link3.signal(o, 3), rel, s.oddat.vtyp(car)))
                continue;
        }
        int con = 0, pri = 0;
        ops_ang(s, 0.0f, ang(v.nl), ang(v.next), ang(o), ang(x), con, pri);
        if (against_way && pri <= 0 && s.opsgap.stopsign(o) <= s.opsgap.stopsign(v.nl)) continue;
        if (con > 1) return true;
    }
    return false;
}

bool protection_ends(const Sim& s, int nl, int t10) {
    const int n = std::abs(s.link3.tsignal(nl));
    float     left = 0.0f;
    int       began = 0;
    if (!clearance_left(s, n, t10, left, began)) return false;
    int moves = 0, classes = 0;
    kept_after_clearance(s, nl, n, moves, classes);
    return moves > kProtectedLeft;
}

} // namespace velm
