// The 2D commands as a compiled program calls them: numbers converted, files
// resolved and loaded, results answered as numbers.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/gl_renderer.h"
#include "platform/desktop/render/renderer_backend.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/host/host_system.h"
#include "tests/support/draw_fixture.h"
#include "tests/support/image_test_support.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using image_test::Convert;
using image_test::TempPath;
using testing_support::DrawTest;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kKeyColour;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::PictureFromRows;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string ErrorLog() { return glintmaze_test::ReadFile(host::TempPath() + "ErrorLog.txt"); }

// Each case pins one mapping from the alpha number. A negative number blends with
// GL_ONE_MINUS_SRC_ALPHA at its size, capped at 1 (-0.5 gives 0.5, -3 gives 1). A positive number
// blends additively with GL_ONE (0.25 stays 0.25, 2 and 1e300 give 1). Zero and NaN turn blending
// off with alpha 1.
TEST_F(DrawTest, DrawAlphaModes) {
    struct Case {
        double a;
        bool blending;
        GLint destination;
        float alpha;
    };
    const Case cases[] = {
        {-0.5, true, GL_ONE_MINUS_SRC_ALPHA, 0.5f}, {2, true, GL_ONE, 1.0f},   {0, false, 0, 1.0f},
        {0.25, true, GL_ONE, 0.25f},                {-3, true, GL_ONE_MINUS_SRC_ALPHA, 1.0f},
        {kNaN, false, 0, 1.0f},                     {1e300, true, GL_ONE, 1.0f},
    };
    // Each case checks the GL blend state, the renderer's stored alpha and the alpha of the
    // current GL colour, so all three must agree after every call.
    for (const Case& c : cases) {
        SetDrawAlpha(c.a);
        EXPECT_EQ(glIsEnabled(GL_BLEND) != 0, c.blending) << c.a;
        if (c.blending) {
            GLint source = 0, destination = 0;
            glGetIntegerv(GL_BLEND_SRC, &source);
            glGetIntegerv(GL_BLEND_DST, &destination);
            EXPECT_EQ(source, GL_SRC_ALPHA) << c.a;
            EXPECT_EQ(destination, c.destination) << c.a;
        }
        EXPECT_EQ(renderer->drawAlpha, c.alpha) << c.a;
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[3], c.alpha) << c.a;
    }
}

// Boxes are given as x, y, width, height, and closed intervals make shared edges count. For
// example, 0..10 and 10..20 touch at 10 and give 1, while a start at 10.5 leaves a half-pixel gap
// and gives 0. The box {10, 10, -10, -10} spans 0..10 and so holds the 5..7 box.
TEST_F(DrawTest, BoxesOverlapOnClosedIntervals) {
    struct Case {
        double v[8];
        double answer;
    };
    const Case cases[] = {
        {{0, 0, 10, 10, 10, 0, 10, 10}, 1.0},      // edges touch
        {{0, 0, 10, 10, 10.5, 0, 10, 10}, 0.0},
        {{10, 10, -10, -10, 5, 5, 2, 2}, 1.0},     // negative sizes
        {{0, 0, 10, 10, -10.5, 0, 10, 10}, 0.0},
        {{0, 0, 10, 10, 10, 10, 5, 5}, 1.0},       // corners touch
        {{0, 0, 10, 10, 3, 3, 0, 0}, 1.0},         // a point inside
        {{0, 0, 10, 10, 3, 10.01, 0, 0}, 0.0},
        {{0, 0, 10, 10, 0, -5, 10, 4.9}, 0.0},
        {{kNaN, 0, 10, 10, 0, 0, 10, 10}, 0.0},   // no number, no overlap
        {{0, 0, kNaN, 10, 0, 0, 10, 10}, 0.0},
    };
    for (const Case& c : cases) {
        const double* v = c.v;
        EXPECT_EQ(BoxesOverlap(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c.answer)
            << v[0] << "," << v[1] << "," << v[2] << "," << v[3] << " / " << v[4] << "," << v[5] << "," << v[6] << ","
            << v[7];
        // The same boxes in the other order must give the same answer.
        EXPECT_EQ(BoxesOverlap(v[4], v[5], v[6], v[7], v[0], v[1], v[2], v[3]), c.answer);
    }
}

// Only the low 32 bits of a colour number are kept. 2^32 leaves 0 (black), -1 becomes 0xFFFFFFFF
// (white), 0x00FF00 + 3 * 2^32 leaves green, and 255.9 loses its fraction before use.
TEST_F(DrawTest, ColourNumbersAreTheirLow32Bits) {
    FillScreen(kWhite);
    PutLine(10, 10, 12, 10, 4294967296.0);  // 2^32: colour 0
    PutPixel(20, 10, 255.9);                // red
    PutFilledRect(30, 10, 2, 2, -1);        // 0xFFFFFFFF: white
    PutFilledRect(40, 10, 2, 2, 0x00FF00 + 4294967296.0 * 3);
    // (11, 10) lies inside the line drawn from x 10 to 12.
    EXPECT_EQ(renderer->ReadPixel(11, 10), kBlack);
    EXPECT_EQ(renderer->ReadPixel(20, 10), kRed);
    EXPECT_EQ(renderer->ReadPixel(31, 11), kWhite);
    EXPECT_EQ(renderer->ReadPixel(41, 11), kGreen);
    // A white pixel reads as 16777215, never a negative number.
    EXPECT_EQ(ReadScreenPixel(100.9, 100.2), 16777215.0);
    // Drawing coordinates are not truncated (5.5 + 0.375 is still in pixel 5);
    // read-back coordinates are.
    PutPixel(5.5, 6.2, 0xFF0000);
    // The read at (5.9, 6.9) is truncated to pixel (5, 6), where the pixel drawn at (5.5, 6.2)
    // landed.
    EXPECT_EQ(ReadScreenPixel(5.9, 6.9), 16711680.0);

    // The transparent colour sets both the sprite key and the font key; -1 keeps all 32 bits, and
    // NaN gives key 0.
    SetTransparentColour(-1);
    EXPECT_EQ(renderer->spriteColourKey, 0xFFFFFFFFu);
    EXPECT_EQ(renderer->fontColourKey, 0xFFFFFFFFu);
    SetTransparentColour(kNaN);
    EXPECT_EQ(renderer->spriteColourKey, 0u);
}

TEST_F(DrawTest, SpriteCommandsConvertTheirNumbers) {
    PutPicture(2, PictureFromRows({"RGBW"}));
    PutSprite(2.9, 10.2, 20.7);
    EXPECT_EQ(renderer->ReadPixel(11, 21), kRed);
    EXPECT_EQ(renderer->ReadPixel(14, 21), kWhite);

    // NaN does not count as zero here: smoothing comes back on.
    SetTextureSmoothing(0);
    EXPECT_EQ(renderer->backend->smoothing, 0);
    SetTextureSmoothing(kNaN);
    EXPECT_EQ(renderer->backend->smoothing, 1);
    SetTextureSmoothing(0);
    // With smoothing off, the 4 x 1 picture stretched to 8 x 2 gives each source pixel a 2 x 2
    // block. Red covers 50..51 and white covers 56..57.
    PutSpriteStretched(2, 50, 50, 8, 2);
    EXPECT_EQ(renderer->ReadPixel(51, 51), kRed);
    EXPECT_EQ(renderer->ReadPixel(57, 50), kWhite);

    // Turned by 180 degrees the picture reads backwards.
    glClear(GL_COLOR_BUFFER_BIT);
    PutSpriteRotated(2, 100, 100, 180);
    EXPECT_EQ(renderer->ReadPixel(100, 100), kWhite);
    EXPECT_EQ(renderer->ReadPixel(103, 100), kRed);
    glClear(GL_COLOR_BUFFER_BIT);
    // At zoom 2 the sprite spans x 98..105 and y 99..100, so its first column (red) is at 98 and
    // its last (white) at 105.
    PutSpriteRotoZoom(2, 100, 100, 0, 2);  // 8 x 2 about the centre (102, 100)
    EXPECT_EQ(renderer->ReadPixel(98, 99), kRed);
    EXPECT_EQ(renderer->ReadPixel(105, 100), kWhite);

    // Numbers beyond every range draw nothing and do no harm.
    double w = 0, h = 0;
    // Every argument position gets each number that fits no range. For QuerySpriteSize the number
    // is the sprite, and the sum w + h shows both sizes came back 0.
    for (double n : {kNaN, 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
        PutSprite(n, 0, 0);
        PutSprite(2, n, n);
        PutSpriteStretched(2, n, 0, n, 1e300);
        PutSpriteRotoZoom(2, 10, 10, n, n);
        PutAnimationFrame(2, n, n, 0);
        PutLine(n, 0, 10, n, n);
        PutFilledRect(n, n, n, n, n);
        QuerySpriteSize(n, w, h);
        EXPECT_EQ(w + h, 0.0);
    }
}

// The 32 x 16 green picture drawn unzoomed at (100, 50) would have its centre at x 116. Doubled to
// 64 wide about that centre, it covers x 84..147. The height stays 16, covering y 50..65, so the
// pixels just outside are black.
TEST_F(DrawTest, ZoomedSpritesKeepTheirCentre) {
    PutPicture(4, PictureFromRows(std::vector<std::string>(16, std::string(32, 'G'))));
    SetTextureSmoothing(0);
    PutSpriteZoomed(4, 100, 50, 2, 1);
    // 64 x 16 with its top-left corner at (84, 50).
    EXPECT_EQ(CountOther(84, 50, 64, 16, kGreen), 0);
    EXPECT_EQ(renderer->ReadPixel(83, 50), kBlack);
    EXPECT_EQ(renderer->ReadPixel(148, 50), kBlack);
    EXPECT_EQ(renderer->ReadPixel(84, 66), kBlack);
    // Outside the table: nothing.
    PutSpriteZoomed(70000, 0, 0, 2, 2);
    PutSpriteZoomed(-1, 0, 0, 2, 2);
    EXPECT_EQ(CountOther(0, 0, 80, 40, kBlack), 0);
}

// The 20 x 10 picture is red on its left half and blue on its right. With 10 x 10 frames, frame 0
// is red and frame 1 is blue, and the frame number 1.9 selects frame 1.
TEST_F(DrawTest, AnimationFramesFromTheCommands) {
    std::vector<std::string> rows(10, std::string(20, 'R'));
    for (auto& r : rows) r.replace(10, 10, std::string(10, 'B'));
    PutPicture(6, PictureFromRows(rows));
    renderer->SetFrameSize(6, 10, 10);
    PutAnimationFrame(6, 1.9, 30.5, 40);
    EXPECT_EQ(CountOther(31, 40, 10, 10, kBlue), 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SetTextureSmoothing(0);
    // Frame 0 shrunk to 5 x 5 fills x 30..34; x 35 stays black.
    PutAnimationFrameStretched(6, 0, 30, 40, 5, 5);
    EXPECT_EQ(CountOther(30, 40, 5, 5, kRed), 0);
    EXPECT_EQ(renderer->ReadPixel(35, 40), kBlack);
    glClear(GL_COLOR_BUFFER_BIT);
    // With angle 0 and zoom 1, frame 1 lands exactly where the plain frame command put it.
    PutAnimationFrameRotoZoom(6, 1, 30, 40, 0, 1);
    EXPECT_EQ(CountOther(30, 40, 10, 10, kBlue), 0);
}

// 9.99 truncates to sprite 9. Sprite 10 is free, and -1, 65536 and 1e12 are outside the table; all
// of them answer 0 x 0. The screen size comes from the fixture's 320 x 240 screen.
TEST_F(DrawTest, SizeQueries) {
    PutPicture(9, PictureFromRows({"RGB", "RGB"}));
    double w = -1, h = -1;
    QuerySpriteSize(9.99, w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    for (double n : {10.0, -1.0, 65536.0, 1e12}) {
        QuerySpriteSize(n, w, h);
        EXPECT_EQ(w, 0) << n;
        EXPECT_EQ(h, 0) << n;
    }
    QueryScreenSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(SpriteTextureId(9), renderer->sprites[9].texture);
    EXPECT_EQ(SpriteTextureId(65536), 0u);
    EXPECT_EQ(SpriteTextureId(-5), 0u);
}

TEST_F(DrawTest, SpritesLoadThroughTheCommands) {
    // Red with a key-coloured (transparent) pixel; ImageMagick writes it.
    const std::string file = TempPath("mirror.png");
    ASSERT_TRUE(Convert("-size 6x4 xc:red -fill '#FF0080' -draw 'point 1,1' -depth 8 PNG24:'" + file + "'"));
    // 3.5 truncates to sprite 3. The #FF0080 pixel at (1, 1) is the key colour, so the blue screen
    // shows through there.
    LOADSPRITE(RuntimeString(file.c_str()), 3.5);
    double w = 0, h = 0;
    QuerySpriteSize(3, w, h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    FillScreen(kBlue);
    PutSprite(3, 10, 10);
    EXPECT_EQ(renderer->ReadPixel(10, 10), kRed);
    EXPECT_EQ(renderer->ReadPixel(11, 11), kBlue);

    // A name that resolves nowhere leaves the sprite empty, and no frame size is set.
    LoadAnimationFile(RuntimeString("no such picture.png"), 3, 2, 2);
    QuerySpriteSize(3, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(renderer->sprites[3].frameWidth, 0);
    LoadAnimationFile(RuntimeString(file.c_str()), 3, 3, 2);
    EXPECT_EQ(renderer->sprites[3].frameWidth, 3);
    EXPECT_EQ(renderer->sprites[3].frameHeight, 2);

    // A flat height map becomes the flat normal (127, 127, 255).
    const std::string height = TempPath("flat.png");
    ASSERT_TRUE(Convert("-size 4x4 xc:'#808080' PNG24:'" + height + "'"));
    LoadNormalMapSpriteFile(RuntimeString(height.c_str()), 8);
    PutSprite(8, 100, 100);
    EXPECT_EQ(renderer->ReadPixel(101, 101), 0xFF7F7Fu);
    // A missing height map empties sprite 8 as well.
    LoadNormalMapSpriteFile(RuntimeString("missing.png"), 8);
    QuerySpriteSize(8, w, h);
    EXPECT_EQ(w, 0);
}

// Each step writes its own CRLF-ended line to ErrorLog.txt: "Loadbmp", then "Shoeboxing", then
// "failed" or "OK?". The log file is removed first, so the text comes from this one call only. A
// failed load leaves no tiles and a black screen in place of the red one.
TEST_F(DrawTest, BackgroundFileLogsItsProgress) {
    FillScreen(kRed);
    std::remove((host::TempPath() + "ErrorLog.txt").c_str());
    LoadBackgroundFile(RuntimeString("no such background.png"));
    EXPECT_EQ(ErrorLog(), "Loadbmp\r\nShoeboxing\r\nfailed\r\n");
    EXPECT_EQ(renderer->backend->backgrounds[0].tileColumns, 0);
    EXPECT_EQ(CountOther(0, 0, 320, 240, kBlack), 0);

    const std::string file = TempPath("back.png");
    // The blue pixel at (0, 0) reads back at the top-left, so the background is drawn at once and
    // the right way up.
    ASSERT_TRUE(Convert("-size 320x240 xc:'#00FF00' -fill blue -draw 'point 0,0' PNG24:'" + file + "'"));
    std::remove((host::TempPath() + "ErrorLog.txt").c_str());
    LoadBackgroundFile(RuntimeString(file.c_str()));
    EXPECT_EQ(ErrorLog(), "Loadbmp\r\nShoeboxing\r\nOK?\r\n");
    EXPECT_EQ(renderer->backend->backgrounds[0].tileColumns, 1);
    EXPECT_EQ(renderer->ReadPixel(0, 0), kBlue);
    EXPECT_EQ(renderer->ReadPixel(319, 239), kGreen);

    // Grabbing the screen replaces it.
    FillScreen(kWhite);
    // The grab replaces background 0 with the current white screen; clearing and redrawing
    // background 0 shows white again.
    UseScreenAsBackground();
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->DrawBackground(0);
    EXPECT_EQ(renderer->ReadPixel(0, 0), kWhite);

    // Clearing to black also drops background 0.
    ClearScreenBlack();
    EXPECT_EQ(renderer->backend->backgrounds[0].tileColumns, 0);
    EXPECT_EQ(renderer->ReadPixel(0, 0), kBlack);
}

// A successful fade leaves nothing behind: only background 0 is set, blending is off and the draw
// alpha is back at 1.
TEST_F(DrawTest, FadeEndsOnTheNewBackground) {
    FillScreen(kRed);
    // A name that resolves nowhere changes nothing.
    FadeToBackgroundImage(RuntimeString("no such picture.png"));
    EXPECT_EQ(renderer->ReadPixel(10, 10), kRed);

    const std::string file = TempPath("next.png");
    ASSERT_TRUE(Convert("-size 320x240 xc:blue PNG24:'" + file + "'"));
    FadeToBackgroundImage(RuntimeString(file.c_str()));
    EXPECT_EQ(renderer->backend->backgrounds[0].tileColumns, 1);
    EXPECT_EQ(renderer->backend->backgrounds[1].tileColumns, 0);
    EXPECT_EQ(renderer->backend->backgrounds[2].tileColumns, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(renderer->drawAlpha, 1.0f);
    // The frame end drew background 0 into the fresh frame.
    EXPECT_EQ(renderer->ReadPixel(160, 120), kBlue);
}

TEST_F(DrawTest, OffscreenAndPolygonCommands) {
    // Every number is truncated: target 1, sprite 11, 16 x 8.
    CreateOffscreenTarget(1.9, 11.9, 16.9, 8.2);
    EXPECT_EQ(renderer->targets[1].sprite, 11);
    EXPECT_EQ(renderer->sprites[11].imageWidth, 16);
    EXPECT_EQ(renderer->sprites[11].imageHeight, 8);
    // The target number truncates (1.5 gives 1, 0.7 gives 0); -1 selects the screen, and NaN also
    // gives -1.
    UseOffscreenTarget(1.5);
    EXPECT_EQ(renderer->currentTarget, 1);
    UseOffscreenTarget(-1);
    EXPECT_EQ(renderer->currentTarget, -1);
    UseOffscreenTarget(0.7);
    EXPECT_EQ(renderer->currentTarget, 0);
    UseOffscreenTarget(kNaN);
    EXPECT_EQ(renderer->currentTarget, -1);

    StartPolygon(-1);
    // The stored point is truncated to 10.0, and the colour plus 2^32 still gives a green of 1.0.
    // The four points fill the square from 10 to 19.
    AddPolygonPoint(10.9, 10.9, 0, 0, 0x00FF00);
    AddPolygonPoint(10, 20, 0, 0, 0x00FF00 + 4294967296.0);
    AddPolygonPoint(20, 20, 0, 0, 0x00FF00);
    AddPolygonPoint(20, 10, 0, 0, 0x00FF00);
    EXPECT_EQ(PolygonBuffer[0].x, 10.0f);
    EXPECT_EQ(PolygonBuffer[1].green, 1.0f);
    FinishPolygon();
    EXPECT_EQ(CountOther(10, 10, 10, 10, kGreen), 0);
}

TEST_F(DrawTest, ViewportCommandFinishesTheShadowPass) {
    // The engine is registered in the runtime only while it is alive; engine3D is reset to null
    // before the local engine goes out of scope.
    Halcyon3D engine(renderer.get());
    runtime.engine3D = &engine;
    // A stencilled area, as a shadow pass leaves it, over a white screen.
    FillScreen(kWhite);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    engine.SetShadowPass(1);
    renderer->FillRectangle(10, 10, 20, 20, kWhite);
    // Setting the viewport ends the shadow pass, which darkens the stencilled area before the
    // viewport changes.
    SetViewportArea(5.5, 6.5, 50, 40);
    EXPECT_EQ(engine.shadowPassOn, 0);
    runtime.engine3D = nullptr;

    // The pass darkened exactly the stencilled pixels, by half.
    EXPECT_NEAR(static_cast<int>(renderer->ReadPixel(15, 15) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(renderer->ReadPixel(29, 29) >> 16), 128, 1);
    EXPECT_EQ(renderer->ReadPixel(9, 15), kWhite);
    EXPECT_EQ(renderer->ReadPixel(30, 15), kWhite);

    // 5.5 and 6.5 truncate to 5 and 6.
    EXPECT_EQ(renderer->viewportX, 5);
    EXPECT_EQ(renderer->viewportY, 6);
    EXPECT_EQ(renderer->viewportWidth, 50);
    // A width of 0 means the full screen width of 320.
    SetViewportArea(0, 0, 0, 100);
    EXPECT_EQ(renderer->viewportWidth, 320);
}

// With no renderer, every command returns without drawing, and every query answers 0. The font
// number is still stored: 4.5 truncates to 4. It is reset to 0 so that later tests start from font
// 0.
TEST(CommandsWithoutRenderer, DoNothingAndAnswerZero) {
    ASSERT_EQ(runtime.renderer, nullptr);
    PutSprite(0, 0, 0);
    SetDrawAlpha(0.5);
    PrintTextAt(RuntimeString("x"), 0, 0);
    LOADSPRITE(RuntimeString("x.png"), 0);
    EXPECT_EQ(ReadScreenPixel(0, 0), 0.0);
    EXPECT_EQ(TestSpriteCollision(0, 0, 0, 0, 0, 0), 0.0);
    double w = -1, h = -1;
    QueryScreenSize(w, h);
    EXPECT_EQ(w + h, 0.0);
    QueryFontSize(w, h);
    EXPECT_EQ(w + h, 0.0);
    LoadFontFile(RuntimeString(), 4.5);
    EXPECT_EQ(runtime.currentFont, 4);
    runtime.currentFont = 0;
    EXPECT_EQ(SpriteTextureId(0), 0u);
}

}  // namespace
}  // namespace corvane
