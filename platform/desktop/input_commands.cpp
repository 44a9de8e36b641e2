#include "platform/input_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/convert.h"
#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "core/string_operators.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/music.h"

namespace corvane {

namespace {

constexpr std::int32_t kKeyEscape = 1;
constexpr std::int32_t kKeyEscapeAlternative = 129;
constexpr int kWaitPasses = 15;
constexpr std::uint32_t kWaitPassSleepMs = 5;
constexpr double kAxisActivity = 0.1;
constexpr std::int32_t kLineInputBackground = 3;
constexpr int kCursorBlinkFrames = 20;

// Key codes are 16-bit: anything outside that range, or not a number, is key 0.
std::int32_t KeyCode(double code) {
    if (!(code > -32769.0 && code < 32768.0)) return 0;
    return TruncToInt32(code);
}

// The low 8 bits of the truncated number, signed; out of range gives joystick 0.
std::int8_t JoystickNumber(double joystick) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(TruncToInt32(joystick) & 0xFF));
}

// Numbers handed on as 32-bit floats; beyond the float range they become infinite
// instead of undefined.
float ToFloat32(double v) {
    if (v > static_cast<double>(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

host::JoystickState ReadState(double joystick) {
    host::JoystickState s;
    if (runtime.input) {
        runtime.input->ReadJoystick(s, JoystickNumber(joystick));
    } else {
        for (auto& pov : s.pov) pov = host::kPovCentred;
    }
    return s;
}

double AxisValue(std::int32_t axis) { return std::clamp(axis / 32767.0, -1.0, 1.0); }

void ServiceAndPump() {
    ServiceMusicLoop();
    if (runtime.renderer && runtime.renderer->PumpMessages() == 0) EndProgram();
}

// Whether joystick j shows any activity: a button, an axis off centre, the hat.
bool JoystickActive(std::int32_t j) {
    for (int b = 0; b < 32; ++b)
        if (JoystickButton(j, b) != 0.0) return true;
    return std::fabs(JoystickAxisX(j)) > kAxisActivity || std::fabs(JoystickAxisY(j)) > kAxisActivity ||
           std::fabs(JoystickAxisZ(j)) > kAxisActivity || JoystickPovX(j) != 0.0 || JoystickPovY(j) != 0.0;
}

}  // namespace

// --- keys ------------------------------------------------------------------------

double IsKeyDown(double keyCode) {
    InputSystem* input = runtime.input;
    if (!input) return 0.0;
    input->PollKeyboard();
    return input->TestKey(KeyCode(keyCode)) ? 1.0 : 0.0;
}

RuntimeString GetTypedCharacter() {
    if (!runtime.input) return RuntimeString();
    const std::int8_t c = runtime.input->ReadTypedChar();
    if (c == 0) return RuntimeString();
    const char text[2] = {static_cast<char>(c), '\0'};
    return RuntimeString(text);
}

// --- joysticks -------------------------------------------------------------------

double JoystickPovX(double joystick) {
    const std::uint32_t pov = ReadState(joystick).pov[0];
    if (pov == 9000) return 1.0;
    if (pov == 27000) return -1.0;
    return 0.0;
}

double JoystickPovY(double joystick) {
    const std::uint32_t pov = ReadState(joystick).pov[0];
    if (pov == 0) return -1.0;
    if (pov == 18000) return 1.0;
    return 0.0;
}

double JoystickButton(double joystick, double button) {
    const std::int32_t b = TruncToInt32(button);
    if (b < 0 || b >= 32) return 0.0;
    return ReadState(joystick).buttons[b];
}

double JoystickAxisX(double joystick) { return AxisValue(ReadState(joystick).lX); }
double JoystickAxisY(double joystick) { return AxisValue(ReadState(joystick).lY); }
double JoystickAxisZ(double joystick) { return AxisValue(ReadState(joystick).lZ); }
double JoystickAxisRX(double joystick) { return AxisValue(ReadState(joystick).lRx); }
double JoystickAxisRY(double joystick) { return AxisValue(ReadState(joystick).lRy); }
double JoystickAxisRZ(double joystick) { return AxisValue(ReadState(joystick).lRz); }

void ReadJoystickDigital(double& x, double& y, double& button0, double& button1) {
    const host::JoystickState s = ReadState(0);
    // Integer division truncates toward zero, as trunc(axis / 30000) does.
    x = s.lX / 30000;
    y = s.lY / 30000;
    button0 = s.buttons[0];
    button1 = s.buttons[1];
}

RuntimeString GetJoystickName(double joystick) {
    if (!runtime.input) return RuntimeString();
    char name[kJoystickNameSize];
    runtime.input->GetJoystickName(name, TruncToInt32(joystick));
    return RuntimeString(name);
}

double GetJoystickCount() { return runtime.input ? runtime.input->GetJoystickCount() : 0.0; }

void PlayJoystickForce(double joystick, double durationMs, double x, double y) {
    if (!runtime.input) return;
    runtime.input->PlayForceEffect(TruncToInt32(joystick), 1, ToFloat32(durationMs), ToFloat32(x), ToFloat32(y));
}

// --- mouse -------------------------------------------------------------------------

void ReadMouseState(double& x, double& y, double& left, double& right) {
    InputSystem* input = runtime.input;
    if (!input) {
        x = y = left = right = 0.0;
        return;
    }
    MouseState m;
    input->ReadMouse(m);  // a failed read leaves the record all 0
    if (const OpenGLHalcyon* r = runtime.renderer) {
        if (input->mouseX >= r->width) input->mouseX = r->width - 1;
        if (input->mouseY >= r->height) input->mouseY = r->height - 1;
    }
    if (input->mouseX < 0) input->mouseX = 0;
    if (input->mouseY < 0) input->mouseY = 0;
    left = m.left != 0 ? 1.0 : 0.0;
    right = m.right != 0 ? 1.0 : 0.0;
    x = input->mouseX;
    y = input->mouseY;
}

double ReadMouseAxis(double index) {
    InputSystem* input = runtime.input;
    if (!input) return 0.0;
    MouseState m;
    if (!input->ReadMouse(m)) return 0.0;
    switch (TruncToInt32(index)) {
        case 0: return m.dx;
        case 1: return m.dy;
        case 2: return m.wheel;
        case 3: return m.left != 0 ? 1.0 : 0.0;
        case 4: return m.right != 0 ? 1.0 : 0.0;
        case 5: return m.middle != 0 ? 1.0 : 0.0;
        default: return 0.0;
    }
}

void ShowMousePointer(double flag) {
    // Not a number counts as not 0.
    if (runtime.input) runtime.input->SetPointerVisible(flag != 0.0);
}

void SetMousePosition(double x, double y) {
    if (!runtime.input) return;
    runtime.input->mouseX = TruncToInt32(x);
    runtime.input->mouseY = TruncToInt32(y);
}

// --- waiting -----------------------------------------------------------------------

void RefreshInputWhileWaiting() {
    InputSystem* input = runtime.input;
    if (!input) return;
    double x0, y0, left0, right0;
    ReadMouseState(x0, y0, left0, right0);
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        ServiceAndPump();
        input->PollKeyboard();
        input->mouseReread = 1;
        if (runtime.escapeEndsProgram && (input->TestKey(kKeyEscapeAlternative) || input->TestKey(kKeyEscape)))
            EndProgram();
        for (int code = 0; code < 255; ++code)
            if (IsKeyDown(code) != 0.0) return;
        double x, y, left, right;
        ReadMouseState(x, y, left, right);
        if (x != x0 || y != y0 || left != left0 || right != right0) return;
        for (std::int32_t j = input->joystickCount - 1; j >= 0; --j)
            if (JoystickActive(j)) return;
        host::Sleep(kWaitPassSleepMs);
    }
}

void WaitForKey() {
    InputSystem* input = runtime.input;
    if (!input) return;
    if (!input->PollTypedKey()) {
        do {
            ServiceAndPump();
            RefreshInputWhileWaiting();
        } while (!input->PollTypedKey());
    }
    // Keys typed on top of it are taken too (held keys report once).
    while (input->PollTypedKey()) {
    }
}

void WaitForMouseButton() {
    InputSystem* input = runtime.input;
    if (!input) return;
    while (input->AnyMouseButton()) {
    }
    if (input->AnyMouseButton()) return;
    for (;;) {
        RefreshInputWhileWaiting();
        if (input->AnyMouseButton()) return;
    }
}

// --- line input --------------------------------------------------------------------

void ReadLineInput(RuntimeString& text, double x, double y) {
    OpenGLHalcyon* r = runtime.renderer;
    InputSystem* input = runtime.input;
    if (!r || !input) return;  // nothing to show it on, nothing to type with
    r->GrabBackground(kLineInputBackground);
    r->DrawBackground(kLineInputBackground);
    r->DrawText(runtime.currentFont, text.CStr(), ToFloat32(x), ToFloat32(y), 0.0f);
    int counter = 0;
    bool mark = false;
    for (;;) {
        EndFrame();
        const std::int8_t c = input->ReadTypedChar();
        if (c == 0) {
            // The mark blinks while nothing is typed.
            if (++counter > kCursorBlinkFrames) {
                counter = 0;
                mark = !mark;
            }
        } else if (c == 10) {
            r->FreeBackground(kLineInputBackground);
            return;
        } else if (c == 8) {
            if (text.Length() != 0) text.TruncateAt(static_cast<std::int32_t>(text.Length()) - 1);
        } else {
            const char typed[2] = {static_cast<char>(c), '\0'};
            text += typed;
        }
        r->DrawBackground(kLineInputBackground);
        RuntimeString shown(text);
        if (mark) shown += "_";
        PrintTextAt(shown, std::trunc(x), std::trunc(y));
    }
}

void ReadNumberInput(double& value, double x, double y) {
    RuntimeString text;
    ReadLineInput(text, x, y);
    value = StringToNumber(text);
}

}  // namespace corvane
