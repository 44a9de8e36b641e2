// The desktop's input object as the shared input commands reach it (the keyboard,
// the mouse and up to ten joysticks), and its waiting commands, which keep the music
// and the window going while they wait.
#include "platform/input_commands.h"
#include "platform/input_device.h"

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/music.h"
#include "platform/input_object.inc"

namespace corvane::input {

namespace {

constexpr std::int32_t kKeyEscape = 1;
constexpr std::int32_t kKeyEscapeAlternative = 129;

// Key codes are 16-bit: anything outside that range, or not a number, is key 0.
std::int32_t KeyCode(double code) {
    if (!(code > -32769.0 && code < 32768.0)) return 0;
    return TruncToInt32(code);
}

// The low 8 bits of the truncated number, signed; out of range gives joystick 0.
std::int8_t JoystickNumber(double joystick) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(TruncToInt32(joystick) & 0xFF));
}

// The music and the window's messages; a window that is gone ends the program.
void ServiceAndPump() {
    ServiceMusicLoop();
    if (runtime.renderer && runtime.renderer->PumpMessages() == 0) EndProgram();
}

}  // namespace

bool KeyDown(double keyCode) {
    InputSystem* in = runtime.input;
    if (!in) return false;
    in->PollKeyboard();
    return in->TestKey(KeyCode(keyCode));
}

JoystickReading ReadJoystick(double joystick) {
    if (!runtime.input) return JoystickReading();
    host::JoystickState s;
    runtime.input->ReadJoystick(s, JoystickNumber(joystick));
    return JoystickReadingOf(s);
}

void PlayForce(std::int32_t joystick, float durationMs, float x, float y) {
    if (runtime.input) runtime.input->PlayForceEffect(joystick, 1, durationMs, x, y);
}

void SetPointerVisible(bool visible) {
    if (runtime.input) runtime.input->SetPointerVisible(visible);
}

void KeepAliveWhileWaiting() {
    ServiceAndPump();
    if (runtime.input) runtime.input->ReadKeysAndMarkMouse();
}

void EndProgramOnEscape() {
    InputSystem* in = runtime.input;
    if (in && (in->TestKey(kKeyEscapeAlternative) || in->TestKey(kKeyEscape))) EndProgram();
}

const double kWaitingAxisThreshold = 0.1;

}  // namespace corvane::input

namespace corvane {

void WaitForKey() {
    if (!input::Present()) return;
    if (!input::PollTypedKey()) {
        do {
            input::ServiceAndPump();
            RefreshInputWhileWaiting();
        } while (!input::PollTypedKey());
    }
    // Keys typed on top of it are taken too (held keys report once).
    while (input::PollTypedKey()) {
    }
}

// Busy while a button is held: no messages are pumped until it is let go.
void WaitForMouseButton() {
    if (!input::Present()) return;
    while (input::AnyPointerButton()) {
    }
    if (input::AnyPointerButton()) return;
    for (;;) {
        RefreshInputWhileWaiting();
        if (input::AnyPointerButton()) return;
    }
}

}  // namespace corvane
