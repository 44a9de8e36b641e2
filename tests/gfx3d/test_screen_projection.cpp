#include <gtest/gtest.h>

#include "gfx3d/screen_projection.h"

using namespace corvane;

namespace {

ProjectionState Identity320() {
    ProjectionState s;
    s.viewport[2] = 320;
    s.viewport[3] = 240;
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

TEST(ScreenProjection, YIsTheViewportHeightLessTheGlWindowY) {
    // A 100 x 80 viewport whose bottom-left corner is GL (20, 30): its top edge is GL
    // row 110, its bottom edge GL row 30; the answers are 80 less those.
    ProjectionState s = Identity320();
    s.viewport[0] = 20, s.viewport[1] = 30, s.viewport[2] = 100, s.viewport[3] = 80;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(ProjectWith(s, -1, 1, 0, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 20);
    EXPECT_FLOAT_EQ(y, -30);
    ASSERT_EQ(ProjectWith(s, 1, -1, 0, &x, &y, &z), 1);
    EXPECT_FLOAT_EQ(x, 120);
    EXPECT_FLOAT_EQ(y, 50);
    // And back: unprojection takes GL's y, which is vh - y (not vh - 1 - y).
    float px = 0, py = 0, pz = 0;
    ASSERT_EQ(UnprojectWith(s, x, 80 - y, z, &px, &py, &pz), 1);
    EXPECT_NEAR(px, 1, 1e-5);
    EXPECT_NEAR(py, -1, 1e-5);
    EXPECT_NEAR(pz, 0, 1e-5);
}

TEST(ScreenProjection, ASingularProductUnprojectsThroughTheIdentity) {
    ProjectionState zero;  // both matrices zero
    zero.viewport[2] = 320;
    zero.viewport[3] = 240;
    const struct {
        float sx, sy, sz, x, y, z;
    } cases[] = {{160, 120, 0.5f, 0, 0, 0}, {320, 240, 1, 1, 1, 1}, {0, 60, 0.25f, -1, -0.5f, -0.5f}};
    for (const auto& c : cases) {
        float x = 7, y = 8, z = 9;
        ASSERT_EQ(UnprojectWith(zero, c.sx, c.sy, c.sz, &x, &y, &z), 1) << c.sx;
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(z, c.z);
    }
}

TEST(ScreenProjection, FailuresLeaveTheOutputsAlone) {
    ProjectionState s = Identity320();
    s.projection[15] = 0;  // w = z: points in the plane z = 0 have none
    float x = 7, y = 8, z = 9;
    EXPECT_EQ(ProjectWith(s, 1, 2, 0, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
    // A point at infinity: w = 0 after unprojection.
    ProjectionState flat = Identity320();
    flat.modelview[10] = flat.modelview[15] = 0;  // z and w swapped: the window centre at
    flat.modelview[11] = flat.modelview[14] = 1;  // depth 0.5, (0, 0, 0, 1), goes to w = 0
    EXPECT_EQ(UnprojectWith(flat, 160, 120, 0.5f, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(z, 9);
}

}  // namespace
