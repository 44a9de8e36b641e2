// Rgb565Surface: the handheld's picture. Pixels and row flags live in upper
// memory so the console's blitter can copy them straight to the back buffer.
#pragma once

#include <cstdint>

#include "gfx2d/rgba_image.h"

namespace corvane {

// The default transparent colour 0x8000FF in RGB565.
inline constexpr std::uint16_t kDefaultKey565 = 0xF810;
// The key of a picture without transparent pixels.
inline constexpr std::uint16_t kNoKey565 = 0xFFFF;

// A command colour 0x00BBGGRR in RGB565.
constexpr std::uint16_t ToRgb565(std::uint32_t c) {
    return static_cast<std::uint16_t>(((c << 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 19) & 0x001Fu));
}

// A source rectangle, all four edges inclusive.
struct ImageRect {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

struct Rgb565Surface {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t key = kDefaultKey565;
    std::uint8_t hasTransparent = 0;
    std::uint16_t* pixels = nullptr;   // rows top first, pitch = width
    std::uint8_t* rowFlags = nullptr;  // 1 = the row holds a transparent pixel

    Rgb565Surface() = default;
    ~Rgb565Surface() { Release(); }
    Rgb565Surface(const Rgb565Surface&) = delete;
    Rgb565Surface& operator=(const Rgb565Surface&) = delete;

    void Release();
    // The picture's rectangle (all of it without one); alpha 0 becomes the key.
    void CreateFromImage(const RgbaImage& image, std::uint32_t colourKey, const ImageRect* rect);
    // Source rectangle [sx, ex) x [sy, ey) to (x, y) of the viewport, clipped.
    void Blit(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy, std::int32_t ex,
              std::int32_t ey) const;
    // The whole surface into [x1, x2) x [y1, y2), nearest neighbour, never mirrored.
    void BlitStretched(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const;
    void BlitToScreenOrigin() const;
    // A rectangle of the back buffer (viewport-relative); parts outside the viewport
    // become transparent.
    void GrabScreen(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colourKey);
    // A square copy turned counter-clockwise by `angle` degrees about the centre.
    void MakeRotated(float angle, Rgb565Surface& destination) const;
    // BMP, else PNG; 1 when one of them read the file.
    std::uint8_t LoadFile(const char* fileName, std::int32_t colourKey, const ImageRect* rect);
    void CopyFrom(const Rgb565Surface& source);
    void GrabWholeScreen();
    void Transpose();
    void MakeMarkerPicture();

    // Makes room for w x h pixels; false (and "Out of memory") when upper memory
    // cannot hold them.
    bool Allocate(std::int64_t w, std::int64_t h);
};

// The handheld's fast sine of an angle in degrees (single precision).
float FastSine(float degrees);

// Makes the surface FixedGL's texture (null unbinds). A surface released while
// bound is unbound first, so FixedGL never reads freed pixels.
void BindSurfaceTexture(const Rgb565Surface* surface);

}  // namespace corvane
