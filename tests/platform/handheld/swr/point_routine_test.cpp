// Point routine: the pixel that contains the vertex, its clip and scanline
// tests, and the format's pixel stage on the vertex's own values.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace {

// 1.0 in 16.16.
constexpr std::int32_t kOne = 0x10000;

class PointRoutineTest : public RoutineTest {};

TEST_F(PointRoutineTest, PixelAndClipTests) {
    FixedGL::Viewport(2, 3, 20, 10);  // columns 2..21, rows 3..12
    struct Case {
        std::int32_t x, y;  // 28.4
        bool drawn;
        std::int32_t px, py;
    };
    // The pixel is the 28.4 coordinate shifted right by 4, so 16 * 5 + 15 is still column 5 and -1
    // is column -1. Each edge of the rectangle is tested from both sides.
    const Case cases[] = {
        {16 * 5 + 15, 16 * 4, true, 5, 4},  // just below column 6
        {16 * 5, 16 * 4 + 15, true, 5, 4},
        {-1, 16 * 4, false, 0, 0},           // column -1
        {16 * 2, 16 * 4, true, 2, 4},        // clipMinX
        {16 * 2 - 1, 16 * 4, false, 0, 0},
        {16 * 21, 16 * 4, true, 21, 4},      // clipMaxX - 1
        {16 * 22, 16 * 4, false, 0, 0},      // clipMaxX
        {16 * 5, 16 * 2, false, 0, 0},       // clipMinY - 1
        {16 * 5, 16 * 12 + 15, true, 5, 12},
        {16 * 5, 16 * 13, false, 0, 0},
        {INT32_MIN, INT32_MAX, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Cleared per case so Written holds only this point.
        Clear();
        Point<0, 0>(At(c.x, c.y));
        const PixelSet expected = c.drawn ? PixelSet{{c.px, c.py}} : PixelSet{};
        EXPECT_EQ(Written(), expected) << c.x << "," << c.y;
    }
}

// With mask 1 and offset 0, row 3 is skipped and row 4 is drawn.
TEST_F(PointRoutineTest, ScanlineMaskSkipsRows) {
    raster.scanlineMask = 1;
    raster.scanlineOffset = 0;
    Point<0, 0>(At(16, 16 * 3));
    EXPECT_TRUE(Written().empty());
    Point<0, 0>(At(16, 16 * 4));
    EXPECT_EQ(Written(), (PixelSet{{1, 4}}));
}

TEST_F(PointRoutineTest, DepthOrderAndKeyedTexels) {
    std::vector<std::uint16_t> texture = {0xF810, 0x1234};  // 2 x 1: u = 0 samples column 0
    FixedGL::BindTexture(texture.data(), 2, 1);
    FixedGL::SetColourKey(0xF810, 1);
    // Colour 0x7777 and depth 5 everywhere; each point below lands in its own column of row 1.
    Clear(0x7777, 0x0005);
    Point<0, 1>(At(16, 16, 0x50000));  // equal depth passes
    EXPECT_EQ(Colour(1, 1), 0xFFFF);
    Point<0, 1>(At(32, 16, 0x60000));  // farther: nothing
    EXPECT_EQ(Colour(2, 1), 0x7777);
    EXPECT_EQ(Depth(2, 1), 5);
    Point<4, 1>(At(48, 16, 0x20000, {0, 0}));  // keyed: depth written, colour kept
    EXPECT_EQ(Colour(3, 1), 0x7777);
    EXPECT_EQ(Depth(3, 1), 2);
    Point<7, 0>(At(64, 16, 0x20000, {0, 0, kOne, kOne, kOne, 255 << 16}));  // without depth: never touched
    EXPECT_EQ(Depth(4, 1), 5);
    EXPECT_EQ(Colour(4, 1), 0x7777);  // keyed too
    // The texture is bound by pointer, so changing the texel here changes what the next point
    // samples.
    texture[0] = 0xFFFF;
    Point<7, 1>(At(80, 16, 0x20000, {0, 0, 0x8000, kOne, 0, 255 << 16}));
    EXPECT_EQ(Colour(5, 1), 0x7FC0);
    EXPECT_EQ(Depth(5, 1), 2);
}

// Each format is drawn through a member-function pointer, so one loop covers every template
// instance. The single texel 0x07E0 is not the key, so textured formats are not keyed here.
TEST_F(PointRoutineTest, EachFormatColoursFromTheVertexValues) {
    std::vector<std::uint16_t> texture = {0x07E0};
    FixedGL::BindTexture(texture.data(), 1, 1);
    FixedGL::SetColourKey(0xF810, 1);
    struct Case {
        void (PointRoutineTest::*draw)(const ClipVertex&);
        ClipVertex v;
        std::uint16_t colour;
    };
    const Case cases[] = {
        {&PointRoutineTest::Point<0, 0>, At(0, 0), 0xFFFF},
        {&PointRoutineTest::Point<1, 0>, At(0, 0, 0, {255 << 16}), 0xFFFF},
        {&PointRoutineTest::Point<1, 1>, At(0, 0, 0, {-kOne}), 0x0000},
        {&PointRoutineTest::Point<2, 0>, At(0, 0, 0, {kOne, 0, kOne}), 0xF81F},
        {&PointRoutineTest::Point<3, 0>, At(0, 0, 0, {kOne, kOne, kOne, 128 << 16}), 0x7BEF},
        {&PointRoutineTest::Point<4, 0>, At(0, 0, 0, {0, 0}), 0x07E0},
        {&PointRoutineTest::Point<5, 1>, At(0, 0, 0, {0, 0, -(9 << 16)}), 0x07E0},
        {&PointRoutineTest::Point<6, 0>, At(0, 0, 0, {0, 0, kOne, 0x8000, kOne}), 0x03E0},
        {&PointRoutineTest::Point<7, 0>, At(0, 0, 0, {0, 0, kOne, kOne, kOne, 31 << 16}), 0x00E0},
    };
    for (const Case& c : cases) {
        // 0x1111 is none of the expected colours, so a point that wrote nothing cannot pass.
        Clear(0x1111);
        (this->*c.draw)(c.v);
        EXPECT_EQ(Colour(0, 0), c.colour);
    }
}

}  // namespace
}  // namespace corvane::swr_test
