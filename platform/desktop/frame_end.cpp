// The desktop frame end: the pause while the window is inactive, Escape and Alt+F4,
// the message pump, presenting and pacing, and the reset of the drawing state; with
// the desktop timers and screen mode.
#include "core/frame_end.h"

#include <SDL_opengl.h>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/music.h"
#include "platform/desktop/sound_device.h"

namespace corvane {

namespace {

constexpr std::int32_t kKeyEscape = 1;
constexpr std::int32_t kKeyEscapeAlternative = 129;
constexpr std::int32_t kKeyLeftAlt = 56;
constexpr std::int32_t kKeyF4 = 62;
constexpr int kScreenModeSettleFrames = 5;

[[noreturn]] void EndNormally() {
    SetRuntimeError(RuntimeError::NormalEnd);
    EndProgram();
}

// Each frame starts from the same drawing state, with background 0 drawn.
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

}  // namespace

void EndFrame() {
    OpenGLHalcyon* r = runtime.renderer;
    if (runtime.debugRun != 0) {
        host::ShowWindow(runtime.mainWindow, host::ShowCommand::Show);
        host::BringWindowToTop(runtime.mainWindow);
        host::SetForegroundWindow(runtime.mainWindow);
    }
    runtime.previousFrameTime = runtime.frameTime;
    runtime.frameTime = FrameClockNow();

    // While another window is active the program stands still; the window procedure
    // ends the pause (or the program, when the window is closed).
    while (runtime.paused) {
        ServiceMusicLoop();  // the music goes on looping while the program waits
        if (r && r->PumpMessages() == 0) EndNormally();
        host::Sleep(100);
    }

    if (InputSystem* input = runtime.input) {
        input->PollKeyboard();
        input->mouseReread = 1;
        if (runtime.escapeEndsProgram && (input->TestKey(kKeyEscapeAlternative) || input->TestKey(kKeyEscape)))
            EndNormally();
        if (input->TestKey(kKeyLeftAlt) && input->TestKey(kKeyF4)) EndNormally();
    }

    if (runtime.engine3D) runtime.engine3D->SetShadowPass(0);
    ServiceMusicLoop();
    if (!r) return;  // nothing to present before the renderer exists
    r->PumpMessages();
    if (r->PresentAndPace() == 0) EndNormally();
    ResetDrawingState();
}

void SetScreenMode(double width, double height, double fullScreen) {
    runtime.screenWidth = TruncToInt32(width);
    runtime.screenHeight = TruncToInt32(height);
    runtime.fullScreenMode = TruncToInt32(fullScreen);
    OpenGLHalcyon* r = runtime.renderer;
    if (r) {
        r->ApplyScreenMode(runtime.screenWidth, runtime.screenHeight, 0, runtime.fullScreenMode);
        // A full-screen switch makes a new window: everything that names the main
        // window follows it.
        runtime.mainWindow = r->window;
        if (runtime.input) {
            runtime.input->window = r->window;
            runtime.input->SetPointerVisible(runtime.input->pointerVisible != 0);
        }
        if (runtime.soundDevice) runtime.soundDevice->SetWindow(r->window);
    }
    for (int i = 0; i < kScreenModeSettleFrames; ++i) EndFrame();
}

void SetFrameRateLimit(double framesPerSecond) {
    if (runtime.renderer) runtime.renderer->SetFrameRate(TruncToInt32(framesPerSecond));
}

double ElapsedMilliseconds() { return FrameClockNow() - runtime.timerBase; }

void SleepMilliseconds(double milliseconds) {
    // A negative time would be an endless wait: it sleeps 0 ms instead.
    const std::int32_t ms = SaturateToInt32(milliseconds);
    host::Sleep(ms > 0 ? static_cast<std::uint32_t>(ms) : 0u);
}

double IsFullScreen() { return runtime.renderer && runtime.renderer->fullScreen ? 1.0 : 0.0; }

}  // namespace corvane
