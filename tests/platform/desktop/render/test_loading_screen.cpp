// Start-up shows "Loading..." centred in the default font for one frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_faults.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/support/runtime_fixture.h"

namespace corvane {
namespace {

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        glintmaze_test::UseGameProjectSettings();
        ASSERT_EQ(::chdir("/"), 0);
    }
    void TearDown() override { ShutdownRuntime(); }
};

TEST_F(LoadingScreenTest, LoadingIsDrawnCentredInTheBuiltInFont) {
    // Start-up ends the "Loading..." frame, which waits while the window is inactive;
    // other programs on the test display take the focus at will, and a debug run
    // never pauses.
    runtime.debugRun = 1;
    ::testing::internal::CaptureStdout();
    InitRuntime("", 1, "Glintmaze");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Init OK\n");
    runtime.debugRun = 0;
    OpenGLHalcyon* r = runtime.renderer;
    ASSERT_NE(r, nullptr);

    // No "smalfont.bmp" beside the test program: font 0 is the built-in 128 x 64 font.
    EXPECT_EQ(runtime.currentFont, 0);
    const SpriteSlot& font = r->sprites[kFirstFontSprite];
    EXPECT_EQ(font.imageWidth, 128);
    EXPECT_EQ(font.imageHeight, 64);
    EXPECT_NE(font.texture, 0u);

    // Ten characters of 8 x 8 at ((320 - 80) / 2, (240 - 8) / 2).
    ASSERT_EQ(r->backend->textVertices.count, 40);
    const TextVertex& topLeft = r->backend->textVertices[3];
    EXPECT_EQ(topLeft.x, 120.0f);
    EXPECT_EQ(topLeft.y, 116.0f);
    const TextVertex& lastBottomRight = r->backend->textVertices[37];
    EXPECT_EQ(lastBottomRight.x, 200.0f);
    EXPECT_EQ(lastBottomRight.y, 124.0f);
    // The first glyph is 'L' (code 76: column 12, row 4 of 8).
    EXPECT_FLOAT_EQ(topLeft.u, 12 * 0.0625f);
    EXPECT_FLOAT_EQ(topLeft.v, (7 - 4) * 0.125f + 0.125f);
    // The frame that showed it has ended: the screen is cleared and in its 2D state.
    EXPECT_EQ(r->currentTarget, -1);
    EXPECT_EQ(r->drawAlpha, 1.0f);
    EXPECT_EQ(r->backend->backgrounds[0].tileColumns, 0);
}

}  // namespace
}  // namespace corvane
