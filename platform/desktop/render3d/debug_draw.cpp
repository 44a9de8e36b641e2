// Points, lines, wire spheres, wire boxes and axis arrows drawn at once into the 3D
// scene. Each turns lighting off while it draws when a GL light is on, and afterwards
// sets the line width or point size back to 1, turns colour material off, lighting on
// again when a GL light is on, and the colour white at the renderer's draw alpha.
// The point, line, sphere and box turn texturing off through the renderer; the sphere
// and the box also turn blending off. Neither is turned back on.
#include <cmath>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/vector3.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

namespace {

// Texturing off, as the renderer records it.
void TexturingOff(const Gl3dEntryPoints& gl, OpenGLHalcyon* renderer) {
    if (renderer != nullptr) renderer->BindTextures(-1, -1, 0, nullptr);
    else gl.Disable(GL_TEXTURE_2D);
}

void SetColour(const Gl3dEntryPoints& gl, std::uint32_t colour) {
    gl.Color3f(static_cast<float>(colour & 255u) / 255.0f, static_cast<float>((colour >> 8) & 255u) / 255.0f,
               static_cast<float>((colour >> 16) & 255u) / 255.0f);
}

void ResetColour(const Gl3dEntryPoints& gl, const OpenGLHalcyon* renderer) {
    gl.Color4f(1, 1, 1, renderer != nullptr ? renderer->drawAlpha : 1.0f);
}

// The icosahedron of the wire sphere.
constexpr float kX = 0.5257311f, kZ = 0.8506508f;
constexpr float kIcosahedron[12][3] = {{-kX, 0, kZ}, {kX, 0, kZ},   {-kX, 0, -kZ}, {kX, 0, -kZ},
                                       {0, kZ, kX},  {0, kZ, -kX},  {0, -kZ, kX},  {0, -kZ, -kX},
                                       {kZ, kX, 0},  {-kZ, kX, 0},  {kZ, -kX, 0},  {-kZ, -kX, 0}};
constexpr int kFaces[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
                               {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
                               {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};

void Midpoint(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
    NormaliseIfLong(out);
}

}  // namespace

// Line loops of a spherical triangle, split `depth` times into four.
void DrawWireTriangle(const float centre[3], float radius, const float a[3], const float b[3], const float c[3],
                      std::int32_t depth) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    if (depth != 0) {
        float ab[3], bc[3], ca[3];
        Midpoint(a, b, ab);
        Midpoint(b, c, bc);
        Midpoint(c, a, ca);
        DrawWireTriangle(centre, radius, a, ab, ca, depth - 1);
        DrawWireTriangle(centre, radius, b, bc, ab, depth - 1);
        DrawWireTriangle(centre, radius, c, ca, bc, depth - 1);
        DrawWireTriangle(centre, radius, ab, bc, ca, depth - 1);
        return;
    }
    gl.Begin(GL_LINE_LOOP);
    for (const float* v : {a, b, c})
        gl.Vertex3f(centre[0] + radius * v[0], centre[1] + radius * v[1], centre[2] + radius * v[2]);
    gl.End();
}

void Halcyon3D::DrawDebugPoint(const float position[3], std::uint32_t colour, float size) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    gl.PushMatrix();
    gl.Enable(GL_COLOR_MATERIAL);
    SetColour(gl, colour);
    gl.Enable(GL_POINT_SMOOTH);
    if (lightsMask != 0) gl.Disable(GL_LIGHTING);
    TexturingOff(gl, renderer);
    gl.PointSize(size);
    gl.Begin(GL_POINTS);
    gl.Vertex3fv(position);
    gl.End();
    gl.PointSize(1);
    gl.Disable(GL_POINT_SMOOTH);
    ResetColour(gl, renderer);
    gl.Disable(GL_COLOR_MATERIAL);
    if (lightsMask != 0) gl.Enable(GL_LIGHTING);
    gl.PopMatrix();
}

void Halcyon3D::DrawDebugLine(const float from[3], const float to[3], std::uint32_t colour, float width) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    gl.PushMatrix();
    gl.Enable(GL_COLOR_MATERIAL);
    SetColour(gl, colour);
    gl.Enable(GL_LINE_SMOOTH);
    if (lightsMask != 0) gl.Disable(GL_LIGHTING);
    TexturingOff(gl, renderer);
    gl.LineWidth(width);
    gl.Begin(GL_LINES);
    gl.Vertex3fv(from);
    gl.Vertex3fv(to);
    gl.End();
    gl.LineWidth(1);
    gl.Disable(GL_LINE_SMOOTH);
    ResetColour(gl, renderer);
    gl.Disable(GL_COLOR_MATERIAL);
    if (lightsMask != 0) gl.Enable(GL_LIGHTING);
    gl.PopMatrix();
}

void Halcyon3D::DrawDebugSphere(const float centre[3], float radius, std::uint32_t colour, std::int16_t lineWidth) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    if (lightsMask != 0) gl.Disable(GL_LIGHTING);
    TexturingOff(gl, renderer);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.LineWidth(static_cast<float>(lineWidth));
    gl.PushMatrix();
    SetColour(gl, colour);
    for (const auto& face : kFaces)
        DrawWireTriangle(centre, radius, kIcosahedron[face[0]], kIcosahedron[face[1]], kIcosahedron[face[2]], 1);
    gl.LineWidth(1);
    gl.Disable(GL_COLOR_MATERIAL);
    gl.PopMatrix();
    if (lightsMask != 0) gl.Enable(GL_LIGHTING);
    ResetColour(gl, renderer);
}

void Halcyon3D::DrawDebugBox(const float centre[3], const float a[3], const float b[3], const float c[3],
                             std::uint32_t colour, std::int16_t lineWidth) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    TexturingOff(gl, renderer);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.LineWidth(static_cast<float>(lineWidth));
    gl.PushMatrix();
    SetColour(gl, colour);
    if (lightsMask != 0) gl.Disable(GL_LIGHTING);
    // Corner P = centre - a - b - c; the other corners add 2a, 2b, 2c.
    float corner[8][3];
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i)
            corner[k][i] = centre[i] - a[i] - b[i] - c[i] + ((k & 1) ? 2 * a[i] : 0) + ((k & 2) ? 2 * b[i] : 0) +
                           ((k & 4) ? 2 * c[i] : 0);
    // P, P+A, P+B, P+C, P+A+B, P+A+C, P+B+C, P+A+B+C as corners 0, 1, 2, 4, 3, 5, 6, 7.
    const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {3, 2},
                              {3, 7}, {7, 6}, {7, 5}, {6, 4}, {6, 2}, {4, 5}};
    gl.Begin(GL_LINES);
    for (const auto& e : edges) {
        gl.Vertex3fv(corner[e[0]]);
        gl.Vertex3fv(corner[e[1]]);
    }
    gl.End();
    gl.LineWidth(1);
    gl.Disable(GL_COLOR_MATERIAL);
    gl.PopMatrix();
    if (lightsMask != 0) gl.Enable(GL_LIGHTING);
    ResetColour(gl, renderer);
}

void Halcyon3D::DrawAxes(float x, float y, float z) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    gl.PushMatrix();
    gl.LoadMatrixf(viewMatrix);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.Enable(GL_LINE_SMOOTH);
    // Texturing goes off only while a sprite is bound, and comes back after.
    const bool textured = renderer != nullptr && renderer->backend->boundSpriteA >= 0;
    if (textured) gl.Disable(GL_TEXTURE_2D);
    if (lightsMask != 0) gl.Disable(GL_LIGHTING);
    gl.Translatef(x, y, z);
    gl.Scalef(20, 20, 20);
    static const float kArrows[3][8][3] = {
        {{0, 0, 0}, {1, 0, 0}, {0.75f, 0.25f, 0}, {0.75f, -0.25f, 0}, {1, 0, 0}, {0.75f, 0, 0.25f},
         {0.75f, 0, -0.25f}, {1, 0, 0}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0.75f, 0.25f}, {0, 0.75f, -0.25f}, {0, 1, 0}, {0.25f, 0.75f, 0},
         {-0.25f, 0.75f, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0.25f, 0, 0.75f}, {-0.25f, 0, 0.75f}, {0, 0, 1}, {0, 0.25f, 0.75f},
         {0, -0.25f, 0.75f}, {0, 0, 1}}};
    for (int k = 0; k < 3; ++k) {
        gl.Color3f(k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
        gl.Begin(GL_LINE_STRIP);
        for (const auto& v : kArrows[k]) gl.Vertex3fv(v);
        gl.End();
    }
    if (lightsMask != 0) gl.Enable(GL_LIGHTING);
    gl.Disable(GL_LINE_SMOOTH);
    gl.Disable(GL_COLOR_MATERIAL);
    if (textured) gl.Enable(GL_TEXTURE_2D);
    ResetColour(gl, renderer);
    gl.PopMatrix();
}

}  // namespace corvane
