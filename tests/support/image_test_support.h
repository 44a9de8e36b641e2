// Helpers of the image tests: pictures made and read by ImageMagick, small byte
// builders for hand-made files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx2d/rgba_image.h"

namespace image_test {

// A path in the test's own temporary folder.
std::string TempPath(const std::string& name);

// Runs `convert <arguments>`; true when it succeeded.
bool Convert(const std::string& arguments);

// A picture as an outside reader decodes it: red, green, blue, alpha per pixel, top
// row first. 16-bit samples are cut to their top 8 bits; a picture without alpha
// reads as opaque.
struct Picture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};
// `convert <file> txt:-`, parsed. Width 0 when ImageMagick cannot read the file.
Picture ReadWithImageMagick(const std::string& file);

// "" when the image matches the picture pixel for pixel (alpha only when
// `compareAlpha`, else the image must be opaque), else the first difference.
std::string CompareImage(const corvane::RgbaImage& image, const Picture& picture, bool compareAlpha);

// Little-endian byte builders.
void PutU16(std::string& s, std::uint32_t v);
void PutU32(std::string& s, std::uint32_t v);
void SetU16(std::string& s, size_t at, std::uint32_t v);
void SetU32(std::string& s, size_t at, std::uint32_t v);
std::uint32_t GetU16(const std::string& s, size_t at);
std::uint32_t GetU32(const std::string& s, size_t at);

// PNG chunks, in file order.
struct PngChunk {
    std::string type;
    std::string data;
    bool crcOk = false;
};
std::vector<PngChunk> PngChunks(const std::string& file);
// A chunk with its length and CRC.
std::string MakePngChunk(const std::string& type, const std::string& data);
std::string PngSignature();

// An opaque RgbaImage from a list of 0xRRGGBBAA values, top row first.
corvane::RgbaImage MakeImage(int width, int height, const std::vector<std::uint32_t>& rgba);

// Number of file descriptors the process holds.
int OpenDescriptorCount();

}  // namespace image_test
