// The alpha modes and their pixel writers.
#include "tests/platform/handheld/display/display_fixture.h"
#include "tests/platform/handheld/display/drawing_reference.h"

namespace corvane::display_test {
namespace {

using PixelWriterTest = DisplayTest;

// Alpha is clamped to -255 .. 255; a negative value picks the blend writer, a positive one the add
// writer, and zero the plain store.
TEST_F(PixelWriterTest, AlphaModeIsClampedAndSelectsTheWriter) {
    struct Case { std::int32_t in, alpha; PixelWriter writer; };
    const Case cases[] = {
        {-300, -255, StorePixelBlend}, {300, 255, StorePixelAdd},  {0, 0, StorePixelPlain},
        {-256, -255, StorePixelBlend}, {-255, -255, StorePixelBlend}, {255, 255, StorePixelAdd},
        {-1, -1, StorePixelBlend},     {1, 1, StorePixelAdd},
        // Taken as a signed 16-bit value first.
        {65536 + 5, 5, StorePixelAdd}, {65536, 0, StorePixelPlain}, {0x8000, -255, StorePixelBlend},
    };
    // 65536 + 5 keeps its low half, 5, and 0x8000 reads as -32768, which clamps to -255.
    for (const Case& c : cases) {
        display.SetAlphaMode(c.in);
        EXPECT_EQ(display.alpha, c.alpha) << c.in;
        EXPECT_EQ(display.pixelWriter, c.writer) << c.in;
    }
}

TEST_F(PixelWriterTest, KnownResults) {
    std::uint16_t px = 0xFFFF;
    display.SetAlphaMode(255);
    StorePixelAdd(&px, 0xFFFF);
    EXPECT_EQ(px, 0xFFFF);  // saturates per field
    px = 0;
    StorePixelAdd(&px, 0xFFFF);
    // Each field is floor(max * 255 / 256): red 30, green 62, blue 30, so (30 << 11) | (62 << 5) |
    // 30 = 0xF7DE.
    EXPECT_EQ(px, 0xF7DE);  // each field 255/256 of its maximum
    display.SetAlphaMode(-128);
    px = 0x001F;
    StorePixelBlend(&px, 0xF800);
    // At -128 both weights are one half: red floor(31 / 2) = 15 from the source and blue 15 from
    // the destination, giving 0x780F.
    EXPECT_EQ(px, 0x780F);
    px = 0x1234;
    // The plain writer stores the source whatever the alpha.
    StorePixelPlain(&px, 0xBEEF);
    EXPECT_EQ(px, 0xBEEF);
}

TEST_F(PixelWriterTest, WritersMatchTheFieldRules) {
    const std::uint16_t colours[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x7BEF,
                                     0x1234, 0xBEEF, 0xF81F, 0x0841, 0xA5A5, 0x5A5A};
    const int alphas[] = {-255, -254, -200, -128, -64, -2, -1, 1, 2, 64, 128, 200, 254, 255};
    for (int a : alphas) {
        display.SetAlphaMode(a);
        for (std::uint16_t s : colours) {
            for (std::uint16_t d : colours) {
                std::uint16_t px = d;
                // The writer is called through the pointer that SetAlphaMode chose.
                display.pixelWriter(&px, s);
                std::uint16_t want = a < 0 ? ReferenceBlend(s, d, a) : ReferenceAdd(s, d, a);
                ASSERT_EQ(px, want) << "alpha " << a << " source 0x" << std::hex << s << " onto 0x" << d;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::display_test
