// Bitmap fonts: the glyph grid rule, text drawn cell by cell and read back, the
// built-in font and the font commands.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "core/runtime_state.h"
#include "gfx2d/builtin_font.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "gfx2d/png_file.h"
#include "tests/support/draw_fixture.h"
#include "tests/support/image_test_support.h"

namespace corvane {
namespace {

using testing_support::DrawTest;
using testing_support::kBlack;

// A font picture whose every cell is one colour telling its glyph number g:
// red g, green 255 - g, blue 0x40.
RgbaImage CellColourFont(int w, int h) {
    RgbaImage image;
    PrepareRgbaImage(image, w, h);
    const int rows = w >= h ? 8 : 16;
    const int cw = w / 16, ch = h / rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int g = (y / ch) * 16 + x / cw;
            std::uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(g);
            p[1] = static_cast<std::uint8_t>(255 - g);
            p[2] = 0x40;
            p[3] = 255;
        }
    return image;
}

std::uint32_t CellColour(int g) { return static_cast<std::uint32_t>(g) | (255u - g) << 8 | 0x40u << 16; }

TEST_F(DrawTest, GlyphSizeFollowsTheGridRule) {
    struct Case {
        int w, h, cellW, cellH;
    };
    // 8 rows when at least as wide as high, else 16.
    for (const Case c : {Case{128, 64, 8, 8}, Case{256, 256, 16, 32}, Case{128, 256, 8, 16}, Case{200, 100, 12, 12}}) {
        renderer->sprites[kFirstFontSprite + 5].imageWidth = static_cast<std::int16_t>(c.w);
        renderer->sprites[kFirstFontSprite + 5].imageHeight = static_cast<std::int16_t>(c.h);
        std::int32_t w = -1, h = -1;
        renderer->FontGlyphSize(5, w, h);
        EXPECT_EQ(w, c.cellW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.cellH) << c.w << "x" << c.h;
    }
    // A free slot and numbers outside 0..31 answer zero sizes.
    for (std::int32_t font : {6, -1, 32, 70000}) {
        std::int32_t w = -1, h = -1;
        renderer->FontGlyphSize(font, w, h);
        EXPECT_EQ(w, 0) << font;
        EXPECT_EQ(h, 0) << font;
    }
}

TEST_F(DrawTest, CharactersPickTheirCellsAndAdvance) {
    PutPicture(kFirstFontSprite + 1, CellColourFont(128, 64));
    // 128 glyphs: code 200 is glyph 72; a line feed draws its own cell and advances.
    renderer->DrawText(1, "A\xC8\n", 3.5f, 7.2f, 0);
    // The text starts at (4, 8), cells of 8 x 8.
    EXPECT_EQ(CountOther(4, 8, 8, 8, CellColour(65)), 0);
    EXPECT_EQ(CountOther(12, 8, 8, 8, CellColour(72)), 0);
    EXPECT_EQ(CountOther(20, 8, 8, 8, CellColour(10)), 0);
    EXPECT_EQ(CountOther(0, 0, 40, 8, kBlack), 0);
    EXPECT_EQ(CountOther(28, 8, 10, 8, kBlack), 0);
    EXPECT_EQ(renderer->backend->textVertices.count, 12);
}

TEST_F(DrawTest, TallFontsHold256Glyphs) {
    PutPicture(kFirstFontSprite + 2, CellColourFont(128, 256));
    renderer->DrawText(2, "\xC8\x10", 10, 10, 0);
    // Cells of 8 x 16.
    EXPECT_EQ(CountOther(10, 10, 8, 16, CellColour(200)), 0);
    EXPECT_EQ(CountOther(18, 10, 8, 16, CellColour(16)), 0);
    EXPECT_EQ(CountOther(10, 26, 20, 4, kBlack), 0);
}

TEST_F(DrawTest, BuiltInFontDrawsItsGlyphsPixelForPixel) {
    renderer->InstallDefaultFont(0);
    const SpriteSlot& s = renderer->sprites[kFirstFontSprite];
    EXPECT_EQ(s.imageWidth, 128);
    EXPECT_EQ(s.imageHeight, 64);
    EXPECT_EQ(s.textureWidth, 128);
    EXPECT_EQ(s.textureHeight, 64);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    RgbaImage font;
    BuildDefaultFontImage(font);
    const char* text = "Hi, 7g~";
    renderer->DrawText(0, text, 20, 30, 0);
    for (int i = 0; text[i]; ++i) {
        const int g = static_cast<unsigned char>(text[i]);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t* p = font.pixels.get() + ((8 * (g / 16) + y) * 128 + 8 * (g % 16) + x) * 4;
                // Transparent pixels leave the black screen.
                const std::uint32_t expected = p[3] ? (p[0] | p[1] << 8 | p[2] << 16) : kBlack;
                ASSERT_EQ(renderer->ReadPixel(20 + 8 * i + x, 30 + y), expected)
                    << "'" << text[i] << "' pixel " << x << "," << y;
            }
    }
}

TEST_F(DrawTest, NothingToDrawForEmptyTextsAndOtherFonts) {
    renderer->InstallDefaultFont(0);
    renderer->BindTextures(3, -1, 0, nullptr);
    renderer->DrawText(0, "", 10, 10, 0);
    EXPECT_EQ(lastBoundSprite, 3);  // nothing was bound
    renderer->DrawText(0, nullptr, 10, 10, 0);
    for (std::int32_t font : {-1, 32, 100000}) {
        renderer->InstallDefaultFont(font);
        renderer->DrawText(font, "WWW", 10, 10, 0);
    }
    EXPECT_EQ(lastBoundSprite, 3);
    EXPECT_EQ(CountOther(0, 0, 60, 30, kBlack), 0);
}

TEST_F(DrawTest, FontCommandsClampSelectAndFallBack) {
    struct Case {
        double given;
        std::int32_t font;
    };
    for (const Case c : {Case{31.9, 31}, Case{-0.5, 0}, Case{40, 31}, Case{7, 7}, Case{-3, 0}}) {
        SelectFont(c.given);
        EXPECT_EQ(runtime.currentFont, c.font) << c.given;
    }

    // A name that resolves nowhere: the slot gets the built-in font and is selected.
    LoadFontFile(RuntimeString("no such font.bmp"), 3);
    EXPECT_EQ(runtime.currentFont, 3);
    EXPECT_EQ(renderer->sprites[kFirstFontSprite + 3].imageWidth, 128);
    double w = 0, h = 0;
    QueryFontSize(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);

    // A picture file that loads becomes the font: cells of 16 x 32 here.
    RgbaImage picture = CellColourFont(256, 256);
    const std::string file = image_test::TempPath("bigfont.png");
    std::vector<std::uint8_t> bgra(static_cast<size_t>(256) * 256 * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = picture.pixels[i + 2];
        bgra[i + 1] = picture.pixels[i + 1];
        bgra[i + 2] = picture.pixels[i];
        bgra[i + 3] = 255;
    }
    ASSERT_EQ(WritePngFile(file.c_str(), bgra.data(), 256, 256), 1);
    LoadFontFile(RuntimeString(file.c_str()), 40);
    EXPECT_EQ(runtime.currentFont, 31);
    QueryFontSize(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 32);
    PrintTextAt(RuntimeString("!"), 100, 100);
    EXPECT_EQ(CountOther(100, 100, 16, 32, CellColour(33)), 0);
    EXPECT_EQ(renderer->ReadPixel(116, 100), kBlack);

    // Numbers print in the number text form.
    glClear(GL_COLOR_BUFFER_BIT);
    PrintNumberAt(-2.5, 0, 0);
    const char* digits = "-2.5";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CountOther(16 * i, 0, 16, 32, CellColour(digits[i])), 0) << i;
}

}  // namespace
}  // namespace corvane
