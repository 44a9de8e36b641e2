// Polygons and rotated or stretched animation frames, drawn through FixedGL.
#include <cmath>
#include <cstdlib>
#include <new>

#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/render/handheld_renderer.h"
#include "platform/handheld/swr/fixed_gl.h"

namespace corvane {

// PolygonBuffer and polygonSprite are shared by BindTextures, AddPolygonVertex and DrawPolygon.
// The sprite decides the texture coordinates and whether DrawPolygon draws textured.
GrowArray<PolygonVertex> PolygonBuffer;
std::int32_t polygonSprite = -1;

namespace {

// Each vertex is position then texture coordinate. The array of these is handed to DrawArrays
// starting at &quad[0].x.
struct FrameQuadVertex {
    float x, y, u, v;
};

void ReleasePolygonBuffer() { PolygonBuffer.Clear(); }

// The buffer grows by its own rule (512 at first, then steps of 128), keeping its
// vertices; false (buffer unchanged) when the storage cannot be had: the vertex is
// then dropped rather than the program ended in the middle of a frame.
bool GrowPolygonBuffer(std::int32_t n) { return PolygonBuffer.TryReserve(n); }

// Empties the buffer at start and frees it at exit.
bool InitPolygonBuffer() {
    // This runs during static initialisation through polygonBufferReady. BeginPolygon sets the
    // same growth values again before each polygon.
    PolygonBuffer.Clear();
    PolygonBuffer.growthStep = 128;
    PolygonBuffer.initialCapacity = 512;
    std::atexit(ReleasePolygonBuffer);
    return true;
}
[[maybe_unused]] const bool polygonBufferReady = InitPolygonBuffer();

struct FrameCoordinates {
    float uLeft, uRight, vBottom, vTop;
    std::int32_t frameWidth, frameHeight;
};

// The texture rectangle of frame f; false without a usable frame grid.
bool FrameRect(const SpriteSlot& slot, std::int32_t frame, FrameCoordinates& out) {
    const std::int32_t fw = slot.frameWidth;
    const std::int32_t fh = slot.frameHeight;
    // Zero frame sizes, an image narrower than one frame and an empty texture are refused, so none
    // of the divisions below is by zero.
    if (fw == 0 || fh == 0) return false;
    const std::int32_t perRow = slot.imageWidth / fw;
    if (perRow == 0 || slot.textureWidth <= 0 || slot.textureHeight <= 0) return false;
    const float tw = slot.textureWidth;
    const float th = slot.textureHeight;
    const std::int32_t column = frame % perRow;
    const std::int32_t row = frame / perRow;
    out.uLeft = static_cast<float>(column * fw) / tw;
    out.uRight = out.uLeft + static_cast<float>(fw) / tw;
    out.vBottom = static_cast<float>(slot.imageHeight - (row + 1) * fh) / th;
    out.vTop = out.vBottom + static_cast<float>(fh) / th;
    out.frameWidth = fw;
    out.frameHeight = fh;
    return true;
}

void DrawQuad(const FrameQuadVertex (&quad)[4]) {
    // The four vertices form a triangle fan, so the corners must go round the quad in order.
    FixedGL::DrawArrays(FixedGL::TriangleFan, 4, &quad[0].x, 0, 0, 1, 0, 0);
}

}  // namespace

// Only the first sprite is used, and the other arguments are ignored. polygonSprite is stored even
// when the sprite is out of range, and then no surface is bound.
void OpenGLHalcyon::BindTextures(std::int32_t spriteA, std::int32_t, std::uint32_t, const std::uint32_t*) {
    polygonSprite = spriteA;
    RendererBackend& t = *backend;
    if (spriteA < 0 || spriteA >= kSpriteCount) {
        BindSurfaceTexture(nullptr);
        return;
    }
    BindSurfaceTexture(&t.sprites[spriteA]);
}

void OpenGLHalcyon::BeginPolygon(std::int32_t sprite) {
    BindTextures(sprite, -1, 0, nullptr);
    PolygonBuffer.growthStep = 128;
    PolygonBuffer.initialCapacity = 512;
    // A buffer with at most 8 slots is grown before use. Setting count to 0 keeps the storage for
    // reuse.
    if (PolygonBuffer.capacity <= 8) GrowPolygonBuffer(PolygonBuffer.capacity);  // to 512
    PolygonBuffer.count = 0;
}

void OpenGLHalcyon::AddPolygonVertex(std::int32_t x, std::int32_t y, float textureX, float textureY,
                                     std::uint32_t colour) {
    PolygonVertex v;
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(y);
    if (polygonSprite >= 0 && polygonSprite < kSpriteCount) {
        const SpriteSlot& slot = sprites[polygonSprite];
        // An empty sprite has no texture area: its coordinates are 0.
        if (slot.textureWidth > 0 && slot.textureHeight > 0) {
            v.u = textureX / static_cast<float>(slot.textureWidth);
            // v is flipped because textureY counts from the image top and v from the bottom. For
            // example, with image height 48 in a 64-high texture, textureY 0 gives v 0.75.
            v.v = (static_cast<float>(slot.imageHeight) - textureY) / static_cast<float>(slot.textureHeight);
        }
    }
    // The colour is 0x00BBGGRR, so red is the low byte.
    v.red = static_cast<float>(colour & 0xFF) / 255.0f;
    v.green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    v.blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    // A vertex in the sprite colour key is fully transparent, and any other takes the current draw
    // alpha.
    v.alpha = colour == spriteColourKey ? 0.0f : drawAlpha;
    // A vertex added before any BeginPolygon is stored only once there is room.
    const std::int32_t n = PolygonBuffer.count;
    // The buffer grows when the next slot would reach capacity. If growing fails, the vertex is
    // dropped.
    if (n + 1 >= PolygonBuffer.capacity || PolygonBuffer.data == nullptr) {
        if (!GrowPolygonBuffer(n + 1)) return;
    }
    PolygonBuffer.data[n] = v;
    PolygonBuffer.count = n + 1;
}

void OpenGLHalcyon::DrawPolygon() {
    // Nothing is drawn for an empty buffer. The vertices are kept, so a second call draws the same
    // polygon again.
    if (PolygonBuffer.count < 1 || PolygonBuffer.data == nullptr) return;
    FixedGL::DrawArrays(FixedGL::TriangleFan, PolygonBuffer.count, &PolygonBuffer.data[0].x, 0, 0,
                        polygonSprite >= 0 ? 1 : 0, 1, 1);
}

void OpenGLHalcyon::DrawFrameRotoZoom(std::int32_t sprite, std::int32_t frame, float x, float y, float angle,
                                      float zoom) {
    if (sprite < 0 || sprite >= kSpriteCount) return;
    FrameCoordinates f{};
    if (!FrameRect(sprites[sprite], frame, f)) return;
    // hw and hh are half sides after zoom. The angle is in degrees and 0.017453292 converts it to
    // radians. Example: a 32×16 frame at (0, 0), zoom 1, angle 0 has centre (16, 8) and corners
    // (0, 0), (0, 16), (32, 16), (32, 0).
    const float hw = static_cast<float>(f.frameWidth) * zoom * 0.5f;
    const float hh = static_cast<float>(f.frameHeight) * zoom * 0.5f;
    const float cx = static_cast<float>(f.frameWidth / 2) + x;
    const float cy = static_cast<float>(f.frameHeight / 2) + y;
    const float c = std::cos(angle * 0.017453292f);
    const float s = std::sin(angle * 0.017453292f);
    BindTextures(sprite, -1, 0, nullptr);
    // Each corner is rounded up to a whole pixel. The first corner takes vTop, so the frame's top
    // row lands at the top-left.
    const FrameQuadVertex quad[4] = {
        {std::ceil(cx - hw * c - hh * s), std::ceil(cy - hh * c + hw * s), f.uLeft, f.vTop},
        {std::ceil(cx - hw * c + hh * s), std::ceil(cy + hh * c + hw * s), f.uLeft, f.vBottom},
        {std::ceil(cx + hw * c + hh * s), std::ceil(cy + hh * c - hw * s), f.uRight, f.vBottom},
        {std::ceil(cx + hw * c - hh * s), std::ceil(cy - hh * c - hw * s), f.uRight, f.vTop},
    };
    DrawQuad(quad);
}

void OpenGLHalcyon::DrawFrameStretched(std::int32_t sprite, std::int32_t frame, float x, float y, float w,
                                       float h) {
    if (sprite < 0 || sprite >= kSpriteCount) return;
    FrameCoordinates f{};
    if (!FrameRect(sprites[sprite], frame, f)) return;
    const float x0 = std::ceil(x);
    const float y0 = std::ceil(y);
    // The far edges get 0.1 beyond the rounded size: x 2.3 with w 10 gives x0 3 and x1 13.1.
    const float x1 = x0 + std::ceil(w) + 0.1f;
    const float y1 = y0 + std::ceil(h) + 0.1f;
    BindTextures(sprite, -1, 0, nullptr);
    const FrameQuadVertex quad[4] = {
        {x0, y0, f.uLeft, f.vTop},
        {x0, y1, f.uLeft, f.vBottom},
        {x1, y1, f.uRight, f.vBottom},
        {x1, y0, f.uRight, f.vTop},
    };
    DrawQuad(quad);
}

}  // namespace corvane
