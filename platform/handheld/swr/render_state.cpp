// FixedGL context and render state.
#include <algorithm>

#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"

namespace corvane::FixedGL {

namespace {

// The clip rectangle is the viewport rectangle bounded by the buffers, so the
// routines can never write outside them; without buffers it is empty.
void UpdateClipRect() {
    FixedGLState& s = fixedGLState;
    const bool haveBuffers = s.colourBuffer != nullptr && s.depthBuffer != nullptr;
    s.rasterizer.SetBufferSize(haveBuffers ? s.pitch : 0, haveBuffers ? s.bufferHeight : 0);
    s.rasterizer.SetClipRect(s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight);
}

}  // namespace

void InitContext(std::uint16_t* colourBuffer, std::uint16_t* depthBuffer, std::int32_t pitch,
                 std::int32_t height) {
    FixedGLState& s = fixedGLState;
    s.colourKey = 0xF810;  // the default transparent colour 0x8000FF
    s.colourKeyEnabled = 1;
    s.listBeingBuilt = -1;
    s.depthBuffer = depthBuffer;
    s.colourBuffer = colourBuffer;
    s.pitch = std::max(pitch, 0);
    s.bufferHeight = std::max(height, 0);
    s.depthTestEnabled = 0;
    s.batchLists.Release();  // list numbers start again from 0
    s.rasterizer.perspectiveSpanEnable = 0;
    UpdateClipRect();
}

void SetRenderBuffers(std::uint16_t* colourBuffer, std::uint16_t* depthBuffer) {
    fixedGLState.colourBuffer = colourBuffer;
    fixedGLState.depthBuffer = depthBuffer;
    UpdateClipRect();
}

void SetDepthTest(std::int32_t flag) { fixedGLState.depthTestEnabled = flag != 0 ? 1 : 0; }

void CullFace(std::int32_t face) {
    const std::int32_t mode = face == Front ? 2 : face == Back ? 1 : 0;
    fixedGLState.pipeline.SetCullMode(mode);
}

void SetColourKey(std::uint16_t key, std::uint8_t enable) {
    fixedGLState.colourKey = key;
    fixedGLState.colourKeyEnabled = enable;
}

void BindTexture(std::uint16_t* pixels, std::int32_t width, std::int32_t height) {
    FixedGLState& s = fixedGLState;
    if (pixels == nullptr || width <= 0 || height <= 0) {
        // A texture without texels counts as none, so no texel is ever read from it.
        s.texturePixels = nullptr;
        s.textureWidth = 0;
        s.textureHeight = 0;
        return;
    }
    s.texturePixels = pixels;
    s.textureWidth = width;
    s.textureHeight = height;
}

void Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    FixedGLState& s = fixedGLState;
    s.pipeline.SetViewport(x, y, width, height);
    s.viewportX = x;
    s.viewportY = y;
    s.viewportWidth = width;
    s.viewportHeight = height;
    UpdateClipRect();
}

}  // namespace corvane::FixedGL
