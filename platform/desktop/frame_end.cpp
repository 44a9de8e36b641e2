// The desktop's steps of the frame end: the window raised in a debug run, the pause
// while the window is inactive, Escape and Alt+F4, the music loop and the reset of
// the OpenGL drawing state; with the window hand-over after a screen-mode change.

#include <SDL_opengl.h>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/music.h"
#include "platform/desktop/sound_device.h"
#include "platform/program_life.h"

namespace corvane::platform {

namespace {

constexpr std::int32_t kKeyEscape = 1;
constexpr std::int32_t kKeyEscapeAlternative = 129;
constexpr std::int32_t kKeyLeftAlt = 56;
constexpr std::int32_t kKeyF4 = 62;

}  // namespace

void ShowWindowInDebugRun() {
    if (runtime.debugRun == 0) return;
    host::ShowWindow(runtime.mainWindow, host::ShowCommand::Show);
    host::BringWindowToTop(runtime.mainWindow);
    host::SetForegroundWindow(runtime.mainWindow);
}

void WaitWhilePaused() {
    // While another window is active the program stands still; the window procedure
    // ends the pause (or the program, when the window is closed).
    OpenGLHalcyon* r = runtime.renderer;
    while (runtime.paused) {
        ServiceMusicLoop();  // the music goes on looping while the program waits
        if (r && r->PumpMessages() == 0) {
            SetRuntimeError(RuntimeError::NormalEnd);
            EndProgram();
        }
        host::Sleep(100);
    }
}

bool PollFrameInput() {
    InputSystem* input = runtime.input;
    input->ReadKeysAndMarkMouse();
    if (runtime.escapeEndsProgram && (input->TestKey(kKeyEscapeAlternative) || input->TestKey(kKeyEscape)))
        return true;
    return input->TestKey(kKeyLeftAlt) && input->TestKey(kKeyF4);
}

void KeepMusicLooping() { ServiceMusicLoop(); }

void ResetDrawingState() {
    OpenGLHalcyon* r = runtime.renderer;
    const bool haveContext = host::CurrentContext() != host::kNoContext;
    if (haveContext) {
        glEnable(GL_BLEND);
        glDisable(GL_BLEND);
    }
    r->drawAlpha = 1.0f;
    if (haveContext) {
        glColor4f(1, 1, 1, 1);
        r->DrawBackground(0);
    }
    r->SetViewport2D(0, 0, 0, 0);
    UseMipmappedTextures3D(0);
    if (runtime.engine3D) runtime.engine3D->UseShader(-1);
}

void FollowDisplayWindow() {
    // A full-screen switch makes a new window: everything that names the main
    // window follows it.
    OpenGLHalcyon* r = runtime.renderer;
    runtime.mainWindow = r->backend->window;
    if (runtime.input) {
        runtime.input->window = r->backend->window;
        runtime.input->SetPointerVisible(runtime.input->pointerVisible != 0);
    }
    if (runtime.soundDevice) runtime.soundDevice->SetWindow(r->backend->window);
}

void SleepFor(std::uint32_t milliseconds) { host::Sleep(milliseconds); }

}  // namespace corvane::platform
