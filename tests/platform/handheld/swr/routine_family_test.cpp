// The routine family as a whole: the installed member for every format and
// depth setting, and every member's pixel stage fed with the right values in
// triangles, lines and points.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/rasterizer.h"
#include "platform/handheld/swr/routines/basic_stages.h"
#include "platform/handheld/swr/routines/colour_formats.h"
#include "platform/handheld/swr/routines/line_routine.h"
#include "platform/handheld/swr/routines/texture_colour_format.h"
#include "platform/handheld/swr/routines/texture_colour_light_format.h"
#include "platform/handheld/swr/routines/texture_formats.h"
#include "platform/handheld/swr/vertex_format.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace {

using swr::RasterizerSubdivAffine;
using swr::RasterizerTemplateShaderBase;

template <int F, int Z>
void ExpectInstalled() {
    RasterizerSubdivAffine r;
    r.SelectShader<F, Z>();
    EXPECT_EQ(r.varyingCount, swr::VaryingCountOf(F));
    EXPECT_EQ(r.triangleRoutine, (&RasterizerSubdivAffine::RasterTriangle<F, Z>));
    EXPECT_EQ(r.lineRoutine, (&RasterizerTemplateShaderBase::RasterLine<F, Z>));
    EXPECT_EQ(r.pointRoutine, (&RasterizerTemplateShaderBase::RasterPoint<F, Z>));
}

TEST(RoutineFamily, SelectorInstallsTheMembersOfEachFormatAndDepthSetting) {
    ExpectInstalled<0, 0>(), ExpectInstalled<0, 1>(), ExpectInstalled<1, 0>(), ExpectInstalled<1, 1>();
    ExpectInstalled<2, 0>(), ExpectInstalled<2, 1>(), ExpectInstalled<3, 0>(), ExpectInstalled<3, 1>();
    ExpectInstalled<4, 0>(), ExpectInstalled<4, 1>(), ExpectInstalled<5, 0>(), ExpectInstalled<5, 1>();
    ExpectInstalled<6, 0>(), ExpectInstalled<6, 1>(), ExpectInstalled<7, 0>(), ExpectInstalled<7, 1>();
}

// The colour that the pixel stage of vertex format F gives for the values of one pixel
// (inline layout), or nothing for a keyed texel.
template <int F>
std::optional<std::uint16_t> FormatColour(const std::int32_t* v, const swr::TextureSampler& texture) {
    const std::int32_t* w = v + 1;
    if constexpr (F == 0) return 0xFFFF;
    if constexpr (F == 1) return swr::GreyFromLight(w[0]);
    if constexpr (F == 2) return swr::VertexColour(w[0], w[1], w[2]);
    if constexpr (F == 3) return swr::LitVertexColour(w[0], w[1], w[2], w[3]);
    if constexpr (F >= 4) {
        const std::uint16_t t = texture.Fetch(w[0], w[1]);
        if (texture.Keyed(t)) return std::nullopt;
        if constexpr (F == 6) return swr::ModulatedTexel(t, w[2], w[3], w[4]);
        if constexpr (F == 7) return swr::LitModulatedTexel(t, w[2], w[3], w[4], w[5]);
        return t;
    }
    // Reached only for a negative F, since every F of 4 and above is handled in the block above.
    return std::nullopt;
}

class RoutineFamilyTest : public RoutineTest {
protected:
    static constexpr std::uint16_t kBackground = 0x5A5A;
    std::vector<std::uint16_t> texture;
    // Seed 2024 over 96 x 80 pixels, the buffer size RoutineTest::SetUp sets up; the texels and
    // every varying come from this one generator, so each run draws the same triangles.
    TriangleGenerator gen{2024, 96, 80};

    void SetUp() override {
        RoutineTest::SetUp();
        // A 13 x 9 texture of random texels with three forced to the key colour, so the keyed path
        // is met; the sampler built in CheckPixels must repeat these exact size and key arguments.
        texture.resize(13 * 9);
        for (std::uint16_t& t : texture) t = static_cast<std::uint16_t>(gen.Next());
        texture[5] = texture[40] = texture[77] = 0xF810;
        FixedGL::BindTexture(texture.data(), 13, 9);
        FixedGL::SetColourKey(0xF810, 1);
    }

    // Varying words in the ranges the stages meet: texture coordinates of any
    // size, factors around 0 to 1.0, light around 0 to 255.
    void RandomVaryings(ClipVertex& c, int format) {
        // The mask keeps z non-negative, so the expected depth z >> 16 lies in 0 to 0x7FFF and
        // never reaches the cleared 0xFFFF.
        c.z = static_cast<std::int32_t>(gen.Next() & 0x7FFFFFFF);
        // Words are laid out texture, colour, light, the same order FormatColour reads them from
        // w[0] onward.
        int i = 0;
        if (format & swr::FormatBitTexture) {
            // The shift spreads coordinates over the whole 32-bit range, wrapping well past the
            // texture's size.
            c.varyings[i++] = static_cast<std::int32_t>(gen.Next() << 1);
            c.varyings[i++] = static_cast<std::int32_t>(gen.Next() << 1);
        }
        if (format & swr::FormatBitColour) {
            // Each factor lies slightly outside 0 to 1.0 (-0x800 to 0x10800), so the stages also
            // meet values just past both ends.
            for (int k = 0; k < 3; ++k) c.varyings[i++] = gen.Range(-0x800, 0x10800);
        }
        // Light in 16.16 from -20 to 300, again past both ends of 0 to 255.
        if (format & swr::FormatBitLight) c.varyings[i++] = gen.Range(-20 << 16, 300 << 16);
    }

    // Draws with the real member and checks every pixel against the probe's
    // values passed through the format's colour, and the depths.
    template <int F, int Z>
    void CheckPixels(const std::vector<ProbePixel>& probed, const char* kind, int n) {
        const swr::TextureSampler sampler(texture.data(), 13, 9, 0xF810, 1);
        // The expected buffers start as Clear left them; only probed pixels change.
        std::vector<std::uint16_t> expectColour(colour.size(), kBackground), expectDepth(depth.size(), 0xFFFF);
        for (const ProbePixel& p : probed) {
            const std::size_t i = static_cast<std::size_t>(p.y) * width + p.x;
            // The depth is written from z even when the texel is keyed and the colour stays; for
            // example z 0x00031234 stores 3.
            if (Z != 0) expectDepth[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(p.v[0]) >> 16);
            if (const auto c = FormatColour<F>(p.v, sampler)) expectColour[i] = *c;
        }
        ASSERT_EQ(colour, expectColour) << kind << " " << n << " format " << F << " depth " << Z;
        ASSERT_EQ(depth, expectDepth) << kind << " " << n << " format " << F << " depth " << Z;
    }

    template <int F, int Z>
    void CheckMember() {
        for (int n = 0; n < 60; ++n) {
            ClipVertex v[3];
            gen.Make(static_cast<TriangleKind>(n % static_cast<int>(TriangleKind::Count)), v);
            // A doubled area of 15 or less covers nothing; swapping two vertices flips the winding
            // so most triangles draw, while degenerate ones stay empty on both sides.
            if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
            for (ClipVertex& c : v) RandomVaryings(c, F);

            Clear(kBackground);
            Triangle<F, Z>(v[0], v[1], v[2]);
            // The probe walks the same inline traversal with the member's slot mask, so its pixels
            // are exactly what the real routine should feed its stage.
            CheckPixels<F, Z>(ProbeTriangle<swr::InlineSlotMask(F, Z)>(raster, v[0], v[1], v[2]), "triangle", n);

            Clear(kBackground);
            Line<F, Z>(v[0], v[1]);
            ProbeStage line;
            // ProbeStage splits each index by pitch into x and y; the default 1 << 16 would put
            // every pixel of this buffer in row 0.
            line.pitch = width;
            swr::DrawLineSteps<swr::InlineSlotMask(F, Z)>(raster, line, v[0], v[1]);
            CheckPixels<F, Z>(line.pixels, "line", n);

            Clear(kBackground);
            Point<F, Z>(v[2]);
            std::vector<ProbePixel> point;
            // 28.4 to whole pixels by >> 4, so x 0x35 is column 3; a point off the buffer is
            // expected to draw nothing.
            const std::int32_t px = v[2].x >> 4, py = v[2].y >> 4;
            if (px >= 0 && px < width && py >= 0 && py < height) {
                ProbePixel p{px, py, {v[2].z}};
                // A point carries its vertex unchanged: z in slot 0, varying k - 1 in slot k.
                for (int k = 1; k < swr::kInlineSlots; ++k) p.v[k] = v[2].varyings[k - 1];
                point.push_back(p);
            }
            CheckPixels<F, Z>(point, "point", n);
        }
    }
};

TEST_F(RoutineFamilyTest, EveryMemberRunsItsFormatsStageOnItsOwnValues) {
    CheckMember<0, 0>(), CheckMember<0, 1>(), CheckMember<1, 0>(), CheckMember<1, 1>();
    CheckMember<2, 0>(), CheckMember<2, 1>(), CheckMember<3, 0>(), CheckMember<3, 1>();
    CheckMember<4, 0>(), CheckMember<4, 1>(), CheckMember<5, 0>(), CheckMember<5, 1>();
    CheckMember<6, 0>(), CheckMember<6, 1>(), CheckMember<7, 0>(), CheckMember<7, 1>();
}

TEST_F(RoutineFamilyTest, DepthlessMembersNeverTouchTheDepthBuffer) {
    // Depth 0 would make any depth-tested member fail, so every depth word must still be 0
    // afterwards if no depthless member wrote it.
    Clear(0, 0x0000);  // a depth buffer that every depth test would fail
    const ClipVertex a = At(0, 0, 0, {0, 0, 0x10000, 0x10000, 0x10000, 255 << 16});
    const ClipVertex b = At(0, 640, 0, {0, 0x10000, 0x10000, 0x10000, 0x10000, 255 << 16});
    const ClipVertex c = At(640, 0, 0, {0x10000, 0, 0x10000, 0x10000, 0x10000, 255 << 16});
    Triangle<0, 0>(a, b, c), Triangle<2, 0>(a, b, c), Triangle<4, 0>(a, b, c), Triangle<7, 0>(a, b, c);
    Line<3, 0>(a, c), Line<6, 0>(a, b), Point<5, 0>(b), Point<1, 0>(c);
    for (std::uint16_t d : depth) ASSERT_EQ(d, 0x0000);
    // Proves something was drawn, so the depth check cannot pass on an empty draw.
    EXPECT_NE(Colour(3, 3), 0);
}

TEST_F(RoutineFamilyTest, ConstantColourTrianglesWriteOneColourEverywhere) {
    struct Case {
        std::int32_t r, g, b;
        std::uint16_t colour;
    };
    // Half factors give 0x7BEF, which is 15, 31, 15 in the 5-6-5 channels.
    const Case cases[] = {{0x10000, 0x10000, 0x10000, 0xFFFF}, {0x8000, 0x8000, 0x8000, 0x7BEF}, {0, 0, 0, 0x0000}};
    for (const Case& c : cases) {
        for (int z = 0; z < 2; ++z) {
            Clear(kBackground, 0x0003);
            // z 3.0 equals the stored depth everywhere: the later triangle wins ties.
            const ClipVertex a = At(0, 0, 0x30000, {c.r, c.g, c.b}), b = At(0, 1200, 0x30000, {c.r, c.g, c.b}),
                             d = At(1400, 0, 0x30000, {c.r, c.g, c.b});
            // Both depth settings must give the same single colour over the whole coverage.
            z ? Triangle<2, 1>(a, b, d) : Triangle<2, 0>(a, b, d);
            const PixelSet covered = ReferenceCoverage(a, b, d, raster);
            // Keeps the per-pixel loop from passing on an empty set.
            ASSERT_GT(covered.size(), 1000u);
            for (const auto& [x, y] : covered) ASSERT_EQ(Colour(x, y), c.colour) << x << "," << y;
            // A stored depth below z >> 16 leaves both buffers alone.
            Clear(kBackground, 0x0002);
            Triangle<2, 1>(a, b, d);
            // No pixel differs from the background, so the depth test rejected every pixel.
            ASSERT_TRUE(Written(kBackground).empty());
        }
    }
}

TEST_F(RoutineFamilyTest, SpanPathOfFormatFiveIgnoresTheLightToo) {
    // With the minimum area at 0, every drawable triangle takes the span path.
    raster.perspectiveSpanEnable = 1;
    raster.minSpanArea = 0;
    for (int n = 0; n < 40; ++n) {
        ClipVertex v[3];
        gen.Make(TriangleKind::General, v);
        if (DoubledArea64(v[0], v[1], v[2]) <= 15) std::swap(v[1], v[2]);
        ClipVertex lit[3];
        for (int k = 0; k < 3; ++k) {
            // Format 4's varyings are only the two texture words; the copy's word 2 sits where
            // format 5 keeps its light, and a random value there must change nothing.
            RandomVaryings(v[k], 4);
            v[k].w = gen.Range(0x8000, 0x40000);
            lit[k] = v[k];
            lit[k].varyings[2] = static_cast<std::int32_t>(gen.Next());
        }
        Clear(kBackground);
        Triangle<4, 1>(v[0], v[1], v[2]);
        // Copied before the next Clear overwrites the buffers.
        const std::vector<std::uint16_t> c4 = colour, d4 = depth;
        Clear(kBackground);
        Triangle<5, 1>(lit[0], lit[1], lit[2]);
        // Colour and depth must match bit for bit, not just closely.
        ASSERT_EQ(colour, c4) << n;
        ASSERT_EQ(depth, d4) << n;
    }
}

}  // namespace
}  // namespace corvane::swr_test
