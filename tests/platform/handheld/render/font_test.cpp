// Glyph fonts: pictures cut into 128 or 256 glyph surfaces, compared with crops of
// the picture, and text drawn glyph by glyph.
#include "gfx2d/builtin_font.h"
#include "platform/handheld/render/font_glyph_set.h"
#include "tests/platform/handheld/render/render_fixture.h"

namespace corvane::render_test {
namespace {

// A font picture with every cell different; black pixels scattered as holes.
Rgba FontPixel(int x, int y) {
    // Black as the reader leaves it with the font key 0: transparent.
    if ((x * 3 + y * 5) % 11 == 0) return {0, 0, 0, 0};
    return {static_cast<std::uint8_t>(x * 3 + 1), static_cast<std::uint8_t>(y * 2 + 1),
            static_cast<std::uint8_t>(x ^ y), 255};
}

// The glyph's pixels equal the cell of the picture, black as the transparent key.
void ExpectGlyphIsCell(const FontGlyphSet& font, const RgbaImage& image, int glyph) {
    const int gw = font.glyphWidth, gh = font.glyphHeight;
    const Rgb565Surface& g = font.glyphs[glyph];
    ASSERT_EQ(g.width, gw) << glyph;
    ASSERT_EQ(g.height, gh) << glyph;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            const int px = (glyph % 16) * gw + x, py = (glyph / 16) * gh + y;
            const std::uint8_t* p = image.pixels.get() + (py * image.width + px) * 4;
            EXPECT_EQ(g.pixels[y * gw + x], Pack565(p[0], p[1], p[2])) << glyph << " " << x << "," << y;
        }
}

using FontTest = RenderTest;

TEST_F(FontTest, PictureShapesGiveTheirGlyphCountsAndSizes) {
    struct Case {
        int w, h, count, gw, gh;
    };
    const Case cases[] = {{128, 64, 128, 8, 8}, {128, 256, 256, 8, 16}, {256, 256, 128, 16, 32}};
    for (const Case& c : cases) {
        const RgbaImage image = MakeImage(c.w, c.h, FontPixel);
        FontGlyphSet font;
        EXPECT_EQ(font.Build(image), 1);
        EXPECT_EQ(font.glyphCount, c.count);
        EXPECT_EQ(font.glyphWidth, c.gw);
        EXPECT_EQ(font.glyphHeight, c.gh);
        for (int glyph : {0, 17, 72, c.count - 1}) ExpectGlyphIsCell(font, image, glyph);
        EXPECT_EQ(font.glyphs[0].key, 0);  // black is the glyphs' key
    }
}

TEST_F(FontTest, TextBlitsGlyphsLeftToRightWithBlackSkipped) {
    const RgbaImage image = MakeImage(128, 64, FontPixel);
    FontGlyphSet& font = Tables().fonts[3];
    font.Build(image);
    // Code 200 wraps to glyph 72 in a font of 128 glyphs.
    const char text[] = {'A', static_cast<char>(200), 'z', 0};
    renderer->DrawText(3, text, 30.9f, 40.2f, 0.0f);
    Page want = Blank();
    const int glyphs[] = {'A', 72, 'z'};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int px = (glyphs[i] % 16) * 8 + x, py = (glyphs[i] / 16) * 8 + y;
                const std::uint8_t* p = image.pixels.get() + (py * 128 + px) * 4;
                const std::uint16_t c = Pack565(p[0], p[1], p[2]);
                if (c != 0) want[(40 + y) * W + 30 + i * 8 + x] = c;
            }
    EXPECT_TRUE(SamePixels(want, Back()));
    std::int32_t gw = 0, gh = 0;
    renderer->FontGlyphSize(3, gw, gh);
    EXPECT_EQ(gw, 8);
    EXPECT_EQ(gh, 8);
}

TEST_F(FontTest, NarrowPictureGivesEmptyGlyphsThatDrawNothing) {
    FontGlyphSet& font = Tables().fonts[0];
    font.Build(MakeImage(15, 64, FontPixel));
    EXPECT_EQ(font.glyphWidth, 0);
    renderer->DrawText(0, "Hello", 10, 10, 0);
    renderer->DrawText(40, "Hello", 10, 10, 0);  // no such font
    EXPECT_TRUE(SamePixels(Blank(), Back()));
}

TEST_F(FontTest, BuiltInFontMatchesTheDesktopGlyphCells) {
    RgbaImage picture;
    BuildDefaultFontImage(picture);
    renderer->InstallDefaultFont(5);
    const FontGlyphSet& font = Tables().fonts[5];
    EXPECT_EQ(font.glyphCount, 128);
    for (int glyph = 32; glyph < 128; ++glyph) ExpectGlyphIsCell(font, picture, glyph);
    // Text on screen: each character's 8 x 8 cell, its black left showing the screen.
    Fill(0x0841);
    renderer->DrawText(5, "Hi!", 0, 0, 0);
    const Page page = Back();
    const char* text = "Hi!";
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int c = static_cast<unsigned char>(text[i]);
                const std::uint8_t* p = picture.pixels.get() + (((c / 16) * 8 + y) * 128 + (c % 16) * 8 + x) * 4;
                const std::uint16_t v = p[3] == 0 ? 0 : Pack565(p[0], p[1], p[2]);
                EXPECT_EQ(page[y * W + i * 8 + x], v == 0 ? 0x0841 : v) << i << " " << x << "," << y;
            }
}

}  // namespace
}  // namespace corvane::render_test
