// Line routine: which pixels a line draws, how its values step, and that the
// clip rectangle only removes pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/routines/line_routine.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace {

using Pixels = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Probe runs the line stepping against the fixture's raster and collects each pixel with its
// values in stage.pixels, in drawing order. Order keeps only the coordinates, so whole lines
// compare as lists. Mask goes straight to DrawLineSteps; the depth test below uses 1 and reads
// only slot 0.
class LineRoutineTest : public RoutineTest {
protected:
    // The pixels of the line in drawing order, with their values.
    template <std::uint32_t Mask = 0x1FF>
    std::vector<ProbePixel> Probe(const ClipVertex& a, const ClipVertex& b) const {
        ProbeStage stage;
        swr::DrawLineSteps<Mask>(raster, stage, a, b);
        return stage.pixels;
    }
    Pixels Order(const std::vector<ProbePixel>& pixels) const {
        Pixels out;
        for (const ProbePixel& p : pixels) out.push_back({p.x, p.y});
        return out;
    }
};

// A rasterizer used only for its clip rectangle. The clip is bounded by the buffer size, so a
// 32768 x 32768 buffer leaves any smaller rectangle as given. For example, ClipOnly(0, 0, 1 << 14,
// 1 << 14) keeps all of 0..16383.
swr::RasterizerSubdivAffine ClipOnly(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    swr::RasterizerSubdivAffine r;
    r.SetBufferSize(1 << 15, 1 << 15);
    r.SetClipRect(x, y, w, h);
    return r;
}

// Coordinates are 28.4, so At(64, 16) lies in pixel (4, 1). The start pixel is not drawn and the
// end pixel is. From (0,0) to (4,1) minor y is floor(k * 1 / 4), which gives 0, 0, 0, 1 for the
// four pixels. Reversed, y is 1 + floor(-k / 4), which is 0 for k = 1..4. Rounding down therefore
// makes the two directions cover different pixels.
TEST_F(LineRoutineTest, KnownLinesInDrawingOrder) {
    struct Case {
        ClipVertex from, to;
        Pixels pixels;
    };
    const Case cases[] = {
        {At(0, 0), At(64, 16), {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {At(64, 16), At(0, 0), {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},  // the reverse covers other pixels
        {At(0, 80), At(64, 80), {{1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {At(0, 0), At(16, 0), {{1, 0}}},
        {At(0, 0), At(48, 48), {{1, 1}, {2, 2}, {3, 3}}},  // |dx| = |dy| steps along y
        {At(8, 8), At(24, 8), {{1, 0}}},                    // end points inside pixels (0,0) and (1,0)
        {At(0, 0), At(15, 15), {}},                         // both in one pixel
        {At(48, 64), At(0, 0), {{2, 3}, {1, 2}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        // Each case is checked twice. The probe gives the order, then the real routine Line<0, 0>
        // must write the same pixels, compared as a set after Clear so only this line counts.
        EXPECT_EQ(Order(Probe(c.from, c.to)), c.pixels);
        Clear();
        Line<0, 0>(c.from, c.to);
        EXPECT_EQ(Written(), PixelSet(c.pixels.begin(), c.pixels.end()));
    }
}

// 0x40002 / 4 is 0x10000 remainder 2, and step k holds floor(k * 0x40002 / 4). The remainder adds
// 0, 1, 1, 2, which gives the table below, and the fourth value is exactly the end value. 160 and
// 224 in 28.4 are pixels 10 and 14, four steps apart.
TEST_F(LineRoutineTest, DepthStepsByQuotientAndRemainderToTheEndValue) {
    // z from 0 to 0x40002 over four pixels, vertical and horizontal alike.
    const std::int32_t expected[] = {0x10000, 0x20001, 0x30001, 0x40002};
    const std::pair<ClipVertex, ClipVertex> lines[] = {{At(160, 160, 0), At(160, 224, 0x40002)},
                                                       {At(160, 160, 0), At(224, 160, 0x40002)}};
    for (const auto& [a, b] : lines) {
        const auto pixels = Probe<1>(a, b);
        ASSERT_EQ(pixels.size(), 4u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(pixels[k].v[0], expected[k]) << k;
        Clear();
        Line<0, 1>(a, b);
        // The depth buffer keeps the integer part of z, so 0x10000, 0x20001, 0x30001 and 0x40002
        // read back as 1 to 4.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Depth(pixels[k].x, pixels[k].y), k + 1);
    }
}

TEST_F(LineRoutineTest, RandomLinesFollowTheFloorOfTheExactSlope) {
    // Pixel k of n: the major coordinate moved by k, the minor by
    // floor(k * minor delta / n), every value by floor(k * (end - start) / n)
    // (the difference as a 32-bit word); the last pixel has the end's values.
    const swr::RasterizerSubdivAffine clip = ClipOnly(0, 0, 1 << 14, 1 << 14);
    TriangleGenerator gen(606, 300, 300);
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        ClipVertex a = At(gen.Range(64, 300 * 16), gen.Range(64, 300 * 16)), b;
        // One line in three ends within 64 of its start (four pixels in 28.4), so short and
        // zero-length lines come up often. The rest span the 300 x 300 pixel area.
        b = (n % 3 == 0) ? At(a.x + gen.Range(-64, 64), a.y + gen.Range(-64, 64))
                         : At(gen.Range(0, 300 * 16), gen.Range(0, 300 * 16));
        for (ClipVertex* c : {&a, &b}) {
            c->z = static_cast<std::int32_t>(gen.Next() << 1);
            for (std::int32_t& w : c->varyings) w = static_cast<std::int32_t>(gen.Next() * 2654435761u);
        }
        ProbeStage stage;
        swr::DrawLineSteps<0x1FF>(clip, stage, a, b);
        // Shifting 28.4 right by 4 floors to the pixel, negative values included.
        const std::int64_t x0 = a.x >> 4, y0 = a.y >> 4, dx = (b.x >> 4) - x0, dy = (b.y >> 4) - y0;
        // The pixel count is the larger axis distance, with the start pixel not counted, so a line
        // inside one pixel yields none.
        const std::int64_t len = std::max(std::abs(dx), std::abs(dy));
        ASSERT_EQ(static_cast<std::int64_t>(stage.pixels.size()), len) << n;
        // A tie makes y the major axis, as in the 48, 48 case of the table above.
        const bool xMajor = std::abs(dx) > std::abs(dy);
        // C++ division truncates toward zero, so one is taken off when a remainder exists and the
        // signs differ. For example, floorDiv(-3, 4) is 0 - 1 = -1.
        auto floorDiv = [](std::int64_t p, std::int64_t q) { return p / q - ((p % q != 0) && ((p < 0) != (q < 0))); };
        for (std::int64_t k = 1; k <= len; ++k) {
            const ProbePixel& p = stage.pixels[static_cast<std::size_t>(k - 1)];
            const std::int64_t major = (xMajor ? x0 : y0) + k * ((xMajor ? dx : dy) > 0 ? 1 : -1);
            const std::int64_t minor = (xMajor ? y0 : x0) + floorDiv(k * (xMajor ? dy : dx), len);
            ASSERT_EQ(p.x, xMajor ? major : minor) << n << " step " << k;
            ASSERT_EQ(p.y, xMajor ? minor : major) << n << " step " << k;
            for (int i = 0; i < swr::kInlineSlots; ++i) {
                const std::int32_t from = i == 0 ? a.z : a.varyings[i - 1], to = i == 0 ? b.z : b.varyings[i - 1];
                // The difference is taken on 32-bit words and read back as signed. So from =
                // INT32_MAX and to = INT32_MIN give delta 1, not a step across the whole range.
                const std::int64_t delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
                const std::int64_t value = from + floorDiv(k * delta, len);
                // The 64-bit sum is wrapped back to 32 bits before comparing, matching values that
                // overflow on the way.
                ASSERT_EQ(p.v[i], static_cast<std::int32_t>(static_cast<std::uint32_t>(value))) << n << " step " << k;
            }
            ++checked;
        }
        // Slot 0 is z and slot i is varyings[i - 1], so slot 5 checks varyings[4]. Zero-length
        // lines have no last pixel.
        if (len > 0) {
            EXPECT_EQ(stage.pixels.back().v[0], b.z);
            EXPECT_EQ(stage.pixels.back().v[5], b.varyings[4]);
        }
    }
    // Over 3000 lines at least 100000 steps must have been compared, so mostly empty lines would
    // fail the test.
    EXPECT_GT(checked, 100000);
}

TEST_F(LineRoutineTest, ClippingRemovesPixelsButChangesNoValue) {
    const swr::RasterizerSubdivAffine full = ClipOnly(0, 0, 1 << 14, 1 << 14);
    TriangleGenerator gen(707, 200, 200);
    for (int n = 0; n < 2000; ++n) {
        ClipVertex a = At(gen.Range(0, 3200), gen.Range(0, 3200)), b = At(gen.Range(0, 3200), gen.Range(0, 3200));
        for (ClipVertex* c : {&a, &b}) {
            c->z = static_cast<std::int32_t>(gen.Next() << 1);
            for (std::int32_t& w : c->varyings) w = static_cast<std::int32_t>(gen.Next() << 1);
        }
        // Keyed by pixel. The major coordinate moves on every step, so a line never repeats a
        // pixel and no entry is overwritten.
        std::map<std::pair<int, int>, ProbePixel> all;
        {
            ProbeStage stage;
            swr::DrawLineSteps<0x1FF>(full, stage, a, b);
            for (const ProbePixel& p : stage.pixels) all[{p.x, p.y}] = p;
        }
        const swr::RasterizerSubdivAffine part = ClipOnly(gen.Range(0, 150), gen.Range(0, 150), gen.Range(0, 80), gen.Range(0, 80));
        ProbeStage stage;
        swr::DrawLineSteps<0x1FF>(part, stage, a, b);
        std::size_t inside = 0;
        // Counts the full line's pixels inside the new rectangle, with min edges inclusive and max
        // edges exclusive.
        for (const auto& [xy, p] : all) {
            inside += xy.first >= part.clipMinX && xy.first < part.clipMaxX && xy.second >= part.clipMinY &&
                      xy.second < part.clipMaxY;
        }
        // The counts must match, and all.at below throws for any clipped pixel the full line
        // lacks, so the clipped pixels are exactly that subset.
        ASSERT_EQ(stage.pixels.size(), inside) << n;
        for (const ProbePixel& p : stage.pixels) {
            const ProbePixel& q = all.at({p.x, p.y});
            // Values must equal the full line's at the same pixel, so clipping changes which
            // pixels are kept but not the values stepped to them.
            for (int i = 0; i < swr::kInlineSlots; ++i) ASSERT_EQ(p.v[i], q.v[i]) << n;
        }
    }
}

TEST_F(LineRoutineTest, ClipRectangleAndScanlineMaskApplyPerPixel) {
    // The clip becomes x and y 10 to 29 inclusive.
    FixedGL::Viewport(10, 10, 20, 20);
    Line<0, 0>(At(0, 16 * 9), At(16 * 50, 16 * 9));  // the row above the rectangle
    EXPECT_TRUE(Written().empty());
    // From 28 to 40 in pixels this covers 29 to 40 on row 10, and only 29 lies left of clipMaxX =
    // 30.
    Line<0, 0>(At(16 * 28, 16 * 10), At(16 * 40, 16 * 10));
    EXPECT_EQ(Written(), (PixelSet{{29, 10}}));  // clipMaxX - 1 drawn, clipMaxX not
    Clear();
    FixedGL::Viewport(0, 0, width, height);
    // With mask 1 and offset 1 only odd rows survive. The line covers rows 1 to 8 in column 0 and
    // keeps 1, 3, 5 and 7.
    raster.scanlineMask = 1;
    raster.scanlineOffset = 1;
    Line<0, 0>(At(0, 0), At(0, 16 * 8));
    EXPECT_EQ(Written(), (PixelSet{{0, 1}, {0, 3}, {0, 5}, {0, 7}}));
}

TEST_F(LineRoutineTest, DepthEqualPassesAndKeyedTexelsStillWriteDepth) {
    std::vector<std::uint16_t> texture(4, 0xF810);
    FixedGL::BindTexture(texture.data(), 2, 2);
    FixedGL::SetColourKey(0xF810, 1);
    Clear(0, 0x0003);
    // Every texel is the colour key, so the textured format writes no colour. z = 3.0 equals the
    // cleared depth 3 and still passes.
    Line<4, 1>(At(0, 16, 0x30000), At(64, 16, 0x30000));
    EXPECT_TRUE(Written().empty());
    for (std::int32_t x = 1; x <= 4; ++x) EXPECT_EQ(Depth(x, 1), 3);
    Clear(0, 0x0003);
    // z steps by 0x4000 through 0x34000, 0x38000, 0x3C000 and 0x40000, whose integer parts are 3,
    // 3, 3, 4. Only the last fails against the stored 3.
    Line<0, 1>(At(0, 16, 0x30000), At(64, 16, 0x40000));  // depth 3 passes, 4 does not
    EXPECT_EQ(Written(), (PixelSet{{1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(LineRoutineTest, EnormousLinesCostOnlyTheirVisiblePart) {
    const auto started = std::chrono::steady_clock::now();
    for (int n = 0; n < 200; ++n) {
        Clear();
        // x runs from the most negative to the most positive 28.4 value, about 2^28 pixels, and
        // the line is nearly flat between rows 20 and 30. Only the on-screen columns should cost
        // time.
        const ClipVertex a = At(INT32_MIN + n, 16 * 20 + n), b = At(INT32_MAX - n, 16 * 30 - n);
        Line<0, 1>(a, b);
        ASSERT_EQ(Written().size(), static_cast<std::size_t>(width)) << n;  // one pixel per column
    }
    // Drawing 200 such lines within 20 seconds shows the off-screen part is not stepped pixel by
    // pixel.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
}  // namespace corvane::swr_test
