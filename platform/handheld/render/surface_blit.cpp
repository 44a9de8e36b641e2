// Drawing surfaces into the back buffer and grabbing them back from it.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/handheld/console_display.h"
#include "platform/handheld/render/rgb565_surface.h"
#include "platform/handheld/upper_memory.h"

namespace corvane {

void Rgb565Surface::Blit(std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                         std::int32_t ey) const {
    const ConsoleDisplay& d = TheConsoleDisplay();
    if (pixels == nullptr || d.backBuffer == nullptr) return;
    // The source start is clamped as well as its end, so no frame reads outside.
    const std::int64_t dx = static_cast<std::int64_t>(x) - sx;
    const std::int64_t dy = static_cast<std::int64_t>(y) - sy;
    std::int64_t s0 = std::max(sx, 0), t0 = std::max(sy, 0);
    std::int64_t s1 = std::min(ex, width), t1 = std::min(ey, height);
    if (s0 + dx < 0) s0 = -dx;
    if (s1 + dx > d.viewportWidth) s1 = d.viewportWidth - dx;
    if (t0 + dy < 0) t0 = -dy;
    if (t1 + dy > d.viewportHeight) t1 = d.viewportHeight - dy;
    if (s1 - s0 <= 0 || t1 - t0 <= 0) return;
    const auto X = static_cast<std::int32_t>(s0 + dx + d.viewportX);
    const auto Y = static_cast<std::int32_t>(t0 + dy + d.viewportY);
    const auto w = static_cast<std::int32_t>(s1 - s0);
    const auto h = static_cast<std::int32_t>(t1 - t0);
    // With alpha 0, the blitter copies from the surface's physical address with a pitch of width *
    // 2 bytes. The keyed copy is used only when the surface holds transparent pixels.
    if (d.alpha == 0) {
        const std::uint32_t source = UpperPhysicalAddress(pixels);
        if (hasTransparent) {
            BlitterCopyKeyed(source, static_cast<std::int32_t>(s0), static_cast<std::int32_t>(t0), width * 2, X, Y,
                             w, h, key);
        } else {
            BlitterCopy(source, static_cast<std::int32_t>(s0), static_cast<std::int32_t>(t0), width * 2, X, Y, w,
                        h);
        }
        return;
    }
    // Otherwise each pixel goes through pixelWriter, and rows whose flag is 0 skip the key test.
    for (std::int32_t r = 0; r < h; ++r) {
        const std::int64_t row = t0 + r;
        const std::uint16_t* src = pixels + row * width + s0;
        std::uint16_t* dst = d.backBuffer + static_cast<std::int64_t>(Y + r) * d.width + X;
        const bool skip = hasTransparent && rowFlags[row];
        for (std::int32_t c = 0; c < w; ++c) {
            if (skip && src[c] == key) continue;
            d.pixelWriter(dst + c, src[c]);
        }
    }
}

void Rgb565Surface::BlitStretched(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const {
    const ConsoleDisplay& d = TheConsoleDisplay();
    if (pixels == nullptr || d.backBuffer == nullptr) return;
    // Reversed corners are swapped first. A zero width or height then draws nothing, which also
    // keeps the divisions below away from zero.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (y2 == y1 || x2 == x1) return;
    const std::int64_t spanX = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t spanY = static_cast<std::int64_t>(y2) - y1;
    // c0..c1 and r0..r1 are the visible destination columns and rows, counted from (x1, y1) and
    // clipped to the viewport.
    const std::int64_t c0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x1));
    const std::int64_t c1 = x2 > d.viewportWidth ? d.viewportWidth - static_cast<std::int64_t>(x1) : spanX;
    const std::int64_t r0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y1));
    const std::int64_t r1 = y2 > d.viewportHeight ? d.viewportHeight - static_cast<std::int64_t>(y1) : spanY;
    if (c1 <= c0 || r1 <= r0) return;
    // The steps are 16.16 fixed point, 65536 / span, so the source index (j * width * step) >> 16
    // approximates j * width / span and stays below width because the division rounds down. For
    // example, width 16 stretched over 32 columns gives step 2048, and column 31 reads source
    // column 15.
    const std::int64_t stepX = 65536 / spanX;
    const std::int64_t stepY = 65536 / spanY;
    const bool plain = d.alpha == 0;
    for (std::int64_t i = r0; i < r1; ++i) {
        const std::int64_t sr = (i * height * stepY) >> 16;
        const std::uint16_t* src = pixels + sr * width;
        const bool skip = hasTransparent && rowFlags[sr];
        std::uint16_t* dst = d.backBuffer + (d.viewportY + y1 + i) * d.width + d.viewportX + x1;
        for (std::int64_t j = c0; j < c1; ++j) {
            const std::uint16_t p = src[(j * width * stepX) >> 16];
            if (skip && p == key) continue;
            if (plain) {
                dst[j] = p;
            } else {
                d.pixelWriter(dst + j, p);
            }
        }
    }
}

void Rgb565Surface::BlitToScreenOrigin() const {
    const ConsoleDisplay& d = TheConsoleDisplay();
    if (pixels == nullptr || d.backBuffer == nullptr) return;
    // The copy goes to screen (0, 0), ignores the viewport and the key, and covers at most 320 x
    // 240 pixels.
    BlitterCopy(UpperPhysicalAddress(pixels), 0, 0, width * 2, 0, 0, std::min(width, 320), std::min(height, 240));
}

void Rgb565Surface::GrabScreen(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                               std::uint32_t colourKey) {
    const ConsoleDisplay& d = TheConsoleDisplay();
    Release();
    // The size is the absolute difference of the corners, but the grab always starts at (x1, y1),
    // so x2 < x1 takes the same width to the right.
    const std::int64_t w = x1 > x2 ? static_cast<std::int64_t>(x1) - x2 : static_cast<std::int64_t>(x2) - x1;
    const std::int64_t h = y1 > y2 ? static_cast<std::int64_t>(y1) - y2 : static_cast<std::int64_t>(y2) - y1;
    if (d.backBuffer == nullptr) return;
    // Wholly outside the viewport: the size is kept, with no pixels to draw.
    if (x1 + w < 0 || x1 >= d.viewportWidth || y1 + h < 0 || y1 >= d.viewportHeight) {
        // A surface left like this has a size but null pixels, so blits skip it and CaptureSprite
        // reports 0.
        width = static_cast<std::int32_t>(std::min<std::int64_t>(w, std::numeric_limits<std::int32_t>::max()));
        height = static_cast<std::int32_t>(std::min<std::int64_t>(h, std::numeric_limits<std::int32_t>::max()));
        return;
    }
    const bool partly = x1 < 0 || x1 + w > d.viewportWidth || y1 < 0 || y1 + h > d.viewportHeight;
    // key is set before Allocate, so a failed allocation still changes it.
    key = ToRgb565(colourKey);
    if (!Allocate(w, h)) return;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // A grab reaching past the viewport starts all key-coloured and fully flagged, so its
    // uncovered part stays transparent.
    if (partly) {
        std::fill(pixels, pixels + count, key);
        std::memset(rowFlags, 1, static_cast<std::size_t>(h));
        hasTransparent = 1;
    } else {
        std::memset(rowFlags, 0, static_cast<std::size_t>(h));
        hasTransparent = 0;
    }
    // The visible part: inside the viewport and on the screen.
    const std::int64_t left = std::max<std::int64_t>({x1, 0, -static_cast<std::int64_t>(d.viewportX)});
    const std::int64_t right = std::min<std::int64_t>({x1 + w, d.viewportWidth, d.width - d.viewportX});
    const std::int64_t top = std::max<std::int64_t>({y1, 0, -static_cast<std::int64_t>(d.viewportY)});
    const std::int64_t bottom = std::min<std::int64_t>({y1 + h, d.viewportHeight, d.height - d.viewportY});
    for (std::int64_t yy = top; yy < bottom; ++yy) {
        const std::uint16_t* src = d.backBuffer + (d.viewportY + yy) * d.width + d.viewportX;
        // dst is offset by -x1 so it takes the same viewport column xx as src, and column xx lands
        // at xx - x1 of the grab.
        std::uint16_t* dst = pixels + (yy - y1) * w - x1;
        std::uint8_t flag = 0;
        for (std::int64_t xx = left; xx < right; ++xx) {
            dst[xx] = src[xx];
            // A copied pixel that already equals the key also flags its row.
            flag |= src[xx] == key;
        }
        if (flag) {
            rowFlags[yy - y1] = 1;
            hasTransparent = 1;
        }
    }
    if (!hasTransparent) key = kNoKey565;
}

void Rgb565Surface::GrabWholeScreen() {
    const ConsoleDisplay& d = TheConsoleDisplay();
    Release();
    // The whole back buffer is copied regardless of the viewport and marked as having no
    // transparency.
    if (d.backBuffer == nullptr || !Allocate(d.width, d.height)) return;
    std::memcpy(pixels, d.backBuffer, static_cast<std::size_t>(width) * height * 2);
    std::memset(rowFlags, 0, static_cast<std::size_t>(height));
    hasTransparent = 0;
    key = kNoKey565;
}

}  // namespace corvane
