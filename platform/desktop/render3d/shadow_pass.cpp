// Opening and finishing the stencil-shadow pass, and the shader slot in use.
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

void Halcyon3D::SetShadowPass(std::uint8_t on) {
    if (shadowPassOn == on) return;
    shadowPassOn = on;
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core || renderer == nullptr) return;
    if (on) {
        gl.ShadeModel(GL_FLAT);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.Enable(GL_STENCIL_TEST);
        gl.DepthMask(GL_FALSE);
        gl.StencilFunc(GL_ALWAYS, 0, 0);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        return;
    }
    // An effect light left in shadow mode would reopen the pass at its next draw.
    if (effectLightOn && effectMode == kEffectShadow) effectLightOn = 0;
    gl.CullFace(GL_BACK);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LEQUAL);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    renderer->SetViewport2D(0, 0, 0, 0);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer->drawAlpha = 0.5f;
    gl.Color4f(1, 1, 1, 0.5f);
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Black at the draw alpha over every pixel whose stencil count is not 0, through
    // the rectangle fill, so the pixels are the fill's own (alpha 127 of 255). The fill
    // gives a colour equal to the colour key alpha 0: a key of 0 would make the
    // darkening invisible, so a key that black never equals stands while it fills.
    const std::uint32_t key = renderer->spriteColourKey;
    if (key == 0) renderer->spriteColourKey = ~0u;
    renderer->FillRectangle(0, 0, 3000, 2000, 0);
    renderer->spriteColourKey = key;
    gl.Disable(GL_BLEND);
    renderer->drawAlpha = 1.0f;
    gl.Color4f(1, 1, 1, 1);
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
    // The viewport stays as SetViewport2D left it: the whole screen.
    gl.ShadeModel(GL_SMOOTH);
    gl.DepthFunc(GL_LESS);
    gl.Enable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Clear(GL_STENCIL_BUFFER_BIT);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    if (cullMode == 1) {
        gl.FrontFace(GL_CW);
    } else {
        gl.FrontFace(GL_CCW);
        if (cullMode == 0) gl.Disable(GL_CULL_FACE);
    }
}

void MeshObjectX::DrawShadowVolume(const RenderVertex* vertices, const float light[3], bool caps) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core || frames.count == 0) return;
    const std::int32_t t = frames[0].triangles.count / 3;
    if (litFlags.count < t || edges.count < 3 * t) return;
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_LIGHTING);
    gl.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    // The volume's faces turn clockwise to the outside whatever the meshes' own
    // winding (the lit test and the edge order flip together); the stencil counts
    // clamp at 0, so the passes must see them that way.
    gl.FrontFace(GL_CW);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            gl.Enable(GL_CULL_FACE);
            gl.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
            gl.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            gl.CullFace(GL_BACK);
        } else {
            gl.StencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            gl.CullFace(GL_FRONT);
        }
        gl.Begin(GL_QUADS);
        for (std::int32_t k = 0; k < t; ++k) {
            if (!litFlags[k]) continue;
            for (int i = 0; i < 3; ++i) {
                if (!edges[3 * k + i].silhouette) continue;
                const float* a = vertices[3 * k + i].position;
                const float* b = vertices[3 * k + (i + 1) % 3].position;
                gl.Vertex3fv(b);
                gl.Vertex3fv(a);
                gl.Vertex4f(a[0] - light[0], a[1] - light[1], a[2] - light[2], 0);
                gl.Vertex4f(b[0] - light[0], b[1] - light[1], b[2] - light[2], 0);
            }
        }
        gl.End();
        if (!caps) continue;
        gl.Begin(GL_TRIANGLES);
        for (std::int32_t k = 0; k < t; ++k)
            for (int i = 0; i < 3; ++i) {
                const float* c = vertices[3 * k + i].position;
                if (litFlags[k]) gl.Vertex3fv(c);
                else gl.Vertex4f(c[0] - light[0], c[1] - light[1], c[2] - light[2], 0);
            }
        gl.End();
    }
}

void Halcyon3D::UseShader(std::int32_t slot) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.shaderObjects) return;
    currentShader = static_cast<std::uint32_t>(slot);
    gl.UseProgramObjectARB(currentShader < kShaderSlotCount ? shaderSlots[currentShader].program : 0u);
}

void Halcyon3D::DeleteShaderSlot(std::uint32_t slot) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (slot >= kShaderSlotCount || !gl.shaderObjects) return;
    ShaderSlot& s = shaderSlots[slot];
    for (std::uint32_t* handle : {&s.program, &s.vertexShader, &s.fragmentShader}) {
        if (*handle != 0) gl.DeleteObjectARB(*handle);
        *handle = 0;
    }
}

}  // namespace corvane
