// RgbaImage: a decoded picture as every image reader, writer and filter of the
// runtime shares it: red, green, blue, alpha bytes, top row first, no padding.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane {

struct RgbaImage {
    std::int32_t width = 0;   // 0 when empty
    std::int32_t height = 0;  // 0 when empty
    std::unique_ptr<std::uint8_t[]> pixels;
    std::int32_t capacity = 0;  // bytes held by `pixels`
};

// The largest picture an RgbaImage can describe: its byte count must fit the i32
// capacity. Readers refuse anything larger before they allocate.
inline constexpr std::int64_t kMaxRgbaImageBytes = 0x7FFFFFFF;

// True when a w x h picture fits an RgbaImage (both sides at least 1).
bool RgbaImageSizeFits(std::int64_t w, std::int64_t h);

// Readies `image` for a w x h picture: the buffer is kept when it holds w x h x 4
// bytes, else replaced by one of exactly that size; all bytes are cleared. False,
// with the image left as it was, when the size does not fit or the storage cannot
// be had.
bool PrepareRgbaImage(RgbaImage& image, std::int32_t w, std::int32_t h);

// Width, height and capacity 0, buffer freed.
void EmptyRgbaImage(RgbaImage& image);

// The loaders' colour key: 0x00BBGGRR, -1 = none. A key with bits above bit 23
// never matches, since the sum below cannot reach it.
inline bool MatchesColourKey(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::int32_t key) {
    if (key == -1) return false;
    const std::uint32_t v = static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(g) * 256u +
                            static_cast<std::uint32_t>(b) * 65536u;
    return v == static_cast<std::uint32_t>(key);
}

}  // namespace corvane
