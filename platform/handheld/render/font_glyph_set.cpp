/*
 * Cuts one picture into a grid of per-character surfaces and draws byte strings with them. Build
 * lays out 16 columns, with 16 rows (256 glyphs) when the picture is taller than wide and 8 rows
 * (128 glyphs) otherwise. DrawText blits one glyph per byte and steps right by the glyph width.
 * Release resets the sizes to 0, which marks the font as empty.
 */
#include "platform/handheld/render/font_glyph_set.h"

namespace corvane {

void FontGlyphSet::Release() {
    for (std::int32_t i = 0; i < glyphCount && i < 256; ++i) glyphs[i].Release();
    glyphWidth = 0;
    glyphHeight = 0;
}

std::int32_t FontGlyphSet::Build(const RgbaImage& image) {
    Release();
    // The sides count as 16-bit numbers, as the font records hold them.
    const auto w = static_cast<std::int16_t>(image.width);
    const auto h = static_cast<std::int16_t>(image.height);
    const std::int32_t gw = w / 16;
    std::int32_t gh = 0;
    if (w < h) {
        glyphCount = 256;
        gh = h / 16;
    } else {
        glyphCount = 128;
        gh = h / 8;
    }
    for (std::int32_t i = 0; i < glyphCount; ++i) {
        // Example: a 128×64 picture is not taller than wide, so it gives 128 glyphs of 8×8, and
        // glyph 17 covers x 8..15 and y 8..15.
        const ImageRect rect{(i % 16) * gw, (i % 16) * gw + gw - 1, (i / 16) * gh, (i / 16) * gh + gh - 1};
        // Black is the glyphs' transparent colour.
        glyphs[i].CreateFromImage(image, 0, &rect);
    }
    glyphWidth = static_cast<std::int16_t>(gw);
    glyphHeight = static_cast<std::int16_t>(gh);
    return 1;
}

void FontGlyphSet::DrawText(const char* text, std::int32_t x, std::int32_t y) const {
    if (text == nullptr) return;
    for (const char* p = text; *p != 0; ++p) {
        // The modulo folds codes past the set: with 128 glyphs, byte 200 draws glyph 72.
        const Rgb565Surface& g = glyphs[static_cast<unsigned char>(*p) % glyphCount];
        g.Blit(x, y, 0, 0, g.width, g.height);
        x += glyphWidth;
    }
}

}  // namespace corvane
