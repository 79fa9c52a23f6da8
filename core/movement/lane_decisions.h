#pragma once
// The lane-decision pass (vehpos5, declared in movement.h): every link front
// to back, every vehicle's look-ahead, stop-line decision, leader in each lane
// it may use, lane choice and placement, and the leader data car following
// reads. The state of one link's pass is a LanePass; the stop-line decision,
// the gap conditioning and the lane choice work on it at fixed points.
#include "core/model/sim.h"

#include <algorithm>
#include <cstdlib>

namespace velm {

inline constexpr int kPassLanes = kMaxLinkLanes + 1; // lane tables indexed 1..7
// m before the link end within which a vehicle evaluates its lanes every tick
// and counts for the actuated calls of its lane (lnkdet).
inline constexpr float kNearEnd = 100.0f;

// Columns of LanePass::xxx[l][k], the needs of lane l.
namespace need {
inline constexpr int kChanges = 1;      // lane changes needed to follow the next link
inline constexpr int kIntoWalls = 2;    // into the wall zone: 0 to the soft wall, 1 at the hard
inline constexpr int kWeaving = 3;      // weaving factor, 1 none
inline constexpr int kSoftWallAt = 4;   // m from the link start to the soft wall, else the length
inline constexpr int kShift = 5;        // signed lane changes needed, the sign gives the side
inline constexpr int kWeavingShare = 6; // raw weaving share, 1 none
inline constexpr int kColumns = 6;
} // namespace need

// What the look across the node behind a leader reads of network lane nlan
// of link `next`, each figure taken no further on than the look itself takes
// it: the tail a metre short of the whole metre its record keeps (least, m
// into the next link), the entry space a metre over the next link's jam
// spacing and metre (entry, m), the tail's speed km/h and weight pcu. The
// lane pass writes no tail record, so one reading serves the whole pass;
// nor does it move a vehicle onto or off a link, so `full` (the next link
// holds all it can, or all but one, which a head ahead may take: its node
// may be a wall) holds for the whole pass too.
struct TailBound {
    int   next = 0; // the next link; 0 none read yet
    int   nlan = 0;
    float least = 0.0f, entry = 0.0f, lead = 0.0f, pcu = 1.0f;
    bool  full = false;
};
TailBound tail_bound(const Sim& s, int next, int nlan);

// How far on (m from the own link's start) a leader's stopping point may lie
// (its place plus the room it needs to stop from its speed braking at the
// hardest braking, a vehicle's standstill spacing not taken off) with no lane
// of the next link able to bind more than that leader, for any vehicle of the
// link behind it: read once for each next link a link's vehicles are bound
// for, in the pass of that link.
struct AcrossGate {
    int   next = 0;         // the next link it was read for; 0 none yet on this link
    float clear_to = 0.0f;  // m; -infinity where no such place is worked out
    float least_gap = 0.0f; // m: a shorter gap to the leader is left to the lane's own test
};

struct LanePass {
    // --- per-link constants -------------------------------------------------
    int   nl = 0;                 // link
    float len = 0;                // m
    float jdhead = 0;             // jam spacing, m
    float dencap = 0;             // spacing at capacity, m
    float spdcap = 0;             // speed at capacity, km/h
    float frespd = 0;             // free speed, km/h
    int   numlans = 0;            // lanes
    float c1 = 0, c2 = 0, c3 = 0; // speed-spacing constants of the link
    float jdkm = 0;               // jam spacing, km
    int   sig = 0;                // |tsignal|
    int   merge = 0;              // 1: one downstream link, or a merge conflict met
    float weavedur = 0;           // lane-change duration, ticks
    // Some lane of the link has a blockage value this tick. Without one the
    // incident tests of every vehicle and lane are skipped; a pass built by
    // hand keeps the default and runs them.
    bool blocked = true;
    // The next link last looked up for blockages (0 none yet) and whether it
    // has one; the pass renews it for every link.
    int  next_checked = 0;
    bool next_blocked = true;

    // --- per-lane trackers: the most upstream vehicle placed so far ---------
    int   vinlan[kPassLanes] = {};  // vehicles placed in the lane
    float xpos[kPassLanes][3] = {}; // (1) leader position for the lane, (2) seen from a side lane
    float xspd[kPassLanes] = {};    // its smoothed speed km/h
    float xnow[kPassLanes] = {};    // its speed km/h as the last speed update left it
    float xat[kPassLanes] = {};     // where it is, m (a changer's trackers stand ahead of it)
    float pcucar[kPassLanes] = {};  // its |pcu|
    float prepos[kPassLanes] = {};  // position of the last vehicle placed
    float prepcu[kPassLanes] = {};  // its |pcu| (pcucar may be a changer's leaving the lane)
    int   precar[kPassLanes] = {};  // its trip (0 none)
    // Where a vehicle changing out of the lane is its tracked vehicle: what
    // was ahead of it there, where it is (m), its speed km/h and |pcu|.
    bool  beyond_set[kPassLanes] = {};
    float beyond[kPassLanes][3] = {};
    float lanocc[kPassLanes][7] =
        {}; // (1,2) forced mover in, (3,4) last placed, (5,6) mover from left
    float forced_pcu[kPassLanes] = {};    // the forced mover's |pcu|
    bool  forced_stands[kPassLanes] = {}; // and whether it stands
    int   desmov_car[kPassLanes] = {};    // trip registered as wishing to enter the lane
    float desmov_pos[kPassLanes] = {};    // its position m
    // The head placed in each lane, when it goes on to the next link: the
    // network lane it is bound for there (0 none), its position m, smoothed
    // speed km/h, acceleration, |pcu| and speed km/h. A later head of another
    // lane bound for the same lane enters it behind this one, so it follows
    // it up to the node.
    int   bound_lane[kPassLanes] = {};
    float bound[kPassLanes][5] = {};
    // The head must change lanes before the node (its lane ends for it): its
    // position above is where it is seen, a lane change's room behind it.
    bool bound_walled[kPassLanes] = {};
    bool bound_stops[kPassLanes] = {};
    // Leader speed and acceleration handed to car following; they carry over
    // from link to link.
    float prespd[kPassLanes] = {};
    float preacc[kPassLanes] = {};
    // The tail bounds read so far in the pass, by lane of the next link: the
    // last read for each lane number (the link it was read for in `next`).
    TailBound tails[kPassLanes] = {};
    // The bound on a leader's stopping point that no tail of the next link
    // can bind within, for this link: of the vehicle's next link (gate), and
    // of every next link read so far in the link's pass (ngates of them).
    AcrossGate gate;
    AcrossGate gates[kMaxNodeLinks] = {};
    int        ngates = 0;

    // --- the vehicle being decided -------------------------------------------
    int   car = 0, vid = 0, vt = 0, vp = 0;
    int   listed = 0;         // its place in the link's list (1 the front one)
    int   lane1 = 0;          // current lane
    int   ldest = 0;          // next link (-1 trip ends here, -99 unknown)
    int   linkot = 0;         // its connection index
    float dnew = 0;           // position m
    float remdis = 0;         // m to the link end
    float remtim = 0;         // s to the link end
    float spd = 0;            // smoothed speed km/h
    int   tmolink = 0;        // whole s on the link
    int   ll1 = 0, ll2 = 0;   // candidate lanes
    int   ll1b = 0, ll2b = 0; // the current lane's neighbours
    int   stopcode = 0;       // stop code of this tick (0 = may pass)
    int   stopthr = 0;        // speed km/h below which car following stops braking for it
    // Its gap is refused for a vehicle that will enter the lane of the next
    // link it aims at, ahead of it: that vehicle's weight (0: none).
    float behind_joiner = 0.0f;
    // Free to go: the vehicle of another approach bound for that lane that
    // will enter it first, as car following is to read it once it has
    // entered (joining_kmh < 0: none).
    float joining_gap = 0.0f;  // m, where it will stand across the node, over its weight
    float joining_kmh = -1.0f; // its speed
    int   fl_blk = 0;          // 1: some open candidate lane is free of incidents ahead
    int   lmax = 0;            // lane chosen

    // --- per-lane tables of the vehicle ---------------------------------------
    float preveh[kPassLanes][4] = {}; // leader position m, speed km/h, acceleration
    float spre[kPassLanes] = {};      // leader speed for anticipation
    // What ends the gap in lane l and can be run into: the leader's own speed
    // km/h (0 for a wall, a blockage or a stop line held as a standing
    // leader) and the gap m to it over the leader's weight, as car following
    // counts it (a slower next link's tail not stretched, no incident
    // factor); the conditioning's shorter gaps (room for a merger, a weaving
    // zone, a bus stop) are what a driver keeps to, not what it would hit.
    // The braking bound of the speed update judges safety by them.
    float lead[kPassLanes] = {};
    float formed[kPassLanes] = {};
    // m to what it follows as it stands, where that is the tail across the
    // node: formed takes off the entry space the transfer waits for; the
    // emergency spacing is kept from the tail itself.
    float apart[kPassLanes] = {};

    float xgap[kPassLanes] = {};   // effective gap m
    float agap[kPassLanes] = {};   // gap after the incident factor only
    float incpen[kPassLanes] = {}; // incident factor
    float buspen[kPassLanes] = {}; // bus-stop factor
    int   prohib[kPassLanes] = {}; // pushed out of a restricted lane
    float lanspd[kPassLanes] = {}; // lane score km/h
    // Lane needs, the columns named in namespace need above.
    float xxx[kPassLanes][need::kColumns + 1] = {};
};

// The driver's own factor u in 0..1 of trip car, from its stored draw.
inline float driver_u(const Sim& s, int car) {
    return static_cast<float>(s.oddat.vrnd(car)) / kTripRandomScale;
}

// How much further away (>= 1) the tail of next link `next` looks from a
// lane head of link nl: a slower next link is seen stretched by the ratio of
// the free speeds.
float next_link_stretch(const Sim& s, int nl, int next);
// The entry space (m) the link transfer waits for behind the last vehicle of
// a lane of link `next` before it lets a vehicle in, in whole metres.
float entry_space(const Sim& s, int next);
// The room (m) a vehicle needs behind a last vehicle of weight w (pcu) of a
// lane of link `next` to cross its line into it, in whole metres as the link
// transfer counts its entry space: car following keeps its standstill
// spacing over the weight of the vehicle in front, so a tail heavier than a
// car holds it that many jam spacings back, whatever the entry space
// (counted for a car) says.
float entry_space_behind(const Sim& s, int next, float w);
// Whether network lane `lane` of link `next` has room for one more vehicle
// at its start: the link transfer's entry space, and behind a last vehicle
// heavier than a car the room of its weight.
bool lane_takes_one_more(const Sim& s, int next, int lane);
// Whether network lane `lane` of link `next` takes a vehicle of weight w and,
// once it stands behind the last vehicle there, still has the entry space
// behind it for one more.
bool lane_keeps_one_more(const Sim& s, int next, int lane, float w);
// m from the start of its link (len m long) where a vehicle must be able to
// stop behind a tail `exact` m into the next link, that tail held back by
// the entry space `entry`: no further on than a metre short of the tail,
// nor than its node (the link end and its standstill spacing, at `node` m)
// less the entry space past the tail.
float held_back(float len, float node, float entry, float exact);
// m short of its line where lane head g of link nl, bound for link `next`,
// stands while it gives way to a vehicle that will enter the lane it aims
// at: a standstill spacing behind where it will see that vehicle once it
// has entered.
float waits_behind_joiner(const Sim& s, int g, int nl, int next);

// Jam spacings past its stop line where a standing vehicle that must stop
// there sees its standing leader: it waits about that much short of its line.
inline constexpr float kLineLeaderPastJams = 0.5f;
// Position (m from the link start) of the standing leader that a vehicle which
// must stop sees just past the stop line: kLineLeaderPastJams jam spacings
// jam9 (m) beyond the end, less as the vehicle is faster.
float stop_line_leader(const LanePass& p, float jam9);
// A standing leader the vehicle is to stop behind at `wanted` m, further on
// where it could not otherwise stop behind it braking no harder than the
// hardest braking: up to a standstill spacing past the line, so that it
// stops short of the line at the latest.
float stop_leader_within_bound(const Sim& s, const LanePass& p, float wanted);
// Whether the vehicle of pass p, bound for a lane of its next link that a
// vehicle has just entered in front of it, moves on although it is nearer
// to that one than the spacing of a moment (kEmergencyJams jam spacings,
// over its weight) or could not keep that spacing braking no harder than
// the hardest braking from the next tick on, and can still stop short of
// its own line.
bool gives_way_to_tail_just_in(const Sim& s, const LanePass& p);

// The standstill spacing vehicle g keeps behind a standing leader on a link
// of jam spacing jam (m); its lane-change factor counts 1 until one is set,
// and 1 at most (none is set above it), so the spacing is jam at most.
float own_standstill(const Sim& s, int g, float jam);
// m from the link start where the vehicle of pass p could stand at the
// soonest behind a standing leader: a standstill spacing past where braking
// no harder than the hardest braking from the next tick stops it.
float soonest_stand(const Sim& s, const LanePass& p);

// Vehicle g, `to_node` m before its link's end, can still stop a standstill
// spacing (of jam spacing jam) short of it braking no harder than the
// hardest braking.
bool stops_short_of_node(const Sim& s, int g, float to_node, float jam);

// Head g of a lane, moving `to_node` m before its link's end, bound for the
// lane of the next link that a vehicle of weight w, `behind` m ahead of it at
// `ahead` km/h, would enter first: it could neither stop short of the node
// (the node read over w, as car following reads that vehicle once it has
// entered there) nor keep behind that vehicle the spacing a lane change
// leaves, braking at the hardest braking. The vehicle would cut in at the
// node in front of it.
bool cannot_give_way(const Sim& s, int g, float to_node, float behind, float ahead, float w,
                     float jam);

// The same without the spacing a lane change leaves: g could neither stop
// short of the node nor stand behind that vehicle at its standstill spacing.
bool cannot_stand_behind(const Sim& s, int g, float to_node, float behind, float ahead, float w,
                         float jam);

// Whether a moving head of another approach bound for lane r of link next
// and vehicle car (slot vid, on link l, remdis m before its node) could no
// longer give way, one to the other, in r: the head further from the node
// to the vehicle entering in front of it, or the vehicle to the head nearer
// the node (keep behind it the spacing a lane change leaves). The vehicle
// does not take r for its own at the last moment then.
bool cuts_in_across(const Sim& s, int car, int vid, int l, int next, int r, float remdis);

// Notes in p (joining_gap, joining_kmh) the vehicle that will enter the lane
// its vehicle aims at first, from another approach: the moving head of that
// approach nearest its node, nearer than the own vehicle is to its own, that
// can no longer stop short of its line braking no harder than the hardest
// braking, or that is due there first at the speeds they have and free to go
// by its own decision, where the own vehicle can keep its braking bound
// behind it. Its gap is the difference of their distances from the node,
// less the entry space that holds back the tail across the node.
void note_joining(const Sim& s, LanePass& p);

// Calls f(h, hv, to_node) for the moving first vehicle (trip h, slot hv) of
// every lane of the other links that feed link `next` (l is the own one)
// bound for its lane r, to_node m before its node.
template <class F> void each_joining_head(const Sim& s, int l, int next, int r, F&& f) {
    const auto& gr = s.graph1;
    for (int k = 1, n = std::min(gr.nlinin(next), kMaxNodeLinks); k <= n; ++k) {
        const int u = gr.linin(next, k);
        if (u == l || u < 1 || u > kMaxLinks) continue;
        const float len = kMetresPerKm * s.link4.llength(u);
        for (int m = 1, lanes = std::min(std::abs(s.link1.nulans(u)), kMaxLinkLanes); m <= lanes;
             ++m) {
            const int h = s.link2.fvehlan(s.lanexch.lannum(u, m));
            const int hv = h >= 1 && h <= kMaxTrips ? s.vehindx.vehid(h) : 0;
            if (hv < 1 || hv > kMaxVehicles || s.oddat.curlnk(hv) != u ||
                s.vehicle.nxtlnk(hv, 1) != next || s.oddat.vlan(hv, 2) != r ||
                !(s.vehplot.spd(hv, 1) > 0.0f))
                continue;
            f(h, hv, len - s.vehplot.dis(hv, 1));
        }
    }
}

// What stands across the node in network lane nlan of the next link, as the
// vehicle of pass p sees it: the lane's tail, seen stretched where the next
// link is slower (tpos), and what it must be able to stop behind (at, with
// the speed lead it moves at and its weight pcu). The link transfer lets the
// vehicle in only once the tail is past its entry space, and not at all while
// the next link is full: so the vehicle must be able to stop at the node
// behind the tail held back by that entry space, and at a full link's node as
// at a wall, rather than running up to the node and being held there at speed.
// A link with room for one more is full for it where the head of another lane
// ahead of it is bound there too and it can still stop before the node: that
// one takes the last place (two heads abreast that came up to it together,
// the second stopped dead at its line when the first went in).
struct AcrossNode {
    float tpos = 0.0f, at = 0.0f, lead = 0.0f, pcu = 1.0f;
    float exact = 0.0f; // m into the next link the tail stands (the node, for a full link)
};
AcrossNode across_node(const Sim& s, const LanePass& p, int nlan);
// Behind a leader on its own link whose stopping_reach (of the gap to it over
// its weight, less the vehicle's standstill spacing `standstill`) is `own`,
// what stands across the node in the lane read into t cannot bind more than
// that leader: its safe speed is no lower. Decided without walking the next
// link's list; false where that would be needed.
bool across_cannot_bind(const LanePass& p, const TailBound& t, float standstill, float own);
// The gate of the link of pass p toward next link `next`, from the tail
// bounds of all its lanes.
AcrossGate across_gate(const Sim& s, const LanePass& p, int next);
// Behind a leader on its own link, `formed` m ahead (the gap over its weight)
// at lead km/h, no lane of the next link the gate of p was read for can bind
// more than that leader: decided from the leader's stopping point alone,
// before anything of the vehicle itself or its own next lane is read. False
// where that is not enough to say.
bool across_gate_clears(const LanePass& p, float formed, float lead);

// --- the decisions that plug into the pass ----------------------------------
// Stop code, threshold and waiting clocks of the vehicle (p.stopcode,
// p.stopthr; both 0 when nothing forbids passing the link end).
void stop_line_decision(Sim& s, LanePass& p, int t10);
// First scan of lane needs for candidate lane l (changes, shift, weaving share;
// fl_blk).
void lane_needs(Sim& s, LanePass& p, int l);
// Walls and incidents of lane l after its leader is found: may pull the leader
// position tpos back, zero spre(l) and set incpen(l) and the lane's wall and
// weaving needs.
void lane_walls_incidents(Sim& s, LanePass& p, int l, float& tpos);
// Further conditioning of the formed gap xgap(l): far lanes, bus stops,
// downstream weaving, courtesy and closing gaps.
void lane_gap_conditioning(Sim& s, LanePass& p, int l);
// Lane scores, choice of p.lmax and the change decision (p.lmax stays the
// current lane when nothing is decided).
void lane_choice(Sim& s, LanePass& p, int t10);
// Car-following spacing factor lanechan after the placement.
void lane_spacing_factor(Sim& s, LanePass& p, int t10);

} // namespace velm
