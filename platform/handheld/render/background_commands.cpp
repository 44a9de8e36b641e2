// The background commands of the handheld: loading a background picture and the
// cross-fade to a new one, through the console's pixel writers.
#include <cstdio>

#include "core/frame_end.h"
#include "core/runtime_state.h"
#include "gfx2d/command_args.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console_display.h"

namespace corvane {

namespace {

constexpr double kFadeMilliseconds = 1500.0;

void ClearBackBuffer() {
    if (TheConsoleDisplay().backBuffer != nullptr) BlitterClearBackBuffer();
}

}  // namespace

void LoadBackgroundFile(const RuntimeString& fileName) {
    OpenGLHalcyon* r = runtime.renderer;
    if (r == nullptr) return;
    std::printf("Loadbmp\n");
    std::printf("Shoeboxing\n");
    RuntimeString path;
    if (ResolveName(fileName, path)) {
        std::printf("OK?\n");
        if (r->LoadBackground(0, path.CStr())) {
            r->DrawBackground(0);
            return;
        }
    } else {
        std::printf("failed\n");
    }
    r->FreeBackground(0);
    ClearBackBuffer();
}

void FadeToBackgroundImage(const RuntimeString& fileName) {
    OpenGLHalcyon* r = runtime.renderer;
    if (r == nullptr) return;
    RuntimeString path;
    if (!ResolveName(fileName, path)) return;
    r->GrabBackground(2);
    r->LoadBackground(1, path.CStr());
    r->FreeBackground(0);
    ClearBackBuffer();
    const double end = FrameClockNow() + kFadeMilliseconds;
    float f = 0.9f;
    // Both pictures add up on the frame that the frame end cleared.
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
    SetDrawAlpha(0);
    r->DrawBackground(0);
    EndFrame();
}

}  // namespace corvane
