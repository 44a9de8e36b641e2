// Reading picture files for the handheld renderer: BMP first, then PNG.
#pragma once

#include <cstdint>

#include "gfx2d/rgba_image.h"

namespace corvane {

// 1 when one of the readers took the file (colour key 0x00BBGGRR, -1 = none).
std::uint8_t ReadPictureFile(RgbaImage& image, const char* fileName, std::int32_t colourKey);

}  // namespace corvane
