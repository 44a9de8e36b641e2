// What the shared input commands (platform/input_commands.h) need of the runtime's
// one input object. Each program defines these over its own devices: the desktop
// over its keyboard, mouse and joysticks, the handheld over the console's buttons
// and touch screen. The answers both give alike are written once, in
// platform/input_object.inc. Without an input object every read gives the neutral
// answer.
#pragma once

#include <cstdint>

#include "core/runtime_state.h"

namespace corvane::input {

// One joystick's state as the commands read it.
struct JoystickReading {
    std::int32_t lX = 0, lY = 0, lZ = 0, lRx = 0, lRy = 0, lRz = 0;
    std::uint32_t pov = 0xFFFFFFFFu;  // POV 0 in hundredths of a degree; centred
    std::uint8_t buttons[32] = {};
};

// One mouse (touch screen) sample: buttons non-zero while down, movement, wheel.
struct PointerReading {
    std::int16_t left = 0, right = 0, middle = 0, dx = 0, dy = 0, wheel = 0;
};

// The commands' records from a program's own (fields of the same names).
template <class Record>
JoystickReading JoystickReadingOf(const Record& s) {
    JoystickReading out;
    out.lX = s.lX;
    out.lY = s.lY;
    out.lZ = s.lZ;
    out.lRx = s.lRx;
    out.lRy = s.lRy;
    out.lRz = s.lRz;
    out.pov = s.pov[0];
    for (int b = 0; b < 32; ++b) out.buttons[b] = s.buttons[b];
    return out;
}
template <class Mouse>
PointerReading PointerReadingOf(const Mouse& m) {
    return PointerReading{m.left, m.right, m.middle, m.dx, m.dy, m.wheel};
}

// Room for a joystick's name with its zero byte.
inline constexpr int kJoystickNameBytes = 522;

inline bool Present() { return runtime.input != nullptr; }
// Reads the keys and tests one. How the number becomes a key is the program's: the
// desktop takes it as a 16-bit code, the handheld truncated to an unsigned integer;
// both then use its low 8 bits.
bool KeyDown(double keyCode);
// The character of a newly typed key, 0 for none.
std::uint8_t TypedCharacter();
// Which joystick a number reads is the program's: the desktop takes the low 8 bits
// as a signed number; the handheld's one joystick answers every number.
JoystickReading ReadJoystick(double joystick);
std::int32_t JoystickCount();
// An empty text for a joystick that is not there.
void JoystickName(char (&text)[kJoystickNameBytes], std::int32_t joystick);
void PlayForce(std::int32_t joystick, float durationMs, float x, float y);

// False when the mouse cannot be read (`out` is then as the device left it).
bool ReadPointer(PointerReading& out);
// The input object's pointer position in screen pixels, which the commands clamp and
// move; null without an input object.
std::int32_t* PointerX();
std::int32_t* PointerY();
void SetPointerVisible(bool visible);
bool AnyPointerButton();
bool PollTypedKey();

// The waiting step's own work: keeps the program answering (the desktop services the
// music and pumps the window's messages, ending the program when the window is gone),
// reads the keys and marks the mouse for a fresh read.
void KeepAliveWhileWaiting();
// Ends the program when the keys that stand for Escape are down (the desktop's
// Escape or key code 129; the handheld's two volume buttons together).
void EndProgramOnEscape();
// Beyond this share of its range an axis counts as moved while waiting (the
// desktop: 0.1, the handheld: 0.2).
extern const double kWaitingAxisThreshold;

}  // namespace corvane::input
