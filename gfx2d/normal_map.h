// Turns a height map (height = blue / 255) into a normal map, for bump textures.
#pragma once

#include "gfx2d/rgba_image.h"

namespace corvane {

// In place: red and green carry the slope's x and y, blue the up component, each
// mapped from -1..1 to 0..255; alpha is kept. Edges wrap around.
void MakeNormalMap(RgbaImage& image);

}  // namespace corvane
