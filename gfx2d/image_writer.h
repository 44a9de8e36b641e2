// Saving a picture read back from OpenGL: PNG when the name ends in ".png" (any
// letter case), else an uncompressed 24-bit BMP. Pixels that show the colour key
// become transparent in a PNG and the exact default key 0x8000FF in a BMP.
#pragma once

#include <cstdint>

namespace corvane {

class OpenGLHalcyon;

// `pixels`: rows of `rowLength` pixels of blue, green, red bytes, bottom row first;
// the picture is the first `width` pixels of the first `height` rows. 1 written,
// 0 not (bad sizes, the file cannot be created or written).
std::uint8_t WriteImageFile(OpenGLHalcyon& renderer, const char* fileName, const std::uint8_t* pixels,
                            std::int32_t width, std::int32_t height, std::int32_t rowLength);

// True when the name is longer than ".png" and ends in it, in any letter case.
bool HasPngEnding(const char* fileName);

}  // namespace corvane
