// Drawing by the CPU: the clipped rectangle fill, lines and the quarter turn.
// Coordinates are clipped in 64 bits before any pixel is touched, so values near
// the ends of the int32 range neither write past a page nor step for long.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/handheld/console_display.h"

namespace corvane {

void FillRectClipped(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t colour) {
    ConsoleDisplay& d = TheConsoleDisplay();
    if (d.width == 0 || d.height == 0 || d.backBuffer == nullptr) return;
    std::int64_t x0 = x, y0 = y, w = width, h = height;
    if (w < 0) {
        x0 += w;
        w = -w;
    }
    if (h < 0) {
        y0 += h;
        h = -h;
    }
    if (x0 < 0) {
        w += x0;
        x0 = 0;
    }
    if (y0 < 0) {
        h += y0;
        y0 = 0;
    }
    std::int64_t sx = x0 + d.viewportX, sy = y0 + d.viewportY;
    std::int64_t right = std::int64_t{d.viewportX} + d.viewportWidth;
    std::int64_t bottom = std::int64_t{d.viewportY} + d.viewportHeight;
    // The page bounds as well: the viewport is the renderer's to set.
    right = std::min<std::int64_t>(right, d.width);
    bottom = std::min<std::int64_t>(bottom, d.height);
    if (sx < 0) {
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        sy = 0;
    }
    if (sx + w > right) w = right - sx;
    if (sy + h > bottom) h = bottom - sy;
    if (w <= 0 || h <= 0) return;
    auto X = static_cast<std::int32_t>(sx), Y = static_cast<std::int32_t>(sy);
    auto W = static_cast<std::int32_t>(w), H = static_cast<std::int32_t>(h);
    if (d.alpha == 0) {
        BlitterFillRect(X, Y, W, H, colour);
        return;
    }
    for (std::int32_t row = 0; row < H; ++row) {
        std::uint16_t* p = d.backBuffer + static_cast<std::ptrdiff_t>(Y + row) * d.width + X;
        for (std::int32_t col = 0; col < W; ++col) d.pixelWriter(p + col, colour);
    }
}

namespace {

void Plot(ConsoleDisplay& d, std::int64_t x, std::int64_t y, std::uint16_t colour) {
    std::int64_t px = x + d.viewportX, py = y + d.viewportY;
    if (px >= 0 && px < d.width && py >= 0 && py < d.height) {
        d.pixelWriter(d.backBuffer + py * d.width + px, colour);
    }
}

// Bresenham along the major axis. Point i (0 .. major) lies `minorSteps(i)` =
// (2 minor i + major - 1) / (2 major) steps along the minor axis, which is what
// the error term of the stepping algorithm gives; so only the points whose major
// coordinate is on the screen are visited.
void Walk(ConsoleDisplay& d, std::int64_t major0, std::int64_t minor0, std::int64_t major, std::int64_t minor,
          std::int64_t majorStep, std::int64_t minorStep, std::int64_t majorOrigin, std::int64_t majorLimit,
          bool majorIsX, std::uint16_t colour) {
    // Screen position of point i on the major axis: major0 + majorOrigin + majorStep * i.
    std::int64_t start = major0 + majorOrigin;
    std::int64_t lo, hi;
    if (majorStep > 0) {
        lo = std::max<std::int64_t>(0, -start);
        hi = std::min<std::int64_t>(major, majorLimit - 1 - start);
    } else {
        lo = std::max<std::int64_t>(0, start - (majorLimit - 1));
        hi = std::min<std::int64_t>(major, start);
    }
    for (std::int64_t i = lo; i <= hi; ++i) {
        auto k = static_cast<std::int64_t>((static_cast<__int128>(2 * minor) * i + major - 1) / (2 * major));
        std::int64_t a = major0 + majorStep * i, b = minor0 + minorStep * k;
        if (majorIsX) Plot(d, a, b, colour);
        else Plot(d, b, a, colour);
    }
}

}  // namespace

void DrawLineSoftware(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint16_t colour) {
    ConsoleDisplay& d = TheConsoleDisplay();
    if (d.backBuffer == nullptr || d.pixelWriter == nullptr) return;
    if (x1 == x2 && y1 == y2) {
        Plot(d, x1, y1, colour);
        return;
    }
    std::int64_t dx = std::abs(std::int64_t{x2} - x1), dy = std::abs(std::int64_t{y2} - y1);
    std::int64_t stepX = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
    std::int64_t stepY = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    if (dx > dy) {
        Walk(d, x1, y1, dx, dy, stepX, stepY, d.viewportX, d.width, true, colour);
    } else {
        Walk(d, y1, x1, dy, dx, stepY, stepX, d.viewportY, d.height, false, colour);
    }
}

void CopyRotatedScreen(std::uint16_t* image) {
    ConsoleDisplay& d = TheConsoleDisplay();
    std::int64_t w = d.width, h = d.height;
    if (image == nullptr || w <= 0 || h <= 0) return;
    std::size_t count = static_cast<std::size_t>(w * h);
    // The static buffer serves whatever fits in it; anything larger gets its own.
    static std::uint16_t screenBuffer[320 * 240];
    std::vector<std::uint16_t> larger;
    std::uint16_t* turned = screenBuffer;
    if (count > std::size(screenBuffer)) {
        larger.resize(count);
        turned = larger.data();
    }
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) turned[(w - 1 - x) * h + y] = image[y * w + x];
    }
    std::copy(turned, turned + count, image);
}

}  // namespace corvane
