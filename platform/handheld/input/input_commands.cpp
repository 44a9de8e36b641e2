// The input commands on the console: keys are the buttons through the key map,
// joystick 0 is the button word, the mouse is the touch screen.
#include "platform/input_commands.h"

#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "core/string_operators.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/input/input_system.h"

namespace corvane {

namespace {

constexpr int kWaitPasses = 15;
constexpr long kWaitPassSleepNs = 5'000'000;
constexpr double kAxisActivity = 0.2;
constexpr std::int32_t kLineInputBackground = 3;
constexpr int kCursorBlinkFrames = 20;
constexpr std::int32_t kKeyEscape = 1;

std::int32_t KeyCode(double code) {
    if (!(code > -32769.0 && code < 32768.0)) return 0;
    return TruncToInt32(code);
}

// The console has joystick 0 only; every other number reads as neutral.
JoystickRecord ReadState(double joystick) {
    JoystickRecord s;
    const std::int32_t n = static_cast<std::int8_t>(static_cast<std::uint8_t>(TruncToInt32(joystick) & 0xFF));
    if (runtime.input && n >= 0 && n < runtime.input->GetJoystickCount()) runtime.input->ReadJoystick(s);
    return s;
}

double AxisValue(std::int32_t axis) { return std::clamp(axis / 32767.0, -1.0, 1.0); }

void ClampToScreen(InputSystem& input) {
    if (const OpenGLHalcyon* r = runtime.renderer) {
        if (input.mouseX >= r->width) input.mouseX = r->width - 1;
        if (input.mouseY >= r->height) input.mouseY = r->height - 1;
    }
    if (input.mouseX < 0) input.mouseX = 0;
    if (input.mouseY < 0) input.mouseY = 0;
}

bool JoystickActive(const JoystickRecord& s) {
    for (std::uint8_t b : s.buttons)
        if (b != 0) return true;
    if (std::fabs(AxisValue(s.lX)) > kAxisActivity || std::fabs(AxisValue(s.lY)) > kAxisActivity ||
        std::fabs(AxisValue(s.lZ)) > kAxisActivity)
        return true;
    const std::uint32_t pov = s.pov[0];
    return pov == 0 || pov == 9000 || pov == 18000 || pov == 27000;
}

}  // namespace

double IsKeyDown(double keyCode) {
    InputSystem* input = runtime.input;
    if (!input) return 0.0;
    return input->TestKey(KeyCode(keyCode)) ? 1.0 : 0.0;
}

RuntimeString GetTypedCharacter() {
    if (!runtime.input) return RuntimeString();
    const std::uint8_t c = runtime.input->ReadTypedChar();
    if (c == 0) return RuntimeString();
    const char text[2] = {static_cast<char>(c), '\0'};
    return RuntimeString(text);
}

double JoystickPovX(double joystick) {
    const std::uint32_t pov = ReadState(joystick).pov[0];
    return pov == 9000 ? 1.0 : pov == 27000 ? -1.0 : 0.0;
}

double JoystickPovY(double joystick) {
    const std::uint32_t pov = ReadState(joystick).pov[0];
    return pov == 0 ? -1.0 : pov == 18000 ? 1.0 : 0.0;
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
    const JoystickRecord s = ReadState(0);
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

// The console has no force feedback.
void PlayJoystickForce(double, double, double, double) {}

void ReadMouseState(double& x, double& y, double& left, double& right) {
    InputSystem* input = runtime.input;
    if (!input) {
        x = y = left = right = 0.0;
        return;
    }
    MouseState m;
    input->ReadMouse(m);
    ClampToScreen(*input);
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
    if (runtime.input) runtime.input->pointerVisible = flag != 0.0 ? 1 : 0;
}

void SetMousePosition(double x, double y) {
    if (!runtime.input) return;
    runtime.input->mouseX = TruncToInt32(x);
    runtime.input->mouseY = TruncToInt32(y);
}

void RefreshInputWhileWaiting() {
    InputSystem* input = runtime.input;
    if (!input) return;
    double x0, y0, left0, right0;
    ReadMouseState(x0, y0, left0, right0);
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        if (runtime.renderer) runtime.renderer->PumpMessages();
        input->PollKeyboard();
        input->mouseReread = 1;
        JoystickRecord j;
        input->ReadJoystick(j);
        if (runtime.escapeEndsProgram && InputSystem::KeyDownIn(j, kKeyEscape)) {
            SetRuntimeError(RuntimeError::NormalEnd);
            EndProgram();
        }
        for (int code = 0; code < 255; ++code)
            if (IsKeyDown(code) != 0.0) return;
        double x, y, left, right;
        ReadMouseState(x, y, left, right);
        if (x != x0 || y != y0 || left != left0 || right != right0) return;
        for (std::int32_t n = input->GetJoystickCount() - 1; n >= 0; --n)
            if (JoystickActive(ReadState(n))) return;
        console::SleepFor(timespec{0, kWaitPassSleepNs});
    }
}

void WaitForKey() {
    InputSystem* input = runtime.input;
    if (!input) return;
    while (!input->PollTypedKey()) RefreshInputWhileWaiting();
    while (input->PollTypedKey()) {
    }
}

void WaitForMouseButton() {
    InputSystem* input = runtime.input;
    if (!input) return;
    while (input->AnyMouseButton()) RefreshInputWhileWaiting();
    while (!input->AnyMouseButton()) RefreshInputWhileWaiting();
}

void ReadLineInput(RuntimeString& text, double x, double y) {
    OpenGLHalcyon* r = runtime.renderer;
    InputSystem* input = runtime.input;
    if (!r || !input) return;
    r->GrabBackground(kLineInputBackground);
    r->DrawBackground(kLineInputBackground);
    PrintTextAt(text, std::trunc(x), std::trunc(y));
    int counter = 0;
    bool mark = false;
    for (;;) {
        EndFrame();
        const std::uint8_t c = input->ReadTypedChar();
        if (c == 0) {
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
