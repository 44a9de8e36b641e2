// PNG reading and writing over libpng: 8-bit grey, RGB and RGBA pictures in (palette
// and small grey depths expanded, 16-bit samples cut to their top 8 bits), 8-bit
// RGBA pictures out.
#pragma once

#include <png.h>

#include <cstdint>

#include "gfx2d/rgba_image.h"

namespace corvane {

// Reads a PNG file into `image`, applying the colour key (0x00BBGGRR, -1 = none) to
// RGB pictures only. 1 loaded; 0 refused, and the image is then unchanged.
std::uint32_t LoadPngImage(RgbaImage& image, const char* fileName, std::int32_t colourKey);

// The reader, one file at a time (process-wide state): OpenPngFile, ReadPngRows once,
// ClosePngReader. Opening closes a reader that is still open.
std::int32_t OpenPngFile(const char* fileName, std::uint32_t& width, std::uint32_t& height,
                         std::uint32_t& bytesPerRow, std::uint32_t& channels);
// Fills `rowPointers` (height entries) with rows of `buffer` (bytes per row x height
// bytes), top row first, and decodes every row into them. 1 read; 0 when no reader is
// open or the image data are damaged or end early.
std::int32_t ReadPngRows(std::uint8_t* buffer, std::uint8_t** rowPointers);
void ClosePngReader();
// libpng's read function over the open FileRecord; a read that cannot deliver every
// byte asked for is a libpng error.
void PngReadCallback(png_structp png, png_bytep destination, png_size_t length);

// Writes an 8-bit RGBA PNG from pixels given as blue, green, red, alpha, top row
// first. Chunks: IHDR, a 256-entry black suggested PLTE, IDAT, IEND. 1 written, 0 not.
std::int32_t WritePngFile(const char* fileName, const std::uint8_t* pixels, std::uint32_t width,
                          std::uint32_t height);
void PngWriteCallback(png_structp png, png_bytep data, png_size_t length);
void PngFlushCallback(png_structp png);

}  // namespace corvane
