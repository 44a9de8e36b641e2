// The handheld's steps of the frame end: the buttons with both volume buttons for
// Escape, and the reset of the pixel writer and drawing state. It has no window to
// raise, pause or follow, and no music to service.

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/input/input_system.h"
#include "platform/handheld/program/program_folder.h"
#include "platform/program_life.h"
#include "program/frame_end.h"

namespace corvane {

void BusyWaitMilliseconds(double ms) {
    const double end = ElapsedMilliseconds() + ms;
    while (end > ElapsedMilliseconds()) {
    }
}

}  // namespace corvane

namespace corvane::platform {

void ShowWindowInDebugRun() {}

void WaitWhilePaused() {}

bool PollFrameInput() {
    InputSystem* input = runtime.input;
    input->ReadKeysAndMarkMouse();
    JoystickRecord j;
    if (runtime.escapeEndsProgram) {
        input->ReadJoystick(j);
        if (j.buttons[JoystickButtons::VolumeDown] && j.buttons[JoystickButtons::VolumeUp]) return true;
    }
    input->ReadJoystick(j);
    return false;
}

void KeepMusicLooping() {}

void ResetDrawingState() {
    OpenGLHalcyon* r = runtime.renderer;
    TheConsoleDisplay().SetAlphaMode(0);
    r->drawAlpha = 1.0f;
    r->DrawBackground(0);
    r->SetViewport2D(0, 0, 0, 0);
    UseMipmappedTextures3D(0);
}

void FollowDisplayWindow() {}

// The remainder of an interrupted sleep is not slept.
void SleepFor(std::uint32_t milliseconds) {
    console::SleepFor(timespec{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L});
}

}  // namespace corvane::platform
