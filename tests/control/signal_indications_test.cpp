// Signal indications: controller phases from the cycle position, link
// indications from the controller state.
#include "core/control/control.h"
#include "core/control/signal_clearances.h"
#include "core/control/signal_indications.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

struct Phase {
    float green, end_green, end_inter;
};

struct SignalRun {
    std::unique_ptr<Sim> sim = std::make_unique<Sim>();
    Sim&                 s = *sim;

    void plan(int n, float cycle, float offset, const std::vector<Phase>& phases) {
        auto& sg = s.signal;
        sg.cycle(n) = cycle;
        sg.offset(n) = offset;
        sg.phases(n) = static_cast<int>(phases.size());
        int p = 0;
        for (const Phase& ph : phases) {
            ++p;
            sg.phend(n, p, 1) = ph.green;
            sg.phend(n, p, 2) = ph.end_green;
            sg.phend(n, p, 3) = ph.end_inter;
        }
        sg.msignal = std::max(sg.msignal, n);
    }
    // Link l ends at control code `control`; slot k discharges in phase `ph`.
    void link(int l, int control) {
        s.link4.llength(l) = 0.3f;
        s.link3.tsignal(l) = control;
        s.link2.mlnum = std::max(s.link2.mlnum, l);
    }
    void slot(int l, int k, int ph, int moves, int lanes) {
        s.link3.phase(l, k, 1) = ph;
        s.link3.phase(l, k, 2) = moves;
        s.link3.phase(l, k, 3) = lanes;
    }
    void tick(int t10) {
        s.control.t10 = t10;
        setsignal1(s);
        setsignal2(s);
    }
    std::array<int, 3> shown(int l) const {
        return {s.link3.signal(l, 1), s.link3.signal(l, 2), s.link3.signal(l, 3)};
    }
    std::array<int, 2> state(int n) const {
        return {s.signal.sigstat(n, ss::kPhase), s.signal.sigstat(n, ss::kState)};
    }
};

using Ind = std::array<int, 3>;
using St = std::array<int, 2>;

// Signal 1: three phases back to back over a 60-s cycle. Link 1 is served by
// phases 1 and 3, link 2 by phase 3 only, link 3 has two slots of phase 2,
// link 4 is coded with a negative signal number and negative phase numbers.
SignalRun three_phase_signal() {
    SignalRun r;
    r.plan(1, 60.0f, 0.0f, {{0, 25, 30}, {30, 40, 45}, {45, 55, 60}});
    r.link(1, 1);
    r.slot(1, 1, 1, 111, 11111);
    r.slot(1, 2, 3, 10, 11000);
    r.link(2, 1);
    r.slot(2, 1, 3, 1, 10000);
    r.link(3, 1);
    r.slot(3, 1, 2, 100, 10000);
    r.slot(3, 3, 2, 10, 1100);
    r.link(4, -1);
    r.slot(4, 2, -2, -11, -11111);
    return r;
}

TEST(SignalIndications, PhaseAndLinkIndicationsOverTheCycle) {
    struct Case {
        int t10;
        St  st;
        Ind l1, l2, l3, l4;
    };
    const Case cases[] = {
        // Start of green exactly belongs to the phase.
        {0, {1, 1}, {1, 111, 11111}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // End of green: intergreen; the next phase (2) does not serve link 1.
        {250, {1, 2}, {5, 111, 11111}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // End of intergreen exactly belongs to the next phase; two slots of
        // phase 2: the higher one shows; negative codes by absolute value.
        {300, {2, 1}, {0, 0, 0}, {0, 0, 0}, {3, 10, 1100}, {2, 11, 11111}},
        {449, {2, 2}, {0, 0, 0}, {0, 0, 0}, {5, 10, 1100}, {5, 11, 11111}},
        // Phase 3 intergreen: link 1 keeps its phase-3 slot because phase 1
        // comes next; link 2 (phase 3 only) shows amber.
        {560, {3, 2}, {2, 10, 11000}, {5, 1, 10000}, {0, 0, 0}, {0, 0, 0}},
        // One cycle later the same as at 0 s.
        {600, {1, 1}, {1, 111, 11111}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SignalRun r = three_phase_signal();
        r.tick(c.t10);
        SCOPED_TRACE(c.t10);
        EXPECT_EQ(r.state(1), c.st);
        EXPECT_EQ(r.shown(1), c.l1);
        EXPECT_EQ(r.shown(2), c.l2);
        EXPECT_EQ(r.shown(3), c.l3);
        EXPECT_EQ(r.shown(4), c.l4);
    }
}

TEST(SignalIndications, OffsetShiftsTheCyclePosition) {
    SignalRun r;
    r.plan(1, 60.0f, 10.0f, {{0, 25, 30}, {30, 40, 45}, {45, 55, 60}});
    r.tick(50); // position (60 + 5 - 10) mod 60 = 55: phase 3 intergreen
    EXPECT_EQ(r.state(1), (St{3, 2}));
    r.tick(150); // position 5
    EXPECT_EQ(r.state(1), (St{1, 1}));
}

TEST(SignalIndications, GapBetweenPhasesShowsNoPhaseAndRed) {
    SignalRun r;
    r.plan(1, 60.0f, 0.0f, {{0, 20, 25}, {25, 40, 45}});
    r.link(1, 1);
    r.slot(1, 1, 1, 111, 11111);
    r.slot(1, 2, 2, 111, 11111);
    r.tick(500);
    EXPECT_EQ(r.state(1), (St{-1, -1}));
    EXPECT_EQ(r.shown(1), (Ind{0, 0, 0}));
    EXPECT_EQ(r.s.link3.gretim(1), 0.0f);
}

TEST(SignalIndications, SignsAndUncontrolledEndsShowNoSignalAndCountGreen) {
    SignalRun r;
    r.link(1, kStopSignCode);
    r.link(2, kYieldSignCode);
    r.link(3, 0);
    r.link(5, 0);
    r.s.link4.llength(5) = kLinkNotCoded; // not a link: untouched
    for (int t10 = 0; t10 < 3; ++t10) r.tick(t10);
    for (int l = 1; l <= 3; ++l) {
        EXPECT_EQ(r.shown(l), (Ind{6, 111, 11111})) << "link " << l;
        EXPECT_EQ(r.s.link3.gretim(l), 3.0f) << "link " << l;
    }
    EXPECT_EQ(r.shown(5), (Ind{0, 0, 0}));
    EXPECT_EQ(r.s.link3.gretim(5), 0.0f);
}

TEST(SignalIndications, UncodedSignalKeepsItsStateAndUnevaluatedSignalShowsRed) {
    SignalRun r = three_phase_signal();
    r.tick(300);                 // phase 2 green
    r.s.signal.cycle(1) = -1.0f; // the next plan does not code signal 1
    r.tick(0);
    EXPECT_EQ(r.state(1), (St{2, 1}));
    EXPECT_EQ(r.shown(3), (Ind{3, 10, 1100}));

    // Signal 2 was never evaluated (its plan never coded it): its links show
    // red and do not count green.
    r.link(7, 2);
    r.slot(7, 1, 1, 111, 11111);
    r.tick(10);
    EXPECT_EQ(r.shown(7), (Ind{0, 0, 0}));
    EXPECT_EQ(r.s.link3.gretim(7), 0.0f);
}

TEST(SignalIndications, ZeroOrNegativeCycleNeverDivides) {
    SignalRun r;
    r.plan(1, 0.0f, 0.0f, {{0, 25, 30}});
    r.link(1, 1);
    r.slot(1, 1, 1, 111, 11111);
    r.s.signal.sigstat(1, ss::kPhase) = 1; // a state left from an earlier plan
    r.s.signal.sigstat(1, ss::kState) = 1;
    r.tick(123);
    EXPECT_EQ(r.state(1), (St{-1, -1}));
    EXPECT_EQ(r.shown(1), (Ind{0, 0, 0}));
}

TEST(SignalIndications, ExternalRedAndSignalNumbersBeyondTheTable) {
    SignalRun r;
    r.link(1, 1);
    r.slot(1, 1, 1, 111, 11111);
    r.s.signal.msignal = 1;
    r.s.signal.phases(1) = 2;
    r.s.signal.sigstat(1, ss::kPhase) = 1;
    r.s.signal.sigstat(1, ss::kState) = kSignalExternalRed; // as external control sets it
    setsignal2(r.s);
    EXPECT_EQ(r.shown(1), (Ind{0, 0, 0}));
    // A signal number the controller table cannot hold shows red, no crash.
    r.link(2, kMaxSignals + 1);
    r.slot(2, 1, 1, 111, 11111);
    setsignal2(r.s);
    EXPECT_EQ(r.shown(2), (Ind{0, 0, 0}));
}

// A change of what signal 1 shows, and the indication of link 2 from then.
struct Shown {
    int  t10;
    St   st;
    int  link2;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& w, std::ostream* os) {
    *os << "{" << w.t10 << ": phase " << w.st[0] << " state " << w.st[1] << ", link 2 shows "
        << w.link2 << "}";
}

// A controller that rewrites its windows while the signal runs (actuation,
// the timing optimisations, the phase choices) may cut a green that has just
// begun, lay the next green out with no clearance, or move a green on while
// its clearance shows: what the signal shows keeps each green's minimum
// (10 s) and then the clearance of its intergreen (5 s) before the next
// green. Where the windows lay out the intergreen anew, the signal shows it
// to their end, but the clearance left to the movements it ends is never
// more than its intergreen from the end of its green.
TEST(SignalIndications, RewrittenWindowsKeepTheMinimumGreenAndTheIntergreen) {
    struct Case {
        const char*        name;
        int                at;  // tick of the rewrite (0: none)
        float              cut; // new end of phase 2's green and window
        std::vector<Shown> expected;
        std::vector<Phase> windows = {};  // the rewrite, where not the cut
        float              offset = 0.0f; // the rewrite's
        int                until = 600;   // the last tick run, excluded
    };
    const Case cases[] = {
        {"the plan as written", 0, 0.0f, {{250, {1, 2}, 0}, {300, {2, 1}, 1}, {550, {2, 2}, 5}}},
        {"the offset moved on 3 s during phase 2's clearance",
         570,
         0.0f,
         {{250, {1, 2}, 0}, {300, {2, 1}, 1}, {550, {2, 2}, 5}, {630, {1, 1}, 0}},
         {{0, 25, 30}, {30, 55, 60}},
         3.0f,
         650},
        {"green cut 3 s after it began",
         330,
         33.0f,
         {{250, {1, 2}, 0},
          {300, {2, 1}, 1},
          {400, {2, 2}, 5},
          {450, {1, 1}, 0},
          {580, {1, 2}, 0}}},
        {"next green laid out with no clearance",
         420,
         42.0f,
         {{250, {1, 2}, 0},
          {300, {2, 1}, 1},
          {420, {2, 2}, 5},
          {470, {1, 1}, 0},
          {580, {1, 2}, 0}}},
    };
    for (const Case& c : cases) {
        SignalRun r;
        r.plan(1, 60.0f, 0.0f, {{0, 25, 30}, {30, 55, 60}});
        for (int p = 1; p <= 2; ++p) {
            r.s.signal.mingrn(1, p, 1) = 10.0f;
            r.s.signal.intgrn(1, p) = 5.0f;
        }
        r.link(1, 1);
        r.slot(1, 1, 1, 111, 11111);
        r.link(2, 1);
        r.slot(2, 1, 2, 111, 11111);
        std::vector<Shown> seen;
        for (int t10 = 250; t10 < c.until; ++t10) {
            if (t10 == c.at && !c.windows.empty())
                r.plan(1, 60.0f, c.offset, c.windows);
            else if (t10 == c.at) // phase 2 ends at once, phase 1 green follows
                r.plan(1, 60.0f, 0.0f, {{c.cut, 58, 60}, {30, c.cut, c.cut}});
            r.tick(t10);
            float left = 0.0f;
            int   began = 0;
            if (clearance_left(r.s, 1, t10, left, began) && began >= 0) {
                EXPECT_LE(left + static_cast<float>(t10 - began) / 10.0f, 5.0f + 1e-3f)
                    << c.name << " at " << t10 << ": the clearance outruns its intergreen";
            }
            const Shown now{t10, r.state(1), r.shown(2)[0]};
            if (seen.empty() || seen.back().st != now.st || seen.back().link2 != now.link2)
                seen.push_back(now);
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
