// Sprites, animation frames and polygons: immediate-mode quads for the sprites and
// frames, client arrays over the reusable buffers for polygons and text.
#include "platform/desktop/render/sprite_draw.h"

#include <SDL_opengl.h>

#include <cmath>
#include <cstddef>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"

namespace corvane {

namespace {

// Null for a number outside the sprite table, so each drawing method below draws nothing for it;
// any number inside the range yields its slot, whatever the slot holds.
const SpriteSlot* SlotOf(const OpenGLHalcyon& r, std::int32_t n) {
    if (n < 0 || n >= kSpriteCount) return nullptr;
    return &r.sprites[n];
}

// The texture rectangle of frame f. False when the slot has no frame grid or the
// grid does not fit the picture once: then there is no frame to draw.
struct FrameRect {
    // Fractions of the padded texture, not pixels. The v values count up from the picture's bottom
    // row, so vTop is larger than vBottom.
    float uLeft = 0, uRight = 0, vBottom = 0, vTop = 0;
};
// Frames are numbered left to right, then top to bottom. Example: a 96x64 picture in a 128x64
// texture with 32x32 frames has 3 columns, so f=4 is column 1, row 1. That gives uLeft=0.25 and
// uRight=0.5, and bottomRow=64-32*2=0, so vBottom=0 and vTop=0.5.
bool FrameRectOf(const SpriteSlot& s, std::int32_t f, FrameRect& out) {
    const std::int32_t fw = s.frameWidth;
    const std::int32_t fh = s.frameHeight;
    if (fw <= 0 || fh <= 0 || s.imageWidth < fw || s.imageHeight < fh) return false;
    const std::int32_t cols = s.imageWidth / fw;
    const std::int32_t c = f % cols;
    const std::int64_t r = f / cols;
    const float tw = static_cast<float>(s.textureWidth);
    const float th = static_cast<float>(s.textureHeight);
    out.uLeft = static_cast<float>(c) * (static_cast<float>(fw) / tw);
    out.uRight = out.uLeft + static_cast<float>(fw) / tw;
    const double bottomRow = static_cast<double>(s.imageHeight) - static_cast<double>(fh) * static_cast<double>(r + 1);
    out.vBottom = static_cast<float>(bottomRow) / th;
    out.vTop = out.vBottom + static_cast<float>(fh) / th;
    return true;
}

}  // namespace

// The corners go out in the order given, and that order sets the winding. With culling on and
// counter-clockwise front faces, a quad wound the other way is not drawn.
void DrawTexturedQuad(const QuadCorner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const QuadCorner& c : corners) {
        glTexCoord2f(c.u, c.v);
        glVertex2f(c.x, c.y);
    }
    glEnd();
}

// Only stored here; it takes effect when ApplySmoothingFilter next runs on a bound texture.
void OpenGLHalcyon::SetSmoothing(std::uint8_t flag) { backend->smoothing = flag; }

// Sets the filter on whatever texture is bound now, so it must come after BindTextures. The
// setting stays with that texture object.
void ApplySmoothingFilter(const OpenGLHalcyon& r) {
    const GLint filter = r.backend->smoothing ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

// The corner is rounded up to a whole pixel, so x=10.2 draws at 11. u and v cover only the
// picture's share of the texture: a 100-wide picture in a 128-wide texture gives u=0.78125. The
// top edge takes v=h/th and the bottom edge v=0.
void OpenGLHalcyon::DrawSpriteAt(std::int32_t n, float x, float y) {
    const SpriteSlot* s = SlotOf(*this, n);
    if (!s) return;
    const float w = s->imageWidth, h = s->imageHeight;
    const float u = w / s->textureWidth, v = h / s->textureHeight;
    const float X = std::ceil(x), Y = std::ceil(y);
    const QuadCorner q[4] = {{X + w, Y, u, v}, {X, Y, 0, v}, {X, Y + h, 0, 0}, {X + w, Y + h, u, 0}};
    BindTextures(n, -1, 0, nullptr);
    ApplySmoothingFilter(*this);
    DrawTexturedQuad(q);
}

// A negative width or height mirrors the quad, because the corners cross over.
void OpenGLHalcyon::DrawSpriteStretched(std::int32_t n, float x, float y, float w, float h) {
    const SpriteSlot* s = SlotOf(*this, n);
    if (!s) return;
    const float u = static_cast<float>(s->imageWidth) / s->textureWidth;
    const float v = static_cast<float>(s->imageHeight) / s->textureHeight;
    const float X = std::ceil(x), Y = std::ceil(y), W = std::ceil(w), H = std::ceil(h);
    const QuadCorner q[4] = {{X, Y + H, 0, 0}, {X + W, Y + H, u, 0}, {X + W, Y, u, v}, {X, Y, 0, v}};
    BindTextures(n, -1, 0, nullptr);
    ApplySmoothingFilter(*this);
    // A mirrored quad winds the other way, which the 2D state would cull.
    const bool mirrored = W < 0 || (H < 0 && W > 0);
    if (mirrored) glFrontFace(GL_CW);
    DrawTexturedQuad(q);
    if (mirrored) glFrontFace(GL_CCW);
}

// The quad is built around the origin at half the zoomed size. It is then moved to the unzoomed
// picture's centre (x plus half the width, rounded down) and rotated there, so zoom grows or
// shrinks it about that centre.
void OpenGLHalcyon::DrawSpriteRotoZoom(std::int32_t n, float x, float y, float angle, float zoom) {
    const SpriteSlot* s = SlotOf(*this, n);
    if (!s) return;
    const std::int32_t iw = s->imageWidth, ih = s->imageHeight;
    const float w = static_cast<float>(iw), h = static_cast<float>(ih);
    const float tw = s->textureWidth, th = s->textureHeight;
    // Half a texel in from the edges, so that filtering never reaches past the picture.
    const float uL = 0.5f / tw, uR = (w - 0.5f) / tw, vB = 0.5f / th, vT = (h - 0.5f) / th;
    const float hw = w * zoom * 0.5f, hh = h * zoom * 0.5f;
    const QuadCorner q[4] = {{-hw, hh, uL, vB}, {hw, hh, uR, vB}, {hw, -hh, uR, vT}, {-hw, -hh, uL, vT}};
    BindTextures(n, -1, 0, nullptr);
    ApplySmoothingFilter(*this);
    glPushMatrix();
    glTranslatef(x + static_cast<float>(iw >> 1), y + static_cast<float>(ih >> 1), 0);
    glRotatef(angle, 0, 0, -1);
    DrawTexturedQuad(q);
    glPopMatrix();
}

// Stored as 16-bit values with no checks; FrameRectOf later rejects a zero, negative or oversized
// frame, and the frame then draws nothing.
void OpenGLHalcyon::SetFrameSize(std::int32_t n, std::int32_t fw, std::int32_t fh) {
    if (n < 0 || n >= kSpriteCount) return;
    sprites[n].frameWidth = static_cast<std::int16_t>(fw);
    sprites[n].frameHeight = static_cast<std::int16_t>(fh);
}

// Drawn at the frame's own size, with the corner rounded up to whole pixels as in DrawSpriteAt.
void OpenGLHalcyon::DrawFrameAt(std::int32_t n, std::int32_t f, float x, float y) {
    const SpriteSlot* s = SlotOf(*this, n);
    FrameRect t;
    if (!s || !FrameRectOf(*s, f, t)) return;
    const float fw = s->frameWidth, fh = s->frameHeight;
    const float X = std::ceil(x), Y = std::ceil(y);
    const QuadCorner q[4] = {{X + fw, Y, t.uRight, t.vTop},
                             {X, Y, t.uLeft, t.vTop},
                             {X, Y + fh, t.uLeft, t.vBottom},
                             {X + fw, Y + fh, t.uRight, t.vBottom}};
    BindTextures(n, -1, 0, nullptr);
    ApplySmoothingFilter(*this);
    DrawTexturedQuad(q);
}

// Unlike DrawSpriteRotoZoom, the corners are rotated here and not by the matrix. Each one is
// rounded up on its own. The centre uses the frame's integer half size, so a 33-wide frame is
// centred 16 pixels in.
void OpenGLHalcyon::DrawFrameRotoZoom(std::int32_t n, std::int32_t f, float x, float y, float angle, float zoom) {
    const SpriteSlot* s = SlotOf(*this, n);
    FrameRect t;
    if (!s || !FrameRectOf(*s, f, t)) return;
    const std::int32_t fw = s->frameWidth, fh = s->frameHeight;
    const float cx = x + static_cast<float>(fw / 2);
    const float cy = y + static_cast<float>(fh / 2);
    const float hw = static_cast<float>(fw) * zoom * 0.5f;
    const float hh = zoom * 0.5f * static_cast<float>(fh);
    // Degrees to radians.
    const float a = angle * 0.017453292f;
    const float ca = std::cos(a), sa = std::sin(a);
    auto corner = [&](float dx, float dy, float u, float v) {
        return QuadCorner{std::ceil(cx + dx * ca + dy * sa), std::ceil(cy - dx * sa + dy * ca), u, v};
    };
    const QuadCorner q[4] = {corner(-hw, -hh, t.uLeft, t.vTop), corner(-hw, hh, t.uLeft, t.vBottom),
                             corner(hw, hh, t.uRight, t.vBottom), corner(hw, -hh, t.uRight, t.vTop)};
    BindTextures(n, -1, 0, nullptr);
    ApplySmoothingFilter(*this);
    DrawTexturedQuad(q);
}

// W and H are rounded up like the corner, so a width of 10.5 draws 11 pixels plus the extra tenth.
void OpenGLHalcyon::DrawFrameStretched(std::int32_t n, std::int32_t f, float x, float y, float w, float h) {
    const SpriteSlot* s = SlotOf(*this, n);
    FrameRect t;
    if (!s || !FrameRectOf(*s, f, t)) return;
    const float X = std::ceil(x), Y = std::ceil(y), W = std::ceil(w), H = std::ceil(h);
    // The far edges reach a tenth of a pixel further.
    const QuadCorner q[4] = {{X, Y, t.uLeft, t.vTop},
                             {X, Y + H + 0.1f, t.uLeft, t.vBottom},
                             {X + W + 0.1f, Y + H + 0.1f, t.uRight, t.vBottom},
                             {X + W + 0.1f, Y, t.uRight, t.vTop}};
    BindTextures(n, -1, 0, nullptr);
    ApplySmoothingFilter(*this);
    DrawTexturedQuad(q);
}

// The calls go in order BeginPolygon, AddPolygonVertex for each corner, then DrawPolygon. The
// sprite bound here decides both the vertices' texture coordinates and whether the polygon is
// drawn textured. Setting count to 0 keeps the buffer's storage for reuse.
void OpenGLHalcyon::BeginPolygon(std::int32_t sprite) {
    BindTextures(sprite, -1, 0, nullptr);
    PolygonBuffer.Reserve(8);  // room for more than 8 vertices
    PolygonBuffer.count = 0;
}

// Colours are 0xBBGGRR, low byte red. The y coordinate is flipped: on a 64-high picture in a
// 64-high texture, ty=0 gives v=1, the picture's top row. With no sprite bound last, u and v keep
// whatever PolygonVertex starts with.
void OpenGLHalcyon::AddPolygonVertex(std::int32_t x, std::int32_t y, float tx, float ty, std::uint32_t colour) {
    PolygonVertex p;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    // Texture coordinates from the sprite bound last, in picture pixels from the top-left.
    if (const SpriteSlot* s = SlotOf(*this, lastBoundSprite)) {
        p.u = tx / static_cast<float>(s->textureWidth);
        p.v = (static_cast<float>(s->imageHeight) - ty) / static_cast<float>(s->textureHeight);
    }
    p.red = static_cast<float>(colour & 0xFF) / 255.0f;
    p.green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    p.blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    // A vertex in the colour key gets alpha 0, as primitives do.
    p.alpha = colour == spriteColourKey ? 0.0f : drawAlpha;
    PolygonBuffer.Append(p);
}

// A triangle fan shares the first vertex, so the vertices must go round a convex outline in order.
// The state afterwards matches what primitives leave: flat shading, dither and colour material
// off, white at the draw alpha, and texturing on.
void OpenGLHalcyon::DrawPolygon() {
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    const bool textured = lastBoundSprite >= 0;
    // An empty polygon draws nothing but still runs the state changes on both sides.
    if (PolygonBuffer.count > 0 && PolygonBuffer.data != nullptr) {
        const PolygonVertex* v = PolygonBuffer.data;
        constexpr GLsizei stride = sizeof(PolygonVertex);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, stride, &v->x);
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, &v->u);
        }
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, stride, &v->red);
        ApplySmoothingFilter(*this);
        glDrawArrays(GL_TRIANGLE_FAN, 0, PolygonBuffer.count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, drawAlpha);
    glDisable(GL_DITHER);
    glDisable(GL_COLOR_MATERIAL);
}

// Draws the vertices with the primitive the caller chooses; texture coordinates are sent only
// while a sprite was bound last. The stride walks TextVertex records, reading x, y, z from each as
// the position and u, v as the texture coordinates.
void DrawTextVertices(OpenGLHalcyon& r, std::uint32_t primitive) {
    const GrowArray<TextVertex>& text = r.backend->textVertices;
    if (text.count <= 0 || text.data == nullptr) return;
    const TextVertex* v = text.data;
    constexpr GLsizei stride = sizeof(TextVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, &v->x);
    if (lastBoundSprite >= 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &v->u);
    }
    glDrawArrays(static_cast<GLenum>(primitive), 0, text.count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace corvane
