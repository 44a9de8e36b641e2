#include <gtest/gtest.h>

#include "gfx3d/screen_projection.h"

using namespace corvane;

namespace {

ProjectionState Identity320() {
    ProjectionState s;
    s.viewport[2] = 320;
    s.viewport[3] = 240;
    s.screenHeight = 240;
    for (int i = 0; i < 4; ++i) s.projection[i * 5] = s.modelview[i * 5] = 1;
    return s;
}

TEST(ScreenProjection, IdentityMapsTheCubeOntoTheViewport) {
    const ProjectionState s = Identity320();
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(ProjectWith(s, 0, 0, 0, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 160);
    EXPECT_FLOAT_EQ(y, 120);
    EXPECT_FLOAT_EQ(z, 0.5f);
    ASSERT_EQ(ProjectWith(s, 1, 1, 1, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 320);
    EXPECT_FLOAT_EQ(y, 0);  // y counts down from the top
    EXPECT_FLOAT_EQ(z, 1);
}

TEST(ScreenProjection, PartialViewportAnswersWindowCoordinates) {
    // A 100 x 80 viewport whose bottom-left corner is GL (20, 30) in a 240-high screen:
    // its top edge is window row 240 - 110 = 130.
    ProjectionState s = Identity320();
    s.viewport[0] = 20, s.viewport[1] = 30, s.viewport[2] = 100, s.viewport[3] = 80;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(ProjectWith(s, -1, 1, 0, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 20);
    EXPECT_FLOAT_EQ(y, 130);
    ASSERT_EQ(ProjectWith(s, 1, -1, 0, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 120);
    EXPECT_FLOAT_EQ(y, 210);
    // And back: unprojection takes GL's upward y.
    float px = 0, py = 0, pz = 0;
    ASSERT_EQ(UnprojectWith(s, x, 240 - y, z, &px, &py, &pz), 1);
    EXPECT_NEAR(px, 1, 1e-5);
    EXPECT_NEAR(py, -1, 1e-5);
    EXPECT_NEAR(pz, 0, 1e-5);
}

TEST(ScreenProjection, FailuresLeaveTheOutputsAlone) {
    ProjectionState s = Identity320();
    s.projection[15] = 0;  // w = z: points in the plane z = 0 have none
    float x = 7, y = 8, z = 9;
    EXPECT_EQ(ProjectWith(s, 1, 2, 0, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
    // Both matrices zero: no inverse, no answer.
    ProjectionState zero;
    zero.viewport[2] = 320;
    zero.viewport[3] = 240;
    EXPECT_EQ(UnprojectWith(zero, 160, 120, 0.5f, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(z, 9);
}

}  // namespace
