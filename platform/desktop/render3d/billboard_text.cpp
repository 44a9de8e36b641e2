// Billboards and text in the 3D scene, drawn through the renderer's text vertices.
#include <cstring>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "gfx3d/screen_projection.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

namespace {

// The camera's right and up axes in the current coordinates: the modelview's first
// two rows.
void CameraAxes(const Gl3dEntryPoints& gl, float right[3], float up[3]) {
    float m[16];
    gl.GetFloatv(GL_MODELVIEW_MATRIX, m);
    // The matrix is column-major, so m[0], m[4], m[8] is its first row, the world direction that
    // becomes eye-space x.
    right[0] = m[0], right[1] = m[4], right[2] = m[8];
    up[0] = m[1], up[1] = m[5], up[2] = m[9];
}

void SetVertex(TextVertex& v, const float p[3], float u, float t) {
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    v.u = u;
    v.v = t;
}

}  // namespace

void OpenGLHalcyon::DrawBillboard(std::int32_t sprite, float x, float y, float z, float scale) {
    const Gl3dEntryPoints& gl = Gl3d();
    // Numbers outside the sprite table name no picture.
    if (!gl.core || sprite < 0 || sprite >= kSpriteCount || !sprites) return;
    float right[3], up[3];
    CameraAxes(gl, right, up);
    const SpriteSlot& s = sprites[sprite];
    // The quad is half the image wide and half the image tall, times scale, with (x, y, z) at the
    // middle of its bottom edge: a 64×32 image at scale 1 gives hw 16 to each side and hh 16
    // upward.
    const float hw = static_cast<float>(s.imageWidth >> 2) * scale;
    const float hh = static_cast<float>(s.imageHeight >> 1) * scale;
    float p[4][3];
    for (int i = 0; i < 3; ++i) {
        p[0][i] = (i == 0 ? x : (i == 1 ? y : z)) - right[i] * hw;
        p[1][i] = (i == 0 ? x : (i == 1 ? y : z)) + right[i] * hw;
        p[2][i] = p[1][i] + up[i] * hh;
        p[3][i] = p[0][i] + up[i] * hh;
    }
    // Texture coordinates stop half a texel inside the image's right and top edges: a 100-wide
    // image in a 128-wide texture gives uR = 99.5/128. A texture side of 0 gives 0.
    const float uR = s.textureWidth > 0 ? (static_cast<float>(s.imageWidth) - 0.5f) / s.textureWidth : 0.0f;
    const float vT = s.textureHeight > 0 ? (static_cast<float>(s.imageHeight) - 0.5f) / s.textureHeight : 0.0f;
    BindTextures(sprite, -1, 0, nullptr);
    // Reserve comes before count so the four vertices written by index exist.
    backend->textVertices.Reserve(4);
    backend->textVertices.count = 4;
    SetVertex(backend->textVertices[0], p[0], 0, 0);
    SetVertex(backend->textVertices[1], p[1], uR, 0);
    SetVertex(backend->textVertices[2], p[2], uR, vT);
    SetVertex(backend->textVertices[3], p[3], 0, vT);
    // Clamping while drawing keeps linear filtering from mixing in the texture's opposite edge;
    // afterwards the wrap is GL_REPEAT whatever it was before.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    DrawTextVertices(*this, GL_QUADS);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void OpenGLHalcyon::PrintText3D(std::int32_t font, const char* text, float x, float y, float z, float size) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core || font < 0 || font > 31 || text == nullptr || !sprites) return;
    // Culling and lighting are switched off only if on, and switched back on at the end only in
    // that case.
    const GLboolean culling = gl.IsEnabled(GL_CULL_FACE), lighting = gl.IsEnabled(GL_LIGHTING);
    if (culling) gl.Disable(GL_CULL_FACE);
    if (lighting) gl.Disable(GL_LIGHTING);
    const std::size_t length = std::strlen(text);
    const std::int32_t n = static_cast<std::int32_t>(length > 65536 ? 65536 : length);
    if (size != 0) {
        float right[3], up[3];
        CameraAxes(gl, right, up);
        const std::int32_t sprite = kFirstFontSprite + font;
        BindTextures(sprite, -1, 0, nullptr);
        const SpriteSlot& s = sprites[sprite];
        const bool tall = s.imageWidth < s.imageHeight;
        // The sheet is 16 glyphs across and 16 rows when taller than wide, otherwise 8, so
        // character codes wrap modulo 256 or 128.
        const std::int32_t rows = tall ? 16 : 8, glyphs = rows * 16;
        const float du = s.textureWidth > 0 ? (static_cast<float>(s.imageWidth) / s.textureWidth) / 16 : 0.0f;
        const float dv = s.textureHeight > 0 ? (static_cast<float>(s.imageHeight) / s.textureHeight) / rows : 0.0f;
        // One cell is a sixteenth of the image width times size on both axes, so glyph quads are
        // square in the scene.
        const float cell = size * static_cast<float>(s.imageWidth >> 4);
        for (int i = 0; i < 3; ++i) right[i] *= cell, up[i] *= cell;
        backend->textVertices.Reserve(4 * n);
        backend->textVertices.count = 4 * n;
        // The string starts half its length before the point along the camera's right axis, so it
        // is centred there with its bottom edge on it; 4 characters start 2 cells left.
        float b[3] = {x - right[0] * n / 2, y - right[1] * n / 2, z - right[2] * n / 2};
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t g = static_cast<unsigned char>(text[k]) % glyphs;
            const float uL = static_cast<float>(g % 16) * du, uR = uL + du;
            // Glyph rows count down from the sheet's top while v counts up: with 8 rows, 'A' (65)
            // is column 1, row 4 from the top, spanning v from 3dv to 4dv.
            const float vB = static_cast<float>(rows - 1 - g / 16) * dv, vT = vB + dv;
            float corner[4][3];
            for (int i = 0; i < 3; ++i) {
                corner[0][i] = b[i];
                corner[1][i] = b[i] + right[i];
                corner[2][i] = b[i] + right[i] + up[i];
                corner[3][i] = b[i] + up[i];
            }
            SetVertex(backend->textVertices[4 * k], corner[0], uL, vB);
            SetVertex(backend->textVertices[4 * k + 1], corner[1], uR, vB);
            SetVertex(backend->textVertices[4 * k + 2], corner[2], uR, vT);
            SetVertex(backend->textVertices[4 * k + 3], corner[3], uL, vT);
            for (int i = 0; i < 3; ++i) b[i] += right[i];
        }
        if (n > 0) DrawTextVertices(*this, GL_QUADS);
    } else {
        ProjectionState state;
        gl.GetIntegerv(GL_VIEWPORT, state.viewport);
        gl.GetFloatv(GL_PROJECTION_MATRIX, state.projection);
        gl.GetFloatv(GL_MODELVIEW_MATRIX, state.modelview);
        // Window coordinates relative to the viewport's top-left corner, placed under
        // an orthographic projection over the whole screen's size: in a viewport
        // smaller than the screen the text lands scaled toward the viewport's corner.
        state.viewport[0] = state.viewport[1] = 0;
        float sx = 0, sy = 0, sz = 0;
        if (ProjectWith(state, x, y, z, &sx, &sy, &sz)) {
            // Under the orthographic near and far of -1 and 1 below, a vertex at z = depth comes
            // back to window depth sz, so the text keeps the point's depth for depth testing.
            const float depth = -(2 * sz - 1);
            gl.MatrixMode(GL_PROJECTION);
            gl.PushMatrix();
            gl.LoadIdentity();
            gl.Ortho(0, width, height, 0, -1, 1);
            gl.MatrixMode(GL_MODELVIEW);
            gl.PushMatrix();
            gl.LoadIdentity();
            std::int32_t cw = 0, ch = 0;
            FontGlyphSize(font, cw, ch);
            // Centred on the projected point by half of n glyph widths and moved one glyph height
            // toward smaller y; a point that does not project draws nothing.
            DrawText(font, text, sx - static_cast<float>(n) * static_cast<float>(cw) * 0.5f,
                     sy - static_cast<float>(ch), depth);
            // Both matrices are popped, leaving the matrix mode at GL_MODELVIEW.
            gl.MatrixMode(GL_PROJECTION);
            gl.PopMatrix();
            gl.MatrixMode(GL_MODELVIEW);
            gl.PopMatrix();
        }
    }
    if (culling) gl.Enable(GL_CULL_FACE);
    if (lighting) gl.Enable(GL_LIGHTING);
}

}  // namespace corvane
