#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/gl_renderer.h"

#include <SDL_opengl.h>

#include "core/runtime_state.h"
#include "platform/desktop/render/offscreen.h"
#include "platform/desktop/render/renderer_backend.h"

namespace corvane {

// Constructed empty before the program's entry runs; its storage goes at exit.
GrowArray<PolygonVertex> PolygonBuffer;
std::int32_t lastBoundSprite = -1;

void InitPolygonBuffer() {
    PolygonBuffer.Clear();
    PolygonBuffer.growthStep = 128;
    PolygonBuffer.initialCapacity = 512;
}

OpenGLHalcyon::OpenGLHalcyon() : backend(std::make_unique<RendererBackend>()) {
    InitPerformanceClock();
    nextFrameTime = FrameClockNow();
    drawAlpha = 0.0f;
    currentTarget = -1;
}

OpenGLHalcyon::~OpenGLHalcyon() {
    EndOffscreen();
    for (TargetFramebuffer& f : backend->framebuffers) ReleaseFramebuffer(f);
    DestroyDisplay();
    if (backend->glContext != host::kNoContext) {
        host::DeleteContext(backend->glContext);
        backend->glContext = host::kNoContext;
    }
}

void OpenGLHalcyon::SpriteDimensions(std::int32_t sprite, std::int32_t& w, std::int32_t& h) const {
    w = h = 0;
    if (sprite < 0 || sprite >= kSpriteCount) return;
    w = sprites[sprite].imageWidth;
    h = sprites[sprite].imageHeight;
}

void OpenGLHalcyon::FreeSprite(std::int32_t sprite) {
    if (sprite < 0 || sprite >= kSpriteCount) return;
    backend->alphaMasks[sprite].reset();
    if (!sprites.Made(sprite)) return;  // never written: free already
    SpriteSlot& s = sprites[sprite];
    // Before the display exists no texture has been made: the names are 0.
    if (texturesCreated) {
        glDeleteTextures(1, &s.texture);
        glDeleteTextures(1, &s.secondTexture);
    }
    s.MakeFree();
}

// Every sprite and background texture goes; the slots become free.
void OpenGLHalcyon::ReleaseSlotTextures() {
    for (int i = 0; i < kSpriteCount; ++i) {
        backend->alphaMasks[i].reset();
        if (!sprites.Made(i)) continue;  // never written: free already
        SpriteSlot& s = sprites[i];
        if (texturesCreated && (s.texture || s.secondTexture)) {
            glDeleteTextures(1, &s.texture);
            glDeleteTextures(1, &s.secondTexture);
        }
        s.MakeFree();
    }
    for (BackgroundSlot& b : backend->backgrounds) {
        if (texturesCreated) {
            for (int c = 0; c < b.tileColumns && c < 8; ++c)
                for (int r = 0; r < b.tileRows && r < 8; ++r) glDeleteTextures(1, &b.tileTextures[c][r]);
        }
        b = BackgroundSlot{};
    }
}

// The 2D state every frame starts with: one unit per pixel, origin top-left, y down.
void OpenGLHalcyon::SetViewport2D(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    if (w < 1 || h < 1) {
        w = width;
        h = height;
    }
    viewportX = x;
    viewportY = y;
    viewportWidth = w;
    viewportHeight = h;
    if (host::CurrentContext() == host::kNoContext) return;
    glViewport(x, height - h - y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.05f);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    for (GLenum cap : {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
                       GL_POLYGON_OFFSET_POINT, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING})
        glDisable(cap);
    glShadeModel(GL_FLAT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    backend->smoothing = 1;
    BindTextures(-1, -1, 0, nullptr);
}

void OpenGLHalcyon::FreeAllImages() {
    for (std::int32_t i = 0; i < kSpriteCount; ++i) FreeSprite(i);
    for (std::int32_t n = 0; n < kBackgroundCount; ++n) FreeBackground(n);
}

void OpenGLHalcyon::BindTextures(std::int32_t a, std::int32_t b, std::uint32_t second, const std::uint32_t* table) {
    lastBoundSprite = a;
    backend->boundSpriteA = a;
    backend->boundSpriteB = b;
    backend->boundSecondTexture = second != 0 ? 1 : 0;
    if (host::CurrentContext() == host::kNoContext) return;
    // A sprite number outside the table names no texture: drawing is untextured.
    auto textureOf = [&](std::int32_t s) -> GLuint {
        if (table != nullptr) return table[s];
        if (s < 0 || s >= kSpriteCount) return 0;
        return backend->boundSecondTexture ? sprites[s].secondTexture : sprites[s].texture;
    };
    using ActiveTexture = void (*)(GLenum);
    const auto activeTexture = reinterpret_cast<ActiveTexture>(glExtensions.glActiveTextureARB);
    if (activeTexture == nullptr) {
        if (a < 0) {
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glBindTexture(GL_TEXTURE_2D, textureOf(a));
            glEnable(GL_TEXTURE_2D);
        }
        return;
    }
    // Changing the active unit makes the driver flush the quads it has gathered: a
    // sprite after sprite must not pay that when unit 1 is already off and unit 0 is
    // the active one, which leaves the same state as the full sequence.
    GLint activeUnit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeUnit);
    const bool oneUnit = a < 0 || b < 0;
    if (!(oneUnit && backend->textureUnit1Off && activeUnit == GL_TEXTURE0_ARB)) {
        activeTexture(GL_TEXTURE1_ARB);
        if (!oneUnit) {
            glBindTexture(GL_TEXTURE_2D, textureOf(a));
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        backend->textureUnit1Off = oneUnit ? 1 : 0;
        activeTexture(GL_TEXTURE0_ARB);
    }
    if (a < 0) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, textureOf(b < 0 ? a : b));
    glEnable(GL_TEXTURE_2D);
}

}  // namespace corvane
