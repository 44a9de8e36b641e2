// The layer's state driving its own pipeline: the 2D and 3D set-ups of the
// handheld renderer end to end, up to the rasterizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "tests/platform/handheld/swr/fixed_gl_fixture.h"
#include "tests/platform/handheld/swr/recording_rasterizer.h"

namespace corvane {
namespace {

class FixedGLPipelineTest : public swr_test::FixedGLTest {
protected:
    swr_test::RecordingRasterizer raster;
    std::vector<BatchVertex> vertices;

    void SetUp() override {
        FixedGLTest::SetUp();
        fixedGLState.pipeline.rasterizer = &raster;
    }

    BatchVertex At(float x, float y, float z = 0) {
        BatchVertex v{};
        v.x = FloatToFixed(x);
        v.y = FloatToFixed(y);
        v.z = FloatToFixed(z);
        return v;
    }

    // What a batch does before its triangles: routine, stream, combined matrix.
    void Draw(std::vector<std::int32_t> indices) {
        FixedGLState& s = fixedGLState;
        s.pipeline.SelectDrawRoutine<0>();
        s.pipeline.SetStream(0, sizeof(BatchVertex), vertices.data());
        s.combined = MultiplyMatrices(s.projection, s.modelviewStack[s.stackDepth]);
        for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) s.pipeline.DrawTriangles(3, &indices[i]);
    }
};

TEST_F(FixedGLPipelineTest, TwoDimensionalSetUpMapsWorldUnitsToPixels) {
    FixedGL::CullFace(FixedGL::Front);
    FixedGL::LoadIdentity();
    FixedGL::SetDepthTest(0);
    FixedGL::Viewport(0, 0, 320, 240);
    FixedGL::Ortho(0, 320, 240, 0, -1.0f, 1.0f);
    // Counter-clockwise as seen on the screen (y down): drawn under CullFace(Front).
    vertices = {At(0, 0), At(0, 100), At(100, 0), At(320, 240)};
    Draw({0, 1, 2});
    ASSERT_EQ(raster.triangles.size(), 1u);
    const swr_test::RecordedTriangle t = raster.triangles[0];
    EXPECT_EQ(t.vertices[0].x, 0);
    EXPECT_EQ(t.vertices[0].y, 0);
    EXPECT_NEAR(t.vertices[1].y, 100 * 16, 16);
    EXPECT_NEAR(t.vertices[2].x, 100 * 16, 16);

    // The same triangle clockwise on the screen is removed.
    raster.triangles.clear();
    Draw({0, 2, 1});
    EXPECT_TRUE(raster.triangles.empty());
    // CullFace(Back) keeps it (handed over counter-clockwise) and drops the first.
    FixedGL::CullFace(FixedGL::Back);
    Draw({0, 2, 1, 0, 1, 2});
    ASSERT_EQ(raster.triangles.size(), 1u);
    // Handed over reversed: (0, 100) first.
    EXPECT_EQ(raster.triangles[0].vertices[0].x, t.vertices[1].x);
    EXPECT_EQ(raster.triangles[0].vertices[0].y, t.vertices[1].y);
    // No culling draws both.
    FixedGL::CullFace(0);
    raster.triangles.clear();
    Draw({0, 2, 1, 0, 1, 2});
    EXPECT_EQ(raster.triangles.size(), 2u);
}

TEST_F(FixedGLPipelineTest, OffsetViewportMovesTheMappingButNotTheClip) {
    FixedGL::CullFace(0);
    FixedGL::LoadIdentity();
    FixedGL::Viewport(-10, -20, 100, 50);
    FixedGL::Ortho(0, 100, 50, 0, -1.0f, 1.0f);
    vertices = {At(10, 20), At(10, 30), At(20, 20)};
    Draw({0, 1, 2});
    ASSERT_EQ(raster.triangles.size(), 1u);
    // World (10, 20) lands on screen pixel (0, 0).
    EXPECT_NEAR(raster.triangles[0].vertices[0].x, 0, 2);
    EXPECT_NEAR(raster.triangles[0].vertices[0].y, 0, 2);
    EXPECT_EQ(fixedGLState.rasterizer.clipMaxX, 90);
    EXPECT_EQ(fixedGLState.rasterizer.clipMaxY, 30);
}

TEST_F(FixedGLPipelineTest, PerspectiveMapsNearToDepthZeroAndFarToTheEnd) {
    FixedGL::CullFace(0);
    FixedGL::Viewport(0, 0, 320, 240);
    FixedGL::Perspective(60.0f, 320.0f / 240.0f, 1.0f, 100.0f);
    FixedGL::SetDepthTest(1);
    FixedGL::LookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    vertices = {At(-0.1f, -0.1f, -1), At(0.1f, -0.1f, -1), At(0, 0.1f, -1),
                At(-10, -10, -99.9f), At(10, -10, -99.9f), At(0, 10, -99.9f),
                At(-1, -1, -0.5f), At(1, -1, -0.5f), At(0, 1, -0.5f)};
    Draw({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // The third triangle lies in front of the near plane and is clipped away.
    ASSERT_EQ(raster.triangles.size(), 2u);
    for (const ClipVertex& v : raster.triangles[0].vertices) EXPECT_EQ(v.z >> 16, 0);
    for (const ClipVertex& v : raster.triangles[1].vertices) {
        EXPECT_GE(v.z >> 16, 0x3FE0);
        EXPECT_LE(v.z >> 16, 0x3FFF);
    }
    // The centre of the view is the centre of the screen.
    EXPECT_NEAR(raster.triangles[0].vertices[0].x + raster.triangles[0].vertices[1].x, 2 * 2560, 32);
}

TEST_F(FixedGLPipelineTest, PushMultiplyPopBracketsAnObject) {
    FixedGL::CullFace(0);
    FixedGL::Viewport(0, 0, 320, 240);
    FixedGL::Ortho(0, 320, 240, 0, -1.0f, 1.0f);
    FixedGL::LoadIdentity();
    vertices = {At(0, 0), At(0, 10), At(10, 0)};
    FixedGL::PushMatrix();
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 50, 0, 1};
    FixedGL::MultMatrix(move);
    Draw({0, 1, 2});
    FixedGL::PopMatrix();
    Draw({0, 1, 2});
    ASSERT_EQ(raster.triangles.size(), 2u);
    EXPECT_NEAR(raster.triangles[0].vertices[0].x, 100 * 16, 16);
    EXPECT_NEAR(raster.triangles[0].vertices[0].y, 50 * 16, 16);
    EXPECT_EQ(raster.triangles[1].vertices[0].x, 0);
}

}  // namespace
}  // namespace corvane
