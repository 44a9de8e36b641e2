// The handheld frame end: the buttons, both volume buttons for Escape, the page
// flip with pacing and the reset of the drawing state; with the timers.
#include "core/frame_end.h"

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/input/input_system.h"
#include "platform/handheld/program/program_folder.h"

namespace corvane {

namespace {

constexpr int kScreenModeSettleFrames = 5;

[[noreturn]] void EndNormally() {
    SetRuntimeError(RuntimeError::NormalEnd);
    EndProgram();
}

}  // namespace

void EndFrame() {
    runtime.previousFrameTime = runtime.frameTime;
    runtime.frameTime = FrameClockNow();
    if (InputSystem* input = runtime.input) {
        input->PollKeyboard();
        input->mouseReread = 1;
        JoystickRecord j;
        if (runtime.escapeEndsProgram) {
            input->ReadJoystick(j);
            if (j.buttons[JoystickButtons::VolumeDown] && j.buttons[JoystickButtons::VolumeUp]) EndNormally();
        }
        input->ReadJoystick(j);
    }
    if (runtime.engine3D) runtime.engine3D->SetShadowPass(0);
    OpenGLHalcyon* r = runtime.renderer;
    if (!r) return;
    r->PumpMessages();
    if (r->PresentAndPace() == 0.0) EndNormally();
    TheConsoleDisplay().SetAlphaMode(0);
    r->drawAlpha = 1.0f;
    r->DrawBackground(0);
    r->SetViewport2D(0, 0, 0, 0);
    UseMipmappedTextures3D(0);
}

void SetScreenMode(double width, double height, double fullScreen) {
    runtime.screenWidth = TruncToInt32(width);
    runtime.screenHeight = TruncToInt32(height);
    runtime.fullScreenMode = TruncToInt32(fullScreen);
    if (OpenGLHalcyon* r = runtime.renderer)
        r->ApplyScreenMode(runtime.screenWidth, runtime.screenHeight, 0, runtime.fullScreenMode);
    for (int i = 0; i < kScreenModeSettleFrames; ++i) EndFrame();
}

void SetFrameRateLimit(double framesPerSecond) {
    if (runtime.renderer) runtime.renderer->SetFrameRate(TruncToInt32(framesPerSecond));
}

double ElapsedMilliseconds() { return FrameClockNow() - runtime.timerBase; }

void SleepMilliseconds(double milliseconds) {
    // Negative or not a number sleeps 0 ms rather than for ever.
    const std::int32_t ms = SaturateToInt32(milliseconds);
    const std::uint32_t m = ms > 0 ? static_cast<std::uint32_t>(ms) : 0u;
    console::SleepFor(timespec{static_cast<time_t>(m / 1000), static_cast<long>(m % 1000) * 1'000'000L});
}

void BusyWaitMilliseconds(double ms) {
    const double end = ElapsedMilliseconds() + ms;
    while (end > ElapsedMilliseconds()) {
    }
}

double IsFullScreen() { return runtime.renderer && runtime.renderer->fullScreen ? 1.0 : 0.0; }

}  // namespace corvane
