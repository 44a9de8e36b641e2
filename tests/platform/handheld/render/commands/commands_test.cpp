// The 2D commands on the handheld renderer: the draw alpha picks the console's
// pixel writer, the screen clear empties background slot 0, the frame end resets
// the writer, and the cross-fade ends on the new background.
#include <cmath>
#include <string>
#include <vector>

#include "core/frame_end.h"
#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/png_file.h"
#include "tests/support/test_support.h"
#include "tests/platform/handheld/render/render_fixture.h"

namespace corvane::render_test {
namespace {

class CommandTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        runtime.renderer = renderer.get();
    }
    void TearDown() override {
        runtime.renderer = nullptr;
        RenderTest::TearDown();
    }
};

TEST_F(CommandTest, DrawAlphaSelectsTheWriterAndLevel) {
    struct Case {
        double a;
        std::int32_t level;
        PixelWriter writer;
        float drawAlpha;
    };
    const Case cases[] = {
        {0.0, 0, StorePixelPlain, 1.0f},    {-0.5, -127, StorePixelBlend, 0.5f}, {300, 255, StorePixelAdd, 1.0f},
        {0.001, 1, StorePixelAdd, 0.001f}, {-2.0, -255, StorePixelBlend, 1.0f}, {0.25, 63, StorePixelAdd, 0.25f},
    };
    for (const Case& c : cases) {
        SetDrawAlpha(c.a);
        EXPECT_EQ(display.alpha, c.level) << c.a;
        EXPECT_EQ(display.pixelWriter, c.writer) << c.a;
        EXPECT_FLOAT_EQ(renderer->drawAlpha, c.drawAlpha) << c.a;
    }
    SetDrawAlpha(std::nan(""));
    EXPECT_EQ(display.alpha, 0);
}

TEST_F(CommandTest, ClearScreenEmptiesBackgroundZeroAndTheBackBuffer) {
    Tables().backgrounds[0].CreateFromImage(MakeImage(4, 4, Pattern), 0, nullptr);
    ClearScreenBlack();
    EXPECT_EQ(Tables().backgrounds[0].pixels, nullptr);
    EXPECT_TRUE(SamePixels(Page(W * H, 0), Back()));
}

// Every frame starts with the plain writer, full draw alpha and the whole screen.
TEST_F(CommandTest, TheFrameEndResetsTheWriterAlphaAndViewport) {
    SetDrawAlpha(-0.5);
    renderer->SetViewport2D(10, 20, 30, 40);
    EndFrame();
    EXPECT_EQ(display.alpha, 0);
    EXPECT_EQ(display.pixelWriter, StorePixelPlain);
    EXPECT_EQ(renderer->drawAlpha, 1.0f);
    EXPECT_EQ(display.viewportX, 0);
    EXPECT_EQ(display.viewportY, 0);
    EXPECT_EQ(display.viewportWidth, W);
    EXPECT_EQ(display.viewportHeight, H);
}

TEST_F(CommandTest, TheFadeEndsOnTheNewBackgroundWithThePlainWriter) {
    // Each clock read moves the scripted time on, so the fade's 1.5 s pass in a few frames.
    console::Config().timeReadStep = 20'000;
    const std::string file = glintmaze_test::MakeFreshTempDir() + "/next.png";
    std::vector<std::uint8_t> blue(W * H * 4, 0);
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i] = blue[i + 3] = 255;  // blue, green, red, alpha
    ASSERT_EQ(WritePngFile(file.c_str(), blue.data(), W, H), 1);

    // A name that resolves nowhere changes nothing.
    testing::internal::CaptureStdout();
    FadeToBackgroundImage(RuntimeString("no such picture.png"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(SamePixels(Blank(), Back()));

    testing::internal::CaptureStdout();
    FadeToBackgroundImage(RuntimeString(file.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(Tables().backgrounds[0].pixels, nullptr);
    EXPECT_EQ(Tables().backgrounds[1].pixels, nullptr);
    EXPECT_EQ(Tables().backgrounds[2].pixels, nullptr);
    EXPECT_EQ(display.alpha, 0);
    EXPECT_EQ(renderer->drawAlpha, 1.0f);
    // The frame end drew background 0 into the fresh frame.
    EXPECT_TRUE(SamePixels(Blank(0x001F), Back()));
}

TEST_F(CommandTest, LoadspriteSaysWhichFileItCouldNotOpen) {
    renderer->CaptureSprite(4, 0, 0, 8, 8);
    testing::internal::CaptureStdout();
    LOADSPRITE("no-such-picture.BMP", 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("LOADSPRITE: failed to open file: no-such-picture.BMP\n"), std::string::npos) << out;
    std::int32_t w = -1, h = -1;
    renderer->SpriteDimensions(4, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(CommandTest, AGrabWhollyOutsideTheViewportKeepsItsSizeWithoutPixels) {
    struct Case { std::int32_t x, y; };
    const Case cases[] = {{400, 10}, {-20, 10}, {10, 240}, {10, -9}};
    for (const Case& c : cases) {
        renderer->CaptureSprite(5, c.x, c.y, 16, 8);
        std::int32_t w = 0, h = 0;
        renderer->SpriteDimensions(5, w, h);
        EXPECT_EQ(w, 16) << c.x << "," << c.y;
        EXPECT_EQ(h, 8) << c.x << "," << c.y;
        // Nothing to draw.
        PutSprite(5, 0, 0);
        EXPECT_EQ(display.backBuffer[0], 0x1234) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace corvane::render_test
