#pragma once
// Observers of a whole run: installed as the run's step probe, they look at
// the tables every tick (or every second) at the step where their fault would
// show, before anything repairs it, and count what they find.
//
// - junctions: every controlled junction (a node with a signal, a stop or
//   yield sign, a ramp meter or distributed intersection control at an
//   approach) passes a vehicle in every whole 5-minute period in which the
//   first vehicle of a lane of one of its approaches stands;
// - min_green, intergreen: each controller's greens last at least their coded
//   minimum, and the green of another phase begins no sooner than the
//   intergreen of the one that ended;
// - red: no vehicle leaves a signalised link whose indication forbids its
//   movement, nor a metered link on red, but in the tick the indication
//   changed where it could not stop for the change (for a red that ends a
//   clearance: when the clearance began);
// - lane_order, across_nodes: the spacing of the sample scenarios, within
//   links and from the first vehicle of a lane to the last one of the lane it
//   aims at on its next link;
// - occupancy: no detector poll above 100 %;
// - speed: no vehicle faster than its own free speed on its link (with the
//   platoon tolerance on platooning lanes) unless it is slowing to it at the
//   stop-line braking rate (the free speed was lowered, or it came from a
//   faster link);
// - lag: a permitted turn is not followed through the junction, within the
//   critical lag, by an opposing vehicle it had to give way to (the lags the
//   scenario tests watch, support/accepted_lags.h, which also says which
//   turns and vehicles those are), whatever held that vehicle when the turner
//   went;
// - lane_heads: the first vehicle of a lane of an approach of a controlled
//   junction, or of any approach that gives way at its end (a merge, a sign,
//   a crossing without control), stands there no longer than three cycles of
//   the approach's signal (a period of the junction check where the approach
//   has none). A
//   turner in a saturated opposing stream goes in the clearance at the end
//   of its green only while the next green's vehicles are still its critical
//   lag away, and may miss a clearance or two; it tells how many stood
//   longer than two cycles.
// - decel: no vehicle stops from speed within one tick, nor brakes harder
//   than a road vehicle can (kHardDecel), whatever it met (see MotionTable);
// - stuck: no vehicle stands at the end of a link without control for a
//   minute while nothing but its gap acceptance holds it (its stop-line
//   decision lets it pass, or only a refused gap stops it) and its next link
//   has room for it (or its trip ends there);
// - crossing: no two vehicles from stop-controlled approaches of one node
//   (an all-way stop) go through it on crossing paths within kCrossingS of
//   each other: the second starts once the first has cleared the junction;
// - conserved: every trip is in exactly one state every second (not yet due,
//   waiting at its origin, on one link list, arrived, given up) and the run's
//   counts of trips en route and arrived agree (support/trip_states.h);
// - lock: no first vehicle of a lane, on any link, stands for kLockS (three
//   cycles of its signal, where longer) while every second of it the lane it
//   aims at on its next link had entry space and that link room (or its trip
//   ends there) and no blockage stood in its lane; nor stands kWallS at its
//   wall (its lane does not lead to its next link) while every second of it
//   its own lane was empty ahead of it to the link end and that exit had
//   room but for lapses of kWallRoomLapseS at the most (each vehicle that
//   enters the exit leaves it short of entry space for a moment): a change
//   it cannot make holds its lane;
// - starved: no first vehicle of a lane stands through more than
//   kStarvedGreens greens of its signal that carried its movement, nor, as a
//   permitted turn (a left turn on a green that carries other movements, or
//   one its gap acceptance refused), at its line through a whole green in
//   which its exit had room while no vehicle it gives way to crossed the
//   node in that green or its clearance (up to when it moved off) and the
//   distributed control of its intersection never told it to stop there,
//   nor, at a link end without control where its movement has the way (not
//   a left turn, no other approach without control but the one straight
//   ahead, or none), for kWayS while its exit had room all along;
// - bound: no vehicle brakes harder than the hardest braking (0.8 g) in a
//   tick, at any speed, but at a conflict at its stop line or node that
//   appeared when 0.8 g could no longer stop it, or behind what ends its gap
//   on its own link that came closer than 0.8 g keeps clear of since the
//   last tick, and those only up to kHardDecel (see MotionTable);
// - pairs: no vehicle that gives way at a node without a signal, and no left
//   turner at a signal (protected or permitted), is followed through the
//   node within kPairS, across its path, by a vehicle it had to give way to
//   moving above kMovingKmh (on a green, where signalised).
//
// A check that applies to the sample (judged from its network when the run is
// over, not from what the check saw) and has looked at nothing fails: the
// step it listens to did not come, or it cannot see what it was made for.
//
// Link exits are seen by comparing the lane heads before the link transfers
// with where they are after them; the indications then are the ones the
// transfers saw.
#include "core/model/sim.h"
#include "core/model/step_probe.h"
#include "support/accepted_lags.h"
#include "support/lane_order.h"
#include "support/trip_states.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velm::hour {

enum class Check : int {
    junctions,
    min_green,
    intergreen,
    red,
    lane_order,
    across_nodes,
    occupancy,
    speed,
    lag,
    lane_heads,
    decel,
    stuck,
    crossing,
    conserved,
    lock,
    starved,
    bound,
    pairs,
};
inline constexpr int kChecks = 18;
// Short names of the checks, indexed by Check, for tables.
inline constexpr const char* kCheckNames[kChecks] = {
    "junctions", "min_green", "intergreen", "red",        "lane_order", "across_nodes",
    "occupancy", "speed",     "lag",        "lane_heads", "decel",      "stuck",
    "crossing",  "conserved", "lock",       "starved",    "bound",      "pairs"};

inline constexpr int kFullOccupancy = 10000; // detector scale: occupied throughout
inline constexpr int kKeptFaults = 6;        // fault texts kept per check
inline constexpr int kWholeRunCounts = 5;    // turncnt column of the whole run's exits

// Motion of the vehicles over the run, tick by tick: vehicle-ticks braking
// harder than kHardDecel, split by where the vehicle was (in the tick it
// entered its link, within kNearEndM of its link's end, elsewhere), stops
// from above kStopFromKmh to standing within one tick, the strongest
// deceleration and acceleration; and of the hard ticks and the stops, those
// at a conflict at the stop line or the node that appeared closer than
// braking at the hardest braking can stop the vehicle, by the kind of
// conflict: those are counted apart, for the table, but excuse nothing: no
// decision may leave a vehicle where it must brake harder than a car can, so
// every hard tick and every stop is this check's fault.
inline constexpr float kHardDecel = 9.0f;     // m/s2
inline constexpr float kNearEndM = 40.0f;     // m before a link's end
inline constexpr float kStopFromKmh = 20.0f;  // km/h
inline constexpr float kBoundSlackKmh = 0.1f; // km/h a tick above the hardest braking's step

// A lane that stands while its exit has room, or starves while it has a green
// or the way.
inline constexpr int   kLockS = 180;         // s a lane head may stand with room ahead
inline constexpr int   kWallS = 120;         // s a lane head may stand at its wall, its lane empty
inline constexpr int   kWallRoomLapseS = 10; // s its exit may lack room at a time meanwhile
inline constexpr int   kStarvedGreens = 3;   // greens of its movement a lane head may stand through
inline constexpr int   kWayS = 60;           // s a lane head with the way may stand with room ahead
inline constexpr float kAtLineJams = 2.0f;   // jam spacings from its line a lane head waits at it
inline constexpr float kPairS = 2.0f;     // s between a vehicle that gives way and one with the way
inline constexpr float kMovingKmh = 5.0f; // a vehicle crossing its line this fast was moving

// What may hold a vehicle at its stop line or its link's end: its stop code
// for a signal or ramp meter, for a full stop owed at a sign or before a
// turn on red, or for a gap refused; and, where the code lets it pass, the
// link transfer: no entry space in the lane it aims at on its next link, a
// vehicle that entered that lane first in the tick (or one of another
// approach about to), its next link full; or the first vehicle of another
// lane, abreast of it, bound for the same lane.
enum class Conflict : int { none, signal, sign, gap, entry_space, other_first, full, abreast };
inline constexpr int kConflicts = 8;

struct MotionTable {
    // Ticks braking harder than 0.8 g, at any speed; of them, at a late
    // conflict at the line or node, and behind what ends its gap on its own
    // link turning closer than 0.8 g keeps clear of (a vehicle changing lanes
    // in front of it, a blockage): neither is the bound's fault as long as
    // the vehicle brakes no harder than kHardDecel.
    long  over_bound = 0, late_over_bound = 0, leader_over_bound = 0;
    long  hard = 0;
    long  at_entry = 0, near_end = 0, mid_link = 0;
    long  one_tick_stops = 0;
    long  late_hard = 0, late_stops = 0;      // of them, at a late conflict at the line or node
    float max_decel = 0.0f, max_accel = 0.0f; // m/s2
    // The late ones by the kind of conflict.
    std::array<long, kConflicts> late_hard_by{}, late_stops_by{};
    // The first few ticks above the bound that were excused, each with its
    // time, trip, place, speeds and deceleration.
    std::vector<std::string> excused;
};

// "kind hard ticks / stops, ..." of the late conflicts that had any.
std::string late_by_kind(const MotionTable& m);

// What one check saw over the run.
struct Finding {
    long                     examined = 0; // events looked at: greens, exits, polls, ...
    long                     faults = 0;
    bool                     applies = false; // the sample has something for it to look at
    std::vector<std::string> first;           // the first few faults, each with its time
    std::string              summary;         // what it found at worst, when it says
};

struct Findings {
    std::array<Finding, kChecks> by;
    std::size_t                  kept = kKeptFaults; // fault texts kept per check
    MotionTable                  motion;
    Finding&                     operator[](Check c) { return by[static_cast<std::size_t>(c)]; }
    const Finding& operator[](Check c) const { return by[static_cast<std::size_t>(c)]; }
};

// "N faults in M looked at", then the first few faults and what the check
// found at worst.
std::string described(const Finding& f);

// What is wrong with what a check saw over a run ("" nothing): it found
// faults, or it looked at nothing where the sample has something for it.
std::string verdict(const Finding& f);

// Whether the run fails check c: verdict() of its finding.
bool fails(const Findings& found, Check c);

class HourChecks final : public StepProbe {
  public:
    HourChecks(Sim& s, Findings& f) : s_(s), f_(f) { pairs_.every_conflict = true; }

    void step(std::string_view name) override;

    // The periods of the junction check, once the run has ended: each whole
    // period with a vehicle waiting must have passed one.
    void finish();

  private:
    struct Junction {
        int               node = 0;
        std::vector<int>  in; // approach links
        std::vector<char> waited;
        std::vector<int>  passed;
    };
    struct Controller {
        int  green = 0;      // phase showing green, 0 none
        int  green_from = 0; // tick its green began
        bool whole = false;  // its green began after the first tick seen
        int  last = 0;       // phase whose green ended last, 0 none
        int  last_end = 0;   // first tick without that green
    };
    struct Head {
        int l, lane, car, vid;
    };
    // A lane of an approach of a controlled junction: its first vehicle
    // standing since second `since` (-1: none standing), the longest such
    // standing so far and its bound when it ended, s.
    struct ApproachLane {
        int   l = 0, lane = 0, node = 0;
        int   car = 0, since = -1;
        int   longest = 0, longest_car = 0, longest_from = 0;
        float longest_bound = 0.0f;
        int   over_target = 0; // standings longer than kTargetCycles cycles
        // A stop or yield sign where an approach without one has the way:
        // its first vehicle waits for what its gap acceptance finds in that
        // traffic, which under a heavy main road may take longer than any
        // bound. The lock and starvation checks judge it.
        bool gaps_only = false;
    };
    struct Exit {
        int   l, lane, car, next;
        float turn; // relative angle, 180 straight on
        int   t10;  // tick it was made
        int   vid;
    };

    Sim&      s_;
    Findings& f_;
    bool      ready_ = false;
    int       first_tick_ = 0;

    std::vector<int>          junction_of_node_; // index into junctions_, -1 none
    std::vector<Junction>     junctions_;
    std::vector<Controller>   controllers_;
    std::vector<ApproachLane> approach_lanes_;
    std::vector<Head>         heads_;
    std::vector<Exit>         exits_;
    std::vector<Exit>         crossed_; // exits through all-way stops of the last kCrossingS
    LagWatch                  lags_;
    // Per link: the indication, movement and class codes and the meter state
    // last seen, and the tick since which they have been shown.
    struct Shown {
        int  ind = 0, moves = 0, classes = 0, meter = 0, since = 0;
        bool operator==(const Shown& o) const {
            return ind == o.ind && moves == o.moves && classes == o.classes && meter == o.meter;
        }
    };
    std::vector<Shown> shown_;
    LaneTails          tails_;
    // Each slot's vehicle as the last tick began (or as it entered the
    // network during that tick): its trip, speed and place, and the conflict
    // at its stop line or node that came too late to brake for, if any.
    struct Seen {
        int      car = 0, l = 0, lane = 0;
        int      t10 = -1; // tick at whose head it was seen
        float    u = 0.0f; // km/h
        float    pos = 0.0f;
        bool     new_trip = false;    // it entered the network in that tick
        Conflict at = Conflict::none; // a conflict at its line or node
        bool     late = false;        // ... that came too late to brake for
        bool     leader_late = false; // its leader appeared closer than 0.8 g keeps clear of
    };
    // Each slot's gap to what ends it as the lane decision last handed it on,
    // and whether the vehicle could then stop behind it at 0.8 g.
    struct Gap {
        int   car = 0, t10 = -1;
        bool  safe = true, late = false;
        float gap = 0.0f; // m
    };
    std::vector<Gap>  gaps_;
    std::vector<Seen> seen_;
    // Each slot's conflict at its stop line or node: its trip and link, the
    // kind, the last tick it was seen in (they run unbroken from when it
    // appeared) and whether the vehicle could no longer stop for it then.
    struct Held {
        int      car = 0, l = 0, last = -1;
        int      with = 0; // the head abreast
        Conflict kind = Conflict::none;
        bool     late = false;
    };
    std::vector<Held> conflicts_;
    // Why the link transfer held each slot's vehicle, and in which tick.
    struct Hold {
        int      t10 = -1;
        Conflict kind = Conflict::none;
    };
    std::vector<Hold> holds_;
    // Each slot's vehicle as the clearance of its link's signal began (or as
    // it first came on the link while that clearance ran): its trip, link, the
    // tick the clearance began and whether it could then still have stopped
    // short of its stop line.
    struct Warned {
        int  car = 0, l = 0, from = -1;
        bool could_stop = true;
    };
    std::vector<Warned>           warned_;
    std::vector<std::vector<int>> links_of_signal_;
    // Each slot's lane head standing free at its link end: its trip, since
    // when and when it was last seen so.
    struct Standing {
        int  car = 0, since = 0, last = -1;
        bool told = false;
    };
    std::vector<Standing> standing_;
    // Every lane of every link: its first vehicle standing since second
    // `since` (-1: none standing), whether every second of it its exit had
    // room and its lane no blockage, the greens of its movement it stood
    // through, whether its movement has the way, and whether the lock or
    // the starvation has been told.
    struct LaneWatch {
        int  l = 0, lane = 0, car = 0, since = -1;
        bool room = true, way = false, shown = false;
        int  greens = 0;
        bool told_lock = false, told_starved = false;
        // Standing at its wall since second `walled` (-1 not), its own lane
        // empty ahead every second since and its exit with room but for the
        // last `wall_lapse` s (kWallRoomLapseS at the most) at a time.
        int  walled = -1, wall_lapse = 0;
        bool told_wall = false;
        // Standing at its line as a green of its movement began (second
        // green_from, -1 none) and since, to its end (second green_to, -1
        // not yet) and its clearance: its exit, whether it is a permitted
        // turn, whether its exit had room every second of the green and
        // whether a vehicle it gives way to crossed the node, and whether the
        // distributed control of its intersection told it to stop in it.
        int  green_from = -1, green_to = -1, next = 0;
        bool permitted = false, green_room = true, gave_way = false, advised_stop = false;
    };
    std::vector<LaneWatch> lane_watch_;
    // The longest standing of a lane head at its wall with its lane empty
    // ahead and its exit room, s, and who.
    int              wall_longest_ = 0;
    std::string      wall_worst_;
    std::vector<int> trip_seen_; // scratch of the trip-state check
    LagWatch         pairs_;     // every crossing where one gives way

    std::vector<std::size_t> green_watch_; // the lane watches standing through a green

    void fault_lane(Check c, const LaneWatch& w, int t, const std::string& why);

    void fault(Check c, int second, const std::string& what);
    void fault_at(Check c, int t10, const std::string& what);
    void fault_text(Check c, const std::string& what); // what already has its time

    // What the network has at a link.
    bool  link_ok(int l) const;
    int   lanes(int l) const;
    bool  signalised(int l) const;
    bool  metered(int l) const;
    bool  gives_way(int l) const;
    bool  signed_minor(int l) const;
    bool  all_way(int l) const;
    bool  uncontrolled_end(int l) const;
    bool  has_the_way(int l, int vid) const;
    bool  exit_has_room(int l, int k, int vid) const;
    bool  at_wall_lane_empty(int l, int k, int vid) const;
    bool  movement_shown(int l, int vid) const;
    int   green_began(int l) const;
    bool  permitted_turn(int l, int vid) const;
    float signal_cycle(int l) const;
    float turn(int from, int to) const;

    // Before the link transfers.
    void set_up();
    void signals();
    void clearances();
    int  clearance_began(int l, int t10) const;
    void indications();
    void waiting();
    void standing_heads();
    void close_standing(ApproachLane& a, int t);
    void stuck_heads();
    void trips();
    void lanes_standing();
    void wall_standing(LaneWatch& w, int vid, int t);
    bool standing_free(int l, int k, int vid) const;
    void stood_green(LaneWatch& w, int vid, int t);
    void green_over(LaneWatch& w, int t);
    void lane_heads();

    // After them.
    void holds();
    void exits();
    void passed(const Exit& e);
    void stop_line(const Exit& e, int t10);
    void crossing(const Exit& e, int t10);
    void crossed_green(const Exit& e);
    void committed(const Exit& e, int t10);

    void spacing();
    void occupancy();

    // Speeds and braking.
    bool     slowing(int car, int vid, float u) const;
    void     speeds();
    int      abreast(int car, int vid, int l, int lane) const;
    Conflict coded(int vid) const;
    Conflict conflict(int car, int vid, int l, int lane, int& with) const;
    bool     unforeseen(Conflict k, int l, int t10) const;
    void     motion_decisions();
    void     motion_tick();

    template <class F> void each_vehicle(F&& f);

    // Once the run is over.
    void accepted_lags();
    void crossing_pairs();
    void worst_lane_head();
    void what_applies();
};

} // namespace velm::hour
