// Relative angles and turn directions of a movement from one link into the
// next, from the two headings.
#include "movement/movement_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_movement::lines_of;
using testing_movement::MoveRun;

// Each case holds one expected result. rel is 180 plus the heading change, folded into (0, 360],
// so a heading of 0 followed by 100 gives 180 + 100 = 280.
struct TurnCase {
    float from, to; // headings, degrees
    float rel;      // relative angle, 180 = straight on
    int   dir;      // 1 left, 2 through, 3 right
};

TEST(TurnGeometry, RelativeAngleAndDirectionFromTheHeadings) {
    // Through covers rel from 135 to 225 inclusive. 225.01 counts as left and 134.9 as right, and
    // 90 followed by 270 yields 360, not 0.
    const std::vector<TurnCase> cases = {
        {10, 350, 160, 2}, {350, 10, 200, 2},       {0, 100, 280, 1}, {0, 270, 90, 3},
        {0, 45, 225, 2},   {0, 45.01f, 225.01f, 1}, {0, 315, 135, 2}, {0, 314.9f, 134.9f, 3},
        {90, 90, 180, 2},  {90, 270, 360, 1},       {270, 0, 270, 1}, {359, 0, 181, 2},
    };
    MoveRun r;
    auto&   s = r.s;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        s.graph1.ang(1) = c.from;
        s.graph1.ang(2) = c.to;
        float rel = 0.0f;
        int   dir = 0;
        // The second argument bounds the next link number, and kMaxLinks lets link 2 pass.
        turn_ang(s, kMaxLinks, s.graph1.ang, 1, 2, rel, dir);
        EXPECT_NEAR(rel, c.rel, 1e-3f);
        EXPECT_EQ(dir, c.dir);
        float rel2 = 0.0f;
        // crelang2 must match turn_ang exactly, not just within the tolerance.
        crelang2(s, c.from, c.to, rel2);
        EXPECT_EQ(rel2, rel);
        int typ = 0;
        // With 45, turntype's boundaries fall on the same cases. Its argument 2 leaves the log
        // empty, unlike the 1 used in the trace test.
        turntype(s, 1, 2, typ, 2, 45);
        EXPECT_EQ(typ, c.dir) << "turntype and turn_ang classify alike";
    }
    EXPECT_EQ(r.log(), "");
}

TEST(TurnGeometry, Crelang1GivesTheHeadingChangeInZeroTo360) {
    // crelang1 gives to minus from, modulo 360, with no change shown as 360. For example, 90 to 0
    // gives 270, and 350 to 10 gives 20.
    const std::vector<TurnCase> cases = {
        {10, 10, 360, 0}, {0, 90, 90, 0}, {90, 0, 270, 0}, {350, 10, 20, 0}, {10, 350, 340, 0}};
    MoveRun r;
    for (const auto& c : cases) {
        float a = 0.0f;
        crelang1(r.s, c.from, c.to, a);
        EXPECT_NEAR(a, c.rel, 1e-3f) << c.from << " -> " << c.to;
    }
}

TEST(TurnGeometry, NoNextLinkIsStraightOn) {
    MoveRun r;
    r.s.graph1.ang(1) = 37.0f;
    // A next link of zero, a negative next link or kNextUnknown each give straight on, and nothing
    // is logged.
    for (int ldest : {0, -1, kNextUnknown}) {
        float rel = -1.0f;
        int   dir = -1;
        turn_ang(r.s, kMaxLinks, r.s.graph1.ang, 1, ldest, rel, dir);
        EXPECT_EQ(rel, 180.0f) << ldest;
        EXPECT_EQ(dir, 2) << ldest;
    }
    EXPECT_EQ(r.log(), "");
}

TEST(TurnGeometry, ALinkBeyondTheTableIsReportedAndTakenAsStraightOn) {
    MoveRun r;
    r.s.graph1.ang(3) = 90.0f;
    float rel = -1.0f;
    int   dir = -1;
    // Link 11 exceeds the bound of 10, so two error lines are written and the result falls back to
    // straight on.
    turn_ang(r.s, 10, r.s.graph1.ang, 3, 11, rel, dir);
    EXPECT_EQ(rel, 180.0f);
    EXPECT_EQ(dir, 2);
    EXPECT_EQ(lines_of(r.log()), (std::vector<std::string>{
                                     "  Error detected:  from nl=           3  ldest=          11",
                                     std::string(18, ' ') + " this exceeds maximum=          10"}));
}

TEST(TurnGeometry, TurntypeTraceOnRequest) {
    MoveRun r;
    r.s.graph1.ang(4) = 0.0f;
    r.s.graph1.ang(9) = 100.0f;
    int typ = 0;
    // Headings 0 and 100 give rel 280, which is a left turn. Mode 1 writes four lines, and the
    // third of them is not checked.
    turntype(r.s, 4, 9, typ, 1, 45);
    EXPECT_EQ(typ, 1);
    const auto ls = lines_of(r.log());
    ASSERT_EQ(ls.size(), 4u);
    EXPECT_EQ(ls[0], "   ");
    EXPECT_EQ(ls[1], "  link in ot                4           9");
    EXPECT_EQ(ls[3], "  turn type                 1");
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
