// What the desktop's renderer keeps behind the shared renderer object: the window
// and its GL context, the framebuffer object of each off-screen target, the textures
// of the background slots, the texture units' bindings, the text quads and the
// sprites' alpha masks. Made by the renderer's constructor, freed by its destructor.
#pragma once

#include <cstdint>
#include <memory>

#include "core/grow_array.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx2d/sprite_table.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_types.h"

namespace corvane {

// The framebuffer object an off-screen target draws through; all zero while it has
// none (it then uses the copy method).
struct TargetFramebuffer {
    std::uint32_t framebuffer = 0;
    std::uint32_t depthRenderbuffer = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A picture cut into square tiles, at most 8 across and 8 down.
struct BackgroundSlot {
    std::uint32_t tileTextures[8][8] = {};
    std::int32_t tileTextureWidth[64] = {};
    std::int32_t tileTextureHeight[64] = {};
    std::int32_t tileImageWidth[64] = {};
    std::int32_t tileImageHeight[64] = {};
    std::int32_t tileColumns = 0;  // 0 = empty
    std::int32_t tileRows = 0;
};

// One vertex of the text being drawn; four per character, drawn as quads.
struct TextVertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
};

struct RendererBackend {
    host::WindowHandle window = host::kNoWindow;
    host::GlContext glContext = host::kNoContext;
    TargetFramebuffer framebuffers[kOffscreenTargetCount];
    BackgroundSlot backgrounds[kBackgroundCount];
    GrowArray<TextVertex> textVertices;
    std::int32_t boundSpriteA = -1;
    std::int32_t boundSpriteB = -1;
    std::uint32_t boundSecondTexture = 0;
    // 1 while BindTextures left texture unit 1 off; code that turns it on other than
    // through BindTextures clears this.
    std::uint8_t textureUnit1Off = 0;
    std::uint8_t smoothing = 1;
    std::unique_ptr<std::unique_ptr<std::uint8_t[]>[]> alphaMasks =
        std::unique_ptr<std::unique_ptr<std::uint8_t[]>[]>(new std::unique_ptr<std::uint8_t[]>[kSpriteCount]());
};

// True while the current target draws through its framebuffer object.
bool DrawingIntoFramebuffer(const OpenGLHalcyon& renderer);
// Linear or nearest filtering on the bound texture, by the renderer's smoothing.
void ApplySmoothingFilter(const OpenGLHalcyon& renderer);
// Makes the sprite's alpha mask (one byte a pixel, 1 = opaque) where it has none.
void FetchAlphaMask(OpenGLHalcyon& renderer, std::int32_t sprite);
// Draws the gathered text quads with `primitive` and empties them.
void DrawTextVertices(OpenGLHalcyon& renderer, std::uint32_t primitive);

}  // namespace corvane
