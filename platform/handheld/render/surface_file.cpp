// Surfaces straight from picture files.
#include "gfx2d/bmp_reader.h"
#include "gfx2d/png_file.h"
#include "platform/handheld/render/rgb565_surface.h"
#include "platform/handheld/render/picture_file.h"

namespace corvane {

std::uint8_t ReadPictureFile(RgbaImage& image, const char* fileName, std::int32_t colourKey) {
    if (fileName == nullptr) return 0;
    // BMP is tried first, and PNG only when that fails. A null name reads nothing.
    if (LoadBmpImage(image, fileName, colourKey)) return 1;
    return LoadPngImage(image, fileName, colourKey) ? 1 : 0;
}

std::uint8_t Rgb565Surface::LoadFile(const char* fileName, std::int32_t colourKey, const ImageRect* rect) {
    // The surface is released first, so a failed read leaves it empty. A result of 1 means a file
    // was read, even if the rectangle then clips to nothing.
    Release();
    RgbaImage image;
    if (!ReadPictureFile(image, fileName, colourKey)) return 0;
    CreateFromImage(image, static_cast<std::uint32_t>(colourKey), rect);
    return 1;
}

}  // namespace corvane
