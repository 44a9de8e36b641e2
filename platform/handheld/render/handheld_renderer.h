// What the handheld renderer keeps behind the shared renderer object: one surface
// per sprite and background slot and the 32 glyph fonts. Made by the renderer's
// constructor, freed by its destructor.
#pragma once

#include <cstdint>

#include "core/grow_array.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/render/font_glyph_set.h"
#include "platform/handheld/render/rgb565_surface.h"

namespace corvane {

inline constexpr int kFontCount = 32;

struct RendererBackend {
    Rgb565Surface sprites[kSpriteCount];
    Rgb565Surface backgrounds[kBackgroundCount];
    FontGlyphSet fonts[kFontCount];
};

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
