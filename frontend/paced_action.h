#pragma once
// A main-loop action that other threads ask for far more often than a screen
// can show it: the repaint of the drawing area, the progress labels. An
// unpaced run asks at every tick, thousands of times a second; each request
// that woke the main loop cost both threads more than the picture was worth.
// A request while one is waiting adds nothing; the action runs at most once
// a period, and a request that comes sooner is served at the period's end, so
// what the last request asked for is always shown.
#include <atomic>
#include <chrono>
#include <functional>

namespace velm::gui {

class PacedAction {
  public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;
    // The main loop: post queues a task on it (from any thread), later runs a
    // task there after a delay (called on the main thread), now is its clock.
    struct Loop {
        std::function<void(Task)>                            post;
        std::function<void(std::chrono::milliseconds, Task)> later;
        std::function<Clock::time_point()>                   now = [] { return Clock::now(); };
    };
    PacedAction(std::chrono::milliseconds period, Task action, Loop loop)
        : period_(period), action_(std::move(action)), loop_(std::move(loop)) {}
    PacedAction(const PacedAction&) = delete;
    PacedAction& operator=(const PacedAction&) = delete;

    // Any thread: the action is to run with what stands now.
    void request();

  private:
    void due(); // main thread

    const std::chrono::milliseconds period_;
    Task                            action_;
    Loop                            loop_;
    std::atomic<bool>               waiting_{false};
    bool                            ran_ = false; // main thread
    Clock::time_point               last_run_{};  // main thread
};

} // namespace velm::gui
