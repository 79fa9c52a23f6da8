// The run's state as the window steers it, against the core's own wait at
// the head of every tick: a loop on a thread of its own runs the ticks of an
// empty network, holds where its step word says, and reports each hold as the
// window hears of it. Every step runs exactly its size from where the run is,
// whichever way it was asked for; a pick neither holds nor frees the run.
#include "frontend/run_steering.h"

#include "core/driver/run_control.h"
#include "display/recording_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velm::gui {
namespace {
namespace VELM_UNITY_ID {

using namespace std::chrono_literals;

constexpr int  kHorizon = 3000;   // ticks
constexpr auto kTickTime = 200us; // what each tick takes

// The run: the ticks 0..horizon (kHorizon unless told), each only the
// head-of-tick wait.
class Loop final : public support::RecordingBridge, public SteeredRun {
  public:
    explicit Loop(int horizon = kHorizon) : horizon_(horizon) {
        s_->draw = this;
        s_->platform.wait_us = [](long long us) { std::this_thread::sleep_for(1us * us); };
    }
    ~Loop() override {
        if (core_.joinable()) {
            stop_simulation(*s_);
            core_.join();
        }
    }
    void start() {
        s_->subtim.set_step_mode(start_word_);
        s_->subtim.set_pacing(start_pacing_);
        running_ = true;
        core_ = std::thread([this] {
            for (int t10 = 0; t10 <= horizon_; ++t10) {
                s_->control.t10 = t10;
                check_pause(*s_);
                if (s_->subtim.stop_requested()) break;
                std::this_thread::sleep_for(kTickTime);
                ticks_.store(t10 + 1);
            }
            std::lock_guard<std::mutex> hold(m_);
            ended_ = true;
            cv_.notify_all();
        });
    }
    int  ticks() const { return ticks_.load(); }
    long writes() const { return writes_.load(); }

    // --- what the window hears (core thread) ---------------------------------------
    struct Hold {
        int  t10, word;
        long writes;
    };
    void show_held(int t10, int word) override {
        record_.note_hold(t10, word, [this] { return s_->subtim.step_mode(); });
        std::lock_guard<std::mutex> hold(m_);
        holds_.push_back({t10, word, writes_.load()});
        cv_.notify_all();
    }
    // The next hold reported, or none once the run has ended and none is left.
    bool next_report(Hold& h) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, 10ms, [this] { return !holds_.empty() || ended_; });
        if (!holds_.empty()) {
            h = holds_.front();
            holds_.pop_front();
            return true;
        }
        if (ended_) running_ = false;
        return false;
    }
    bool ended() {
        std::lock_guard<std::mutex> hold(m_);
        return ended_ && holds_.empty();
    }

    // --- the steering's way in (main thread) -------------------------------------------
    long run_number() override { return running_ ? 1 : 0; }
    void set_start(int word, int pacing) override {
        start_word_ = word;
        start_pacing_ = pacing;
    }
    void set_step_word(int word) override {
        ++writes_;
        record_.write_word([&] { s_->subtim.set_step_mode(word); });
    }
    void set_pacing(int clocks) override { s_->subtim.set_pacing(clocks); }
    int  step_word() override { return s_->subtim.step_mode(); }
    void wait_left_hold() override {
        while (core_parked(*s_) && !record_.at_hold()) std::this_thread::sleep_for(1ms);
    }
    bool set_step_count(int ticks) override {
        return call_when_parked(*s_, kParkWait, [ticks](Sim& s) { s.subtim.nstep = ticks; });
    }
    int hold_tick() override { return record_.hold_tick(); }

    int start_word_ = 0, start_pacing_ = 0;

  private:
    int                     horizon_;
    std::unique_ptr<Sim>    s_ = std::make_unique<Sim>();
    std::atomic<int>        ticks_{0};
    std::atomic<long>       writes_{0};
    HoldRecord              record_;
    bool                    running_ = false; // main thread
    std::mutex              m_;
    std::condition_variable cv_;
    std::deque<Hold>        holds_; // guarded by m_
    bool                    ended_ = false;
    std::thread             core_;
};

struct Steered {
    explicit Steered(int horizon = kHorizon) : loop(horizon) {}
    Loop             loop;
    RunSteering      steering{loop};
    std::vector<int> parks; // ticks of the holds taken that did not show the run held

    // Hands the next reported hold to the steering, as the window's main loop
    // does (a hold reached under a word written over since is not taken).
    void take_report() {
        Loop::Hold h{};
        if (!loop.next_report(h) || h.writes != loop.writes()) return;
        // Read before the steering answers the hold: once it has let the run
        // go from a park, a short step may already have run to its end.
        const bool shown_held = steering.shown().held;
        steering.run_held();
        if (!shown_held) parks.push_back(h.t10);
    }
    void take_reports_for(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) take_report();
    }
    // Takes the reports until the run shows held at a known tick (returned)
    // or has ended (-1).
    int next_hold() {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            take_report();
            const RunShown r = steering.shown();
            if (r.held && r.hold_tick >= 0) return r.hold_tick;
            if (loop.ended()) {
                take_report(); // takes note of the end
                return -1;
            }
        }
        ADD_FAILURE() << "no hold and no end within a minute";
        return -2;
    }
    // A step chosen while the run runs: the run parks once, at the head of
    // its next tick, and holds `ticks` later.
    void expect_step_from_its_park(int ticks) {
        parks.clear();
        steering.step(ticks);
        const int held = next_hold();
        ASSERT_EQ(parks.size(), 1u);
        EXPECT_EQ(held, parks[0] + ticks);
    }
    // Waits until the run has run more than `ticks` ticks.
    bool ran_past(int ticks) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (loop.ticks() <= ticks) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

// A hold counts only under the step word last written: noted before a new
// word is written, it is left; noted after, under the word written over, it
// is not the run's; noted under the new word, it is the run's.
TEST(HoldRecord, AHoldCountsOnlyUnderTheWordLastWritten) {
    const struct {
        const char* what;
        bool        written_before_note;
        int         new_word, held_under;
        int         hold_tick;
    } cases[] = {
        {"a hold noted, then the run let go", false, kRunFree, kPaused, -1},
        {"the run let go, then its old hold noted", true, kRunFree, kPaused, -1},
        {"a new step, then its hold noted", true, 100, 100, 70},
        {"a pause over a pause, then the hold noted", true, kPaused, kPaused, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HoldRecord record;
        int        word = kRunFree;
        EXPECT_EQ(record.hold_tick(), -1) << "a hold before any";
        record.write_word([&] { word = kPaused; }); // the user holds the run
        record.note_hold(40, kPaused, [&] { return word; });
        ASSERT_EQ(record.hold_tick(), 40);
        if (!c.written_before_note) record.note_hold(70, c.held_under, [&] { return word; });
        record.write_word([&] { word = c.new_word; });
        if (c.written_before_note) record.note_hold(70, c.held_under, [&] { return word; });
        EXPECT_EQ(record.hold_tick(), c.hold_tick);
        EXPECT_EQ(record.at_hold(), c.hold_tick >= 0);
        record.new_run();
        EXPECT_EQ(record.hold_tick(), -1) << "a new run's hold taken from the last";
    }
}

TEST(RunSteering, EveryStepRunsItsSizeFromTheHoldWhateverWayItIsAskedFor) {
    Steered r;
    r.steering.step(10); // before the run: it starts stepping
    r.loop.start();
    ASSERT_EQ(r.next_hold(), 10);
    struct Case {
        const char*                       what;
        std::function<void(RunSteering&)> act;
        int                               held_at; // -1: the run goes on to its end
    };
    const Case cases[] = {
        {"go on", [](RunSteering& s) { s.go_on(); }, 20},
        {"the same step again", [](RunSteering& s) { s.step(10); }, 30},
        {"a step the hold test visits later", [](RunSteering& s) { s.step(100); }, 130},
        {"a step the hold test visits earlier", [](RunSteering& s) { s.step(10); }, 140},
        {"held at the end of a step, then go on",
         [](RunSteering& s) {
             s.hold();
             s.go_on();
         },
         150},
        {"a step of a minute", [](RunSteering& s) { s.step(600); }, 750},
        {"to the end", [](RunSteering& s) { s.run_to_end(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunShown before = r.steering.shown();
        EXPECT_TRUE(before.held);
        EXPECT_EQ(std::string(pause_button_text(before)), "Resume Simulation");
        c.act(r.steering);
        // Let go at once: a step of a few ticks may already hold again at
        // its end when this looks, never still at the hold it left.
        const RunShown after = r.steering.shown();
        EXPECT_TRUE(!after.held || after.hold_tick != before.hold_tick)
            << "the run goes on at once";
        ASSERT_EQ(r.next_hold(), c.held_at);
    }
    EXPECT_EQ(r.loop.ticks(), kHorizon + 1);
    EXPECT_FALSE(r.steering.shown().active);
}

TEST(RunSteering, ARunningRunParksFirstThenRunsItsStep) {
    // Long enough that the run cannot end while a loaded machine keeps the
    // test from choosing its last step; stopped when the test ends.
    Steered r(100 * kHorizon);
    r.loop.start();
    ASSERT_TRUE(r.ran_past(50));
    r.steering.hold();
    EXPECT_TRUE(r.steering.shown().held) << "held as soon as asked";
    const int paused = r.next_hold();
    ASSERT_GT(paused, 50);
    EXPECT_EQ(r.steering.shown().step_word, 1) << "a pause";
    r.steering.step(100);
    EXPECT_EQ(r.next_hold(), paused + 100);
    EXPECT_EQ(r.steering.shown().step_word, 100);
    r.steering.go_on();
    EXPECT_EQ(r.next_hold(), paused + 200);

    // Chosen while running: the run parks at the head of its next tick, from
    // where the step counts.
    r.steering.run_to_end();
    ASSERT_TRUE(r.ran_past(paused + 300));
    r.expect_step_from_its_park(10);
}

// A step asked for at the end of another and held at once: the run saw the
// step begin, so when let go on it ends the step where it would have.
TEST(RunSteering, AStepHeldOnItsWayEndsWhereItWould) {
    Steered r;
    r.steering.step(10);
    r.loop.start();
    ASSERT_EQ(r.next_hold(), 10);
    r.steering.step(100);
    r.steering.hold();
    EXPECT_GE(r.next_hold(), 10);
    r.steering.go_on();
    EXPECT_EQ(r.next_hold(), 110);
}

// A step left unfinished, then a smaller one: the run still holds after the
// smaller step (a counter left over from the first would pass it by).
TEST(RunSteering, AStepChosenAfterAnUnfinishedOneStillHolds) {
    // Long enough that the run cannot end while a loaded machine keeps the
    // test from choosing its step; stopped when the test ends.
    Steered r(100 * kHorizon);
    r.steering.step(600);
    r.loop.start();
    ASSERT_TRUE(r.ran_past(100));
    r.steering.run_to_end();
    ASSERT_TRUE(r.ran_past(700));
    r.expect_step_from_its_park(10);
}

TEST(RunSteering, APickOrADialogLeavesTheRunAsItWas) {
    Steered r;
    r.steering.step(600);
    r.loop.start();
    ASSERT_TRUE(r.ran_past(100));
    // Running: the run waits for the pick, then goes on with its step.
    r.steering.suspend();
    EXPECT_FALSE(r.steering.shown().held) << "a pick is not a hold";
    EXPECT_EQ(status_text(r.steering.shown(), ""), "Velmorantis waiting for the dialog");
    r.take_reports_for(200ms);
    ASSERT_EQ(r.parks.size(), 1u) << "the run waited for the pick";
    EXPECT_EQ(r.loop.ticks(), r.parks[0]);
    r.steering.release();
    EXPECT_EQ(status_text(r.steering.shown(), ""), "Busy .. Velmorantis running ...");
    EXPECT_EQ(r.next_hold(), 600) << "the step ends where it would have";

    // Held at the end of its step: the pick leaves it there.
    const long writes = r.loop.writes();
    r.steering.suspend();
    r.take_reports_for(100ms);
    EXPECT_EQ(status_text(r.steering.shown(), ""), "Velmorantis held at 60.0 s")
        << "a held run stays held under a pick";
    r.steering.release();
    r.take_reports_for(100ms);
    EXPECT_EQ(r.loop.writes(), writes) << "the step word was written";
    EXPECT_EQ(r.loop.ticks(), 600);
    EXPECT_EQ(r.steering.shown().hold_tick, 600);
    r.steering.run_to_end();
    EXPECT_EQ(r.next_hold(), -1);
}

TEST(RunSteering, ARunStartedHeldShowsItsHoldAndPacing) {
    Steered r;
    r.steering.set_pacing(100);
    r.steering.set_next_time_step(1); // "0.1 Seconds"
    EXPECT_EQ(r.steering.start_word(), 1);
    r.loop.start();
    ASSERT_EQ(r.next_hold(), 0);
    RunShown shown = r.steering.shown();
    EXPECT_TRUE(shown.held);
    EXPECT_EQ(shown.step_word, 1);
    EXPECT_EQ(shown.pacing, 100);
    EXPECT_EQ(status_text(shown, ""), "Velmorantis held at 0.0 s");
    r.steering.set_pacing(0);
    EXPECT_EQ(r.steering.shown().pacing, 0);
    r.steering.go_on(); // no step chosen: free to the end
    shown = r.steering.shown();
    EXPECT_FALSE(shown.held);
    EXPECT_EQ(shown.step_word, 0);
    EXPECT_EQ(status_text(shown, ""), "Busy .. Velmorantis running ...");
    EXPECT_EQ(status_text(shown, "Vehicle"),
              "Locate Nearest Vehicle: click on it in the drawing area");
    EXPECT_EQ(r.next_hold(), -1);
    EXPECT_EQ(status_text(r.steering.shown(), ""), "Ready for simulation");
    EXPECT_EQ(r.steering.start_word(), 0) << "the hold does not carry into the next run";
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::gui
