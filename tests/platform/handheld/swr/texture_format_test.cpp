// Texture formats: the texel fetch, the colour key and the order of depth and
// colour writes, through the triangle, line and point routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/routines/texture_formats.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace texture_format {

using swr::TextureSampler;

constexpr std::int32_t kOne = 0x10000;

// A texture whose texel k holds the value k.
std::vector<std::uint16_t> CountingTexture(std::int32_t w, std::int32_t h) {
    std::vector<std::uint16_t> t(static_cast<std::size_t>(w) * h);
    std::iota(t.begin(), t.end(), std::uint16_t{0});
    return t;
}

TEST(TexelFetch, ColumnsAndRowsOfKnownCoordinates) {
    const std::vector<std::uint16_t> tex = CountingTexture(64, 32);
    const TextureSampler s(tex.data(), 64, 32, 0, 0);
    // 0.5, 0.5: column 31, row 16.
    EXPECT_EQ(s.Fetch(0x8000, 0x8000), 16 * 64 + 31);
    struct Case {
        std::int32_t coordinate;
        std::uint32_t index;  // column for u, row for v
    };
    const Case columns[] = {{0, 0}, {0xFFFF, 62}, {kOne, 0}, {-0x4000, 47}, {0xC000, 47}, {5 * kOne + 0x8000, 31}};
    for (const Case& c : columns) EXPECT_EQ(s.Fetch(c.coordinate, 0) - 31 * 64, c.index) << c.coordinate;
    const Case rows[] = {{0, 31}, {0xFFFF, 1}, {kOne, 31}, {-0x8000, 16}};
    for (const Case& c : rows) EXPECT_EQ(s.Fetch(0, c.coordinate) / 64, c.index) << c.coordinate;
    // One texel: every coordinate samples it.
    const std::uint16_t one = 0xABCD;
    const TextureSampler single(&one, 1, 1, 0, 0);
    for (std::int32_t c : {0, 0x7FFF, 0xFFFF, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(single.Fetch(c, ~c), 0xABCD);
}

TEST(TexelFetch, EveryCoordinateStaysInsideTextureOfAnySize) {
    // All 65536 fractions for many widths and heights, including sizes beyond
    // 65537 where the 32-bit products wrap: the texel is always one of the
    // texture's own, the last column and the first row are never sampled (for
    // sizes of 2 and more), and the scale is size - 1.
    for (std::int32_t size : {1, 2, 3, 4, 5, 7, 16, 31, 64, 100, 255, 320, 4096, 65535, 65536, 65537, 65538, 100000, 1 << 20}) {
        std::uint32_t maxColumn = 0, minRow = UINT32_MAX;
        const TextureSampler wide(nullptr, size, 1, 0, 0);
        const TextureSampler tall(nullptr, 1, size, 0, 0);
        for (std::uint32_t f = 0; f <= 0xFFFF; ++f) {
            const std::uint32_t column = (wide.widthScale * f) >> 16;
            const std::uint32_t row = tall.heightScale - ((tall.heightScale * f) >> 16);
            ASSERT_LT(column, static_cast<std::uint32_t>(size)) << size << " " << f;
            ASSERT_LT(row, static_cast<std::uint32_t>(size)) << size << " " << f;
            if (size <= 65537) {
                ASSERT_EQ(column, static_cast<std::uint64_t>(size - 1) * f >> 16);
            }
            maxColumn = std::max(maxColumn, column);
            minRow = std::min(minRow, row);
        }
        if (size >= 2 && size <= 65537) {
            EXPECT_EQ(maxColumn, static_cast<std::uint32_t>(size - 2)) << size;
            EXPECT_EQ(minRow, 1u) << size;
        }
    }
}

TEST(TexelFetch, KeyMatchesAllSixteenBitsOnlyWhileEnabled) {
    const TextureSampler on(nullptr, 1, 1, 0xF810, 1), off(nullptr, 1, 1, 0xF810, 0), any(nullptr, 1, 1, 0xF810, 7);
    EXPECT_TRUE(on.Keyed(0xF810));
    EXPECT_TRUE(any.Keyed(0xF810));  // any non-zero enable byte enables the key
    EXPECT_FALSE(off.Keyed(0xF810));
    for (int bit = 0; bit < 16; ++bit) EXPECT_FALSE(on.Keyed(static_cast<std::uint16_t>(0xF810 ^ (1 << bit)))) << bit;
}

class TextureRoutineTest : public RoutineTest {
protected:
    std::vector<std::uint16_t> texture = CountingTexture(4, 4);

    void SetUp() override {
        RoutineTest::SetUp();
        FixedGL::BindTexture(texture.data(), 4, 4);
        FixedGL::SetColourKey(0xF810, 0);
    }

    // A small right triangle: (0,0), (0,4), (4,0) in pixels with
    // (u, v) = (0, 0), (0, 1.0), (1.0, 0) and z = 1.0, 2.0, 3.0.
    ClipVertex a = At(0, 0, 1 * kOne, {0, 0});
    ClipVertex b = At(0, 64, 2 * kOne, {0, kOne});
    ClipVertex c = At(64, 0, 3 * kOne, {kOne, 0});
};

const std::uint16_t kBackground = 0xBEEF;

TEST_F(TextureRoutineTest, FourByFourTextureOnASmallTriangle) {
    struct Expected {
        std::int32_t x, y;
        std::uint16_t texel, depth;
    };
    const Expected pixels[] = {{0, 0, 12, 1}, {1, 0, 12, 1}, {2, 0, 13, 2}, {3, 0, 14, 2}, {0, 1, 12, 1},
                               {1, 1, 12, 1}, {2, 1, 13, 2}, {0, 2, 8, 1},  {1, 2, 8, 2},  {0, 3, 4, 1}};
    for (int z = 0; z < 2; ++z) {
        Clear(kBackground);
        if (z == 0) {
            Triangle<4, 0>(a, b, c);
        } else {
            Triangle<4, 1>(a, b, c);
        }
        EXPECT_EQ(Written(kBackground).size(), 10u);
        for (const Expected& e : pixels) {
            EXPECT_EQ(Colour(e.x, e.y), e.texel) << e.x << "," << e.y << " z " << z;
            EXPECT_EQ(Depth(e.x, e.y), z == 0 ? 0xFFFF : e.depth) << e.x << "," << e.y;
        }
    }
}

TEST_F(TextureRoutineTest, FormatsFiveAndSixWriteWhatFormatFourWrites) {
    // Format 5 ignores its light; format 6 with factors 1.0 keeps the texel.
    const std::vector<std::uint16_t> tex = CountingTexture(7, 5);
    FixedGL::BindTexture(const_cast<std::uint16_t*>(tex.data()), 7, 5);
    TriangleGenerator gen(5, width, height);
    for (int n = 0; n < 200; ++n) {
        ClipVertex v[3];
        gen.Make(TriangleKind::General, v);
        if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
        ClipVertex lit[3], coloured[3];
        for (int k = 0; k < 3; ++k) {
            v[k].z = gen.Range(0, 0x7FFFFFFF);
            v[k].varyings[0] = static_cast<std::int32_t>(gen.Next() << 1);
            v[k].varyings[1] = static_cast<std::int32_t>(gen.Next() << 1);
            lit[k] = v[k];
            lit[k].varyings[2] = static_cast<std::int32_t>(gen.Next() << 1);  // any light at all
            coloured[k] = v[k];
            coloured[k].varyings[2] = coloured[k].varyings[3] = coloured[k].varyings[4] = kOne;
        }
        for (int z = 0; z < 2; ++z) {
            Clear(kBackground);
            z ? Triangle<4, 1>(v[0], v[1], v[2]) : Triangle<4, 0>(v[0], v[1], v[2]);
            const std::vector<std::uint16_t> c4 = colour, d4 = depth;
            Clear(kBackground);
            z ? Triangle<5, 1>(lit[0], lit[1], lit[2]) : Triangle<5, 0>(lit[0], lit[1], lit[2]);
            ASSERT_EQ(colour, c4) << n;
            ASSERT_EQ(depth, d4) << n;
            Clear(kBackground);
            z ? Triangle<6, 1>(coloured[0], coloured[1], coloured[2]) : Triangle<6, 0>(coloured[0], coloured[1], coloured[2]);
            ASSERT_EQ(colour, c4) << n;
            ASSERT_EQ(depth, d4) << n;
        }
    }
}

TEST_F(TextureRoutineTest, KeyedTexelsKeepTheColourButStillWriteTheDepth) {
    texture.assign(16, 0xF810);
    texture[12] = 0x1234;  // the texel of pixel (0, 0) and (1, 0)
    FixedGL::SetColourKey(0xF810, 1);
    Clear(kBackground);
    Triangle<4, 1>(a, b, c);
    EXPECT_EQ(Written(kBackground), (PixelSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(Depth(3, 0), 2);  // keyed, yet its depth is written
    EXPECT_EQ(Depth(0, 3), 1);
    // A later triangle behind the keyed pixels fails the depth test there.
    texture.assign(16, 0x0F0F);
    const ClipVertex far[3] = {At(0, 0, 5 * kOne, {0, 0}), At(0, 640, 5 * kOne, {0, 0}), At(640, 0, 5 * kOne, {0, 0})};
    Triangle<4, 1>(far[0], far[1], far[2]);
    EXPECT_EQ(Colour(3, 0), kBackground);
    EXPECT_EQ(Colour(0, 3), kBackground);
    EXPECT_EQ(Colour(5, 5), 0x0F0F);
    // With the key off the same texels are drawn; a single different bit always is.
    texture.assign(16, 0xF810);
    FixedGL::SetColourKey(0xF810, 0);
    Clear(kBackground);
    Triangle<4, 0>(a, b, c);
    EXPECT_EQ(Colour(3, 0), 0xF810);
    FixedGL::SetColourKey(0xF811, 1);
    Clear(kBackground);
    Triangle<6, 0>(At(0, 0, 0, {0, 0, kOne, kOne, kOne}), At(0, 64, 0, {0, kOne, kOne, kOne, kOne}),
                   At(64, 0, 0, {kOne, 0, kOne, kOne, kOne}));
    EXPECT_EQ(Colour(3, 0), 0xF810);
}

TEST_F(TextureRoutineTest, FailingDepthTestReadsNoTexelAndLeavesBothBuffers) {
    Clear(kBackground, 1);  // stored depth 1: only z below 2.0 passes
    Triangle<4, 1>(a, b, c);
    EXPECT_EQ(Written(kBackground), (PixelSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}}));
    // The pixels after a failed one continue with the values stepped past it:
    // (1, 2) has depth 2 and fails, but (0, 3) still shows texel 4.
    EXPECT_EQ(Colour(1, 2), kBackground);
    EXPECT_EQ(Depth(1, 2), 1);
    EXPECT_EQ(Colour(0, 3), 4);
}

TEST_F(TextureRoutineTest, TextureMustBeBoundWithTexels) {
    // Without a texture (or with an empty one) the textured routines draw nothing.
    FixedGL::BindTexture(nullptr, 0, 0);
    Clear(kBackground);
    Triangle<4, 1>(a, b, c);
    Line<6, 0>(a, c);
    Point<7, 1>(a);
    fixedGLState.texturePixels = texture.data();  // set around BindTexture: still no size
    fixedGLState.textureWidth = 0;
    fixedGLState.textureHeight = 4;
    Triangle<4, 0>(a, b, c);
    EXPECT_TRUE(Written(kBackground).empty());
    for (std::uint16_t d : depth) ASSERT_EQ(d, 0xFFFF);
}

TEST_F(TextureRoutineTest, LineEndsOnTheSecondEndPointsCoordinates) {
    // u from 0 to 1.0 along (0,0) - (4,1): the end pixel has u = 1.0 exactly,
    // which samples column 0 again.
    Clear(kBackground);
    Line<4, 0>(At(0, 0, 0, {0, 0}), At(64, 16, 0, {kOne, 0}));
    EXPECT_EQ(Written(kBackground), (PixelSet{{1, 0}, {2, 0}, {3, 0}, {4, 1}}));
    EXPECT_EQ(Colour(1, 0), 12);
    EXPECT_EQ(Colour(2, 0), 13);
    EXPECT_EQ(Colour(3, 0), 14);
    EXPECT_EQ(Colour(4, 1), 12);
}

}  // namespace texture_format
}  // namespace corvane::swr_test
