// The handheld's own 2D commands: the draw alpha picks the console's pixel
// writer, and the screen clear empties background slot 0.
#include <cmath>

#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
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
