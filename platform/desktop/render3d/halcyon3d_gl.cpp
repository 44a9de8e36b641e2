// The desktop's OpenGL bodies of the 3D engine's drawing operations.
#include <SDL_opengl.h>

#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/render/gl_renderer.h"

namespace corvane {

// Turns the stencil shadow pass on or off, and does nothing when the value is unchanged. The flag
// is stored before the context check, so a call made without a context still changes it, and a
// later call with the same value will not touch the GL.
void Halcyon3D::SetShadowPass(std::uint8_t on) {
    if (shadowPass == on) return;
    shadowPass = on;
    if (host::CurrentContext() == host::kNoContext) return;
    // On: colour and depth writes are masked, and every drawn fragment inverts the stencil bits. A
    // pixel covered an odd number of times ends up nonzero, and an even number brings it back to
    // 0.
    if (on) {
        glShadeModel(GL_FLAT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glDepthMask(GL_FALSE);
        glStencilFunc(GL_ALWAYS, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        return;
    }
    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Both matrices are pushed so the 2D fill below leaves them as they were; they are popped
    // after the fill.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    renderer->SetViewport2D(0, 0, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer->drawAlpha = 0.5f;
    glColor4f(1, 1, 1, 0.5f);
    glEnable(GL_STENCIL_TEST);
    // Reference 0 with all bits compared: the fill passes only where the stencil is nonzero, and
    // KEEP leaves the stencil as it is.
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Darken every pixel whose stencil value is not 0: black at the draw alpha over
    // the whole screen.
    renderer->FillRectangle(0, 0, 3000, 2000, 0);
    glDisable(GL_BLEND);
    renderer->drawAlpha = 1.0f;
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // Clears the stencil so the next shadow pass starts again from 0 on every pixel.
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Restores culling with the same mapping as SetCullMode: 0 is off, 1 makes clockwise the front
    // face, and -1 makes counter-clockwise the front face.
    if (cullMode == 0) glDisable(GL_CULL_FACE);
    else if (cullMode == 1) glFrontFace(GL_CW);
    else if (cullMode == -1) glFrontFace(GL_CCW);
}

// The slot is recorded only when the entry point exists. The unsigned cast sends a negative slot
// to program 0, for example -1 becomes 0xFFFFFFFF, which is not below 255.
void Halcyon3D::UseShader(std::int32_t slot) {
    using UseProgram = void (*)(std::uint32_t);
    if (!glExtensions.glUseProgramObjectARB) return;
    currentShader = slot;
    const auto use = reinterpret_cast<UseProgram>(glExtensions.glUseProgramObjectARB);
    use(static_cast<std::uint32_t>(slot) < 255u ? shaderPrograms[slot] : 0u);
}

}  // namespace corvane
