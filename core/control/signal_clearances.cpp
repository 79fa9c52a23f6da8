// Minimum greens and clearances. The phase windows a controller's state is
// taken from move while the signal runs: actuation moves the ends of green,
// the timing optimisations lay out new greens and cycles and step offsets,
// the phase choices rewrite the windows. A move can put the cycle position
// past the end of a green that has just begun, or into the next green before
// the clearance of the last one has run. What the controller shows therefore
// keeps its own account: a green lasts its minimum, every green that ends
// shows its clearance for its intergreen, and only then may another green
// begin. The state shown lags the windows by what was held and takes them up
// again once the minimum or the clearance has run.
#include "core/control/signal_clearances.h"

#include "core/control/control.h"
#include "core/control/plan_writer.h"
#include "core/control/signal_indications.h"
#include "core/io/units.h"
#include "core/model/codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velm {

namespace {

constexpr int kLongAgo = -1000000000; // tick of a green or clearance before the run

// sigrun columns.
constexpr int kShownPhase = 1;
constexpr int kShownState = 2;
constexpr int kGreenFrom = 3;
constexpr int kGreenEnded = 4;
constexpr int kEndedPhase = 5;
constexpr int kClearUntil = 6;
constexpr int kFollower = 7;

constexpr float kSameTime = 0.05f; // s: window ends this close meet

int ticks(float seconds) {
    return static_cast<int>(
        std::lround(kTicksPerSecond * static_cast<double>(std::max(seconds, 0.0f))));
}

bool phase_ok(const mod_signal& sg, int n, int p) {
    return p >= 1 && p <= std::min(sg.phases(n), kMaxPhases);
}

float min_green(const mod_signal& sg, int n, int p) {
    return phase_ok(sg, n, p) ? sg.mingrn(n, p, 1) : 0.0f;
}

float intergreen(const mod_signal& sg, int n, int p) {
    return phase_ok(sg, n, p) ? sg.intgrn(n, p) : 0.0f;
}

// Records that signal n shows phase p in state st from tick t10.
void note_shown(mod_signal& sg, int n, int p, int st, int t10) {
    auto&      run = sg.sigrun;
    const int  was = run(n, kShownState);
    const bool green = st == kSignalGreen;
    const bool same_green = green && was == kSignalGreen && p == run(n, kShownPhase);
    if (was == 0) {
        // The first state of the run: whatever it shows began before it.
        run(n, kGreenFrom) = kLongAgo;
        run(n, kGreenEnded) = kLongAgo;
        run(n, kEndedPhase) = st == kSignalIntergreen ? p : 0;
    } else {
        if (was == kSignalGreen && !same_green) {
            run(n, kGreenEnded) = t10;
            run(n, kEndedPhase) = run(n, kShownPhase);
        }
        if (green && !same_green) run(n, kGreenFrom) = t10;
    }
    run(n, kShownPhase) = p;
    run(n, kShownState) = st;
    // The clearance shown runs for its intergreen from the end of its green.
    run(n, kClearUntil) = st == kSignalIntergreen
                              ? run(n, kGreenEnded) + ticks(intergreen(sg, n, run(n, kEndedPhase)))
                              : t10;
}

// Ticks from t10 until the cycle position of signal n reaches position `to`
// (s) of the same cycle.
int ticks_to(const mod_signal& sg, int n, int t10, float to) {
    const float cyc = sg.cycle(n);
    const float ctim =
        std::fmod(cyc + static_cast<float>(t10) / kTicksPerSecond - sg.offset(n), cyc);
    return static_cast<int>(std::ceil(kTicksPerSecond * (to - ctim) - 0.001f));
}

// The phase whose green follows phase p of signal n: the one the windows
// (wp, wst) already give green, else the one whose window begins where the
// intergreen of p ends (a plan runs its phases in turn, a phase choice lays
// out the phase it chose), else the next by number.
int follower(const mod_signal& sg, int n, int p, int wp, int wst) {
    const int np = std::min(sg.phases(n), kMaxPhases);
    if (wst == kSignalGreen && wp != p && phase_ok(sg, n, wp)) return wp;
    const float cyc = sg.cycle(n);
    if (phase_ok(sg, n, p) && cyc > 0.0f) {
        const float end = std::fmod(sg.phend(n, p, 3), cyc);
        for (int k = 1; k < np; ++k) {
            const int   q = (p + k - 1) % np + 1;
            const float from = std::fmod(sg.phend(n, q, 1), cyc);
            if (sg.phend(n, q, 2) > sg.phend(n, q, 1) && std::fabs(from - end) < kSameTime)
                return q;
        }
    }
    return p >= np ? 1 : p + 1;
}

// Whether the windows of signal n give phase p an intergreen that began
// after the green shown for it ended at tick `ended`: its green window was
// moved on (an offset or a split rewritten) while its clearance was shown,
// and the windows have laid out another green and clearance since. The
// signal shows the intergreen on to the windows' end (the movements the next
// phase carries keep their green), but the clearance that the movements it
// ends may still take is its own intergreen: an offset moved on 3 s in a
// clearance ran it to 8 s of a 4-s intergreen, and a through vehicle braking
// for it set off again behind a left turner that had taken its gap.
bool window_clearance_restarted(const mod_signal& sg, int n, int p, int t10, int ended) {
    if (!phase_ok(sg, n, p) || !(sg.cycle(n) > 0.0f) || ended == kLongAgo) return false;
    int began = t10 + ticks_to(sg, n, t10, sg.phend(n, p, 2));
    if (began > t10) began -= ticks(sg.cycle(n)); // the green window ended in the last cycle
    return began > ended + 1; // a tick either way is the rounding of the window's end
}

} // namespace

int next_phase(const mod_signal& sg, int n, int p) {
    if (sg.sigrun(n, kShownPhase) == p && sg.sigrun(n, kFollower) >= 1)
        return sg.sigrun(n, kFollower);
    return p == sg.phases(n) ? 1 : p + 1;
}

void hold_clearances(Sim& s, int t10) {
    auto&     sg = s.signal;
    auto&     run = sg.sigrun;
    const int ms = std::min(sg.msignal, kMaxSignals);
    sg.shown_t10 = t10;
    for (int n = 1; n <= ms; ++n) {
        if (sg.cycle(n) < 0.0f) continue; // not coded: its state stays as it was
        // What the windows give.
        const int wp = sg.sigstat(n, ss::kPhase);
        const int wst = sg.sigstat(n, ss::kState);
        int       p = wp, st = wst;
        const int shown = run(n, kShownState);
        const int sp = run(n, kShownPhase);
        if (shown == kSignalGreen && !(st == kSignalGreen && p == sp)) {
            if (t10 - run(n, kGreenFrom) < ticks(min_green(sg, n, sp))) {
                p = sp; // its minimum green is not over
                st = kSignalGreen;
            } else if (ticks(intergreen(sg, n, sp)) > 0) {
                p = sp; // the green ends: its clearance
                st = kSignalIntergreen;
            }
        } else if (shown == kSignalIntergreen) {
            const bool cleared =
                t10 - run(n, kGreenEnded) >= ticks(intergreen(sg, n, run(n, kEndedPhase)));
            if (!cleared || (st == kSignalIntergreen && p == sp)) {
                p = sp;
                st = kSignalIntergreen;
            } else if (st != kSignalGreen) {
                // Cleared, and the windows are past another phase's green:
                // nothing shows until a green begins.
                p = st = kNoPhase;
            }
        } else if (shown != 0 && st == kSignalIntergreen) {
            p = st = kNoPhase; // a clearance never shows without its green
        }
        note_shown(sg, n, p, st, t10);
        const int chosen = divc_follower(s, n, p);
        run(n, kFollower) = chosen > 0 ? chosen : follower(sg, n, p, wp, wst);
        sg.sigstat(n, ss::kPhase) = p;
        sg.sigstat(n, ss::kState) = st;
        // A clearance the windows still give runs to their end of intergreen,
        // where it is the one that began as its green ended.
        if (st == kSignalIntergreen && wst == kSignalIntergreen && wp == p && sg.cycle(n) > 0.0f &&
            !window_clearance_restarted(sg, n, p, t10, run(n, kGreenEnded)))
            run(n, kClearUntil) =
                std::max(run(n, kClearUntil), t10 + ticks_to(sg, n, t10, sg.phend(n, p, 3)));
    }
}

void watch_external_states(Sim& s, int t10) {
    auto&     sg = s.signal;
    auto&     run = sg.sigrun;
    const int nsig = std::clamp(sg.nsignals, 0, kMaxSignals);
    sg.shown_t10 = t10;
    for (int n = 1; n <= nsig; ++n) {
        const int  p = sg.sigstat(n, ss::kPhase);
        const int  st = sg.sigstat(n, ss::kState);
        const int  shown = run(n, kShownState);
        const bool was_green = shown == kSignalGreen;
        if (st == kSignalGreen && shown != 0 && !(was_green && run(n, kShownPhase) == p) &&
            !s.atms.clearance_told) {
            // The phase whose green ended last: the one shown green until now.
            const int   last = was_green ? run(n, kShownPhase) : run(n, kEndedPhase);
            const int   ended = was_green ? t10 : run(n, kGreenEnded);
            const float need = intergreen(sg, n, last);
            if (last >= 1 && last != p && t10 - ended < ticks(need)) {
                s.atms.clearance_told = true;
                const float gap = static_cast<float>(t10 - ended) / kTicksPerSecond;
                char        text[200];
                std::snprintf(text, sizeof text,
                              " External signal states: signal %d turns phase %d green at second "
                              "%d, %.1f s after the green of phase %d ended; its plan's "
                              "intergreen is %.1f s (later ones are not listed)",
                              n, p, t10 / kTicksPerSecond, static_cast<double>(gap), last,
                              static_cast<double>(need));
                s.units.line(kUnitRunLog, text);
            }
        }
        note_shown(sg, n, p, st, t10);
    }
}

bool clearance_left(const Sim& s, int n, int t10, float& left, int& began) {
    if (n < 1 || n > kMaxSignals) return false;
    const auto& run = s.signal.sigrun;
    if (run(n, kShownState) != kSignalIntergreen) return false;
    left = static_cast<float>(run(n, kClearUntil) - t10) / kTicksPerSecond;
    began = run(n, kGreenEnded);
    return true;
}

bool next_green_in(const Sim& s, int n, int t10, float& from) {
    if (n < 1 || n > kMaxSignals) return false;
    const auto& sg = s.signal;
    const auto& run = sg.sigrun;
    const int   p = run(n, kShownPhase);
    if (run(n, kShownState) != kSignalGreen || !phase_ok(sg, n, p)) return false;
    // Every controller holds a green to its minimum; a plan run as read
    // ends it with its window.
    int ends = run(n, kGreenFrom) + ticks(min_green(sg, n, p));
    if (plan_writer(s, n) == PlanWriter::fixed && sg.cycle(n) > 0.0f &&
        sg.sigstat(n, ss::kPhase) == p && sg.sigstat(n, ss::kState) == kSignalGreen)
        ends = std::max(ends, t10 + ticks_to(sg, n, t10, sg.phend(n, p, 2)));
    from = static_cast<float>(std::max(ends - t10, 0)) / kTicksPerSecond + intergreen(sg, n, p);
    return true;
}

void kept_after_clearance(const Sim& s, int l, int n, int& moves, int& classes) {
    moves = classes = 0;
    if (n < 1 || n > kMaxSignals) return;
    const int   next = next_phase(s.signal, n, s.signal.sigstat(n, ss::kPhase));
    const auto& phase = s.link3.phase;
    for (int j = 1; j <= kPhaseSlots; ++j) {
        if (std::abs(phase(l, j, 1)) != next) continue;
        moves = std::abs(phase(l, j, 2));
        classes = std::abs(phase(l, j, 3));
    }
}

} // namespace velm
