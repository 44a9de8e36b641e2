// FixedGL context and render state.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "tests/platform/handheld/swr/fixed_gl_fixture.h"

namespace corvane {
namespace {

using swr_test::FixedGLTest;

// Compared with the defaulted == and printed by the operator<< below, so a mismatch shows both
// rectangles.
struct ClipRect {
    std::int32_t minX, minY, maxX, maxY;
    bool operator==(const ClipRect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ClipRect& r) {
    return os << "(" << r.minX << "," << r.minY << ")-(" << r.maxX << "," << r.maxY << ")";
}

// Reads the global context's rasterizer, which Viewport, SetRenderBuffers and InitContext all
// update.
ClipRect CurrentClip() {
    const auto& r = fixedGLState.rasterizer;
    return {r.clipMinX, r.clipMinY, r.clipMaxX, r.clipMaxY};
}

// Empty when either axis has max at or below min.
bool ClipIsEmpty() {
    const ClipRect c = CurrentClip();
    return c.maxX <= c.minX || c.maxY <= c.minY;
}

TEST(FixedGLState, ConstructionValues) {
    // A fresh object rather than the global, which other tests change. Its pipeline is wired to
    // this object's own rasterizer, combined matrix and light array, and every matrix starts all
    // zero, not identity.
    const auto s = std::make_unique<FixedGLState>();
    EXPECT_EQ(s->depthBuffer, nullptr);
    EXPECT_EQ(s->colourBuffer, nullptr);
    EXPECT_EQ(s->pitch, 0);
    EXPECT_EQ(s->rasterizer.perspectiveSpanEnable, 1);
    EXPECT_EQ(s->rasterizer.triangleRoutine, nullptr);
    EXPECT_EQ(s->pipeline.rasterizer, &s->rasterizer);
    EXPECT_EQ(s->pipeline.transform, &s->combined);
    EXPECT_EQ(s->pipeline.lightDirection, s->lightDirection);
    EXPECT_EQ(s->pipeline.cullMode, 2);
    EXPECT_EQ(s->pipeline.depthCentre, 0x1FFFFFFF);
    EXPECT_EQ(s->pipeline.depthHalfRange, 0x1FFFFFFF);
    EXPECT_EQ(s->pipeline.drawRoutine, nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s->projection.m[i], 0);
        EXPECT_EQ(s->combined.m[i], 0);
        for (const FixedMatrix& m : s->modelviewStack) EXPECT_EQ(m.m[i], 0);
    }
    for (std::int32_t l : s->lightDirection) EXPECT_EQ(l, 0);
    EXPECT_EQ(s->lightingEnabled, 0);
    EXPECT_EQ(s->depthTestEnabled, 0);
    EXPECT_EQ(s->stackDepth, 0);
    EXPECT_EQ(s->listBeingBuilt, 0);
    EXPECT_EQ(s->batchLists.data, nullptr);
    EXPECT_EQ(s->batchLists.count, 0);
    EXPECT_EQ(s->batchLists.capacity, 0);
    EXPECT_EQ(s->batchLists.growthStep, 128);
    EXPECT_EQ(s->batchLists.initialCapacity, 512);
    EXPECT_EQ(s->texturePixels, nullptr);
    EXPECT_EQ(s->colourKey, 0);
    EXPECT_EQ(s->colourKeyEnabled, 0);
    EXPECT_EQ(s->textureWidth, 0);
    EXPECT_EQ(s->textureHeight, 0);
}

TEST(FixedGLState, GlobalPipelineDrawsThroughTheGlobalRasterizer) {
    EXPECT_EQ(fixedGLState.pipeline.rasterizer, &fixedGLState.rasterizer);
    EXPECT_EQ(fixedGLState.pipeline.transform, &fixedGLState.combined);
}

// A fresh process, so the record is as static initialisation left it.
TEST(FixedGLStateDeathTest, EverythingIsSafeBeforeInitContext) {
    // Every state call must run with no buffers. The child exits 0 only if the clip was empty
    // after Viewport and is still empty at the end, and listBeingBuilt is still 0, which
    // InitContext would change to -1. PopMatrix is called once more than PushMatrix.
    EXPECT_EXIT(
        {
            FixedGL::Viewport(0, 0, 320, 240);
            const bool emptyAfterViewport = ClipIsEmpty();
            FixedGL::SetRenderBuffers(nullptr, nullptr);
            FixedGL::SetDepthTest(1);
            FixedGL::CullFace(FixedGL::Back);
            FixedGL::SetColourKey(0x1234, 1);
            FixedGL::BindTexture(nullptr, 0, 0);
            FixedGL::LoadIdentity();
            FixedGL::PushMatrix();
            FixedGL::PopMatrix();
            FixedGL::PopMatrix();
            FixedGL::Ortho(0, 320, 240, 0, -1.0f, 1.0f);
            FixedGL::Perspective(60, 1.3f, 1, 100);
            FixedGL::LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
            const bool listNotReset = fixedGLState.listBeingBuilt == 0;
            std::exit(emptyAfterViewport && ClipIsEmpty() && listNotReset ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FixedGLTest, InitContextSetsTheContextState) {
    FixedGLState& s = fixedGLState;
    // Fields are preset to values InitContext must change, so each check below sees a write.
    s.colourKey = 0x1234;
    s.colourKeyEnabled = 0;
    s.listBeingBuilt = 7;
    s.depthTestEnabled = 1;
    s.rasterizer.perspectiveSpanEnable = 1;
    FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
    EXPECT_EQ(s.colourKey, 0xF810);
    EXPECT_EQ(s.colourKeyEnabled, 1);
    EXPECT_EQ(s.listBeingBuilt, -1);
    EXPECT_EQ(s.depthTestEnabled, 0);
    EXPECT_EQ(s.colourBuffer, colour.data());
    EXPECT_EQ(s.depthBuffer, depth.data());
    EXPECT_EQ(s.pitch, kWidth);
    EXPECT_EQ(s.rasterizer.perspectiveSpanEnable, 0);
}

TEST_F(FixedGLTest, SecondInitContextDestroysTheListsAndKeepsTheRest) {
    FixedGLState& s = fixedGLState;
    // Lists with storage of their own, as recording would leave them.
    ASSERT_TRUE(s.batchLists.Reserve(3));
    s.batchLists.count = 3;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.batchLists.data[i].vertices.Append(BatchVertex{}));
        ASSERT_TRUE(s.batchLists.data[i].indices.Append(i));
    }
    std::uint16_t texels[4] = {};
    FixedGL::BindTexture(texels, 2, 2);
    FixedGL::Viewport(10, 20, 100, 50);
    FixedGL::CullFace(FixedGL::Back);
    FixedGL::Ortho(0, 320, 240, 0, -1.0f, 1.0f);
    const std::int32_t projection0 = s.projection.m[0];
    FixedGL::SetColourKey(0x0001, 0);
    FixedGL::SetDepthTest(1);

    FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
    EXPECT_EQ(s.batchLists.data, nullptr);
    EXPECT_EQ(s.batchLists.count, 0);
    EXPECT_EQ(s.batchLists.capacity, 0);
    EXPECT_EQ(s.colourKey, 0xF810);
    EXPECT_EQ(s.colourKeyEnabled, 1);
    EXPECT_EQ(s.depthTestEnabled, 0);
    // Kept: matrices, texture binding, viewport and clip rectangle, cull mode.
    EXPECT_EQ(s.projection.m[0], projection0);
    EXPECT_EQ(s.texturePixels, texels);
    EXPECT_EQ(s.textureWidth, 2);
    EXPECT_EQ(CurrentClip(), (ClipRect{10, 20, 110, 70}));
    EXPECT_EQ(s.pipeline.viewportHalfWidth, 50);
    EXPECT_EQ(s.pipeline.cullMode, 1);
}

TEST_F(FixedGLTest, SetDepthTestStoresAFlag) {
    // Any nonzero input, negative ones included, is stored as 1.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{2, 1}, {0, 0}, {1, 1}, {-1, 1}, {INT32_MIN, 1}};
    for (const auto& [in, out] : cases) {
        FixedGL::SetDepthTest(in);
        EXPECT_EQ(fixedGLState.depthTestEnabled, out) << in;
    }
}

TEST_F(FixedGLTest, CullFaceMapsOnlyTheTwoFaceConstants) {
    // Only 1028 and 1029 map to nonzero modes, 2 and 1; neighbouring and other values give 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1028, 2}, {1029, 1}, {0, 0},    {1, 0},
                                                           {-1, 0},   {1027, 0}, {1030, 0}, {1032, 0}};
    for (const auto& [face, mode] : cases) {
        // Preset to 99 so each call must overwrite the mode, even with 0.
        fixedGLState.pipeline.cullMode = 99;
        FixedGL::CullFace(face);
        EXPECT_EQ(fixedGLState.pipeline.cullMode, mode) << face;
    }
}

TEST_F(FixedGLTest, SetColourKeyStoresTheEnableByteUnchanged) {
    // Unlike SetDepthTest, the enable is not reduced to 0 or 1: 7 stays 7.
    FixedGL::SetColourKey(0xABCD, 7);
    EXPECT_EQ(fixedGLState.colourKey, 0xABCD);
    EXPECT_EQ(fixedGLState.colourKeyEnabled, 7);
    FixedGL::SetColourKey(0xF810, 0);
    EXPECT_EQ(fixedGLState.colourKeyEnabled, 0);
}

TEST_F(FixedGLTest, BindTextureWithoutTexelsUnbinds) {
    std::uint16_t texels[16] = {};
    struct Case {
        std::uint16_t* pixels;
        std::int32_t w, h;
        bool bound;
    };
    // A null pointer, or a width or height at or below zero, unbinds and leaves the pointer and
    // both sizes zero.
    const Case cases[] = {
        {texels, 4, 4, true}, {nullptr, 0, 0, false}, {texels, 0, 4, false},
        {texels, 4, 0, false}, {texels, -4, 4, false}, {nullptr, 4, 4, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid 4 x 4 binding, so an unbinding case must clear it.
        FixedGL::BindTexture(texels, 4, 4);
        FixedGL::BindTexture(c.pixels, c.w, c.h);
        if (c.bound) {
            EXPECT_EQ(fixedGLState.texturePixels, c.pixels);
            EXPECT_EQ(fixedGLState.textureWidth, c.w);
            EXPECT_EQ(fixedGLState.textureHeight, c.h);
        } else {
            EXPECT_EQ(fixedGLState.texturePixels, nullptr) << c.w << "x" << c.h;
            EXPECT_EQ(fixedGLState.textureWidth, 0);
            EXPECT_EQ(fixedGLState.textureHeight, 0);
        }
    }
}

// The clip is the rectangle bounded to the 320 x 240 buffers, while the pipeline's mapping uses
// the rectangle unbounded. For (-10, -20, 100, 50) the clip is 0, 0 to 90, 30, yet the centre is
// (-10 + 50, -20 + 25) in 16.16.
TEST_F(FixedGLTest, ViewportSetsTheMappingAndAClipRectInsideTheBuffers) {
    struct Case {
        std::int32_t x, y, w, h;
        ClipRect clip;
    };
    const Case cases[] = {
        {-10, -20, 100, 50, {0, 0, 90, 30}},
        {0, 0, 320, 240, {0, 0, 320, 240}},
        {5, 5, 0, 100, {5, 5, 5, 105}},  // width 0: empty
        {-10, -10, 100, 100, {0, 0, 90, 90}},
        {50, 50, 400, 400, {50, 50, 320, 240}},   // larger than the screen
        {0, 0, 640, 480, {0, 0, 320, 240}},
        {330, 10, 20, 20, {320, 10, 320, 30}},    // wholly right of the screen
        {10, -500, 20, 20, {10, 0, 30, 0}},       // wholly above
    };
    for (const Case& c : cases) {
        FixedGL::Viewport(c.x, c.y, c.w, c.h);
        EXPECT_EQ(CurrentClip(), c.clip) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // The pipeline maps the rectangle as given.
        EXPECT_EQ(fixedGLState.pipeline.viewportCentreX, (c.x + c.w / 2) * 65536);
        EXPECT_EQ(fixedGLState.pipeline.viewportCentreY, (c.y + c.h / 2) * 65536);
        EXPECT_EQ(fixedGLState.pipeline.viewportHalfWidth, c.w / 2);
        EXPECT_EQ(fixedGLState.pipeline.viewportHalfHeight, c.h / 2);
    }
}

// SetRenderBuffers swaps only the pointers; pitch and the viewport rectangle stay.
TEST_F(FixedGLTest, SetRenderBuffersKeepsPitchAndClip) {
    std::vector<std::uint16_t> colour2(kWidth * kHeight), depth2(kWidth * kHeight);
    FixedGL::Viewport(0, 0, 320, 240);
    FixedGL::SetRenderBuffers(colour2.data(), depth2.data());
    EXPECT_EQ(fixedGLState.colourBuffer, colour2.data());
    EXPECT_EQ(fixedGLState.depthBuffer, depth2.data());
    EXPECT_EQ(fixedGLState.pitch, kWidth);
    EXPECT_EQ(CurrentClip(), (ClipRect{0, 0, 320, 240}));

    // Without buffers nothing can be drawn; with them back the clip returns.
    FixedGL::SetRenderBuffers(nullptr, depth2.data());
    EXPECT_TRUE(ClipIsEmpty());
    FixedGL::SetRenderBuffers(colour.data(), depth.data());
    EXPECT_EQ(CurrentClip(), (ClipRect{0, 0, 320, 240}));
}

TEST_F(FixedGLTest, ClipFollowsTheBuffersOfTheLatestContext) {
    // The clip is bounded to 0, 0 to 320, 240, but the requested rectangle itself is kept, as the
    // contexts below bound it again.
    FixedGL::Viewport(-10, 0, 400, 400);
    EXPECT_EQ(CurrentClip(), (ClipRect{0, 0, 320, 240}));
    // A smaller context bounds the existing rectangle again.
    std::vector<std::uint16_t> small(100 * 50), smallDepth(100 * 50);
    // Bounded again, now to the 100 x 50 buffers of the new context.
    FixedGL::InitContext(small.data(), smallDepth.data(), 100, 50);
    EXPECT_EQ(CurrentClip(), (ClipRect{0, 0, 100, 50}));
    // The clip is back to 0, 0 to 320, 240, which needs the -10, 0, 400 x 400 request to have been
    // kept.
    FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
    EXPECT_EQ(CurrentClip(), (ClipRect{0, 0, 320, 240}));
    // A context without a size draws nothing.
    FixedGL::InitContext(colour.data(), depth.data(), -320, 240);
    EXPECT_TRUE(ClipIsEmpty());
}

// A context with null buffers and zero size leaves the viewport's clip empty. The next InitContext
// bounds the same rectangle to the real buffers.
TEST_F(FixedGLTest, ViewportBeforeTheContextTakesEffectWithIt) {
    FixedGL::InitContext(nullptr, nullptr, 0, 0);
    FixedGL::Viewport(0, 0, 200, 100);
    EXPECT_TRUE(ClipIsEmpty());
    FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
    EXPECT_EQ(CurrentClip(), (ClipRect{0, 0, 200, 100}));
}

}  // namespace
}  // namespace corvane
