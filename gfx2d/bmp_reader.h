// Reader for uncompressed Windows (40-byte header) and OS/2 (12-byte header)
// bitmap files.
#pragma once

#include <cstdint>

#include "gfx2d/rgba_image.h"

namespace corvane {

// Reads the file into `image`, applying the colour key (0x00BBGGRR, -1 = none).
// 1 loaded; 0 refused, and the image is then empty.
std::uint32_t LoadBmpImage(RgbaImage& image, const char* fileName, std::int32_t colourKey);

}  // namespace corvane
