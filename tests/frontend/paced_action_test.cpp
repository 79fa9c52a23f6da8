// The paced main-loop action on a hand-driven loop and clock: requests that
// come faster than its period are served once a period, the last of them
// always, and one made while the action runs is not lost.
#include "frontend/paced_action.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace velm::gui {
namespace {
namespace VELM_UNITY_ID {

using namespace std::chrono_literals;

// A main loop whose clock moves only when the test moves it.
struct FakeLoop {
    PacedAction::Clock::time_point now{};
    std::deque<PacedAction::Task>  posted;
    struct Timer {
        PacedAction::Clock::time_point at;
        PacedAction::Task              task;
    };
    std::vector<Timer> timers;
    std::vector<int>   delays_ms;

    PacedAction::Loop loop() {
        PacedAction::Loop l;
        l.post = [this](PacedAction::Task t) { posted.push_back(std::move(t)); };
        l.later = [this](std::chrono::milliseconds d, PacedAction::Task t) {
            delays_ms.push_back(int(d.count()));
            timers.push_back({now + d, std::move(t)});
        };
        l.now = [this] { return now; };
        return l;
    }
    // Runs what is posted, then the timers that are due, as the main loop would.
    void iterate() {
        while (!posted.empty()) {
            auto t = std::move(posted.front());
            posted.pop_front();
            t();
        }
        std::vector<Timer> due;
        for (auto it = timers.begin(); it != timers.end();)
            if (it->at <= now) {
                due.push_back(std::move(*it));
                it = timers.erase(it);
            } else {
                ++it;
            }
        for (auto& t : due) t.task();
    }
    void advance(std::chrono::milliseconds d) {
        now += d;
        iterate();
    }
};

TEST(PacedAction, RequestsFasterThanThePeriodAreServedOnceAPeriodTheLastAlways) {
    FakeLoop    loop;
    int         runs = 0, shown = 0, state = 0;
    PacedAction paced(
        40ms, [&] { ++runs, shown = state; }, loop.loop());

    // A thousand requests before the main loop wakes: one task posted, one run.
    for (int k = 1; k <= 1000; ++k) state = k, paced.request();
    EXPECT_EQ(loop.posted.size(), 1u);
    loop.iterate();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown, 1000);

    // Requests within the period after that run wait for its end.
    loop.advance(10ms);
    state = 1001;
    paced.request();
    paced.request();
    loop.iterate();
    EXPECT_EQ(runs, 1) << "served before the period was over";
    EXPECT_EQ(loop.delays_ms, std::vector<int>{30});
    state = 1002;
    paced.request(); // still waiting: nothing more posted
    EXPECT_TRUE(loop.posted.empty());
    loop.advance(29ms);
    EXPECT_EQ(runs, 1);
    loop.advance(1ms);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(shown, 1002) << "the last request's state is shown";

    // A request after a quiet spell longer than the period runs at once.
    loop.advance(500ms);
    state = 1003;
    paced.request();
    loop.iterate();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(shown, 1003);
    EXPECT_TRUE(loop.timers.empty());
}

TEST(PacedAction, ARequestMadeWhileTheActionRunsIsServedAgain) {
    FakeLoop     loop;
    int          runs = 0;
    PacedAction* self = nullptr;
    PacedAction  paced(
         40ms,
         [&] {
            if (++runs == 1) self->request(); // the core asks again mid-repaint
        },
         loop.loop());
    self = &paced;
    paced.request();
    loop.iterate();
    EXPECT_EQ(runs, 1);
    // Served at the period's end.
    ASSERT_EQ(loop.timers.size(), 1u) << "the request made during the run was dropped";
    loop.advance(40ms);
    EXPECT_EQ(runs, 2);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::gui
