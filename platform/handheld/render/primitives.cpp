// Points, lines, rectangles, read-back and screen captures.
#include <cstdlib>

#include "core/convert.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"

namespace corvane {

namespace {

// The back-buffer pixel at screen (x, y), or null off the screen.
std::uint16_t* ScreenPixel(std::int64_t x, std::int64_t y) {
    // Bounds are checked against the whole screen, with the row offset y * width + x counted from
    // the start of the back buffer, so callers add the viewport offset first. A missing back
    // buffer also gives null.
    const ConsoleDisplay& d = TheConsoleDisplay();
    if (d.backBuffer == nullptr || x < 0 || y < 0 || x >= d.width || y >= d.height) return nullptr;
    return d.backBuffer + y * d.width + x;
}

}  // namespace

void OpenGLHalcyon::PlotPixel(float x, float y, std::uint32_t colour) {
    const ConsoleDisplay& d = TheConsoleDisplay();
    // Clipped to the screen, not to the viewport.
    std::uint16_t* p = ScreenPixel(static_cast<std::int64_t>(TruncToInt32(x)) + d.viewportX,
                                   static_cast<std::int64_t>(TruncToInt32(y)) + d.viewportY);
    if (p != nullptr) d.pixelWriter(p, ToRgb565(colour));
}

void OpenGLHalcyon::StrokeLine(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    if (TheConsoleDisplay().backBuffer == nullptr) return;
    DrawLineSoftware(TruncToInt32(x1), TruncToInt32(y1), TruncToInt32(x2), TruncToInt32(y2), ToRgb565(colour));
}

void OpenGLHalcyon::FillRectangle(float x, float y, float w, float h, std::uint32_t colour) {
    if (TheConsoleDisplay().backBuffer == nullptr) return;
    FlipNegativeRectangle(x, y, w, h);
    FillRectClipped(TruncToInt32(x), TruncToInt32(y), TruncToInt32(w), TruncToInt32(h), ToRgb565(colour));
}

std::uint32_t OpenGLHalcyon::ReadPixel(std::int32_t x, std::int32_t y) {
    const ConsoleDisplay& d = TheConsoleDisplay();
    const std::uint16_t* p = ScreenPixel(static_cast<std::int64_t>(d.viewportX) + x,
                                         static_cast<std::int64_t>(d.viewportY) + y);
    if (p == nullptr) return 0;
    const std::uint32_t v = *p;
    // RGB565 is spread back into the 0x00BBGGRR layout: red's 5 bits go to the low byte, green's 6
    // to the second and blue's 5 to the third, each moved to the top of its byte. The dropped low
    // bits stay zero, so 0xFFFF reads back as 0x00F8FCF8, not 0x00FFFFFF. An off-screen read gives
    // 0, the same as black.
    return ((v >> 11) << 3) | ((((v >> 5) & 0x3F) << 2) << 8) | (((v & 0x1F) << 3) << 16);
}

std::uint8_t OpenGLHalcyon::CaptureSprite(std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t w,
                                          std::int32_t h) {
    RendererBackend& t = *backend;
    if (sprite < 0 || sprite >= kSpriteCount) return 0;
    Rgb565Surface& s = t.sprites[sprite];
    // x + w and y + h are summed in 64 bits. GrabScreen starts at (x, y) whatever the sign of w
    // and h.
    s.GrabScreen(x, y, static_cast<std::int32_t>(static_cast<std::int64_t>(x) + w),
                 static_cast<std::int32_t>(static_cast<std::int64_t>(y) + h), spriteColourKey);
    SpriteSlot& slot = sprites[sprite];
    // A negative size grabs the same area to the right or below.
    const auto sw = static_cast<std::int16_t>(std::abs(w));
    const auto sh = static_cast<std::int16_t>(std::abs(h));
    slot.textureWidth = sw;
    slot.textureHeight = sh;
    slot.imageWidth = sw;
    slot.imageHeight = sh;
    // The slot sizes are set even when nothing was captured. The result is 1 only when GrabScreen
    // left pixels, so a failed allocation or a region wholly outside the viewport gives 0.
    return s.pixels != nullptr ? 1 : 0;
}

void OpenGLHalcyon::GrabBackground(std::int32_t background) {
    RendererBackend& t = *backend;
    if (background < 0 || background >= kBackgroundCount) return;
    const ConsoleDisplay& d = TheConsoleDisplay();
    // The rectangle is screen-sized from the viewport origin, so where the viewport is smaller
    // than the screen the rest comes back as key colour.
    t.backgrounds[background].GrabScreen(0, 0, d.width, d.height, spriteColourKey);
}

}  // namespace corvane
