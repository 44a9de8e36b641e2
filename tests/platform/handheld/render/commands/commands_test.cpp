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

}  // namespace
}  // namespace corvane::render_test
