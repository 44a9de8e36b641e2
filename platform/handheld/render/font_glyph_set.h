// FontGlyphSet: a bitmap font cut into one surface per character.
#pragma once

#include <cstdint>

#include "gfx2d/rgba_image.h"
#include "platform/handheld/render/rgb565_surface.h"

namespace corvane {

struct FontGlyphSet {
    std::int16_t glyphWidth = 0;   // 0 when empty
    std::int16_t glyphHeight = 0;
    Rgb565Surface glyphs[256];     // glyph i is character code i
    std::int32_t glyphCount = 128;

    // Cuts a 16-column glyph grid (8 rows, or 16 when taller than wide); 1.
    std::int32_t Build(const RgbaImage& image);
    void Release();
    // 1 when a reader took the file; the font is empty otherwise.
    std::int32_t LoadFile(const char* fileName, std::int32_t colourKey);
    // One glyph per byte, left to right from (x, y) of the viewport.
    void DrawText(const char* text, std::int32_t x, std::int32_t y) const;
};

}  // namespace corvane
