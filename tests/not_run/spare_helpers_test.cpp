// The platoon model's state derivative, which no step of a run calls (the
// link-name and candidate-list helpers are tested beside the code they
// mirror: tests/network/link_test.cpp, tests/routing/trees_test.cpp).
#include "core/not_run/spare_helpers.h"

#include <gtest/gtest.h>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

TEST(SpareHelpers, VehMotionIsPositionRateThenSpeedRate) {
    struct Case {
        float x, v, a;
    } const cases[] = {{120.0f, 13.5f, -2.25f}, {0.0f, 0.0f, 1.5f}, {-4.0f, 27.0f, 0.0f}};
    for (const Case& c : cases) {
        float dx = -1.0f, dv = -1.0f;
        veh_motion(c.x, c.v, c.a, dx, dv);
        EXPECT_EQ(dx, c.v) << c.x; // the position changes at the speed,
        EXPECT_EQ(dv, c.a) << c.x; // the speed at the acceleration; x plays no part
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
