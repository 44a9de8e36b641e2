// Off-screen targets by both methods: framebuffer objects, and the copy method on
// the screen's corner (forced by the "nofbo" fault switch). Drawing into a target
// is read back inside it and, once it is left, from the sprite drawn on the screen.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/offscreen.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/host/host_faults.h"
#include "tests/support/draw_fixture.h"

namespace corvane {
namespace {

using testing_support::DrawTest;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::kYellow;

class OffscreenTest : public DrawTest, public ::testing::WithParamInterface<bool> {
protected:
    void BeforeDisplay() override { host::Faults().noFramebufferObjects = !GetParam(); }
    bool Fbo() const { return GetParam(); }
    // The size of a sprite's texture as GL holds it.
    void TextureSize(std::int32_t sprite, GLint& w, GLint& h) {
        glBindTexture(GL_TEXTURE_2D, renderer->sprites[sprite].texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    }
};

TEST_P(OffscreenTest, CreateMakesATransparentPowerOfTwoPicture) {
    renderer->CreateOffscreen(3, 10, 100, 50);
    const SpriteSlot& s = renderer->sprites[10];
    EXPECT_EQ(s.imageWidth, 100);
    EXPECT_EQ(s.imageHeight, 50);
    EXPECT_EQ(s.textureWidth, 128);
    EXPECT_EQ(s.textureHeight, 64);
    GLint w = 0, h = 0;
    TextureSize(10, w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(renderer->targets[3].sprite, 10);
    const TargetFramebuffer& t = renderer->backend->framebuffers[3];
    if (Fbo()) {
        EXPECT_EQ(t.width, 128);
        EXPECT_EQ(t.height, 64);
        EXPECT_NE(t.framebuffer, 0u);
        EXPECT_NE(t.depthRenderbuffer, 0u);
    } else {
        EXPECT_EQ(t.width | t.height | static_cast<std::int32_t>(t.framebuffer), 0);
    }
    // Nothing of the new picture is opaque: drawn over white it changes nothing.
    FillScreen(kWhite);
    renderer->DrawSpriteAt(10, 0, 0);
    EXPECT_EQ(CountOther(0, 0, 128, 64, kWhite), 0);
}

TEST_P(OffscreenTest, DrawingLandsInTheSpriteAndTheScreenIsKept) {
    FillScreen(kBlue);
    renderer->CreateOffscreen(3, 10, 100, 50);
    renderer->SelectOffscreen(3);
    EXPECT_EQ(renderer->currentTarget, 3);
    EXPECT_EQ(DrawingIntoFramebuffer(*renderer), Fbo());
    renderer->PlotPixel(0, 0, kRed);
    renderer->FillRectangle(10, 5, 20, 10, kGreen);
    renderer->PlotPixel(99, 49, kYellow);
    // Read back inside the target, top-left based.
    EXPECT_EQ(renderer->ReadPixel(0, 0), kRed);
    EXPECT_EQ(renderer->ReadPixel(10, 5), kGreen);
    EXPECT_EQ(renderer->ReadPixel(29, 14), kGreen);
    EXPECT_EQ(renderer->ReadPixel(99, 49), kYellow);
    EXPECT_NE(renderer->ReadPixel(30, 14), kGreen);
    renderer->EndOffscreen();
    EXPECT_EQ(renderer->currentTarget, -1);

    // The screen shows what it showed before; the copy method leaves the band up to
    // the texture size (128 x 64) black.
    if (Fbo()) {
        EXPECT_EQ(CountOther(0, 0, 160, 80, kBlue), 0);
    } else {
        EXPECT_EQ(CountOther(0, 0, 100, 50, kBlue), 0);
        EXPECT_EQ(CountOther(100, 0, 28, 64, kBlack), 0);
        EXPECT_EQ(CountOther(0, 50, 128, 14, kBlack), 0);
        EXPECT_EQ(CountOther(128, 0, 32, 80, kBlue), 0);
    }
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 320);
    EXPECT_EQ(v[3], 240);

    // The sprite holds the drawing; the rest of it stays transparent.
    renderer->DrawSpriteAt(10, 150, 100);
    EXPECT_EQ(renderer->ReadPixel(150, 100), kRed);
    EXPECT_EQ(CountOther(160, 105, 20, 10, kGreen), 0);
    EXPECT_EQ(renderer->ReadPixel(249, 149), kYellow);
    EXPECT_EQ(renderer->ReadPixel(151, 100), kBlue);
    EXPECT_EQ(renderer->ReadPixel(200, 130), kBlue);
    EXPECT_EQ(renderer->ReadPixel(180, 110), kBlue);
}

TEST_P(OffscreenTest, ASecondUseDrawsOverTheFirst) {
    renderer->CreateOffscreen(0, 20, 16, 16);
    renderer->SelectOffscreen(0);
    renderer->FillRectangle(0, 0, 16, 16, kRed);
    // Selecting another target leaves the first with its drawing kept.
    renderer->CreateOffscreen(1, 21, 8, 8);
    renderer->SelectOffscreen(1);
    EXPECT_EQ(renderer->currentTarget, 1);
    renderer->FillRectangle(0, 0, 8, 8, kYellow);
    renderer->SelectOffscreen(0);
    renderer->PlotPixel(3, 3, kGreen);
    renderer->EndOffscreen();

    renderer->DrawSpriteAt(20, 100, 100);
    renderer->DrawSpriteAt(21, 200, 100);
    EXPECT_EQ(CountOther(100, 100, 16, 3, kRed), 0);
    EXPECT_EQ(renderer->ReadPixel(103, 103), kGreen);
    EXPECT_EQ(CountOther(200, 100, 8, 8, kYellow), 0);
}

TEST_P(OffscreenTest, PresentingLeavesTheTarget) {
    renderer->CreateOffscreen(5, 30, 32, 32);
    UseOffscreenTarget(5.7);
    EXPECT_EQ(renderer->currentTarget, 5);
    renderer->FillRectangle(0, 0, 32, 32, kWhite);
    renderer->PresentAndPace();
    EXPECT_EQ(renderer->currentTarget, -1);
    renderer->DrawSpriteAt(30, 10, 10);
    EXPECT_EQ(CountOther(10, 10, 32, 32, kWhite), 0);
}

TEST_P(OffscreenTest, NumbersOutsideTheTableChangeNothing) {
    renderer->CreateOffscreen(32, 40, 16, 16);
    renderer->CreateOffscreen(-1, 40, 16, 16);
    renderer->CreateOffscreen(2, -5, 16, 16);
    renderer->CreateOffscreen(2, 65536, 16, 16);
    EXPECT_EQ(renderer->sprites[40].imageWidth, 0);
    EXPECT_EQ(renderer->targets[2].sprite, 0);
    renderer->SelectOffscreen(32);
    renderer->SelectOffscreen(-1);
    EXPECT_EQ(renderer->currentTarget, -1);

    // The command maps a negative number to leaving, which always resets the 2D state.
    renderer->SetViewport2D(10, 10, 50, 50);
    UseOffscreenTarget(-1);
    EXPECT_EQ(renderer->currentTarget, -1);
    EXPECT_EQ(renderer->viewportWidth, 320);
    EXPECT_EQ(renderer->viewportHeight, 240);
}

TEST_P(OffscreenTest, SizesBeyondATextureAreBroughtIntoRange) {
    renderer->CreateOffscreen(4, 41, 0x7FFFFFFF, -20);
    const SpriteSlot& s = renderer->sprites[41];
    EXPECT_GE(s.imageWidth, 1);
    EXPECT_LE(s.imageWidth, s.textureWidth);
    EXPECT_EQ(s.imageHeight, 0);
    EXPECT_EQ(s.textureHeight, 2);
    renderer->SelectOffscreen(4);
    renderer->EndOffscreen();
}

TEST_F(DrawTest, LeavingACopyMethodTargetBlackensUpToTheTextureSize) {
    host::Faults().noFramebufferObjects = true;
    LoadFramebufferEntryPoints();
    FillScreen(kBlue);
    renderer->CreateOffscreen(3, 10, 100, 50);  // texture 128 x 64
    renderer->SelectOffscreen(3);
    ASSERT_FALSE(DrawingIntoFramebuffer(*renderer));
    renderer->FillRectangle(0, 0, 100, 50, kGreen);
    renderer->EndOffscreen();
    // The picture's own area shows the saved screen again...
    EXPECT_EQ(CountOther(0, 0, 100, 50, kBlue), 0);
    // ...the band between the picture size and the texture size is black...
    EXPECT_EQ(CountOther(100, 0, 28, 64, kBlack), 0);
    EXPECT_EQ(CountOther(0, 50, 100, 14, kBlack), 0);
    // ...and the screen beyond the texture is untouched.
    EXPECT_EQ(CountOther(128, 0, 32, 64, kBlue), 0);
    EXPECT_EQ(CountOther(0, 64, 128, 16, kBlue), 0);
    host::Faults().noFramebufferObjects = false;
}

TEST_F(DrawTest, ATargetNeverCreatedUsesSpriteZeroByTheCopyMethod) {
    PutPicture(0, testing_support::PictureFromRows({"RG", "BW"}));
    FillScreen(kBlue);
    renderer->SelectOffscreen(9);
    EXPECT_FALSE(DrawingIntoFramebuffer(*renderer));
    // Sprite 0's picture is put in the corner to draw over.
    EXPECT_EQ(renderer->ReadPixel(0, 0), kRed);
    EXPECT_EQ(renderer->ReadPixel(1, 1), kWhite);
    renderer->PlotPixel(1, 0, kYellow);
    renderer->EndOffscreen();
    // The saved corner is back; the capture made sprite 0's texture 32 x 32, and the
    // band up to that size is black.
    EXPECT_EQ(CountOther(0, 0, 2, 2, kBlue), 0);
    EXPECT_EQ(CountOther(2, 0, 30, 32, kBlack), 0);
    EXPECT_EQ(CountOther(0, 2, 2, 30, kBlack), 0);
    EXPECT_EQ(CountOther(32, 0, 8, 40, kBlue), 0);
    renderer->DrawSpriteAt(0, 50, 50);
    EXPECT_EQ(renderer->ReadPixel(50, 50), kRed);
    EXPECT_EQ(renderer->ReadPixel(51, 50), kYellow);
}

TEST_F(DrawTest, CompletenessIsCheckedWithTheAttachmentsInPlace) {
    ASSERT_NE(FramebufferFunctions().glBindFramebufferEXT, nullptr);
    // A texture without a picture cannot be drawn into, whatever the window's own
    // framebuffer is: the target stays on the copy method.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    TargetFramebuffer t;
    EXPECT_EQ(CreateFramebuffer(t, texture, 64, 64), 0);
    EXPECT_EQ(t.width | t.height | static_cast<std::int32_t>(t.framebuffer), 0);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(CreateFramebuffer(t, 0, 64, 64), 0);

    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(CreateFramebuffer(t, texture, 64, 64), 1);
    EXPECT_EQ(t.width, 64);
    ReleaseFramebuffer(t);
    EXPECT_EQ(t.width | t.height | static_cast<std::int32_t>(t.framebuffer), 0);
    glDeleteTextures(1, &texture);
}

TEST_F(DrawTest, TheFaultSwitchTakesTheFramebufferFunctionsAway) {
    EXPECT_NE(FramebufferFunctions().glGenFramebuffersEXT, nullptr);
    host::Faults().noFramebufferObjects = true;
    LoadFramebufferEntryPoints();
    const FramebufferEntryPoints& f = FramebufferFunctions();
    EXPECT_EQ(f.glBindFramebufferEXT, nullptr);
    EXPECT_EQ(f.glGenRenderbuffersEXT, nullptr);
    renderer->CreateOffscreen(0, 1, 8, 8);
    EXPECT_EQ(renderer->backend->framebuffers[0].width, 0);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, OffscreenTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("FramebufferObject") : std::string("CopyMethod");
                         });

}  // namespace
}  // namespace corvane
