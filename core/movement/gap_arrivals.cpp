// Gap acceptance: when the vehicles of an opposing link reach their stop
// lines at the soonest, gaining speed as their engines allow from where they
// are, held until their green or until the room they stand for opens on
// their exit.
#include "core/control/line_braking.h"
#include "core/control/signal_indications.h"
#include "core/model/lane_tail.h"
#include "core/model/stop_codes.h"
#include "core/movement/car_following.h"
#include "core/movement/gap_acceptance.h"
#include "core/movement/lane_choice.h"
#include "core/movement/lane_decisions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velm {

namespace {

// What vehicle q of link o may reach on its way to its stop line: its
// driver's free speed on the link (km/h) and the least it gains (m/s2).
struct Gains {
    float top = 0.0f, accel = 0.0f;
};
Gains gains(const Sim& s, int o, int q) {
    return {s.link1.spdvol(o, sv::kFreeSpeed) /
                dispersion_factor(s.link4.pltdsp(o, 1),
                                  static_cast<float>(s.oddat.rhead(q, 2)) / 100.0f),
            std::max(s.vehplot.accmod(q, 3), kLeastGain)};
}

// The time (s) vehicle q of opposing link o needs at the soonest to reach its
// stop line from `to_line` m before it at u km/h: gaining speed as its engine
// allows, up to its driver's free speed on the link. The link transfer lets a
// vehicle go once it is within a tick's travel of its line, so that much
// counts as covered. A standing vehicle is no exception: it may move off at
// once.
float time_to_line(const Sim& s, int o, int q, float to_line, float u) {
    const Gains g = gains(s, o, q);
    const float in_tick = std::max(u, g.top) / kKmhPerMps / static_cast<float>(kTicksPerSecond);
    return time_to_cover(std::max(to_line - in_tick, 0.0f), u, g.accel, g.top);
}

// The same from standstill, once it may set off: the tick's travel the link
// transfer allows is that at the speed it can have gained by its line.
float time_from_standstill(const Sim& s, int o, int q, float to_line) {
    const Gains g = gains(s, o, q);
    const float at_line =
        std::min(g.top / kKmhPerMps, std::sqrt(2.0f * g.accel * std::max(to_line, 0.0f)));
    const float in_tick = at_line / static_cast<float>(kTicksPerSecond);
    return time_to_cover(std::max(to_line - in_tick, 0.0f), 0.0f, g.accel, g.top);
}

// How many exits deep the look goes: the exit the opposing head stands for,
// and the exit that exit's first vehicle stands for in turn.
constexpr int kRoomLookLevels = 2;
// Share of the relation's time constant counted per vehicle for the start
// of a standing queue to reach its tail: it takes about the whole.
constexpr float kStartWaveShare = 0.5f;
// m over its jam spacing (over the pcu of the vehicle in front) within which
// a standing vehicle is packed behind the one in front, or at its stop line.
constexpr float kPackedSlackM = 1.0f;
// s: the wait of a vehicle held by a red that does not end with the
// clearance its signal shows, beyond any gap.
constexpr float kBeyondAnyGap = static_cast<float>(kNever);

// The time (s) from its green, `from` s on, that vehicle q of opposing link o,
// held by the red at u km/h `to_line` m before its line, needs to reach the
// line where the stop-line braking has not stood it by then: the speed
// update keeps its speed until standing kLineStandoff jam spacings short of
// the line asks the comfort rate, or it is kLineBrakeOnset from standing,
// then brings it down evenly (no harder than the stop-line braking attempts);
// rolling at its green, it gains speed from where it is. kBeyondAnyGap
// where it stands by then.
float rolling_at_green(const Sim& s, int o, int q, float to_line, float u, float from) {
    const float v0 = u / kKmhPerMps;
    const float stop_at = to_line - kLineStandoff * s.link5.minhd(o, 1);
    if (!(v0 > 0.0f) || !(stop_at > 0.0f)) return kBeyondAnyGap;
    const float comfort = -kComfortBrakeRate / kKmhPerMps; // m/s2
    const float brake_from =
        std::min(stop_at, std::max(v0 * v0 / (2.0f * comfort), v0 * kLineBrakeOnset / 2.0f));
    const float cruise = (stop_at - brake_from) / v0; // s at its speed first
    float       x = to_line, v = v0;
    if (from <= cruise) {
        x -= v0 * from;
    } else {
        const float b = std::min(v0 * v0 / (2.0f * brake_from), -kHardestBrakeRate / kKmhPerMps);
        const float t = from - cruise;
        if (t >= v0 / b) return kBeyondAnyGap;
        v = v0 - b * t;
        x -= stop_at - brake_from + v0 * t - b * t * t / 2.0f;
    }
    return time_to_line(s, o, q, x, v * kKmhPerMps);
}

// s a standing queue on link l takes to pass its start on by a vehicle: the
// time constant of the link's relation at standstill, the spacing a vehicle
// needs per unit of speed there (h(u) = c1 + c2/(vf - u) + c3 u).
float start_wave_per_vehicle(const Sim& s, int l) {
    const float vf = s.link1.spdvol(l, sv::kFreeSpeed);
    if (!(vf > 0.0f)) return 0.0f;
    const float hours = s.link1.spdvol(l, sv::kC2) / (vf * vf) + s.link1.spdvol(l, sv::kC3);
    return std::max(hours * kSecondsPerHour, 0.0f);
}

float stands_for_room_at(Sim& s, int o, int q, int t10, int level, int asker);

// Whether the last vehicle of network lane `lane` stands (walking pace or
// slower).
bool last_stands(const Sim& s, int lane) {
    return static_cast<float>(s.lanexch.lstveh(lane, 4)) <= kStandingKmh;
}

// The network lane of lane r of link l where it has no room for one more and
// its last vehicle stands; 0 where it has the room, its last vehicle moves or
// there is no such lane.
int full_standing_lane(const Sim& s, int l, int r) {
    const int lane = r >= 1 && r <= kMaxLinkLanes ? s.lanexch.lannum(l, r) : 0;
    if (lane < 1 || lane > kMaxLanes || lane_takes_one_more(s, l, lane) || !last_stands(s, lane))
        return 0;
    return lane;
}

// Whether first vehicle h of link l, refused its gap, crosses or joins the
// path of a head of an approach it gives way to that stands bound for the
// lane of vehicle `asker`, that lane's first vehicle, where the lane has no
// room and its last vehicle stands: that head moves only once `asker` has
// gone, and h only after it.
bool waits_behind_asker(Sim& s, int l, int h, int t10, int asker) {
    const int next = s.vehicle.nxtlnk(h, 1);
    if (asker < 1 || asker > kMaxVehicleSlots || s.vehicle.wait(h, 4) < t10 || !link_known(next))
        return false;
    const int own = s.oddat.curlnk(asker);
    const int r = s.oddat.vlan(asker, 1);
    if (!link_known(own) || full_standing_lane(s, own, r) == 0) return false;
    for (int k = 1; k <= kOpposingLinks; ++k) {
        const int o = s.link1.opslin(l, k);
        if (!link_known(o) || o == l) continue;
        const int lanes = std::min(std::abs(s.link1.nulans(o)), kMaxLinkLanes);
        for (int j = 1; j <= lanes; ++j) {
            const int lan = s.lanexch.lannum(o, j);
            const int car = lan >= 1 && lan <= kMaxLanes ? s.link2.fvehlan(lan) : 0;
            const int q = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
            if (q < 1 || q > kMaxVehicleSlots || s.vehplot.spd(q, 1) > kStandingKmh ||
                s.vehicle.nxtlnk(q, 1) != own || s.oddat.vlan(q, 2) != r)
                continue;
            int con = 0, pri = 0;
            ops_ang(s, 0.0f, s.graph1.ang(l), s.graph1.ang(next), s.graph1.ang(o),
                    s.graph1.ang(own), con, pri);
            if (con > 0) return true;
        }
    }
    return false;
}

// Seconds from now, at the soonest, before the first vehicle h (trip car) of
// a lane of link l, standing at its line, may set off: when the red that
// holds it ends, and, `level` exits deep at most, when the room it stands
// for on its own exit opens; never while it waits behind `asker` (0: no
// vehicle asks). 0 when nothing holds it but its turn.
float first_sets_off_in(Sim& s, int l, int h, int car, int t10, int level, int asker) {
    if (waits_behind_asker(s, l, h, t10, asker)) return kBeyondAnyGap;
    float     from = 0.0f;
    const int code = s.oddat.vsigstp(h, 1);
    // A turn on red waits only for its full stop.
    if (s.link3.tsignal(l) != 0 && code > 0 && code_digit(code, kStopTurnOnRedNotStopped) != 4) {
        Shows sh;
        if (opposing_shows(s, l, t10, sh))
            from = shows_for(s, l, h, car, sh).from;
        else if (s.link3.signal(l, 1) == kIndicationRed)
            return kBeyondAnyGap;
    }
    if (level < kRoomLookLevels)
        from = std::max(from, stands_for_room_at(s, l, h, t10, level + 1, asker));
    return from;
}

// Seconds from now, at the soonest, before vehicle vid, the last of lane r
// of link l, may leave that lane: it may still change lanes, and a lane
// beside it has room for it (its last vehicle a jam spacing ahead of it, or
// none: at once), or the lane beside it that it wishes to change to makes
// that room as its last vehicle moves on (at that vehicle's speed).
// kBeyondAnyGap where it may not change lanes or no lane beside it will
// have the room.
float leaves_lane_in(const Sim& s, int l, int r, int vid) {
    if (!may_change_lanes(s, l, vid)) return kBeyondAnyGap;
    const int lanes = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
    const int wish = static_cast<int>(s.vehicle.carwal(vid, cw::kWishedLane));
    float     soonest = kBeyondAnyGap;
    for (const int k : {r - 1, r + 1}) {
        const int lane = k >= 1 && k <= lanes ? s.lanexch.lannum(l, k) : 0;
        if (lane < 1 || lane > kMaxLanes) continue;
        const float short_m = s.link5.minhd(l, 1) - (static_cast<float>(s.lanexch.lstveh(lane, 2)) -
                                                     s.vehplot.dis(vid, 1));
        if (!(short_m > 0.0f)) return 0.0f;
        if (k == wish && !last_stands(s, lane))
            soonest = std::min(soonest, short_m * kKmhPerMps /
                                            static_cast<float>(s.lanexch.lstveh(lane, 4)));
    }
    return soonest;
}

// Seconds from now, at the soonest, before lane r of link next has room for
// one more (its last vehicle a jam spacing and a metre in, as many jam
// spacings as its weight behind one heavier than a car): a standing last
// vehicle must cover what is missing, from standstill, gaining as its engine
// allows. Where the vehicles standing packed in front of it cannot let it
// close up that far where they stand, they must set off first: the first of
// them no sooner than it is let go (at once behind a vehicle that moves or
// has room in front; a red, or room on its own exit, for the lane's first
// vehicle at its line), the others one by one as the start passes back along
// the queue. 0 where the lane has the room or its last vehicle moves: the
// room may open any tick.
float room_opens_in(Sim& s, int next, int r, int t10, int level, int asker) {
    const int lane = full_standing_lane(s, next, r);
    if (lane == 0) return 0.0f;
    const auto& dis = s.vehplot.dis;
    const auto  weight = [&](int car) {
        const float w = std::fabs(s.vehicle.pcu(car));
        return w > 0.0f ? w : 1.0f;
    };
    const float jam = s.link5.minhd(next, 1);
    const int   base = s.link2.nbqu(next);
    // The lane from its last vehicle forward, through those that stand
    // packed each behind the next, to the front of that queue.
    int   tail = 0, tail_car = 0, front = 0, front_at = 0, standing = 0;
    bool  lane_first = true; // no vehicle of the lane in front of the queue
    int   leader = 0;        // one moving off packed in front of the queue
    float led_slack = 0.0f;  // m the queue's front may still close up on it
    for (int i = s.link2.ntqu(next); i >= 1; --i) {
        const int car = s.vehicle.big(base + i);
        const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (vid < 1 || vid > kMaxVehicleSlots || s.oddat.vlan(vid, 1) != r) continue;
        if (tail >= 1) {
            const bool packed = (dis(vid, 1) - dis(front, 1)) / weight(car) <= jam + kPackedSlackM;
            if (!packed || s.vehplot.spd(vid, 1) > kStandingKmh) {
                lane_first = false;
                if (packed) {
                    leader = vid;
                    led_slack = std::max(dis(vid, 1) - dis(front, 1) - jam * weight(car), 0.0f);
                }
                break;
            }
            ++standing;
        } else {
            tail = vid;
            tail_car = car;
        }
        front = vid;
        front_at = i;
    }
    if (tail < 1) return 0.0f;
    // The transfer counts the space in whole metres of the last vehicle's
    // position, rounded down: that position must reach the next whole metre
    // at or beyond a jam spacing and a metre, and behind a vehicle heavier
    // than a car as many jam spacings as its weight.
    const float missing = entry_space_behind(s, next, weight(tail_car)) - dis(tail, 1);
    const float cover =
        time_to_cover(missing, 0.0f, std::max(s.vehplot.accmod(tail, 3), kLeastGain), 0.0f);
    // How far the last vehicle may close up while the front of the queue
    // stays where it is: the lane's first vehicle may still roll up to its
    // line, or to where its stop-line braking stands it short of it, unless
    // it stands for room itself: then it stands where its exit's last
    // vehicle lets it until that one moves. (Taken as free to roll, a head
    // standing 6 m short behind a full exit timed a main road queued back
    // through a node without control as moving off within a second, and a
    // left turner across it was refused its gap for minutes.)
    const int   front_car = s.vehicle.big(base + front_at);
    const float len = s.link4.llength(next) * kMetresPerKm;
    const int   front_exit = s.vehicle.nxtlnk(front, 1);
    float       reach = 0.0f;
    if (lane_first &&
        !(link_known(front_exit) && full_standing_lane(s, front_exit, s.oddat.vlan(front, 2)) != 0))
        reach = std::max(len - (s.oddat.vsigstp(front, 1) > 0 ? kLineStandoff * jam : 0.0f) -
                             dis(front, 1),
                         0.0f);
    for (int i = front_at + 1, ahead = front_car; i <= s.link2.ntqu(next); ++i) {
        const int car = s.vehicle.big(base + i);
        const int vid = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (vid < 1 || vid > kMaxVehicleSlots || s.oddat.vlan(vid, 1) != r) continue;
        const int in_front = s.vehindx.vehid(ahead);
        reach = std::max(reach + dis(in_front, 1) - dis(vid, 1) - jam * weight(ahead), 0.0f);
        ahead = car;
    }
    if (reach >= missing) return cover;
    // The room opens as the queue sets off, or sooner as the last vehicle
    // leaves for a lane beside it.
    const float leaves = std::max(leaves_lane_in(s, next, r, tail), cover);
    const float wave =
        kStartWaveShare * static_cast<float>(standing) * start_wave_per_vehicle(s, next);
    if (leader != 0) {
        // The queue follows one that has set off in front of it: the room
        // opens no sooner than that one has gone what is missing beyond what
        // the queue may close up where it stands, at its speed, or gaining
        // where it gains: one creeping on at walking pace opens it late.
        const float d = std::max(missing - reach - led_slack, 0.0f);
        const float kmh = s.vehplot.spd(leader, 1);
        const float gain = s.vehicle.vacc(leader, 1);
        const float opens = gain > kLeastGain
                                ? time_to_cover(d, kmh, gain, s.link1.spdvol(next, sv::kFreeSpeed))
                                : d * kKmhPerMps / kmh;
        return std::min(leaves, std::max(opens, cover) + wave);
    }
    float from = 0.0f;
    if (lane_first) from = first_sets_off_in(s, next, front, front_car, t10, level, asker);
    if (from >= kBeyondAnyGap) return leaves;
    return std::min(leaves, from + wave + cover);
}

// stands_for_room, `level` exits deep.
float stands_for_room_at(Sim& s, int o, int q, int t10, int level, int asker) {
    const int next = s.vehicle.nxtlnk(q, 1);
    const int k = s.oddat.vlan(q, 1);
    const int j = s.vehicle.nxtlnk(q, 2);
    if (s.vehplot.spd(q, 1) > kStandingKmh || !link_known(next) || k < 1 || k > kMaxLinkLanes ||
        j < 1 || j > kMaxNodeLinks || may_change_lanes(s, o, q))
        return 0.0f;
    const int lan = s.lanexch.lannum(o, k);
    if (lan < 1 || lan > kMaxLanes) return 0.0f;
    // A lane its lane does not continue in is never taken.
    const int j2 = s.vehicle.nxtlnk(q, 5);
    int       r[2] = {}, shift[2] = {};
    bool      known[2] = {};
    for (int c = 0; c < 2; ++c) {
        r[c] = s.lanexch.nxtlan(lan, j, c + 1);
        const int ln = r[c] >= 1 && r[c] <= kMaxLinkLanes ? s.lanexch.lannum(next, r[c]) : 0;
        known[c] = ln >= 1 && ln <= kMaxLanes;
        if (known[c] && j2 >= 1 && j2 <= kMaxNodeLinks)
            shift[c] = std::abs(s.lanexch.lanshf(ln, j2));
    }
    if (!known[0] || !known[1])
        return known[0] || known[1] ? room_opens_in(s, next, r[known[0] ? 0 : 1], t10, level, asker)
                                    : 0.0f;
    if (shift[0] != shift[1])
        return room_opens_in(s, next, r[shift[0] < shift[1] ? 0 : 1], t10, level, asker);
    return std::min(room_opens_in(s, next, r[0], t10, level, asker),
                    room_opens_in(s, next, r[1], t10, level, asker));
}

} // namespace

float time_to_cover(float d, float v, float a, float top) {
    if (!(d > 0.0f)) return 0.0f;
    const float v0 = std::max(v, 0.0f) / kKmhPerMps;
    const float v1 = top / kKmhPerMps;
    if (!(v1 > 0.0f)) return (std::sqrt(v0 * v0 + 2.0f * a * d) - v0) / a;
    if (v1 <= v0) return d / v0;
    const float t_gain = (v1 - v0) / a;
    const float d_gain = (v0 + v1) / 2.0f * t_gain;
    if (d <= d_gain) return (std::sqrt(v0 * v0 + 2.0f * a * d) - v0) / a;
    return t_gain + (d - d_gain) / v1;
}

float soonest_arrival(const Sim& s, int o, int q, float tr, const Shows& sh) {
    const float u = s.vehplot.spd(q, 1);
    const float to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float now = tr + time_to_line(s, o, q, to_line, u);
    // One that can no longer stop before its line runs on, whatever holds it.
    if (!(sh.from > 0.0f) || !stops_before_line(u, to_line)) return now;
    const float jam = s.link5.minhd(o, 1);
    const float held_at = u <= kStandingKmh ? to_line : std::min(to_line, kLineStandoff * jam);
    float       after = time_from_standstill(s, o, q, held_at);
    if (u > kStandingKmh) after = std::min(after, rolling_at_green(s, o, q, to_line, u, sh.from));
    return std::max(now, tr + sh.from + after);
}

float capped_arrival(const Sim& s, int o, int q, float tr, float cap, float until) {
    const Gains g = gains(s, o, q);
    const float u = s.vehplot.spd(q, 1);
    const float in_tick = std::max(u, g.top) / kKmhPerMps / static_cast<float>(kTicksPerSecond);
    // m/s, m/s2: the speed it has, that of the cap and the stop-line braking
    // by which it comes down to the cap, after a tick at the speed it has.
    const float v0 = u / kKmhPerMps, vc = std::min(cap, u) / kKmhPerMps;
    const float to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    const float d = std::max(to_line - in_tick - v0 * kSecondsPerTick, 0.0f);
    const float b = -kHardestBrakeRate / kKmhPerMps;
    const float t_down = (v0 - vc) / b;
    const float t_cap = std::min(until, t_down);
    const float d_cap = v0 * t_cap - b * t_cap * t_cap / 2.0f; // covered coming down
    if (d <= d_cap) return tr + (v0 - std::sqrt(std::max(v0 * v0 - 2.0f * b * d, 0.0f))) / b;
    const float v_at = v0 - b * t_cap;                    // at least the cap's, above 0
    const float d_until = d_cap + v_at * (until - t_cap); // then at the cap till the decision
    if (d <= d_until) return tr + t_cap + (d - d_cap) / v_at;
    return tr + until + time_to_cover(d - d_until, v_at * kKmhPerMps, g.accel, g.top);
}

bool may_change_lanes(const Sim& s, int o, int q) {
    const float len = s.link4.llength(o) * kMetresPerKm;
    return std::abs(s.link1.nulans(o)) > 1 && s.vehplot.dis(q, 1) < len - final_change_zone(len);
}

float stands_for_room(Sim& s, int o, int q, int t10, int asker) {
    return stands_for_room_at(s, o, q, t10, 1, asker);
}

float full_link_opens_in(Sim& s, int l, int t10) {
    const int   lanes = std::min(std::abs(s.link1.nulans(l)), kMaxLinkLanes);
    const float len = s.link4.llength(l) * kMetresPerKm;
    float       soonest = kBeyondAnyGap;
    for (int j = 1; j <= lanes; ++j) {
        const int lan = s.lanexch.lannum(l, j);
        const int car = lan >= 1 && lan <= kMaxLanes ? s.link2.fvehlan(lan) : 0;
        const int h = car >= 1 && car <= kMaxTrips ? s.vehindx.vehid(car) : 0;
        if (h < 1 || h > kMaxVehicleSlots) continue;
        if (s.vehplot.spd(h, 1) > kStandingKmh) return 0.0f;
        const float from = first_sets_off_in(s, l, h, car, t10, 1, 0);
        if (from < kBeyondAnyGap)
            soonest =
                std::min(soonest, from + time_from_standstill(s, l, h, len - s.vehplot.dis(h, 1)));
    }
    return soonest;
}

int exit_lane_of(const Sim& s, int q) {
    const int next = s.vehicle.nxtlnk(q, 1);
    const int r = s.oddat.vlan(q, 2);
    if (!link_known(next) || r < 1 || r > kMaxLinkLanes) return 0;
    const int lane = s.lanexch.lannum(next, r);
    return lane >= 1 && lane <= kMaxLanes ? lane : 0;
}

bool exit_tail_stands(const Sim& s, int q) {
    const int lane = exit_lane_of(s, q);
    return lane > 0 && last_stands(s, lane);
}

bool exit_tail_stays(const Sim& s, int q) {
    if (!exit_tail_stands(s, q)) return false;
    const int next = s.vehicle.nxtlnk(q, 1);
    const int r = s.oddat.vlan(q, 2);
    const int tail = last_in_lane(s, next, r);
    if (tail == 0) return true;
    // Behind a vehicle that has set off, the last one follows it.
    const int in_front = last_in_lane(s, next, r, 2);
    if (in_front != 0 && s.vehplot.spd(in_front, 1) > kStandingKmh) return false;
    return leaves_lane_in(s, next, r, tail) >= kBeyondAnyGap;
}

float tail_opens_entry_in(const Sim& s, int next, int lane) {
    const float tail_mps = static_cast<float>(s.lanexch.lstveh(lane, 4)) / kKmhPerMps;
    const float missing = entry_space(s, next) - static_cast<float>(s.lanexch.lstveh(lane, 2));
    return tail_mps > 0.0f && missing > 0.0f ? missing / tail_mps : 0.0f;
}

float creeping_room_opens_in(const Sim& s, int o, int q) {
    const int lane = exit_lane_of(s, q);
    if (lane == 0 || s.vehplot.spd(q, 1) > kStandingKmh || last_stands(s, lane)) return 0.0f;
    const float opens = tail_opens_entry_in(s, s.vehicle.nxtlnk(q, 1), lane);
    if (!(opens > 0.0f)) return 0.0f;
    const float to_line = s.link4.llength(o) * kMetresPerKm - s.vehplot.dis(q, 1);
    return opens + time_to_cover(to_line, 0.0f, std::max(s.vehplot.accmod(q, 3), kLeastGain),
                                 s.link1.spdvol(o, sv::kFreeSpeed));
}

bool has_room(const Sim& s, int vid) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int lane = exit_lane_of(s, vid);
    return lane > 0 && lane_takes_one_more(s, next, lane) &&
           s.link2.ntqu(next) < s.link2.amaxq(next);
}

bool leaves_room_behind(const Sim& s, int vid, float w) {
    const int next = s.vehicle.nxtlnk(vid, 1);
    const int lane = exit_lane_of(s, vid);
    return lane > 0 && lane_keeps_one_more(s, next, lane, w) &&
           s.link2.ntqu(next) + 2 <= s.link2.amaxq(next);
}

} // namespace velm
