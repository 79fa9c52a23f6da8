// End to end through the whole run, at junctions without a signal where
// vehicles give way: a lane that gives way at a merge to a regular stream
// gets in as drivers zip; an all-way stop serves one crossing movement at a
// time, first stopped first served; and a main street held by a queue from
// downstream keeps its priority once that queue moves.
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "core/movement/car_following.h"
#include "core/movement/movement.h"
#include "run_files.h"

#include "support/loop_steps.h"
#include "support/samples.h"
#include "support/text.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::master_file;

// One demand record: from `start` to `end` s, krand `spread` (0 regular, -1
// Poisson arrivals).
struct Record {
    int   o, d;
    float rate; // veh/h
    float spread;
    int   start, end;
    float pcu = 1.0f;
};

std::string demand(const std::vector<Record>& records) {
    std::string out = "Test demand\n" + std::to_string(records.size()) + "  0  0  1.0\n";
    int         n = 0;
    for (const Record& r : records) {
        char line[160];
        std::snprintf(line, sizeof line, "%d  %d  %d  %.1f  %.1f  %d  %d  1 0 0 0 0  0  %.1f\n",
                      ++n, r.o, r.d, static_cast<double>(r.rate), static_cast<double>(r.spread),
                      r.start, r.end, static_cast<double>(r.pcu));
        out += line;
    }
    return out;
}

// Watches every link end through the run: each exit (when, which trip, from
// which link and lane, into which link), per lane the standings of its first
// vehicle (looked at once a second), and per link the hardest its lane heads
// braked from one tick to the next within kHeadNearEndM of its end.
class Watch : public StepProbe {
  public:
    struct Exit {
        int t10, car, from, lane, to;
    };
    struct Standing {
        int from, seconds;
    };

    explicit Watch(Sim& s) : s_(s) {}

    void step(std::string_view name) override {
        if (name == velm::testing::step::moveveh) {
            heads_.clear();
            for (int l = 1; l <= s_.link2.mlnum; ++l)
                for (int k = 1; k <= std::abs(s_.link1.nulans(l)); ++k) {
                    const int car = s_.link2.fvehlan(s_.lanexch.lannum(l, k));
                    if (car >= 1) heads_.push_back({l, k, car});
                }
            if (s_.control.t10 % 10 == 0) standings();
            head_braking();
        } else if (name == velm::testing::step::enternet) {
            for (const Head& h : heads_) {
                const int vid = s_.vehindx.vehid(h.car);
                const int now = vid >= 1 ? s_.oddat.curlnk(vid) : -1;
                if (now != h.l) exits.push_back({s_.control.t10, h.car, h.l, h.lane, now});
            }
        }
    }

    // Exits from link l into `to` (any when 0) within [from_s, to_s) s.
    int count(int l, int to, int from_s, int to_s) const {
        return static_cast<int>(std::count_if(exits.begin(), exits.end(), [&](const Exit& e) {
            return e.from == l && (to == 0 || e.to == to) && e.t10 >= 10 * from_s &&
                   e.t10 < 10 * to_s;
        }));
    }
    // m before a link's end within which a lane head's braking is watched.
    static constexpr float kHeadNearEndM = 40.0f;
    struct Braking {
        float decel = 0.0f; // m/s2
        float from = 0.0f;  // km/h
        int   t10 = 0, car = 0;
    };
    // The hardest braking of a lane head of link l near its end.
    Braking hardest(int l) const {
        const auto it = hardest_.find(l);
        return it == hardest_.end() ? Braking{} : it->second;
    }
    // The longest standing of the first vehicle of lane k of link l, s.
    int longest(int l, int k) const {
        const auto it = stood_.find({l, k});
        return it == stood_.end() ? 0 : it->second.seconds;
    }

    std::vector<Exit> exits;

  private:
    struct Head {
        int l, lane, car;
    };
    void standings() {
        for (int l = 1; l <= s_.link2.mlnum; ++l)
            for (int k = 1; k <= std::abs(s_.link1.nulans(l)); ++k) {
                const int car = s_.link2.fvehlan(s_.lanexch.lannum(l, k));
                const int vid = car >= 1 ? s_.vehindx.vehid(car) : 0;
                auto&     w = since_[{l, k}];
                if (vid < 1 || s_.vehplot.spd(vid, 1) > kStandingKmh || car != w.first) {
                    w = {vid >= 1 && s_.vehplot.spd(vid, 1) <= kStandingKmh ? car : 0,
                         s_.control.t};
                    continue;
                }
                Standing& worst = stood_[{l, k}];
                if (s_.control.t - w.second > worst.seconds)
                    worst = {w.second, s_.control.t - w.second};
            }
    }
    void head_braking() {
        std::map<int, Last> now;
        for (const Head& h : heads_) {
            const int   vid = s_.vehindx.vehid(h.car);
            const float u = s_.vehplot.spd(vid, 1);
            const float to_end = s_.link4.llength(h.l) * kMetresPerKm - s_.vehplot.dis(vid, 1);
            now[h.car] = {h.l, u};
            const auto was = last_.find(h.car);
            if (was == last_.end() || was->second.l != h.l || to_end > kHeadNearEndM) continue;
            const float a = (was->second.u - u) / kKmhPerMps * kTicksPerSecond;
            Braking&    worst = hardest_[h.l];
            if (a > worst.decel) worst = {a, was->second.u, s_.control.t10, h.car};
        }
        last_ = std::move(now);
    }
    struct Last {
        int   l;
        float u; // km/h
    };
    Sim&                                               s_;
    std::vector<Head>                                  heads_;
    std::map<int, Last>                                last_; // trip: a head the tick before
    std::map<int, Braking>                             hardest_;
    std::map<std::pair<int, int>, std::pair<int, int>> since_; // lane: standing head, since
    std::map<std::pair<int, int>, Standing>            stood_;
};

// A run of a network of tests/data/stopline/<dir> (or the all-way stop of
// the whole-hour checks) with the given demand.
struct NetworkRun {
    std::unique_ptr<Sim> sim = std::make_unique<Sim>();
    Sim&                 s = *sim;
    Watch                watch{s};

    NetworkRun(const std::string& dir, const std::vector<Record>& records, int horizon,
               const std::string& links = "") {
        s.units.use_memory_files();
        s.units.set_console([](std::string_view) {});
        s.units.put_file("test.master", master_file(horizon));
        for (const char* f : {"nodes.dat", "links.dat", "signals.dat", "incidents.dat"}) {
            const std::string text = dir == "allway-stop"
                                         ? support::slurp(support::sample_dir(dir) / "input" / f)
                                         : support::data_file("stopline/" + dir, f);
            s.units.put_file(std::string("input/") + f,
                             std::string(f) == "links.dat" && !links.empty() ? links : text);
        }
        s.units.put_file("input/demand.dat", demand(records));
        s.master.mastfile = "test.master";
        s.probe = &watch;
        velmorantis(s, 1);
    }
    std::string log() const { return s.units.file_text("runerr.out"); }
};

TEST(MergeEndToEnd, AMainRoadGivingWayToARegularRampStreamZipsIn) {
    // The ramp (link 3) joins from the right and goes first; its vehicles
    // come every 4.3 s, each gap just short of what the main road's head
    // needs. The main road's head gets in all the same: it never waits 3
    // minutes, and its lane passes vehicles in every 5 minutes while it has
    // any.
    const NetworkRun r("merge", {{1, 2, 500.0f, -1.0f, 0, 1800}, {3, 2, 840.0f, 0.0f, 0, 1800}},
                       1800);
    ASSERT_EQ(r.s.errcount.errt1, 0) << r.log();
    for (int p = 0; p < 6; ++p)
        EXPECT_GT(r.watch.count(1, 2, 300 * p, 300 * (p + 1)), 0) << "minutes " << 5 * p;
    EXPECT_LE(r.watch.longest(1, 1), 180);
    const int main = r.watch.count(1, 2, 0, 1800), ramp = r.watch.count(3, 2, 0, 1800);
    std::printf("[ merge ] main road %d, ramp %d vehicles in 30 min; longest head standing %d s\n",
                main, ramp, r.watch.longest(1, 1));
    EXPECT_GT(ramp, 380) << "the ramp keeps its stream";
}

TEST(MergeEndToEnd, AHeadCreepingUpWhileItGivesWayStopsNoHarderThanARoadVehicleCan) {
    // The merge as a roundabout entry: the main road (50 km/h) gives way at
    // a yield sign to a regular ramp stream (30 km/h) into an exit as slow as
    // the ramp, whose tail a main road head sees stretched 5/3 times. Again
    // and again the head creeps up to its line while it gives way to a ramp
    // vehicle that then enters the lane it aims at close in front of it; it
    // must have waited where it can stop behind that vehicle braking no
    // harder than a road vehicle can, and still get in.
    const std::string links =
        "Merge: a yield sign on the main road; the ramp and the exit at 30 km/h\n"
        "3  1.0  1.0  1.0  1.0  1.0\n"
        "1  1  10  1.0  50  1800  1  0  30  140  0  0  0  0  0  10002  0  0  0  0\n"
        "3  3  10  0.5  30  1800  1  0  20  140  0  0  0  0  0  0  0  0  0  0\n"
        "2  10  2  1.0  30  1800  1  0  20  140  0  0  0  0  0  0  0  0  0  0\n";
    const NetworkRun r("merge", {{1, 2, 800.0f, -1.0f, 0, 900}, {3, 2, 1000.0f, 0.0f, 0, 900}}, 900,
                       links);
    ASSERT_EQ(r.s.errcount.errt1, 0) << r.log();
    const Watch::Braking b = r.watch.hardest(1);
    const int            in = r.watch.count(1, 2, 0, 900);
    std::printf("[ merge ] main road heads brake at most %.1f m/s2 (trip %d, t=%.1f s, from "
                "%.1f km/h); %d main road vehicles in\n",
                static_cast<double>(b.decel), b.car, b.t10 / 10.0, static_cast<double>(b.from), in);
    EXPECT_LE(b.decel, kHardestBraking + 0.01f)
        << "trip " << b.car << " at t=" << b.t10 / 10.0 << " s from " << b.from << " km/h";
    EXPECT_GT(in, 80) << "the main road still gets in";
}

TEST(MergeEndToEnd, AMainRoadHeadLettingInATruckKeepsTheBrakingBoundBehindIt) {
    // A 100-km/h main road without control, 1200 cars an hour, joined at a
    // yield sign by a ramp of trucks of pcu 2. A truck at its line goes in
    // front of a main-road head that lets it in, or zips in, only where that
    // head can keep the braking bound behind it with the gap read over the
    // truck's weight, as it follows it once the truck has entered; and the
    // head giving way to it sees it so. Judged on a car's spacing, a head
    // let a truck in 27 m ahead and lost 6 km/h in the tick it read that
    // truck 13 m off.
    const std::string links =
        "Merge: a 100-km/h main road, a ramp of trucks at a yield sign\n"
        "3  1.0  1.0  1.0  1.0  1.0\n"
        "1  1  10  1.2  100  2000  1  0  55  120  0  0  0  0  0  0  0  0  0  0\n"
        "3  3  10  0.3  60  1800  1  0  35  140  0  0  0  0  0  10002  0  0  0  0\n"
        "2  10  2  1.4  100  2000  1  0  55  120  0  0  0  0  0  0  0  0  0  0\n";
    const NetworkRun r("merge",
                       {{1, 2, 1200.0f, -1.0f, 0, 1800}, {3, 2, 200.0f, -1.0f, 0, 1800, 2.0f}},
                       1800, links);
    ASSERT_EQ(r.s.errcount.errt1, 0) << r.log();
    const Watch::Braking b = r.watch.hardest(1);
    const int            ramp = r.watch.count(3, 2, 0, 1800);
    std::printf("[ merge ] main road heads brake at most %.1f m/s2 behind trucks (trip %d, t=%.1f "
                "s, from %.1f km/h); %d trucks in\n",
                static_cast<double>(b.decel), b.car, b.t10 / 10.0, static_cast<double>(b.from),
                ramp);
    EXPECT_LE(b.decel, kHardestBraking + 0.01f)
        << "trip " << b.car << " at t=" << b.t10 / 10.0 << " s from " << b.from << " km/h";
    EXPECT_GT(ramp, 60) << "the trucks still get in";
}

// The all-way stop of the whole-hour checks: node 10 with four single-lane
// approaches of 600 m, each with a stop sign: 1 eastbound (into exit 2), 3
// westbound (4), 5 northbound (6), 7 southbound (8).
constexpr int kApproaches[] = {1, 3, 5, 7};

// 70 % straight on and 15 % each turn from every approach, `rate` veh/h an
// approach, Poisson arrivals.
std::vector<Record> all_way_demand(float rate, int end) {
    // Zones: 1 west, 2 east, 3 south, 4 north; straight, left, right.
    const int           to[5][3] = {{}, {2, 4, 3}, {1, 3, 4}, {4, 1, 2}, {3, 2, 1}};
    std::vector<Record> out;
    for (int o = 1; o <= 4; ++o)
        for (int k = 0; k < 3; ++k)
            out.push_back({o, to[o][k], rate * (k == 0 ? 0.7f : 0.15f), -1.0f, 0, end});
    return out;
}

// Pairs of exits from different approaches on crossing paths less than
// `ticks` apart.
int crossing_pairs(Sim& s, const std::vector<Watch::Exit>& exits, int ticks) {
    int n = 0;
    for (std::size_t i = 0; i < exits.size(); ++i)
        for (std::size_t j = i + 1; j < exits.size() && exits[j].t10 - exits[i].t10 < ticks; ++j) {
            const Watch::Exit &a = exits[i], &b = exits[j];
            if (a.from == b.from || a.to < 1 || b.to < 1) continue;
            int         con = 0, pri = 0;
            const auto& ang = s.graph1.ang;
            ops_ang(s, 0.0f, ang(b.from), ang(b.to), ang(a.from), ang(a.to), con, pri);
            if (con > 1) ++n;
        }
    return n;
}

TEST(AllWayStopEndToEnd, TheFirstToStopGoesFirstAndTheNextOnlyOnceItHasCleared) {
    // One vehicle eastbound, one northbound 2 s behind it: the northbound
    // one comes from the other's right, which would give it the way at a
    // junction without signs.
    const NetworkRun r("allway-stop",
                       {{1, 2, 3600.0f, 0.0f, 10, 11}, {3, 4, 3600.0f, 0.0f, 12, 13}}, 200);
    ASSERT_EQ(r.s.errcount.errt1, 0) << r.log();
    std::vector<Watch::Exit> through;
    for (const Watch::Exit& e : r.watch.exits)
        if (e.from == 1 || e.from == 5) through.push_back(e);
    ASSERT_EQ(through.size(), 2u);
    EXPECT_EQ(through[0].from, 1) << "the first to stop goes first";
    // The first, setting off from its line, needs 3 s and more to get its
    // rear across the junction (17 m from the line); only then does the
    // second set off.
    EXPECT_GE(through[1].t10 - through[0].t10, 30) << "the second waits until the first cleared";
    std::printf("[ all-way ] the second crossed %.1f s after the first\n",
                static_cast<double>(through[1].t10 - through[0].t10) / 10.0);
}

TEST(AllWayStopEndToEnd, NearCapacityOneCrossingMovementAtATime) {
    // 500 veh/h offered an approach, more than the junction serves: queues
    // on every approach. No two vehicles cross each other's path within 2 s,
    // and the node serves what the hand method of docs/inputs/junctions.md
    // gives for it.
    const NetworkRun r("allway-stop", all_way_demand(500.0f, 1500), 1500);
    ASSERT_EQ(r.s.errcount.errt1, 0) << r.log();
    std::vector<Watch::Exit> through;
    for (const Watch::Exit& e : r.watch.exits)
        if (std::find(std::begin(kApproaches), std::end(kApproaches), e.from) !=
            std::end(kApproaches))
            through.push_back(e);
    EXPECT_EQ(crossing_pairs(r.s, through, 20), 0);
    // Served over the last 20 minutes, the queues built up.
    int served = 0;
    for (const int l : kApproaches) served += r.watch.count(l, 0, 300, 1500);
    const float per_hour = static_cast<float>(served) * 3.0f;
    std::printf("[ all-way ] %d vehicles served from 5 to 25 min: %.0f veh/h\n", served,
                static_cast<double>(per_hour));
    // By hand: opposing approaches go as a pair, the two pairs in turn, one
    // turn every 4 s; both heads of a pair go when neither turns left
    // (0.85 x 0.85 of the pairs): 3600 / 4 x 1.72 = 1550 veh/h.
    EXPECT_GT(per_hour, 0.85f * 1550.0f);
    EXPECT_LT(per_hour, 1.15f * 1550.0f);
}

TEST(PriorityEndToEnd, AMainStreetHeldByAQueueFromDownstreamKeepsItsPriority) {
    // The main street (link 1, two lanes) runs through an uncontrolled T into
    // link 2 and a signal 400 m on, which passes 1800 veh/h; for 15 minutes
    // the main street brings 2400, and the signal's queue reaches back
    // through the T. Opposing left turners (link 4, 170 veh/h) cross the
    // main street there; they get through while the queue holds it. Once
    // that queue moves, the main street's heads, which the T itself did not
    // hold, keep their priority: minute by minute the main street enters
    // link 2 as it does where it gives way to nobody (link 1 naming itself
    // in field 14), and the signal loses no vehicle.
    const std::vector<Record>     demand = {{1, 2, 2400.0f, -1.0f, 0, 900},
                                            {1, 2, 1200.0f, -1.0f, 900, 1800},
                                            {4, 3, 170.0f, -1.0f, 0, 1800}};
    std::vector<std::vector<int>> main;            // per minute, into link 2
    std::vector<int>              signal, turners; // whole run
    for (const bool gives_way : {true, false}) {
        std::string links = support::data_file("stopline/t-queue", "links.dat");
        const auto  at = links.find("1  1  10");
        if (!gives_way)
            links.replace(at, links.find('\n', at) - at,
                          "1  1  10  0.5  50  1800  2  0  30  150  0  0  0  1  0  0  0  0  0  0");
        const NetworkRun r("t-queue", demand, 1800, links);
        ASSERT_EQ(r.s.errcount.errt1, 0) << r.log();
        main.emplace_back();
        for (int m = 0; m < 30; ++m)
            main.back().push_back(r.watch.count(1, 2, 60 * m, 60 * m + 60));
        signal.push_back(r.watch.count(2, 0, 0, 1800));
        turners.push_back(r.watch.count(4, 0, 0, 1800));
    }
    for (int m = 0; m < 30; ++m)
        EXPECT_GE(main[0][static_cast<std::size_t>(m)], main[1][static_cast<std::size_t>(m)] - 3)
            << "minute " << m;
    EXPECT_GE(signal[0], signal[1] - 3);
    EXPECT_GT(turners[0], 30) << "the turners get through while the queue holds the main street";
    std::printf("[ T ] signal %d (main street giving way to nobody: %d), turners %d (%d)\n",
                signal[0], signal[1], turners[0], turners[1]);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
