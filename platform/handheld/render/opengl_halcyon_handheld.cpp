// The handheld renderer object: its life, its tables, the viewport and the
// methods that have nothing to do on a console without windows or textures.
#include <algorithm>
#include <memory>

#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"
#include "platform/handheld/swr/fixed_gl.h"

namespace corvane {

// backend holds the per-slot surfaces. currentTarget -1 means no off-screen target is active.
OpenGLHalcyon::OpenGLHalcyon() : backend(std::make_unique<RendererBackend>()) {
    spriteColourKey = kDefaultColourKey;
    fontColourKey = 0;
    texturesCreated = 0;
    currentTarget = -1;
    drawAlpha = 0.0f;
}

// EndOffscreen runs first, so an active target is captured and the saved screen drawn back while
// the sprite slots still exist. The surfaces are then released before the sprite table is reset.
OpenGLHalcyon::~OpenGLHalcyon() {
    EndOffscreen();
    ReleaseSlotTextures();
    sprites.reset();
}

void OpenGLHalcyon::ReleaseSlotTextures() {
    for (std::int32_t i = 0; i < kSpriteCount; ++i) FreeSprite(i);
    for (Rgb565Surface& b : backend->backgrounds) b.Release();
}

// The sizes come from the backend surfaces, not the slot records. Both are 0 for an out-of-range
// sprite.
void OpenGLHalcyon::SpriteDimensions(std::int32_t sprite, std::int32_t& w, std::int32_t& h) const {
    w = h = 0;
    if (sprite < 0 || sprite >= kSpriteCount) return;
    w = backend->sprites[sprite].width;
    h = backend->sprites[sprite].height;
}

void OpenGLHalcyon::SetViewport2D(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    ConsoleDisplay& d = TheConsoleDisplay();
    // A width or height below 1 means the whole display, so SetViewport2D(0, 0, 0, 0) resets the
    // viewport.
    if (w < 1 || h < 1) {
        w = d.width;
        h = d.height;
    }
    // The renderer keeps the requested rectangle, but the display gets a clipped one. For example,
    // x -10 on a 320-wide display gives display viewportX 0 and width min(w, 320).
    viewportX = x;
    viewportY = y;
    viewportWidth = w;
    viewportHeight = h;
    d.viewportX = std::max(x, 0);
    d.viewportY = std::max(y, 0);
    d.viewportWidth = std::max(0, std::min(w, d.width - d.viewportX));
    d.viewportHeight = std::max(0, std::min(h, d.height - d.viewportY));
    FixedGL::CullFace(FixedGL::Front);
    FixedGL::LoadIdentity();
    FixedGL::SetDepthTest(0);
    FixedGL::Viewport(x, y, w, h);
    // The projection maps (0, 0) to the top-left and (w, h) to the bottom-right, so y grows
    // downward.
    FixedGL::Ortho(0, w, h, 0, -1.0f, 1.0f);
}

void OpenGLHalcyon::FreeSprite(std::int32_t sprite) {
    // Does nothing once the sprite table has been reset.
    if (sprite < 0 || sprite >= kSpriteCount || !sprites) return;
    // A slot never written is free already.
    if (sprites.Made(sprite)) sprites[sprite].MakeFree();
    backend->sprites[sprite].Release();
}

void OpenGLHalcyon::FreeAllImages() { ReleaseSlotTextures(); }

void OpenGLHalcyon::FreeBackground(std::int32_t background) {
    if (background < 0 || background >= kBackgroundCount) return;
    backend->backgrounds[background].Release();
}

void OpenGLHalcyon::SetFrameSize(std::int32_t sprite, std::int32_t frameWidth, std::int32_t frameHeight) {
    if (sprite < 0 || sprite >= kSpriteCount) return;
    sprites[sprite].frameWidth = static_cast<std::int16_t>(frameWidth);
    sprites[sprite].frameHeight = static_cast<std::int16_t>(frameHeight);
}

// Nothing to do on the console: no smoothing, no window.
void OpenGLHalcyon::SetSmoothing(std::uint8_t) {}
std::int32_t OpenGLHalcyon::PumpMessages() { return 1; }
void OpenGLHalcyon::DestroyDisplay() {}
std::int32_t OpenGLHalcyon::HideWindow() { return 1; }

std::int32_t OpenGLHalcyon::SetFullScreenMode() {
    fullScreen = 1;
    return 1;
}

std::int32_t OpenGLHalcyon::SetWindowedMode() {
    fullScreen = 0;
    return 1;
}

// The console's screen never changes size; only the flag follows the request.
std::int32_t OpenGLHalcyon::ApplyScreenMode(std::int32_t, std::int32_t, std::int32_t, std::int32_t fullScreenFlag) {
    // The width, height and depth are ignored, and only the full-screen flag is applied.
    return fullScreenFlag ? SetFullScreenMode() : SetWindowedMode();
}

}  // namespace corvane
