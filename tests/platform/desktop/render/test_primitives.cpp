// Points, lines and rectangles, pixel read-back, the colour-key probe and screen
// captures into sprites, on a real GL context.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_faults.h"
#include "tests/support/draw_fixture.h"

namespace corvane {
namespace {

using testing_support::DrawTest;
using testing_support::Joined;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kKeyColour;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::kYellow;
using testing_support::PictureFromRows;

TEST_F(DrawTest, RectanglesCoverWholePixelsAndNegativeSizesReachBack) {
    struct Case {
        float x, y, w, h;
        int left, top, right, bottom;  // inclusive
    };
    const Case cases[] = {
        {10, 10, 4, 3, 10, 10, 13, 12},
        {10, 10, -5, 3, 6, 10, 10, 12},   // five columns ending at x = 10
        {30, 20, 2, -4, 30, 17, 31, 20},  // four rows ending at y = 20
        {50, 50, -1, -1, 50, 50, 50, 50},
        {60, 60, 1, 1, 60, 60, 60, 60},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->FillRectangle(c.x, c.y, c.w, c.h, kRed);
        for (int y = c.top - 1; y <= c.bottom + 1; ++y)
            for (int x = c.left - 1; x <= c.right + 1; ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(renderer->ReadPixel(x, y), inside ? kRed : kBlack)
                    << "rect " << c.x << "," << c.y << "," << c.w << "," << c.h << " at " << x << "," << y;
            }
    }
}

TEST_F(DrawTest, PointsAndReadBackAreExact) {
    const std::uint32_t colours[] = {0x123456, kWhite, 0x010203, 0xFEDCBA};
    for (int i = 0; i < 4; ++i) renderer->PlotPixel(static_cast<float>(7 + i), 9, colours[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(renderer->ReadPixel(7 + i, 9), colours[i]) << i;
    EXPECT_EQ(renderer->ReadPixel(6, 9), kBlack);
    EXPECT_EQ(renderer->ReadPixel(7, 8), kBlack);
    EXPECT_EQ(renderer->ReadPixel(7, 10), kBlack);
    // Corners of the screen, and places outside it, which read as black.
    renderer->PlotPixel(0, 0, kGreen);
    renderer->PlotPixel(319, 239, kBlue);
    EXPECT_EQ(renderer->ReadPixel(0, 0), kGreen);
    EXPECT_EQ(renderer->ReadPixel(319, 239), kBlue);
    EXPECT_EQ(renderer->ReadPixel(-1, 5), kBlack);
    EXPECT_EQ(renderer->ReadPixel(5, 240), kBlack);
    EXPECT_EQ(renderer->ReadPixel(5, -2147483647 - 1), kBlack);
    EXPECT_EQ(renderer->ReadPixel(2147483647, 5), kBlack);
    EXPECT_EQ(renderer->ReadPixel(-2147483647 - 1, 5), kBlack);
    // The state is the 2D one again afterwards.
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 4.0f);
}

TEST_F(DrawTest, LinesSetBothEnds) {
    // A line of no length sets its one pixel.
    renderer->StrokeLine(0, 0, 0, 0, kYellow);
    EXPECT_EQ(renderer->ReadPixel(0, 0), kYellow);
    EXPECT_EQ(CountOther(1, 0, 5, 5, kBlack) + CountOther(0, 1, 1, 4, kBlack), 0);

    renderer->StrokeLine(10, 50, 30, 50, kRed);
    EXPECT_EQ(CountOther(10, 50, 21, 1, kRed), 0);
    EXPECT_EQ(CountOther(10, 49, 21, 1, kBlack) + CountOther(10, 51, 21, 1, kBlack), 0);

    // A steep diagonal: both ends set, every row of it one pixel near the ideal line.
    renderer->StrokeLine(100, 100, 120, 160, kGreen);
    EXPECT_EQ(renderer->ReadPixel(100, 100), kGreen);
    EXPECT_EQ(renderer->ReadPixel(120, 160), kGreen);
    for (int y = 100; y <= 160; ++y) {
        int found = 0;
        for (int x = 95; x <= 125; ++x)
            if (renderer->ReadPixel(x, y) == kGreen) {
                ++found;
                EXPECT_LE(std::abs(x - (100 + (y - 100) / 3)), 1) << y;
            }
        EXPECT_EQ(found, 1) << "row " << y;
    }
}

TEST_F(DrawTest, ColourKeyPrimitivesFollowTheBlendState) {
    FillScreen(kWhite);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer->FillRectangle(10, 10, 20, 20, kKeyColour);
    renderer->PlotPixel(40, 40, kKeyColour);
    EXPECT_EQ(CountOther(0, 0, 60, 60, kWhite), 0);
    // The draw alpha weighs every other colour.
    renderer->drawAlpha = 0.5f;
    renderer->FillRectangle(10, 10, 2, 2, kBlack);
    EXPECT_NEAR(static_cast<int>(renderer->ReadPixel(10, 10) & 0xFF), 128, 1);
    // Blending off: the key is a colour like any other.
    glDisable(GL_BLEND);
    renderer->FillRectangle(50, 50, 3, 3, kKeyColour);
    EXPECT_EQ(CountOther(50, 50, 3, 3, kKeyColour), 0);
}

TEST_F(DrawTest, ProbeAnswersTheKeyAsStoredAndPutsThePixelBack) {
    FillScreen(kGreen);
    EXPECT_EQ(renderer->ProbeColourKey(), 0xFF008000u);
    EXPECT_EQ(renderer->ReadPixel(4, 4), kGreen);
    // Also while blending is on and a small viewport is set.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer->SetViewport2D(100, 50, 3, 3);
    EXPECT_EQ(renderer->ProbeColourKey(), 0xFF008000u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[2], 3);
    renderer->SetViewport2D(0, 0, 0, 0);
    EXPECT_EQ(CountOther(0, 0, 120, 60, kGreen), 0);

    renderer->SetColourKey(0x0000FF);
    EXPECT_EQ(renderer->ProbeColourKey(), 0xFF000000u);
    renderer->SetColourKey(0);
    EXPECT_EQ(renderer->ProbeColourKey(), 0u);
}

TEST_F(DrawTest, CaptureMakesASpriteOfTheScreenArea) {
    const auto picture = PictureFromRows({"RGBWYRGBWYRGBWYRGBWY", "GGGGGGGGGGGGGGGGGGGG", "BBBBBBBBBBBBBBBBBBBB",
                                          "WWWWWWWWWWWWWWWWWWWW", "YYYYYYYYYYYYYYYYYYYY", "RRRRRRRRRRRRRRRRRRRR",
                                          "GGGGGGGGGGGGGGGGGGGG", "BBBBBBBBBBBBBBBBBBBB", "WWWWWWWWWWWWWWWWWWWW",
                                          "RGBWYRGBWYRGBWYRGBWY"});
    PutPicture(1, picture);
    renderer->DrawSpriteAt(1, 30, 40);
    const auto original = Region(30, 40, 20, 10);

    ASSERT_EQ(renderer->CaptureSprite(5, 30, 40, 20, 10), 1);
    const SpriteSlot& s = renderer->sprites[5];
    EXPECT_EQ(s.textureWidth, 32);
    EXPECT_EQ(s.textureHeight, 32);
    EXPECT_EQ(s.imageWidth, 20);
    EXPECT_EQ(s.imageHeight, 10);
    EXPECT_EQ(s.secondTexture, 0u);

    renderer->DrawSpriteAt(5, 200, 150);
    EXPECT_EQ(Joined(Region(200, 150, 20, 10)), Joined(original));
    EXPECT_EQ(CountOther(220, 150, 5, 10, kBlack), 0);

    // A capture of the same size reuses the texture.
    const GLuint texture = s.texture;
    renderer->CaptureSprite(5, 0, 0, 17, 9);
    EXPECT_EQ(s.texture, texture);
    EXPECT_EQ(s.imageWidth, 17);
}

TEST_F(DrawTest, CapturedKeyPixelsBecomeTransparent) {
    // The window has no alpha channel: the colour key marks transparent pixels.
    GLint alphaBits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    ASSERT_EQ(alphaBits, 0);
    renderer->FillRectangle(10, 10, 8, 8, kRed);
    renderer->FillRectangle(12, 12, 4, 4, kKeyColour);
    renderer->CaptureSprite(6, 10, 10, 8, 8);
    FillScreen(kBlue);
    renderer->DrawSpriteAt(6, 100, 100);
    EXPECT_EQ(CountOther(102, 102, 4, 4, kBlue), 0);
    EXPECT_EQ(renderer->ReadPixel(101, 101), kRed);
    EXPECT_EQ(renderer->ReadPixel(107, 107), kRed);
    // The pixel test sees the hole too.
    PutPicture(7, PictureFromRows({"W"}));
    EXPECT_EQ(renderer->SpritesCollide(6, 7, 100, 100, 103, 103), 0);
    EXPECT_EQ(renderer->SpritesCollide(6, 7, 100, 100, 101, 103), 1);
}

TEST_F(DrawTest, AlphaBitsAreAskedOfTheBufferBeingRead) {
    // First a capture inside a target's framebuffer (8 alpha bits: its alpha is kept)...
    renderer->CreateOffscreen(0, 20, 16, 16);
    renderer->SelectOffscreen(0);
    ASSERT_TRUE(DrawingIntoFramebuffer(*renderer));
    renderer->FillRectangle(0, 0, 4, 4, kKeyColour);  // alpha 0: the colour key
    renderer->FillRectangle(4, 0, 4, 4, kYellow);
    renderer->CaptureSprite(8, 0, 0, 8, 4);
    renderer->EndOffscreen();
    FillScreen(kWhite);
    renderer->DrawSpriteAt(8, 50, 50);
    EXPECT_EQ(CountOther(50, 50, 4, 4, kWhite), 0);
    EXPECT_EQ(CountOther(54, 50, 4, 4, kYellow), 0);

    // ...then one of the screen, which has none: key pixels must turn transparent.
    renderer->FillRectangle(0, 100, 4, 4, kKeyColour);
    renderer->FillRectangle(4, 100, 4, 4, kGreen);
    renderer->CaptureSprite(9, 0, 100, 8, 4);
    renderer->DrawSpriteAt(9, 100, 50);
    EXPECT_EQ(CountOther(100, 50, 4, 4, kWhite), 0);
    EXPECT_EQ(CountOther(104, 50, 4, 4, kGreen), 0);
}

TEST_F(DrawTest, CapturesOfOddSizesStayInRange) {
    PutPicture(3, PictureFromRows({"RG"}));
    // An empty rectangle captures nothing: the sprite is left empty.
    EXPECT_EQ(renderer->CaptureSprite(3, 10, 10, 0, 5), 1);
    EXPECT_EQ(renderer->sprites[3].imageWidth, 0);
    EXPECT_EQ(renderer->sprites[3].texture, 0u);
    EXPECT_EQ(renderer->CaptureSprite(3, 10, 10, 5, -5), 1);
    EXPECT_EQ(renderer->sprites[3].imageHeight, 0);
    // Larger than a texture can be: limited to the driver's size.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    EXPECT_EQ(renderer->CaptureSprite(3, 0, 0, 0x7FFFFFFF, 2), 1);
    EXPECT_EQ(renderer->sprites[3].imageWidth, std::min(largest, 16384));
    EXPECT_EQ(renderer->sprites[3].textureWidth, std::min(largest, 16384));
    // Far outside the screen, up to the ends of the int range: nothing to read, no harm.
    EXPECT_EQ(renderer->CaptureSprite(3, -2147483647, 2147483647, 4, 4), 1);
    EXPECT_EQ(renderer->CaptureSprite(3, 2147483647 - 5, -2147483647 - 1, 64, 64), 1);
    EXPECT_EQ(renderer->CaptureSprite(3, 2147483647, 10, 64, 64), 1);
    renderer->CreateOffscreen(0, 9, 16, 16);
    renderer->SelectOffscreen(0);
    EXPECT_EQ(renderer->CaptureSprite(3, 2147483647 - 5, 0, 64, 64), 1);
    EXPECT_EQ(renderer->ReadPixel(2147483647, 0), kBlack);
    EXPECT_EQ(renderer->ReadPixel(16, 0), kBlack);
    renderer->EndOffscreen();
    // Outside the table.
    EXPECT_EQ(renderer->CaptureSprite(65536, 0, 0, 4, 4), 0);
    EXPECT_EQ(renderer->CaptureSprite(-1, 0, 0, 4, 4), 0);
}

}  // namespace
}  // namespace corvane
