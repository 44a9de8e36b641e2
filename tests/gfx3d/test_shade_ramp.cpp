/*
 * Tests the shade ramp, a table of brightness steps held in the shared shadeRamp array.
 * SetShadeRamp and SetShadeRamp3D fill the table, and BuildRampImage turns it into an RGBA image
 * with one row per colour, each step stretched across several columns. The fixture empties
 * shadeRamp before and after each test, and the first test shows that an empty table makes
 * BuildRampImage use a 16-step default.
 */
#include <gtest/gtest.h>

#include "core/number_array.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "tests/gfx3d/engine_fixture.h"

using namespace corvane;
using gfx3d_test::EngineTest;

namespace {

class ShadeRampTest : public EngineTest {
protected:
    // shadeRamp is shared engine state, so it is emptied here and again in TearDown; otherwise one
    // test's table would leak into the next.
    void SetUp() override {
        EngineTest::SetUp();
        shadeRamp.count = 0;
    }
    void TearDown() override {
        shadeRamp.count = 0;
        EngineTest::TearDown();
    }
    // Builds a colour list from literals so each test can state its colours inline.
    static GrowArray<std::uint32_t> Colours(std::initializer_list<std::uint32_t> list) {
        GrowArray<std::uint32_t> c;
        for (std::uint32_t v : list) c.Append(v);
        return c;
    }
};

TEST_F(ShadeRampTest, DefaultRampShadesEachColourRow) {
    // Red, green-ish and a group marker (drawn as grey steps).
    const GrowArray<std::uint32_t> colours = Colours({0x0000FF, 0x336600, GroupStrip});
    std::int32_t w = 0, h = 0;
    GrowArray<std::uint8_t> image;
    BuildRampImage(colours, w, h, image);
    EXPECT_EQ(w, 64);  // 4 x 16 steps
    EXPECT_EQ(h, 4);   // rows: the next power of two
    // The default table's 16 steps as the image is expected to hold them; each colour channel is
    // scaled by the step over 255.
    const std::uint8_t steps[16] = {100, 160, 160, 160, 160, 160, 160, 207, 255, 255, 255, 255, 255, 255, 255, 255};
    for (int x = 0; x < 64; ++x) {
        // Each step spans 64 / 16 = 4 columns: x = 29 gives 29 * 16 / 64 = 7, the eighth step.
        const int v = steps[x * 16 / 64];
        // Pixels are 4 bytes in row-major order. The colour's low byte lands in byte 0, so
        // 0x0000FF gives red[0] = 255, and 0x336600 gives bytes 1 and 2 of 0x66 and 0x33.
        const std::uint8_t* red = &image[(0 * 64 + x) * 4];
        EXPECT_EQ(red[0], 255 * v / 255);
        EXPECT_EQ(red[1], 0);
        const std::uint8_t* green = &image[(1 * 64 + x) * 4];
        EXPECT_EQ(green[1], 0x66 * v / 255);
        EXPECT_EQ(green[2], 0x33 * v / 255);
        const std::uint8_t* marker = &image[(2 * 64 + x) * 4];
        EXPECT_EQ(marker[0], v);
        EXPECT_EQ(marker[2], v);
        EXPECT_EQ(marker[3], 255);
        // Row 3 lies past the table: entry 0 again.
        EXPECT_EQ(image[(3 * 64 + x) * 4], red[0]);
    }
}

// The width follows the step count: 16 steps gave 64 columns, 40 give 256 and 200 give 512. The
// rows follow the colour count: none gives 1 row and 5 give 8.
TEST_F(ShadeRampTest, WidthFollowsTheStepCountAndAnEmptyTableIsWhite) {
    std::int32_t w = 0, h = 0;
    GrowArray<std::uint8_t> image;
    std::uint8_t forty[40] = {}, many[200] = {};
    for (std::uint8_t& b : forty) b = 77;
    engine->SetShadeRamp(forty, 40);
    BuildRampImage(Colours({}), w, h, image);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 1);
    for (int x = 0; x < w; ++x) EXPECT_EQ(image[x * 4 + 1], 77);  // white times the step
    engine->SetShadeRamp(many, 200);
    BuildRampImage(Colours({1, 2, 3, 4, 5}), w, h, image);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 8);
    // An empty call does not leave the table empty: it holds the single step 255.
    engine->SetShadeRamp(nullptr, 0);
    ASSERT_EQ(shadeRamp.count, 1);
    EXPECT_EQ(shadeRamp[0], 255);
}

TEST_F(ShadeRampTest, CommandTurnsFractionsIntoSteps) {
    NumberArray steps;
    steps.Dimension(4, 0, 0, 0);
    steps.At(0, 0) = 0;
    // Each fraction is multiplied by 255 and truncated, so 0.5 gives 127.5, stored as 127.
    steps.At(1, 0) = 0.5;
    steps.At(2, 0) = 1;
    steps.At(3, 0) = 2.0;  // wraps: 510 keeps its low byte
    SetShadeRamp3D(steps);
    ASSERT_EQ(shadeRamp.count, 4);
    EXPECT_EQ(shadeRamp[0], 0);
    EXPECT_EQ(shadeRamp[1], 127);
    EXPECT_EQ(shadeRamp[2], 255);
    EXPECT_EQ(shadeRamp[3], 254);
}

}  // namespace
