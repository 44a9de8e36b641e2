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
    // Darken every pixel whose stencil value is not 0: black at the draw alpha over
    // the whole screen.
    renderer->FillRectangle(0, 0, 3000, 2000, 0);
    gl.Disable(GL_BLEND);
    renderer->drawAlpha = 1.0f;
    gl.Color4f(1, 1, 1, 1);
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
    gl.ShadeModel(GL_SMOOTH);
    gl.DepthFunc(GL_LESS);
    gl.Enable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Clear(GL_STENCIL_BUFFER_BIT);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    if (cullMode == 0) gl.Disable(GL_CULL_FACE);
    else if (cullMode == 1) gl.FrontFace(GL_CW);
    else if (cullMode == -1) gl.FrontFace(GL_CCW);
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
