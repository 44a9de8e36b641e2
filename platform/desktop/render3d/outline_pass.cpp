// The outline of ramp shading, drawn after the surface under the same modelview.
#include <cmath>
#include <cstddef>

#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/vector3.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

void Halcyon3D::DrawOutline(MeshObjectX& surface, const MeshFrame& lead) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core || renderer == nullptr || surface.drawBuffer.count == 0) return;
    UpdateTransform();
    const float* m = CurrentTransform().matrix;
    // The camera in the surface's space, as the effect light is carried there.
    float eye[3];
    RigidInverseTransform(m, cameraEye, eye);
    const float to[3] = {eye[0] - lead.centre[0], eye[1] - lead.centre[1], eye[2] - lead.centre[2]};
    const float squared = to[0] * to[0] + to[1] * to[1] + to[2] * to[2];
    const float dist = static_cast<double>(squared) > 1e-7 ? std::sqrt(squared) : 0.0f;
    float k = dist * viewTangent * 0.003f;
    // Once per stack level, 0 to the current index: every pass reads the current entry,
    // so its scale divides k as many times as the stack is deep.
    for (std::int32_t level = 0; level <= transformIndex; ++level) {
        UpdateTransform();
        const bool identity = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 1 && m[6] == 0 &&
                              m[8] == 0 && m[9] == 0 && m[10] == 1;
        if (identity) continue;
        float mean = 0;
        for (int col = 0; col < 3; ++col)
            mean += std::sqrt(m[col * 4] * m[col * 4] + m[col * 4 + 1] * m[col * 4 + 1] +
                              m[col * 4 + 2] * m[col * 4 + 2]);
        mean /= 3;
        k = k / (mean * mean);
    }
    if (k > lead.radius * 0.5f) return;
    if (static_cast<double>(k) < 1e-7) k = 1e-7f;

    const std::int8_t culling = cullMode;
    SetCullMode(-culling);
    for (std::int32_t i = 0; i < surface.drawBuffer.count; ++i) {
        RenderVertex& v = surface.drawBuffer[i];
        for (int a = 0; a < 3; ++a) v.position[a] += v.normal[a] * k;
    }
    constexpr GLsizei kStride = sizeof(RenderVertex);
    const void* positions = surface.drawBuffer[0].position;
    if (gl.vertexBuffers) {
        if (surface.streamBuffer == 0) gl.GenBuffersARB(1, &surface.streamBuffer);
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, surface.streamBuffer);
        gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(surface.drawBuffer.count) * kStride,
                         surface.drawBuffer.data, GL_STREAM_DRAW_ARB);
        positions = reinterpret_cast<const void*>(offsetof(RenderVertex, position));
    }
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, kStride, positions);
    if (gl.multitexture) {
        gl.ActiveTextureARB(GL_TEXTURE1_ARB);
        gl.Disable(GL_TEXTURE_2D);
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    }
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_LIGHTING);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.Color3f(0, 0, 0);
    gl.DepthFunc(GL_LEQUAL);
    gl.DrawArrays(GL_TRIANGLES, 0, surface.drawBuffer.count);
    gl.DepthFunc(GL_LESS);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    renderer->BindTextures(renderer->backend->boundSpriteA, renderer->backend->boundSpriteB, renderer->backend->boundSecondTexture, nullptr);
    SetCullMode(culling);
    if (gl.vertexBuffers) gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // Lighting stays off: the next SetLight that turns a GL light on enables it again.
}

}  // namespace corvane
