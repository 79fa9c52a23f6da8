/*
 * Keeps the run's activity profile in s.subtim: each mark charges the clock time since the
 * previous mark to an activity number, a reset zeroes the totals and restarts the mark point, and
 * a report writes each activity's share and seconds to the run log. The running total cclock is
 * also what pace_tick compares against lclock.
 */
#include "core/driver/profiler.h"

#include "core/io/writers.h"

#include <string>

namespace velm {

namespace {

// The profiler's clock in whole centiseconds.
int read_clock(Sim& s) {
    return static_cast<int>(s.platform.cpu_clock());
}

void reset(Sim& s) {
    auto& st = s.subtim;
    st.tottim.zero();
    st.pretim = read_clock(s);
    st.cclock = 0;
    st.lclock = 0;
    // A zero deadline is already past, so the first paced wait returns at once and starts the
    // schedule from then.
    st.pace_due_us = 0;
    st.set_pacing(st.start_pacing);
}

void charge(Sim& s, int flag) {
    auto&     st = s.subtim;
    const int now = read_clock(s);
    // A clock that stands still or goes back charges nothing, but pretim still moves to now.
    if (now > st.pretim) {
        const int used = now - st.pretim;
        st.tottim(flag) += used;
        if (flag != static_cast<int>(Activity::stop_check)) st.cclock += used;
    }
    st.pretim = now;
}

void report(Sim& s) {
    const auto& tottim = s.subtim.tottim;
    long        total = 0;
    for (int i = 1; i <= kProfilerActivities; ++i) total += tottim(i);
    wfree(s.units, kUnitRunLog, "  ");
    wfree(s.units, kUnitRunLog, " C. Activity distribution : ");
    s.units.line(kUnitRunLog, "");
    // With nothing charged the list stays empty, which also avoids dividing by zero.
    if (total <= 0) return;
    for (int i = 1; i <= kProfilerActivities; ++i) {
        if (tottim(i) <= 0) continue;
        // For example, 250 cs of 1000 cs charged gives 25.0 percent and 2.5 seconds.
        const float percent = 100.0f * static_cast<float>(tottim(i)) / static_cast<float>(total);
        const float seconds = static_cast<float>(tottim(i)) / 100.0f;
        s.units.line(kUnitRunLog, "    - activity " + fmt_i(i, 5) +
                                      " percent =" + fmt_f(percent, 7, 1) +
                                      "    - total: " + fmt_f(seconds, 7, 1));
    }
}

} // namespace

void stim(Sim& s, int flag) {
    // The probe sees every flag, reset and report included, before it is dispatched.
    if (s.probe != nullptr) [[unlikely]]
        s.probe->mark(flag);
    if (flag == kStimReset)
        reset(s);
    else if (flag >= 1 && flag <= kProfilerActivities)
        charge(s, flag);
    else if (flag == kStimReport)
        report(s);
}

} // namespace velm
