// What the handheld renderer keeps beside the shared renderer object: one surface
// per sprite and background slot, the 32 glyph fonts and the clock start. The
// tables exist while a renderer object does.
#pragma once

#include <cstdint>

#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/render/font_glyph_set.h"
#include "platform/handheld/render/rgb565_surface.h"

namespace corvane {

inline constexpr int kFontCount = 32;

struct HandheldRenderTables {
    Rgb565Surface sprites[kSpriteCount];
    Rgb565Surface backgrounds[kBackgroundCount];
    FontGlyphSet fonts[kFontCount];
    // Start of the renderer clock (gettimeofday seconds and microseconds); 0 until
    // ResetRendererClock.
    std::int32_t clockStartSeconds = 0;
    std::int32_t clockStartMicroseconds = 0;
};

// The tables of the renderer object that exists; null while there is none.
HandheldRenderTables* RenderTables();

// The clock start := the current time of day.
void ResetRendererClock();

// The polygon sprite: the sprite bound last for polygons and frames (-1 = none).
extern std::int32_t polygonSprite;
// The polygon being built; emptied at program start, freed at exit.
extern GrowArray<PolygonVertex> PolygonBuffer;

// The handheld query commands with no caller in the game.
double QuerySpriteTextureId(double sprite);
double QueryFullScreen();

}  // namespace corvane

namespace corvane {

// A surface as a 24-bit BMP file; 1 written.
std::uint8_t WriteSurfaceBmp(const Rgb565Surface& surface, const char* fileName);

}  // namespace corvane
