// The background commands: loading a background picture, and the cross-fade from
// the picture on the screen to a new one.
#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/command_args.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"

namespace corvane {

namespace {

constexpr double kFadeMilliseconds = 1500.0;

}  // namespace

void LoadBackgroundFile(const RuntimeString& fileName) {
    OpenGLHalcyon* r = runtime.renderer;
    if (!r) return;
    AppendErrorLog("Loadbmp");
    AppendErrorLog("Shoeboxing");
    RuntimeString path;
    if (!ResolveName(fileName, path)) {
        AppendErrorLog("failed");
        ClearScreenBlack();
        return;
    }
    AppendErrorLog("OK?");
    if (r->LoadBackground(0, path.CStr()))
        r->DrawBackground(0);
    else
        ClearScreenBlack();
}

void FadeToBackgroundImage(const RuntimeString& fileName) {
    OpenGLHalcyon* r = runtime.renderer;
    if (!r) return;
    RuntimeString path;
    if (!ResolveName(fileName, path)) return;
    // The old picture goes to slot 2, the new one to slot 1.
    r->GrabBackground(2);
    r->LoadBackground(1, path.CStr());
    ClearScreenBlack();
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
    SetDrawAlpha(0);  // blending off, full alpha
    r->DrawBackground(0);
    EndFrame();
}

}  // namespace corvane
