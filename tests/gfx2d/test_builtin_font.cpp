// The built-in font picture against its glyph table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx2d/builtin_font.h"

namespace corvane {
namespace builtin_font_test {

std::uint32_t PixelAt(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.get() + (y * image.width + x) * 4;
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kOutline = 0x080808FFu;

// The cell of a character as text: '#' white, 'o' outline, '.' empty; 8 rows of 8.
std::string Cell(const RgbaImage& image, int c) {
    const int g = c - 32;
    const int cx = 8 * (g % 16);
    const int cy = 16 + 8 * (g / 16);
    std::string s;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t p = PixelAt(image, cx + x, cy + y);
            s += p == kWhite ? '#' : p == kOutline ? 'o' : p == 0 ? '.' : '?';
        }
        s += '\n';
    }
    return s;
}

TEST(BuiltinFont, PictureLayout) {
    RgbaImage image;
    BuildDefaultFontImage(image);
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 64);
    EXPECT_EQ(image.capacity, 32768);
    // The cell of "!" at (8, 16).
    EXPECT_EQ(PixelAt(image, 11, 18), kWhite);
    EXPECT_EQ(PixelAt(image, 11, 17), kOutline);
    EXPECT_EQ(PixelAt(image, 10, 18), kOutline);
    EXPECT_EQ(PixelAt(image, 8, 16), 0u);
    // Characters 0 to 31 have no cells drawn, and column 7 of every cell is empty.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (y < 16 || x % 8 == 7) {
                ASSERT_EQ(PixelAt(image, x, y), 0u) << x << "," << y;
            }
}

TEST(BuiltinFont, GlyphsWithTheirOutline) {
    RgbaImage image;
    BuildDefaultFontImage(image);
    // "A": .###. / .#.#. / .###. / .#.#. / .#.#. / ....., one pixel in from the cell's corner.
    EXPECT_EQ(Cell(image, 'A'),
              "..ooo...\n"
              ".o###o..\n"
              ".o#o#o..\n"
              ".o###o..\n"
              ".o#o#o..\n"
              ".o#o#o..\n"
              "..o.o...\n"
              "........\n");
    // Character 127 is a 5 x 6 frame.
    EXPECT_EQ(Cell(image, 127),
              ".ooooo..\n"
              "o#####o.\n"
              "o#ooo#o.\n"
              "o#o.o#o.\n"
              "o#o.o#o.\n"
              "o#ooo#o.\n"
              "o#####o.\n"
              ".ooooo..\n");
    std::string blank;
    for (int i = 0; i < 8; ++i) blank += "........\n";
    EXPECT_EQ(Cell(image, ' '), blank);
    // "g" reaches into the descender row, the cell's row 6.
    const std::string g = Cell(image, 'g');
    EXPECT_NE(g.substr(6 * 9, 8).find('#'), std::string::npos) << g;
}

TEST(BuiltinFont, KeepsALargeEnoughBuffer) {
    RgbaImage image;
    ASSERT_TRUE(PrepareRgbaImage(image, 100, 100));  // 40000 bytes
    const std::uint8_t* before = image.pixels.get();
    std::fill(image.pixels.get(), image.pixels.get() + 40000, 0xAB);
    BuildDefaultFontImage(image);
    EXPECT_EQ(image.pixels.get(), before);
    EXPECT_EQ(image.capacity, 40000);
    EXPECT_EQ(PixelAt(image, 0, 0), 0u);  // cleared before drawing
}

}  // namespace builtin_font_test
}  // namespace corvane
