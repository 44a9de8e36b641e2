// The 2D commands whose bodies are the desktop's own: clearing the screen, the
// draw alpha, the cross-fade and the background load work on OpenGL state directly.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>

#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/command_args.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"

namespace corvane {

namespace {

constexpr double kFadeMilliseconds = 1500.0;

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

void FadeToBackgroundImage(const RuntimeString& fileName) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    RuntimeString path;
    if (!ResolveName(fileName, path)) return;
    r->GrabBackground(2);
    r->LoadBackground(1, path.CStr());
    r->FreeBackground(0);
    ClearColourBuffer();
    const double end = FrameClockNow() + kFadeMilliseconds;
    float f = 0.9f;
    // Both pictures add up on the cleared frame: f x old + (1 - f) x new.
    do {
        SetDrawAlpha(f);
        r->DrawBackground(2);
        SetDrawAlpha(1.0 - f);
        r->DrawBackground(1);
        EndFrame();
        f = static_cast<float>((end - FrameClockNow()) / kFadeMilliseconds);
    } while (f > 0 && f < 1);
    r->FreeBackground(1);
    r->FreeBackground(2);
    r->LoadBackground(0, path.CStr());
    glDisable(GL_BLEND);
    r->drawAlpha = 1.0f;
    glColor4f(1, 1, 1, 1);
    r->DrawBackground(0);
    EndFrame();
}

void LoadBackgroundFile(const RuntimeString& fileName) {
    OpenGLHalcyon* r = Renderer();
    if (!r) return;
    AppendErrorLog("Loadbmp");
    AppendErrorLog("Shoeboxing");
    RuntimeString path;
    if (!ResolveName(fileName, path)) {
        AppendErrorLog("failed");
        r->FreeBackground(0);
        ClearColourBuffer();
        return;
    }
    AppendErrorLog("OK?");
    if (r->LoadBackground(0, path.CStr())) {
        r->DrawBackground(0);
    } else {
        r->FreeBackground(0);
        ClearColourBuffer();
    }
}

// The desktop's LOADSPRITE leaves an empty sprite without a word.
void ReportSpriteFileMissing(const RuntimeString&) {}

}  // namespace corvane
