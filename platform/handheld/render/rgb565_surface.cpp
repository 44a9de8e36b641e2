/*
 * Manages an RGB565 surface's buffers: Allocate takes pixels and one flag byte per row from upper
 * memory, the builders fill them, and Release frees them. CreateFromImage and CopyFrom release
 * before allocating, while Transpose builds into a temporary and then takes over its buffers.
 * Release first unbinds the surface when its pixels are the texture FixedGL was last given, which
 * boundTexture records. A row flag of 1 means that row holds key-coloured pixels, and
 * hasTransparent is set when any row does.
 */
#include "platform/handheld/render/rgb565_surface.h"

#include <cstdio>
#include <cstring>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/upper_memory.h"

namespace corvane {

namespace {

// Compared only by address, never read through.
const std::uint16_t* boundTexture = nullptr;

void ReportOutOfMemory() { std::printf("Out of memory\n"); }

}  // namespace

void BindSurfaceTexture(const Rgb565Surface* surface) {
    if (surface == nullptr || surface->pixels == nullptr) {
        FixedGL::BindTexture(nullptr, 0, 0);
        boundTexture = nullptr;
        return;
    }
    // FixedGL only reads the texels.
    FixedGL::BindTexture(const_cast<std::uint16_t*>(surface->pixels), surface->width, surface->height);
    FixedGL::SetColourKey(surface->key, surface->hasTransparent);
    boundTexture = surface->pixels;
}

void Rgb565Surface::Release() {
    // Unbinding comes before UpperFree, while pixels still matches boundTexture. The key is kept,
    // so CreateFromImage can set it before releasing.
    if (pixels != nullptr && pixels == boundTexture) BindSurfaceTexture(nullptr);
    if (pixels != nullptr) UpperFree(pixels);
    if (rowFlags != nullptr) UpperFree(rowFlags);
    pixels = nullptr;
    rowFlags = nullptr;
    width = 0;
    height = 0;
    hasTransparent = 0;
}

bool Rgb565Surface::Allocate(std::int64_t w, std::int64_t h) {
    // Sizes in 64 bits: nothing larger than the upper-memory window is tried.
    if (w < 1 || h < 1 || w * h * 2 > UpperWindowBytes || h > UpperWindowBytes) {
        ReportOutOfMemory();
        return false;
    }
    auto* p = static_cast<std::uint16_t*>(UpperMalloc(static_cast<std::uint32_t>(w * h * 2)));
    auto* f = static_cast<std::uint8_t*>(UpperMalloc(static_cast<std::uint32_t>(h)));
    // Either allocation can fail alone, and the other one is then freed so no half-built surface
    // remains.
    if (p == nullptr || f == nullptr) {
        if (p != nullptr) UpperFree(p);
        if (f != nullptr) UpperFree(f);
        ReportOutOfMemory();
        return false;
    }
    // Neither buffer is cleared and key and hasTransparent are untouched, so each caller fills
    // pixels and rowFlags. Old buffers must already be released, because they are overwritten
    // here.
    pixels = p;
    rowFlags = f;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

void Rgb565Surface::CreateFromImage(const RgbaImage& image, std::uint32_t colourKey, const ImageRect* rect) {
    key = ToRgb565(colourKey);
    Release();
    hasTransparent = 0;
    if (image.pixels == nullptr || image.width < 1 || image.height < 1) return;
    // The edges are inclusive, so a 10 x 8 image gives {0, 9, 0, 7}. A given rectangle is clipped
    // to these bounds, and one left inverted, such as left 12 on a 10-wide image, leaves the
    // surface empty.
    ImageRect r{0, image.width - 1, 0, image.height - 1};
    if (rect != nullptr) {
        r = *rect;
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
        if (r.right > image.width - 1) r.right = image.width - 1;
        if (r.bottom > image.height - 1) r.bottom = image.height - 1;
    }
    if (r.right < r.left || r.bottom < r.top) return;
    if (!Allocate(static_cast<std::int64_t>(r.right) - r.left + 1, static_cast<std::int64_t>(r.bottom) - r.top + 1))
        return;
    const std::int64_t limit = static_cast<std::int64_t>(image.width) * image.height * 4;
    std::uint16_t* out = pixels;
    for (std::int32_t row = r.top; row <= r.bottom; ++row) {
        std::uint8_t flag = 0;
        for (std::int32_t col = r.left; col <= r.right; ++col) {
            std::int64_t offset = (static_cast<std::int64_t>(row) * image.width + col) * 4;
            if (offset + 4 > limit || offset + 4 > image.capacity) offset = 0;
            const std::uint8_t* px = image.pixels.get() + offset;
            // Only alpha 0 is transparent. Any other alpha is drawn fully opaque, with bytes 0, 1
            // and 2 packed as R, G and B into 0x00BBGGRR.
            if (px[3] == 0) {
                *out++ = key;
                flag = 1;
            } else {
                *out++ = ToRgb565(static_cast<std::uint32_t>(px[0]) | static_cast<std::uint32_t>(px[1]) << 8 |
                                  static_cast<std::uint32_t>(px[2]) << 16);
            }
        }
        rowFlags[row - r.top] = flag;
        hasTransparent |= flag;
    }
    if (!hasTransparent) key = kNoKey565;
}

void Rgb565Surface::CopyFrom(const Rgb565Surface& source) {
    if (&source == this) return;
    Release();
    if (source.pixels == nullptr) return;
    if (!Allocate(source.width, source.height)) return;
    key = source.key;
    hasTransparent = source.hasTransparent;
    std::memcpy(pixels, source.pixels, static_cast<std::size_t>(width) * height * 2);
    if (source.rowFlags != nullptr) {
        std::memcpy(rowFlags, source.rowFlags, static_cast<std::size_t>(height));
    } else {
        std::memset(rowFlags, 0, static_cast<std::size_t>(height));
    }
}

void Rgb565Surface::Transpose() {
    if (pixels == nullptr) return;
    const std::int32_t w = width;
    const std::int32_t h = height;
    Rgb565Surface turned;
    // If the turned copy cannot be allocated, the surface is left unchanged.
    if (!turned.Allocate(h, w)) return;
    // Pixel (column i, row j) of the w x h surface becomes (column j, row i) of the h x w result.
    // In a 3 x 2 surface, index 5 (column 2, row 1) lands at 2 * 2 + 1 = 5, which is column 1 of
    // row 2.
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i)
            turned.pixels[static_cast<std::size_t>(i) * h + j] = pixels[static_cast<std::size_t>(j) * w + i];
    // The flags are rebuilt for the new rows, so the skipping stays right.
    for (std::int32_t i = 0; i < w; ++i) {
        std::uint8_t flag = 0;
        if (hasTransparent)
            for (std::int32_t j = 0; j < h; ++j) flag |= turned.pixels[static_cast<std::size_t>(i) * h + j] == key;
        turned.rowFlags[i] = flag;
    }
    // key and hasTransparent are saved because Release clears hasTransparent. turned's pointers
    // are then nulled so its destructor does not free buffers this surface now owns.
    const std::uint16_t k = key;
    const std::uint8_t t = hasTransparent;
    Release();
    pixels = turned.pixels;
    rowFlags = turned.rowFlags;
    width = h;
    height = w;
    key = k;
    hasTransparent = t;
    turned.pixels = nullptr;
    turned.rowFlags = nullptr;
}

void Rgb565Surface::MakeMarkerPicture() {
    RgbaImage image;
    if (!PrepareRgbaImage(image, 14, 14)) return;
    for (int i = 0; i < 14 * 14; ++i) {
        std::uint8_t* p = image.pixels.get() + i * 4;
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
        p[3] = 255;
    }
    for (int r = 4; r <= 9; ++r) {
        // Rows 4 to 9 each get white at columns r, 14 - r and 15 - r, on a field of (0, 0, 255)
        // bytes. For example, row 4 gets columns 4, 10 and 11, and row 9 gets columns 9, 5 and 6.
        for (int c : {r, 14 - r, 15 - r}) {
            std::uint8_t* p = image.pixels.get() + (r * 14 + c) * 4;
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    // Every alpha is 255, so the result has no transparency and key becomes kNoKey565 whatever
    // colour key is passed.
    CreateFromImage(image, 0xFFFFFFFFu, nullptr);
}

}  // namespace corvane
