/*
 * Replaces an RGBA picture with a normal map built from its blue bytes. A Sobel filter over the
 * 3x3 neighbours gives the x and y slopes, with edges wrapping to the opposite side. The slope
 * vector (nx, ny, 1) is normalised and each component is mapped into a byte. A size that does not
 * fit the buffer leaves the picture with no pixels and capacity 0.
 */
#include "gfx2d/normal_map.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/convert.h"

namespace corvane {

namespace {

// Clamps into 0..255 before narrowing to a byte.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(ClampToInt32(static_cast<double>(v), 0, 255, 0)); }

}  // namespace

void MakeNormalMap(RgbaImage& image) {
    const std::int32_t w = image.width;
    const std::int32_t h = image.height;
    const std::int64_t bytes = static_cast<std::int64_t>(w) * h * 4;
    std::unique_ptr<std::uint8_t[]> result;
    // When this test fails, `result` stays null, so the picture loses its pixels and its capacity
    // becomes 0.
    if (bytes > 0 && image.pixels && bytes <= image.capacity) {
        result.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
        if (!result) return;  // no storage: the picture stays as it was
        std::memset(result.get(), 0, static_cast<std::size_t>(bytes));
        const std::uint8_t* in = image.pixels.get();
        auto height = [&](std::int32_t x, std::int32_t y) {
            // Wraps around: x = -1 reads column w - 1 and x = w reads column 0.
            x = x < 0 ? w - 1 : (x >= w ? 0 : x);
            y = y < 0 ? h - 1 : (y >= h ? 0 : y);
            return static_cast<float>(in[(static_cast<std::int64_t>(y) * w + x) * 4 + 2]) / 255.0f;
        };
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                // Left column minus right column and bottom row minus top row, each centre
                // weighted 2. A flat area gives nx = ny = 0 and length 1, so the bytes are 127.5,
                // 127.5 and 255 before conversion.
                const float nx = (height(x - 1, y - 1) + 2 * height(x - 1, y) + height(x - 1, y + 1)) -
                                 (height(x + 1, y - 1) + 2 * height(x + 1, y) + height(x + 1, y + 1));
                const float ny = (height(x - 1, y + 1) + 2 * height(x, y + 1) + height(x + 1, y + 1)) -
                                 (height(x - 1, y - 1) + 2 * height(x, y - 1) + height(x + 1, y - 1));
                const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                const float inv = 1.0f / length;
                const std::int64_t at = (static_cast<std::int64_t>(y) * w + x) * 4;
                result[at + 0] = ToByte((nx * inv + 1.0f) * 0.5f * 255.0f);
                result[at + 1] = ToByte((ny * inv + 1.0f) * 0.5f * 255.0f);
                result[at + 2] = ToByte((inv + 1.0f) * 0.5f * 255.0f);
                result[at + 3] = in[at + 3];
            }
        }
    }
    image.pixels = std::move(result);
    image.capacity = image.pixels ? static_cast<std::int32_t>(bytes) : 0;
}

}  // namespace corvane
