// The console's input object as the shared input commands reach it: the buttons are
// joystick 0 and, through the key map, the keyboard; the touch screen is the mouse.
#include "platform/input_device.h"


#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/input/input_system.h"
#include "platform/input_object.inc"

namespace corvane::input {

namespace {

constexpr std::int32_t kKeyEscape = 1;

}  // namespace

// The code truncated to an unsigned integer; the key test takes its low 8 bits.
bool KeyDown(double keyCode) {
    return runtime.input && runtime.input->TestKey(static_cast<std::int32_t>(TruncToUint32Low(keyCode) & 0xFF));
}

// The button word is the one joystick, whatever number is asked for.
JoystickReading ReadJoystick(double) {
    JoystickRecord s;
    if (runtime.input) runtime.input->ReadJoystick(s);
    return JoystickReadingOf(s);
}

// The console has no force feedback.
void PlayForce(std::int32_t, float, float, float) {}

void SetPointerVisible(bool visible) {
    if (runtime.input) runtime.input->pointerVisible = visible ? 1 : 0;
}

// Nothing to pump on the console.
void KeepAliveWhileWaiting() {
    if (runtime.renderer) runtime.renderer->PumpMessages();
    if (runtime.input) runtime.input->ReadKeysAndMarkMouse();
}

// Both volume buttons are Escape.
void EndProgramOnEscape() {
    if (!runtime.input) return;
    JoystickRecord j;
    runtime.input->ReadJoystick(j);
    if (!InputSystem::KeyDownIn(j, kKeyEscape)) return;
    SetRuntimeError(RuntimeError::NormalEnd);
    EndProgram();
}

const double kWaitingAxisThreshold = 0.2;

}  // namespace corvane::input
