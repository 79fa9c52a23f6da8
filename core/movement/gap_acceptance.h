#pragma once
// What the gap-acceptance files share: the vehicle deciding, what an
// opposing link shows, the gaps it needs and a conflicting pair, with the
// steps the decision (opslfac, gap_acceptance.cpp) takes from the files of
// its topics: arrival times (gap_arrivals.cpp), ranks and zipping at merges
// (gap_ranks.cpp), the exit two heads share (gap_shared_exits.cpp) and the
// signals' clearances and protection (gap_clearances.cpp).
#include "core/movement/movement.h"

#include <cmath>

namespace velm {

// Relative angles from here (above in the own turn): left.
inline constexpr float kLeftFrom = 225.0f;
inline constexpr float kSameWait = 0.09f; // s: waits this close count as equal

inline bool link_known(int l) {
    return l >= 1 && l <= kMaxLinks;
}

// What is known of the vehicle deciding, the same for every opposing head.
struct Own {
    int   car = 0, vid = 0, nl = 0;
    int   next = 0;      // its next link
    float turn = 0.0f;   // its relative turn angle
    float g1 = 0.0f;     // base gap, s: the critical lag
    float mwait = 0.0f;  // wait over which the gap shrinks to nothing, s (0 none)
    float waited = 0.0f; // s since it began waiting (negative: not waiting)
    float tr = 0.0f;
    int   t10 = 0;
    float to_line = 0.0f;      // m to its stop line
    float waiting_from = 0.0f; // s, its waiting clock (whole s; far ahead: not waiting)
    // s, when it reaches its own stop line: at the soonest (its expected exit
    // time, tr at the latest) and when it only gains speed as its engine
    // allows from where it is (a standing vehicle needs a while).
    float arrival = 0.0f;
    float arrival_late = 0.0f;
    bool  exit_free = false; // the lane it aims at on its next link has room for it
};

// What an opposing link shows, as far as its vehicles' right to go is
// concerned: its indication with the movement and class codes, from `from`
// s on (0: now). A link on red whose red ends with the clearance its signal
// shows is taken as showing the green that follows, from the end of that
// clearance: its vehicles, held only by that red, may be on their way then.
// A link in such a clearance that keeps a slot into the next phase carries
// the movements of that slot from then on (`later`): a through movement held
// while its left turns are protected goes once the protection ends.
struct Shows {
    int   ind = 0, moves = 0, classes = 0;
    float from = 0.0f;
    int   later_moves = 0, later_classes = 0;
    float later_from = 0.0f;
};

// The gaps required against the vehicles of an opposing link, s: against
// one that crosses the own path, and against one bound for the lane the own
// vehicle takes (a merge) with the lag behind the own vehicle's latest start
// that goes with it.
struct Gaps {
    float crossing = 0.0f;
    float merging = 0.0f, merging_lag = 0.0f;
};

// The ranks of a pair by control: s_veh the own approach's, s_ops the
// opposing one's, once the opposing indication and the turns on red are
// applied; and the exit an unsure driver also counts a curb-lane right turner
// as bound for (0 none).
struct PairRanks {
    int s_veh = 0, s_ops = 0;
    int unsure_exit = 0;
};
PairRanks pair_ranks(Sim& s, const Own& v, int o, const Shows& sh, int pcar, int q, int onext);

// A pair that conflicts: the opposing vehicle pcar (slot q) of link o bound
// for onext, whose path meets the own one (merge: both take one lane of one
// exit) with priority pri (> 0: the own vehicle has the way by geometry);
// whether a lag behind o's last vehicle fails and whether the two merge with
// it met; and the two waiting clocks.
struct Pair {
    int   pcar = 0, q = 0, o = 0, onext = 0;
    bool  merge = false;
    int   pri = 0;
    bool  lag_fails = false, merging = false;
    float own_w = 0.0f, opp_w = 0.0f;
    bool  both_waited = false;
    // The earlier waiting clock goes first; on a tie the lower trip number.
    int first_come(const Own& v) const {
        if (std::fabs(own_w - opp_w) <= kSameWait) return v.car > pcar ? 1 : 0;
        return opp_w < own_w ? 1 : 0;
    }
};

// gap_clearances.cpp: what opposing signals show, protection, the junction clearing.

// Whether the movement and class codes moves and classes carry a vehicle of
// class vt turning by rel degrees.
bool carries(int moves, int classes, float rel, int vt);

// What link o shows for its vehicle q (trip pcar): what it shows now, or,
// when that does not carry its movement and the slot kept after the
// clearance does, that slot from the clearance's end.
Shows shows_for(Sim& s, int o, int q, int pcar, const Shows& sh);

// What opposing link o shows at tick t10 for the decision; false when it is
// on a red that does not end with its signal's clearance (its vehicles stay
// where they are for longer than it takes to reach their own green).
bool opposing_shows(const Sim& s, int o, int t10, Shows& sh);

// What opposing link o, red while its signal shows another green, shows
// once the green that follows begins, at the soonest; false when that green
// does not serve it (or its signal shows no green).
bool next_green_shows(const Sim& s, int o, int t10, Shows& sh);

// Whether a vehicle that left opposing link o is still in the junction
// across the own path: at an all-way stop the next conflicting vehicle
// starts only once the last one has cleared the junction. Each lane of o
// keeps the trip that left it last; one bound for the own exit is followed,
// not waited for. With `ended_only` (at a signal), only a vehicle that went
// on the clearance of a movement the slot link o shows now does not carry
// counts (o's protected left turns, say, once o goes on straight ahead),
// and only within the own vehicle's critical lag of its leaving: one held up
// in its exit past that is the exit's queue, not a crossing. Where o shows
// red, any vehicle that left it so lately counts: one that went on its last
// amber (a turner let go into the junction before the own green began) is
// crossing as that green begins, and within the critical lag it turned on
// (its approach's, for its weight) it counts wherever it is, clear of the
// path or not. With `against_way`, only one that went in front of the
// own vehicle against its way (o has a sign, or the geometry gives the own
// vehicle the way), within that critical lag too.
bool crossing_in_junction(Sim& s, const Own& v, int o, bool ended_only = false,
                          bool against_way = false);

// Whether the protection of link nl's left turns ends with the clearance its
// signal shows now, the next phase carrying them as permitted turns: a left
// turner that would not be clear of the opposing path before the opposing
// green begins gives way as a permitted turner from the start of that
// clearance, not only from its end.
bool protection_ends(const Sim& s, int nl, int t10);

// gap_arrivals.cpp: arrival times at the stop line.

// Seconds to cover d m from speed v km/h, gaining a m/s2 (positive) up to the
// top speed top km/h; at v when that is faster, and without a top when top is
// not positive.
float time_to_cover(float d, float v, float a, float top);

// The time (s) at which vehicle q of opposing link o may reach its stop line
// at the soonest, from where it is at the speed it has; when its link shows
// a green only from sh.from s on, no sooner than it could from where its
// stop-line braking has brought it by then: standing at least as far short
// of its line as that braking stops a vehicle (or where it already stands),
// or still rolling. One that can no longer stop before its line runs on.
float soonest_arrival(const Sim& s, int o, int q, float tr, const Shows& sh);

// The time (s) at which vehicle q of opposing link o, capped at `cap` km/h
// below its speed for `until` s, may reach its stop line at the soonest: it
// comes down to the cap at the stop-line braking, no slower, keeps the cap
// until then and gains from there on.
float capped_arrival(const Sim& s, int o, int q, float tr, float cap, float until);

// Whether vehicle q of opposing link o may still change lanes before its
// stop line: its link has other lanes and it is short of the last metres in
// which a vehicle keeps its lane.
bool may_change_lanes(const Sim& s, int o, int q);

// Seconds from now (tick t10), at the soonest, before lane head q of link o,
// standing for room on its next link, may set off: no lane of that link it
// may take at the node offers the space sooner. Of the two its lane
// continues in there, it takes the one that needs fewer lane changes further
// on, or, where they need as many, the one with more room, so that either
// may be taken. A lane's room opens only once the vehicles standing packed
// in front of its last vehicle have set off, the first of them no sooner
// than a red holding it ends or the room it stands for on its own exit
// opens; never where that first vehicle, refused its gap, crosses or joins
// the path of a head standing bound for the lane of `asker` (the vehicle
// asking, first in its lane, that lane without room): it goes only after
// `asker`. 0 when it moves, may still change lanes (its exit lanes may
// change with it), or a lane it may take has the space or a moving last
// vehicle: a head whose exit moves counts as moving.
float stands_for_room(Sim& s, int o, int q, int t10, int asker);

// Whether the lane lane head vid aims at on its next link has entry space for
// it and that link room.
bool has_room(const Sim& s, int vid);

// Whether lane head vid (of weight w), entering the lane it aims at on its
// next link, leaves the entry space there behind it once it stands behind
// the last vehicle, and that link a place by its count.
bool leaves_room_behind(const Sim& s, int vid, float w);

// The network lane vehicle q aims at on its next link; 0 where it aims at
// none.
int exit_lane_of(const Sim& s, int q);

// Whether the last vehicle of the lane that vehicle q aims at on its next
// link stands (at walking pace or slower): false where q aims at no lane.
bool exit_tail_stands(const Sim& s, int q);

// Whether that last vehicle stands and stays where it is: it stands, so does
// the vehicle in front of it in its lane (if any), no lane beside it has room
// for it, and the one it wishes to change to (if any) has no last vehicle
// moving on to make that room.
bool exit_tail_stays(const Sim& s, int q);

// Seconds before the last vehicle of network lane `lane` of link next, moving
// on at its speed, has opened the entry space behind it; 0 where none is
// missing or it does not move.
float tail_opens_entry_in(const Sim& s, int next, int lane);

// Seconds from now, at the soonest, before lane head q of link o, standing
// for the entry space of the lane it aims at on its next link, has crossed
// its line where the last vehicle of that lane creeps on: that vehicle opens
// the space at its speed, then q covers its way from standstill. 0 where q
// moves, that lane has the space or its last vehicle stands (the room
// estimate times that one).
float creeping_room_opens_in(const Sim& s, int o, int q);

// Seconds from now (tick t10), at the soonest, before link l, holding all the
// vehicles it can, takes another: once one of its lane heads has left it.
// 0 where a head moves; one standing sets off no sooner than the red or the
// room it waits for lets it, and covers its way to its line from standstill.
// Never (kNever) where no head may go.
float full_link_opens_in(Sim& s, int l, int t10);

// gap_ranks.cpp: right of way by rank and turn, zipping at merges.

// Whether a queue from downstream leaves lane head vid no room: the lane it
// aims at has no entry space, its last vehicle standing, or its next link is
// full.
bool waits_for_room(const Sim& s, int vid);

// Whether the movement from link a into link b crosses, at their node, a
// movement of another approach that it does not have the way over by
// control: a side-road left turner at a crossroads crosses the near
// main-road stream before it joins the far one, and a left turner into a
// side road the lanes of the opposing road going straight on. Such a
// movement does not zip in with the stream it joins: it still has to wait
// for a gap in the other, and a stream that let it in would wait on that
// gap too.
bool crosses_another_stream(Sim& s, int a, int b);

// Whether link l meets a single other stream at its node (it names one
// opposing link): a merge, or a roundabout entry and the ring.
bool meets_one_stream(const Sim& s, int l);

// Whether lane head q, which came first to a junction without control, is
// held all the same by a stream that has the way over it (not by a head
// that came before it, whose turn ends): its turn cannot be waited for, as
// that stream may never leave it a gap. Its refusal counts in the tick it
// was given and the next (wait column 5 keeps the tick after it) until a
// decision of q's own leaves it free to go, and only while q (of link o)
// can still stop short of its line: one that has set off on its turn and
// can no longer stop runs on whatever refused it.
bool refused_by_others(const Sim& s, int q, int o, int t10);

// Whether head q (trip pcar) of opposing link o, standing at its line to
// join the lane the own vehicle takes, goes in front of it: it has given way
// here since it began waiting, and now its stop code lets it go or its turn
// has come (a vehicle of the own link has gone since it began waiting). The
// own vehicle then lets it in, even where it has the priority, as long as it
// can still stop short of its line with the gap to q read over q's weight,
// as it will follow q: where both streams queue for room on the exit, they
// go one by one.
bool lets_in(const Sim& s, const Own& v, int o, int pcar, int q);

// Whether the own vehicle, waiting at a merge where it has given way (at its
// line, or where it waits behind a vehicle joining the lane it aims at),
// joins in front of vehicle q of opposing link o (arriving at `arrival` s,
// bound for the lane it takes) all the same: q can still stop short of its
// line braking no harder than the hardest braking, a tick from now too (it
// lets the own vehicle in, lets_in, as it learns of it), with the gap read
// over the own vehicle's weight, as q will follow it; and either the gap
// the wait has shrunk (below the critical lag here) is there, or its turn
// has come: a vehicle of o has gone since it began waiting, as drivers at a
// congested merge zip in turn.
bool joins_in_front(const Sim& s, const Own& v, int o, int q, float arrival, const Gaps& gap);

// The controls under which drivers zip at a merge: a signal's permitted
// turns and turns on red keep their lags.
bool zips(int rank);

// The decision of a pair where the own approach does not rank below the
// opposing one and no turn at a shared exit decided: by rank, then between
// equals by who stopped first (stop signs), who came first (no control, both
// waiting at the junction) or the geometry.
int by_ranks(Sim& s, const Own& v, const Pair& p, const PairRanks& r, bool& in_turn);

// gap_shared_exits.cpp: turns at an exit two heads share.

// Two signalised heads on a green bound for the exit they share: the turns
// they take there, whatever their ranks; -1 when no turn decides.
int turns_at_shared_exit(const Sim& s, const Own& v, const Pair& p, bool& in_turn);

} // namespace velm
