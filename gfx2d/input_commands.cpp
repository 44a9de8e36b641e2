// The input commands of both programs over the program's input object
// (platform/input_device.h). Waiting for a key or a button is each program's own.
#include "platform/input_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/convert.h"
#include "core/frame_end.h"
#include "core/runtime_state.h"
#include "core/string_operators.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/input_device.h"
#include "platform/program_life.h"

namespace corvane {

namespace {

// At most 15 passes with a 5 ms sleep after each, so RefreshInputWhileWaiting sleeps for no more
// than about 75 ms in all.
constexpr int kWaitPasses = 15;
constexpr std::uint32_t kWaitPassSleepMs = 5;
// The background slot that keeps the screen under the line being typed.
constexpr std::int32_t kLineInputBackground = 3;
// The number of frames with nothing typed after which the cursor mark toggles.
constexpr int kCursorBlinkFrames = 20;

// Numbers handed on as 32-bit floats; beyond the float range they become infinite
// instead of undefined.
float ToFloat32(double v) {
    if (v > static_cast<double>(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// A raw reading of -32768 gives about -1.00003, which the clamp turns into -1.
double AxisValue(std::int32_t axis) { return std::clamp(axis / 32767.0, -1.0, 1.0); }

// Whether a joystick shows any activity: a button, an axis off centre, the hat.
bool JoystickActive(const input::JoystickReading& s) {
    // Any non-zero button byte counts as pressed.
    for (std::uint8_t b : s.buttons)
        if (b != 0) return true;
    const double threshold = input::kWaitingAxisThreshold;
    if (std::fabs(AxisValue(s.lX)) > threshold || std::fabs(AxisValue(s.lY)) > threshold ||
        std::fabs(AxisValue(s.lZ)) > threshold)
        return true;
    // Only the four readings that JoystickPovX and JoystickPovY map to a direction count as
    // activity; any other hat value counts as idle.
    return s.pov == 0 || s.pov == 9000 || s.pov == 18000 || s.pov == 27000;
}

}  // namespace

// --- keys ------------------------------------------------------------------------

double IsKeyDown(double keyCode) { return input::KeyDown(keyCode) ? 1.0 : 0.0; }

RuntimeString GetTypedCharacter() {
    // 0 means nothing was typed, which gives an empty string.
    const std::uint8_t c = input::TypedCharacter();
    if (c == 0) return RuntimeString();
    const char text[2] = {static_cast<char>(c), '\0'};
    return RuntimeString(text);
}

// --- joysticks -------------------------------------------------------------------

double JoystickPovX(double joystick) {
    // Only 9000 and 27000 move x; 0 and 18000, like any other value, give 0.
    const std::uint32_t pov = input::ReadJoystick(joystick).pov;
    return pov == 9000 ? 1.0 : pov == 27000 ? -1.0 : 0.0;
}

double JoystickPovY(double joystick) {
    const std::uint32_t pov = input::ReadJoystick(joystick).pov;
    return pov == 0 ? -1.0 : pov == 18000 ? 1.0 : 0.0;
}

double JoystickButton(double joystick, double button) {
    const std::int32_t b = TruncToInt32(button);
    // The reading holds 32 buttons; any other number gives 0 without reading the joystick.
    if (b < 0 || b >= 32) return 0.0;
    return input::ReadJoystick(joystick).buttons[b];
}

double JoystickAxisX(double joystick) { return AxisValue(input::ReadJoystick(joystick).lX); }
double JoystickAxisY(double joystick) { return AxisValue(input::ReadJoystick(joystick).lY); }
double JoystickAxisZ(double joystick) { return AxisValue(input::ReadJoystick(joystick).lZ); }
double JoystickAxisRX(double joystick) { return AxisValue(input::ReadJoystick(joystick).lRx); }
double JoystickAxisRY(double joystick) { return AxisValue(input::ReadJoystick(joystick).lRy); }
double JoystickAxisRZ(double joystick) { return AxisValue(input::ReadJoystick(joystick).lRz); }

void ReadJoystickDigital(double& x, double& y, double& button0, double& button1) {
    // Reads joystick 0 only. For example, lX = -32768 gives -1 and lX = 29999 gives 0.
    const input::JoystickReading s = input::ReadJoystick(0);
    // Integer division truncates toward zero, as trunc(axis / 30000) does.
    x = s.lX / 30000;
    y = s.lY / 30000;
    button0 = s.buttons[0];
    button1 = s.buttons[1];
}

RuntimeString GetJoystickName(double joystick) {
    if (!input::Present()) return RuntimeString();
    // Zeroed, so the buffer still holds a terminated empty name if JoystickName writes nothing.
    char name[input::kJoystickNameBytes] = {};
    input::JoystickName(name, TruncToInt32(joystick));
    return RuntimeString(name);
}

double GetJoystickCount() { return input::Present() ? input::JoystickCount() : 0.0; }

void PlayJoystickForce(double joystick, double durationMs, double x, double y) {
    if (input::Present()) input::PlayForce(TruncToInt32(joystick), ToFloat32(durationMs), ToFloat32(x), ToFloat32(y));
}

// --- mouse -------------------------------------------------------------------------

void ReadMouseState(double& x, double& y, double& left, double& right) {
    // With no input device every output is 0.
    if (!input::Present()) {
        x = y = left = right = 0.0;
        return;
    }
    input::PointerReading m;
    // Gives the button states; the position comes from the stored pointer below.
    input::ReadPointer(m);
    // References to the stored pointer, so the clamps below write back and later reads see the
    // clamped position.
    std::int32_t& px = *input::PointerX();
    std::int32_t& py = *input::PointerY();
    // The upper clamps need a renderer; the lower clamps always apply and run last. On a
    // 640-pixel-wide screen, x 700 becomes 639; with a width of 0, the upper clamp gives -1, which
    // then becomes 0.
    if (const OpenGLHalcyon* r = runtime.renderer) {
        if (px >= r->width) px = r->width - 1;
        if (py >= r->height) py = r->height - 1;
    }
    if (px < 0) px = 0;
    if (py < 0) py = 0;
    left = m.left != 0 ? 1.0 : 0.0;
    right = m.right != 0 ? 1.0 : 0.0;
    x = px;
    y = py;
}

double ReadMouseAxis(double index) {
    if (!input::Present()) return 0.0;
    input::PointerReading m;
    // A failed read gives 0 for every index.
    if (!input::ReadPointer(m)) return 0.0;
    // The index is truncated, so 2.9 selects the wheel.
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

// Not a number counts as not 0.
void ShowMousePointer(double flag) {
    if (input::Present()) input::SetPointerVisible(flag != 0.0);
}

// Moves the position only: no clamping.
void SetMousePosition(double x, double y) {
    if (!input::Present()) return;
    *input::PointerX() = TruncToInt32(x);
    *input::PointerY() = TruncToInt32(y);
}

// --- waiting -----------------------------------------------------------------------

void RefreshInputWhileWaiting() {
    if (!input::Present()) return;
    // The pointer state before waiting, so that any later change counts as activity.
    double x0, y0, left0, right0;
    ReadMouseState(x0, y0, left0, right0);
    // Returns at the first key, pointer change or joystick activity, or after the last pass.
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        input::KeepAliveWhileWaiting();
        if (runtime.escapeEndsProgram) input::EndProgramOnEscape();
        // Key codes 0 to 254.
        for (int code = 0; code < 255; ++code)
            if (IsKeyDown(code) != 0.0) return;
        double x, y, left, right;
        ReadMouseState(x, y, left, right);
        if (x != x0 || y != y0 || left != left0 || right != right0) return;
        for (std::int32_t j = input::JoystickCount() - 1; j >= 0; --j)
            if (JoystickActive(input::ReadJoystick(j))) return;
        platform::SleepFor(kWaitPassSleepMs);
    }
}

// --- line input --------------------------------------------------------------------

void ReadLineInput(RuntimeString& text, double x, double y) {
    OpenGLHalcyon* r = runtime.renderer;
    // Nothing to show the line on or nothing to type with: `text` is left unchanged.
    if (!r || !input::Present()) return;  // nothing to show it on, nothing to type with
    // Saves the screen under the line so that each redraw can erase the previous text before
    // drawing the new one.
    r->GrabBackground(kLineInputBackground);
    r->DrawBackground(kLineInputBackground);
    r->DrawText(runtime.currentFont, text.CStr(), ToFloat32(x), ToFloat32(y), 0.0f);
    int counter = 0;
    bool mark = false;
    for (;;) {
        // Each pass ends a frame before reading the next typed character.
        EndFrame();
        const std::uint8_t c = input::TypedCharacter();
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
        // Redrawn on every frame, even with nothing typed, so that the blinking mark appears and
        // disappears.
        r->DrawBackground(kLineInputBackground);
        RuntimeString shown(text);
        if (mark) shown += "_";
        PrintTextAt(shown, std::trunc(x), std::trunc(y));
    }
}

void ReadNumberInput(double& value, double x, double y) {
    RuntimeString text;
    // The line is read in full before it is parsed. If ReadLineInput returns at once, the empty
    // text is parsed.
    ReadLineInput(text, x, y);
    value = StringToNumber(text);
}

}  // namespace corvane
