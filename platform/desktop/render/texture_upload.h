// Pictures into GL textures: power-of-two size, rows turned bottom-up, colour
// bleeding under transparent texels, optional normal map and mipmapped copy.
#pragma once

#include <cstdint>

#include "gfx2d/rgba_image.h"

namespace corvane {

// GL_MAX_TEXTURE_SIZE of the current context; 0 without one.
std::int32_t MaxTextureSize();

// Makes a texture of the rectangle (x, y, width, height) of `picture` (a width or
// height of 0 reaches to the picture's right or bottom edge). The rectangle lands in
// the texture's lower-left corner, its bottom row in texture row 0; the rest is
// transparent. `texture` is replaced by the new name (an old one is deleted). With
// `secondTexture`, a square mipmapped copy is made there too. 1 made; 0 when the
// rectangle is empty (nothing is touched) or no texture can be made.
std::uint8_t UploadTexture(const RgbaImage& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::uint32_t& texture, std::uint32_t* secondTexture,
                           std::uint8_t normalMap, std::uint8_t font);

// The smallest power of two that holds `size`, never below 2.
std::int32_t TextureSideFor(std::int32_t size);

}  // namespace corvane
