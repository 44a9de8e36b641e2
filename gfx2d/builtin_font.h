// The built-in font picture, used whenever a font picture cannot be loaded.
#pragma once

#include "gfx2d/rgba_image.h"

namespace corvane {

// A 128 x 64 picture of 16 x 8 cells of 8 x 8 pixels: characters 32 to 127 in white
// with a dark outline, the first two cell rows (characters 0 to 31) empty.
void BuildDefaultFontImage(RgbaImage& image);

}  // namespace corvane
