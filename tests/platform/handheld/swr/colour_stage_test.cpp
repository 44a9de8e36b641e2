// The colours of formats 2, 3, 6 and 7: known colours, every texel for chosen
// factors and light levels, and the clamp of stray factors.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/handheld/swr/routines/basic_stages.h"
#include "platform/handheld/swr/routines/colour_formats.h"
#include "platform/handheld/swr/routines/texture_colour_format.h"
#include "platform/handheld/swr/routines/texture_colour_light_format.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane::swr_test {
namespace {

using swr::LitModulatedTexel;
using swr::LitVertexColour;
using swr::ModulatedTexel;
using swr::VertexColour;

// kOne is 1.0 and kHalf is 0.5 in 16.16 fixed point, the scale on which every channel factor below
// is given.
constexpr std::int32_t kOne = 0x10000;
constexpr std::int32_t kHalf = 0x8000;

// Channels of an RGB565 texel in their own widths.
std::uint32_t Red5(std::uint16_t t) { return t >> 11; }
// Green6 takes bits 5 to 10 and Blue5 bits 0 to 4, so each helper returns a field already shifted
// down to start at bit 0.
std::uint32_t Green6(std::uint16_t t) { return (t >> 5) & 0x3F; }
std::uint32_t Blue5(std::uint16_t t) { return t & 0x1F; }
// Pack shifts the fields back into place without masking them, so callers must pass values that
// already fit in 5, 6 and 5 bits, or the fields would overlap.
std::uint16_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

TEST(VertexColourStage, KnownColours) {
    struct Case {
        std::int32_t r, g, b;
        std::uint16_t colour;
    };
    // Half traces as 0x8000 * 255 / 65536 = 127 on the 8-bit scale; 127 >> 3 = 15 for red and blue
    // and 127 >> 2 = 31 for green, which packs to 0x7800 | 0x3E0 | 0xF = 0x7BEF.
    const Case cases[] = {
        {kOne, kOne, kOne, 0xFFFF}, {kHalf, kHalf, kHalf, 0x7BEF}, {0, 0, 0, 0x0000},
        {kOne, 0, 0, 0xF800},       {0, kOne, 0, 0x07E0},          {0, 0, kOne, 0x001F},
    };
    for (const Case& c : cases) EXPECT_EQ(VertexColour(c.r, c.g, c.b), c.colour) << c.r << " " << c.g << " " << c.b;
}

TEST(VertexColourStage, EachFieldIsTheTopBitsOfTheChannelScaledTo255) {
    // Every channel value from 0 to 1.0: the field is the top 5 (green 6) bits
    // of round-down(channel * 255 / 65536), and the other fields stay 0.
    for (std::int32_t c = 0; c <= kOne; ++c) {
        // The product stays within 32 bits because c never exceeds 65536, and 65536 * 255 is below
        // 2^24.
        const std::uint32_t eight = static_cast<std::uint32_t>(c) * 255u / 65536u;
        ASSERT_EQ(VertexColour(c, 0, 0), Pack(eight >> 3, 0, 0)) << c;
        ASSERT_EQ(VertexColour(0, c, 0), Pack(0, eight >> 2, 0)) << c;
        ASSERT_EQ(VertexColour(0, 0, c), Pack(0, 0, eight >> 3)) << c;
    }
}

TEST(VertexColourStage, StrayChannelsCountAsZeroOrFullAndNeverSpill) {
    // Interpolation can leave a channel just below 0 or above 1.0: it is taken as
    // 0 or 1.0, so its field never reaches into its neighbours.
    for (std::int64_t c = -(1 << 21); c <= (1 << 21); c += 13) {
        const auto v = static_cast<std::int32_t>(c);
        // This mirrors the clamp expected of the stage: below 0 becomes 0, above 1.0 becomes 1.0,
        // and anything in between is unchanged.
        const std::int32_t clamped = v < 0 ? 0 : v > kOne ? kOne : v;
        ASSERT_EQ(VertexColour(v, 0, 0), VertexColour(clamped, 0, 0)) << v;
        ASSERT_EQ(VertexColour(0, v, kOne), VertexColour(0, clamped, kOne)) << v;
        // Only the low five bits may be set by a blue channel, whatever value it holds.
        ASSERT_EQ(VertexColour(0, 0, v) & 0xFFE0, 0) << v;
    }
    // These include the extremes of the 32-bit range, where an unclamped multiply by 255 would
    // overflow.
    for (std::int32_t v : {INT32_MIN, INT32_MIN + 1, -1, INT32_MAX, kOne + 1, 65793, 65794}) {
        const std::int32_t clamped = v < 0 ? 0 : kOne;
        EXPECT_EQ(VertexColour(v, v, v), VertexColour(clamped, clamped, clamped)) << v;
    }
    // The unclamped product would have written 0xF800 for a red of -1.
    EXPECT_EQ(VertexColour(-1, 0, 0), 0x0000);
}

// The light level is read from the integer part of a 16.16 value, so its fraction is ignored, as
// (128 << 16) | 0xFFFF shows. Level 31 traces as 255 * 31 / 2048 = 3 for red and blue and 255 * 31
// / 1024 = 7 for green, which packs to 0x18E3. Levels of 256 and 1000 still give full white, while
// levels below 1, negative levels and INT32_MIN give black.
TEST(LitVertexColourStage, LightScalesTheColourByItsLevel) {
    struct Case {
        std::int32_t light;
        std::uint16_t colour;
    };
    const Case cases[] = {
        {255 << 16, 0xFFFF}, {256 << 16, 0xFFFF}, {1000 << 16, 0xFFFF}, {128 << 16, 0x7BEF}, {(128 << 16) | 0xFFFF, 0x7BEF},
        {31 << 16, 0x18E3},  {0xFFFF, 0x0000},    {0, 0x0000},          {-(1 << 16), 0x0000}, {INT32_MIN, 0x0000},
    };
    for (const Case& c : cases) EXPECT_EQ(LitVertexColour(kOne, kOne, kOne, c.light), c.colour) << c.light;
}

TEST(LitVertexColourStage, EveryLevelAndChannelValue) {
    for (std::uint32_t level = 0; level < 256; ++level) {
        for (std::int32_t c = 0; c <= kOne; c += 97) {
            const std::uint32_t eight = static_cast<std::uint32_t>(c) * 255u / 65536u;
            // Dividing by 2048 scales by level / 256 and keeps the top 5 of 8 bits, all in a
            // single round-down. Dividing by 1024 does the same for green, keeping 6 bits.
            const std::uint16_t expected = Pack(eight * level / 2048, eight * level / 1024, eight * level / 2048);
            ASSERT_EQ(LitVertexColour(c, c, c, static_cast<std::int32_t>(level << 16)), expected) << level << " " << c;
        }
    }
    // Stray channels are clamped here too.
    EXPECT_EQ(LitVertexColour(-1, kOne, kOne, 255 << 16), LitVertexColour(0, kOne, kOne, 255 << 16));
    // A channel of 3.0 is held at 1.0, so level 255 gives white.
    EXPECT_EQ(LitVertexColour(kOne * 3, kOne, kOne, 255 << 16), 0xFFFF);
}

// ---- Format 6 ------------------------------------------------------------------

TEST(ModulatedTexelStage, KnownColours) {
    struct Case {
        std::uint16_t texel;
        std::int32_t r, g, b;
        std::uint16_t colour;
    };
    // A factor one step below 1.0 lowers every field by one: 31 * 0xFFFF >> 16 = 30 and 63 *
    // 0xFFFF >> 16 = 62, which pack to 0xF7DE. A factor of 0.5 halves red, 31 becoming 15.
    const Case cases[] = {
        {0xFFFF, kOne, kOne, kOne, 0xFFFF},       {0xFFFF, kHalf, kOne, 0, 0x7FE0},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF7DE}, {0xFFFF, 0, 0, 0, 0x0000},
        {0x07E0, kOne, kHalf, kOne, 0x03E0},      {0x0000, kOne, kOne, kOne, 0x0000},
        {0xF810, kOne, kOne, kOne, 0xF810},
        // Stray factors count as 0 or 1.0 (unclamped: 0x1FDF and 0xFFFF).
        {0xFFFF, kOne, kOne, -1, 0xFFE0},         {0xFFFF, -3, kOne, kOne, 0x07FF},
        {0xFFFF, 70000, 70000, 70000, 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModulatedTexel(c.texel, c.r, c.g, c.b), c.colour)
            << std::hex << c.texel << " " << c.r << " " << c.g << " " << c.b;
    }
}

TEST(ModulatedTexelStage, EveryTexelForChosenFactors) {
    struct Factors {
        std::int32_t r, g, b;
    };
    const Factors sets[] = {{kOne, kOne, kOne}, {0, 0, 0},          {kHalf, kOne, 0},
                            {0xFFFF, 1, 0x4000}, {0x5555, 0xAAAA, 0xC000}, {12345, 54321, 33333}};
    for (const Factors& f : sets) {
        for (std::uint32_t t = 0; t <= 0xFFFF; ++t) {
            const auto texel = static_cast<std::uint16_t>(t);
            // Each field: round-down(channel * factor / 65536) in the channel's own width.
            const std::uint16_t expected =
                Pack(Red5(texel) * static_cast<std::uint64_t>(f.r) >> 16, Green6(texel) * static_cast<std::uint64_t>(f.g) >> 16,
                     Blue5(texel) * static_cast<std::uint64_t>(f.b) >> 16);
            ASSERT_EQ(ModulatedTexel(texel, f.r, f.g, f.b), expected) << std::hex << t << " " << f.r;
        }
    }
    // With factors of 1.0 the texel comes out unchanged.
    for (std::uint32_t t = 0; t <= 0xFFFF; ++t) {
        // With a factor of 1.0, each field times 65536 shifted right by 16 gives the field back.
        ASSERT_EQ(ModulatedTexel(static_cast<std::uint16_t>(t), kOne, kOne, kOne), t);
    }
}

TEST(ModulatedTexelStage, StrayFactorsNeverSpillIntoNeighbouringFields) {
    // The sweep runs from -2^20 to 2^20 in steps of 29. Each mask covers every bit outside the one
    // field being scaled, and that field's factor is the only one that is not zero.
    for (std::int64_t f = -(1 << 20); f <= (1 << 20); f += 29) {
        const auto v = static_cast<std::int32_t>(f);
        ASSERT_EQ(ModulatedTexel(0xFFFF, v, 0, 0) & 0x07FF, 0) << v;
        ASSERT_EQ(ModulatedTexel(0xFFFF, 0, v, 0) & 0xF81F, 0) << v;
        ASSERT_EQ(ModulatedTexel(0xFFFF, 0, 0, v) & 0xFFE0, 0) << v;
    }
}

// ---- Format 7 ------------------------------------------------------------------

TEST(LitModulatedTexelStage, KnownColours) {
    struct Case {
        std::uint16_t texel;
        std::int32_t r, g, b, light;
        std::uint16_t colour;
    };
    // Level 255 leaves white one step short of full. Red rescales to 248, and 248 * 255 / 2048 =
    // 30. Green rescales to 252, and 252 * 255 / 1024 = 62. Together these give 0xF7DE. Levels of
    // 256 and INT32_MAX give the same colour as 255. The 0x1234 row checks that the fractional
    // part of the light is dropped.
    const Case cases[] = {
        {0xFFFF, kOne, kOne, kOne, 255 << 16, 0xF7DE}, {0xFFFF, kOne, kOne, kOne, 128 << 16, 0x7BEF},
        {0xFFFF, kOne, kOne, kOne, 31 << 16, 0x18E3},  {0xFFFF, kOne, kOne, kOne, 0, 0x0000},
        {0xFFFF, kOne, kOne, kOne, 0xFFFF, 0x0000},    {0xFFFF, kOne, kOne, kOne, -(7 << 16), 0x0000},
        {0xFFFF, kOne, kOne, kOne, 256 << 16, 0xF7DE}, {0xFFFF, kOne, kOne, kOne, INT32_MAX, 0xF7DE},
        {0xFFFF, kHalf, kOne, 0, 255 << 16, 0x7FC0},   {0xF810, kOne, kOne, kOne, 255 << 16, 0xF00F},
        {0x1234, kOne, kOne, kOne, (31 << 16) | 0xFFFF, LitModulatedTexel(0x1234, kOne, kOne, kOne, 31 << 16)},
        // Stray factors are clamped: unclamped these were 0x179F and 0xFFDE.
        {0xFFFF, kOne, kOne, -1, 255 << 16, 0xF7C0},   {0xFFFF, -3, kOne, kOne, 255 << 16, 0x07DE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LitModulatedTexel(c.texel, c.r, c.g, c.b, c.light), c.colour)
            << std::hex << c.texel << " " << c.r << " " << c.g << " " << c.b << " " << c.light;
    }
}

TEST(LitModulatedTexelStage, EveryTexelForChosenFactorsAndLevels) {
    struct Factors {
        std::int32_t r, g, b;
    };
    const Factors sets[] = {{kOne, kOne, kOne}, {kHalf, kOne, 0}, {0x5555, 0xAAAA, 0xC000}};
    for (const Factors& f : sets) {
        for (std::uint32_t level : {0u, 1u, 31u, 128u, 200u, 255u}) {
            for (std::uint32_t t = 0; t <= 0xFFFF; ++t) {
                const auto texel = static_cast<std::uint16_t>(t);
                // The modulated channel on its 8-bit scale, times level / 256, cut to its width.
                const std::uint64_t r8 = (Red5(texel) * 8ull * static_cast<std::uint32_t>(f.r)) >> 16;
                const std::uint64_t g8 = ((Green6(texel) * 4ull) * static_cast<std::uint32_t>(f.g)) >> 16;
                const std::uint64_t b8 = (Blue5(texel) * 8ull * static_cast<std::uint32_t>(f.b)) >> 16;
                const std::uint16_t expected = Pack(static_cast<std::uint32_t>(r8 * level / 2048),
                                                    static_cast<std::uint32_t>(g8 * level / 1024),
                                                    static_cast<std::uint32_t>(b8 * level / 2048));
                ASSERT_EQ(LitModulatedTexel(texel, f.r, f.g, f.b, static_cast<std::int32_t>(level << 16)), expected)
                    << std::hex << t << " level " << std::dec << level;
            }
        }
    }
}

TEST(LitModulatedTexelStage, HighestLevelIsAtMostOneStepBelowFormatSix) {
    for (std::uint32_t t = 0; t <= 0xFFFF; ++t) {
        const auto texel = static_cast<std::uint16_t>(t);
        const std::uint16_t lit = LitModulatedTexel(texel, kOne, kOne, kOne, 255 << 16);
        const std::uint16_t plain = ModulatedTexel(texel, kOne, kOne, kOne);
        // Field values are unsigned, so if lit ever exceeded plain the difference would wrap to a
        // huge number. These checks therefore also fail whenever lit is brighter than plain.
        ASSERT_LE(Red5(plain) - Red5(lit), 1u) << t;
        ASSERT_LE(Green6(plain) - Green6(lit), 1u) << t;
        ASSERT_LE(Blue5(plain) - Blue5(lit), 1u) << t;
        ASSERT_GE(Red5(plain), Red5(lit));
    }
}

}  // namespace
}  // namespace corvane::swr_test
