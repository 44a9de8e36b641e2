// The 2D commands whose bodies are the desktop's own: clearing the screen and the
// draw alpha work on OpenGL state directly.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>

#include "core/runtime_state.h"
#include "gfx2d/command_args.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"

namespace corvane {

namespace {

OpenGLHalcyon* Renderer() { return runtime.renderer; }

void ClearColourBuffer() { glClear(GL_COLOR_BUFFER_BIT); }

}  // namespace

void ClearScreenBlack() {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    r->FreeBackground(0);
    ClearColourBuffer();
}

void SetDrawAlpha(double a) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    const float f = Narrow(a);
    // NaN counts as 0: blending off, full alpha.
    const bool off = f == 0 || std::isnan(f);
    if (off) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, f > 0 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    r->drawAlpha = off ? 1.0f : std::min(std::fabs(f), 1.0f);
    glColor4f(1, 1, 1, r->drawAlpha);
}

// The desktop's LOADSPRITE leaves an empty sprite without a word.
void ReportSpriteFileMissing(const RuntimeString&) {}

}  // namespace corvane
