#include "gfx2d/rgba_image.h"

#include <cstring>
#include <new>
#include <utility>

namespace corvane {

bool RgbaImageSizeFits(std::int64_t w, std::int64_t h) {
    if (w < 1 || h < 1) return false;
    if (w > kMaxRgbaImageBytes / 4 || h > kMaxRgbaImageBytes / 4) return false;
    return w * h <= kMaxRgbaImageBytes / 4;
}

bool PrepareRgbaImage(RgbaImage& image, std::int32_t w, std::int32_t h) {
    if (!RgbaImageSizeFits(w, h)) return false;
    const std::int32_t bytes = w * h * 4;
    if (image.capacity < bytes || !image.pixels) {
        // The new buffer is had before the old one goes, so a failure leaves the
        // image as it was.
        std::unique_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
        if (!fresh) return false;
        image.pixels = std::move(fresh);
        image.capacity = bytes;
    }
    image.width = w;
    image.height = h;
    std::memset(image.pixels.get(), 0, static_cast<std::size_t>(bytes));
    return true;
}

void EmptyRgbaImage(RgbaImage& image) {
    image.width = 0;
    image.height = 0;
    image.pixels.reset();
    image.capacity = 0;
}

}  // namespace corvane
