// Perspective span routine: blocks of 16 and the tail, the divided-back values,
// its depth steps, and the span path of the triangle routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/routines/edge_stepper.h"
#include "platform/handheld/swr/routines/span_routine.h"
#include "platform/handheld/swr/routines/triangle_traversal.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace span_routine {

using swr::EdgeStepper;
using swr::GradientSet;
using swr::kSpanSlots;

constexpr std::int32_t kOne = 0x10000;

// One row from column `from` to `to` (exclusive) with the given slot values and
// x gradients (1/w at 0, z at 1, varyings / w from 2).
struct Row {
    GradientSet<kSpanSlots> g{};
    EdgeStepper<kSpanSlots> left{}, right{};

    Row(std::int32_t from, std::int32_t to, std::int32_t row, std::initializer_list<std::pair<std::int32_t, std::int32_t>> slots) {
        int i = 0;
        for (const auto& [value, dx] : slots) {
            left.values[i] = value;
            g.dx[i] = dx;
            ++i;
        }
        left.x = from;
        left.row = row;
        left.gradients = &g;
        right.x = to;
        right.row = row;
        right.gradients = &g;
    }
};

template <std::uint32_t Mask>
std::vector<ProbePixel> ProbeSpan(const Row& r, std::int32_t minX = 0, std::int32_t maxX = 1 << 14) {
    ProbeStage stage;
    swr::DrawSpan<Mask>(stage, r.left, r.right, minX, maxX);
    return stage.pixels;
}

constexpr std::uint32_t kUMask = 1u | (1u << 2);             // 1/w and u / w
constexpr std::uint32_t kDepthUMask = kUMask | (1u << 1);  // and z

TEST(SpanRoutine, OneBlockOfSixteenDividesBackAtBothEnds) {
    // 1/w falls from 1.0 to 0.5 across the block while u / w rises from 0:
    // r0 = 1.0, r1 = 2.0, start 0, finish 2.0, step 2.0 / 16.
    const Row r(0, 32, 3, {{kOne, -0x800}, {0, 0}, {0, 0x1000}});
    const auto pixels = ProbeSpan<kUMask>(r);
    ASSERT_EQ(pixels.size(), 32u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i].x, i);
        EXPECT_EQ(pixels[i].y, 3);
        EXPECT_EQ(pixels[i].v[1], i * 0x2000) << i;
    }
    // The next block starts from the previous block's finish.
    EXPECT_EQ(pixels[16].v[1], 0x20000);
}

TEST(SpanRoutine, BlocksAndTailSplitTheRow) {
    struct Case {
        std::int32_t width, blocks, tail;
    };
    const Case cases[] = {{16, 1, 0}, {5, 0, 5}, {37, 2, 5}, {1, 0, 1}, {15, 0, 15}, {48, 3, 0}};
    for (const Case& c : cases) {
        // u / w = 0x10000 * x with 1/w = 1.0: u itself is linear, so each block
        // and the tail are exact lines whose steps show where they start.
        const Row r(7, 7 + c.width, 0, {{kOne, 0}, {0, 0}, {0, kOne}});
        const auto pixels = ProbeSpan<kUMask>(r);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.width));
        for (int i = 0; i < c.blocks * 16; ++i) EXPECT_EQ(pixels[i].v[1], i * kOne) << c.width << " " << i;
        if (c.tail > 0) {
            // The tail steps by FixedMul(finish - start, 1/n): slightly under a whole unit.
            const std::int32_t rn = FixedReciprocal(c.tail << 16);
            const std::int32_t step = FixedMul(c.tail * kOne, rn);
            for (int i = 0; i < c.tail; ++i) {
                EXPECT_EQ(pixels[c.blocks * 16 + i].v[1], c.blocks * 16 * kOne + i * step) << c.width << " " << i;
            }
        }
    }
    // The five-pixel tail's step is just under a fifth of the difference.
    EXPECT_EQ(FixedMul(5 * kOne, FixedReciprocal(5 << 16)), 0xFFFF);
}

TEST(SpanRoutine, DepthStepsOfBlocksAndTailsRoundDifferently) {
    const Row block(0, 16, 0, {{kOne, 0}, {0, kOne}});
    auto pixels = ProbeSpan<0x3>(block);
    ASSERT_EQ(pixels.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[i].v[0], i * 0x10000);
    const Row tail(0, 3, 0, {{kOne, 0}, {0, kOne}});
    pixels = ProbeSpan<0x3>(tail);
    ASSERT_EQ(pixels.size(), 3u);
    EXPECT_EQ(FixedReciprocal(3 << 16), 0x5555);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixels[i].v[0], i * 0xFFFF);
    // Format 0 with depth: no 1/w at all, the depth alone.
    const Row plain(0, 20, 0, {{0, 0}, {5 * kOne, 3}});
    pixels = ProbeSpan<0x2>(plain);
    ASSERT_EQ(pixels.size(), 20u);
    EXPECT_EQ(pixels[15].v[0], 5 * kOne + 45);
    EXPECT_EQ(pixels[16].v[0], 5 * kOne + 48);
}

TEST(SpanRoutine, ClippedRowCountsItsBlocksFromTheClipEdge) {
    // Left edge at -10, clip from 0: the first value is the edge value advanced
    // by ten x gradients, and the first block covers columns 0 to 15.
    const Row r(-10, 40, 0, {{kOne, 0}, {3, 7}, {0, kOne}});
    const auto pixels = ProbeSpan<kDepthUMask>(r, 0, 20);
    ASSERT_EQ(pixels.size(), 20u);
    EXPECT_EQ(pixels[0].x, 0);
    EXPECT_EQ(pixels[0].v[0], 3 + 70);
    EXPECT_EQ(pixels[0].v[1], 10 * kOne);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[i].v[1], (10 + i) * kOne);
    // Rows empty after clipping draw nothing.
    EXPECT_TRUE(ProbeSpan<kDepthUMask>(Row(30, 30, 0, {{kOne, 0}})).empty());
    EXPECT_TRUE(ProbeSpan<kDepthUMask>(Row(30, 20, 0, {{kOne, 0}})).empty());
    EXPECT_TRUE(ProbeSpan<kDepthUMask>(r, 30, 30).empty());
    EXPECT_TRUE(ProbeSpan<kDepthUMask>(Row(INT32_MAX, INT32_MIN, 0, {{kOne, 0}})).empty());
    EXPECT_TRUE(ProbeSpan<0>(Row(50, 40, 0, {})).empty());
}

class SpanPathTest : public RoutineTest {
protected:
    // A texture 65537 texels wide: the column of a u is its 16-bit fraction,
    // so each written pixel shows the low half of its u exactly.
    std::vector<std::uint16_t> ramp = std::vector<std::uint16_t>(65537);

    void SetUp() override {
        RoutineTest::SetUp();
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint16_t>(i);
        FixedGL::BindTexture(ramp.data(), 65537, 1);
        FixedGL::SetColourKey(0, 0);
    }
};

TEST_F(SpanPathTest, RealSpanRoutinesRunTheStageOfTheirFormat) {
    // Format 0 without depth: every pixel white; with depth, a failing pixel
    // writes nothing and the ones after it keep their own values.
    const Row white(3, 40, 2, {});
    raster.RasterSpan<0, 0>(white.left, white.right, 0, width);
    for (std::int32_t x = 0; x < width; ++x) EXPECT_EQ(Colour(x, 2), (x >= 3 && x < 40) ? 0xFFFF : 0) << x;

    Clear(0, 0xFFFF);
    Depth(5, 4) = 0;
    const Row deep(0, 20, 4, {{kOne, 0}, {kOne, kOne}, {0, 0x100}});
    raster.RasterSpan<4, 1>(deep.left, deep.right, 0, width);
    EXPECT_EQ(Colour(5, 4), 0);
    EXPECT_EQ(Depth(5, 4), 0);
    for (std::int32_t x = 0; x < 20; ++x) {
        if (x == 5) continue;
        EXPECT_EQ(Colour(x, 4), x * 0x100) << x;
        EXPECT_EQ(Depth(x, 4), 1 + x) << x;
    }

    // A keyed texel still writes its depth.
    FixedGL::SetColourKey(0x0300, 1);
    Clear(0, 0xFFFF);
    raster.RasterSpan<4, 1>(deep.left, deep.right, 0, width);
    EXPECT_EQ(Colour(3, 4), 0);
    EXPECT_EQ(Depth(3, 4), 4);
    EXPECT_EQ(Colour(4, 4), 0x400);
}

// Perspective-correct u at the sample point of (x, y), from the screen
// barycentrics of the three vertices and their w.
double TrueU(const ClipVertex (&v)[3], std::int32_t x, std::int32_t y) {
    const double sx = 16.0 * x, sy = 16.0 * y;
    double l[3];
    for (int k = 0; k < 3; ++k) {
        const ClipVertex &p = v[(k + 1) % 3], &q = v[(k + 2) % 3];
        l[k] = (q.x - p.x) * (sy - p.y) - (q.y - p.y) * (sx - p.x);
    }
    double num = 0, den = 0;
    for (int k = 0; k < 3; ++k) {
        num += l[k] * v[k].varyings[0] / v[k].w;
        den += l[k] / v[k].w;
    }
    return num / den;
}

TEST_F(SpanPathTest, SpanPathGivesPerspectiveCorrectCoordinates) {
    // A floor receding into the distance: w from 1.0 near to 8.0 far.
    const ClipVertex v[3] = {At(0, 16 * 70, 0, {0, 0}, kOne), At(16 * 90, 16 * 70, 0, {0xFFFF, 0}, kOne),
                             At(16 * 45, 0, 0, {0x8000, 0}, 8 * kOne)};
    const ClipVertex (&ccw)[3] = v;
    ASSERT_GT(DoubledArea64(ccw[0], ccw[1], ccw[2]), 0);

    raster.perspectiveSpanEnable = 1;
    raster.minSpanArea = 0;
    Triangle<4, 0>(ccw[0], ccw[1], ccw[2]);
    const std::vector<std::uint16_t> perspective = colour;
    double worstSpan = 0;
    int pixels = 0;
    for (const auto& [x, y] : ReferenceCoverage(ccw[0], ccw[1], ccw[2], raster)) {
        worstSpan = std::max(worstSpan, std::abs(Colour(x, y) - TrueU(v, x, y)));
        ++pixels;
    }
    ASSERT_GT(pixels, 1000);
    EXPECT_LT(worstSpan, 0.01 * 65536);

    // The inline path interpolates u linearly on the screen and is far off.
    raster.perspectiveSpanEnable = 0;
    Clear();
    Triangle<4, 0>(ccw[0], ccw[1], ccw[2]);
    double worstAffine = 0;
    for (const auto& [x, y] : ReferenceCoverage(ccw[0], ccw[1], ccw[2], raster)) {
        worstAffine = std::max(worstAffine, std::abs(Colour(x, y) - TrueU(v, x, y)));
    }
    EXPECT_GT(worstAffine, 0.1 * 65536);
    EXPECT_NE(colour, perspective);
}

TEST_F(SpanPathTest, SpanPathIsTakenFromTheMinimumAreaOnAndOnlyWhileEnabled) {
    const ClipVertex a = At(0, 0, 0, {0, 0}, kOne), b = At(0, 16 * 40, 0, {0, 0}, 4 * kOne),
                     c = At(16 * 60, 0, 0, {0xF000, 0}, 4 * kOne);
    const std::int64_t area = DoubledArea64(a, b, c);
    auto draw = [&](std::uint8_t enable, std::int32_t minimum) {
        Clear();
        raster.perspectiveSpanEnable = enable;
        raster.minSpanArea = minimum;
        Triangle<4, 0>(a, b, c);
        return colour;
    };
    const auto affine = draw(0, 0);
    const auto perspective = draw(1, 0);
    EXPECT_NE(affine, perspective);
    EXPECT_EQ(draw(1, static_cast<std::int32_t>(area)), perspective);       // reaches the minimum
    EXPECT_EQ(draw(1, static_cast<std::int32_t>(area) + 1), affine);        // below it
    EXPECT_EQ(draw(0, INT32_MIN), affine);                                  // switched off
    // FixedGL::InitContext switches the span path off for good.
    raster.perspectiveSpanEnable = 1;
    FixedGL::InitContext(colour.data(), depth.data(), width, height);
    EXPECT_EQ(raster.perspectiveSpanEnable, 0);
}

TEST_F(SpanPathTest, WithEqualWTheSpanPathAgreesWithTheInlinePath) {
    TriangleGenerator gen(1001, width, height);
    for (int n = 0; n < 300; ++n) {
        ClipVertex v[3];
        gen.Make(TriangleKind::General, v);
        if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
        const std::int32_t w = gen.Range(kOne / 2, 4 * kOne);
        const double extent = (std::max({v[0].x, v[1].x, v[2].x}) - std::min({v[0].x, v[1].x, v[2].x}) +
                               std::max({v[0].y, v[1].y, v[2].y}) - std::min({v[0].y, v[1].y, v[2].y})) / 16.0;
        for (ClipVertex& c : v) {
            c.w = w;
            c.z = gen.Range(0, 0x3FFFFFFF);
            for (int i = 0; i < 6; ++i) c.varyings[i] = gen.Range(-kOne, 2 * kOne);
        }
        // The probe version of the span path, to compare values directly.
        struct SpanRows {
            const swr::RasterizerTemplateShaderBase& r;
            ProbeStage& stage;
            void VertexQuantities(const ClipVertex& cv, std::int32_t (&q)[kSpanSlots]) const {
                swr::SpanVertexQuantities<0xFF>(cv, q);
            }
            void Row(const EdgeStepper<kSpanSlots>& left, const EdgeStepper<kSpanSlots>& right) const {
                swr::DrawSpan<0xFF>(stage, left, right, r.clipMinX, r.clipMaxX);
            }
        };
        ProbeStage spanStage;
        SpanRows rows{raster, spanStage};
        const std::int32_t area = swr::DrawableArea(raster, v[0], v[1], v[2]);
        if (area == 0) continue;
        swr::TraverseTriangle<kSpanSlots, 0xFF>(raster, v[0], v[1], v[2], area, rows);
        const auto inlinePixels = ProbeTriangle<0x7F>(raster, v[0], v[1], v[2]);
        ASSERT_EQ(spanStage.pixels.size(), inlinePixels.size()) << n;
        for (std::size_t k = 0; k < inlinePixels.size(); ++k) {
            ASSERT_EQ(spanStage.pixels[k].x, inlinePixels[k].x);
            ASSERT_EQ(spanStage.pixels[k].y, inlinePixels[k].y);
            // z is never divided, but the tail's depth step is rounded through 1/n.
            ASSERT_NEAR(spanStage.pixels[k].v[0], inlinePixels[k].v[0], 64 + std::abs(inlinePixels[k].v[0]) / 1024) << n;
            for (int i = 1; i <= 6; ++i) {
                // Divided by w the values lose bits, and each unit a gradient is
                // rounded comes back multiplied by w once per pixel walked.
                const double tolerance = 64 + 4.0 * w / kOne * extent + std::abs(inlinePixels[k].v[i]) / 256.0;
                ASSERT_NEAR(spanStage.pixels[k].v[i], inlinePixels[k].v[i], tolerance)
                    << n << " varying " << i - 1 << " at " << inlinePixels[k].x << "," << inlinePixels[k].y;
            }
        }
    }
}

}  // namespace span_routine
}  // namespace corvane::swr_test
