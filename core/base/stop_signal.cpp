/*
 * Keeps the first stop signal in a lock-free atomic, which a signal handler may write. Zero means
 * none, and any later signal leaves the stored value unchanged.
 */
#include "core/base/stop_signal.h"

#include <atomic>
#include <csignal>

namespace velm {

namespace {

std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores the stop signal");

} // namespace

bool note_stop_signal(int signo) noexcept {
    int none = 0;
    // The exchange succeeds only while the value is still 0.
    return g_stop_signal.compare_exchange_strong(none, signo);
}

int stop_signal() noexcept {
    return g_stop_signal.load();
}

std::string stop_signal_name(int signo) {
    if (signo == SIGTERM) return "SIGTERM";
    if (signo == SIGINT) return "SIGINT";
    if (signo == SIGHUP) return "SIGHUP";
    return "signal " + std::to_string(signo);
}

} // namespace velm
