#include "frontend/paced_action.h"

namespace velm::gui {

void PacedAction::request() {
    if (!waiting_.exchange(true)) loop_.post([this] { due(); });
}

void PacedAction::due() {
    const Clock::time_point now = loop_.now();
    if (ran_ && now - last_run_ < period_) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(last_run_ + period_ - now);
        loop_.later(wait, [this] { due(); });
        return;
    }
    ran_ = true;
    last_run_ = now;
    // Cleared first: a request made while the action runs is served again.
    waiting_.store(false);
    action_();
}

} // namespace velm::gui
