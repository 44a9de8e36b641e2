// The language's keyboard, mouse, joystick and text-entry commands, with the
// runtime's waiting loops. Each works on the one input object of the runtime
// (platform/input_device.h); the waits for a key and for a button are each
// program's own.
//
// Numbers: tests answer 1.0 or 0.0. The low 8 bits of a key code pick the key; how
// the number becomes a code, and which joystick a number reads, is the program's
// (the desktop: a 16-bit code, out of range or not a number key 0, and the low 8
// bits of the joystick number as a signed value, so 256 reads joystick 0 and 255
// reads -1, the neutral state; the handheld: the code truncated to an unsigned
// integer, and its one joystick for any number).
#pragma once

#include "core/runtime_string.h"

namespace corvane {

double IsKeyDown(double keyCode);
// The character of a newly typed key, "" for none; a held key is reported once.
RuntimeString GetTypedCharacter();

// POV 0 of the joystick: right 1, left -1 / up -1, down 1; else 0 (diagonals too).
double JoystickPovX(double joystick);
double JoystickPovY(double joystick);
// The button byte, 0..255; a button outside 0..31 gives 0 without reading.
double JoystickButton(double joystick, double button);
// Axis / 32767, clamped to [-1, 1].
double JoystickAxisX(double joystick);
double JoystickAxisY(double joystick);
double JoystickAxisZ(double joystick);
double JoystickAxisRX(double joystick);
double JoystickAxisRY(double joystick);
double JoystickAxisRZ(double joystick);
// Joystick 0 as a digital pad: x and y -1, 0 or 1 (30000 and beyond count), and
// button bytes 0 and 1.
void ReadJoystickDigital(double& x, double& y, double& button0, double& button1);
RuntimeString GetJoystickName(double joystick);
double GetJoystickCount();
// A constant force of `durationMs`, direction and strength from x and y.
void PlayJoystickForce(double joystick, double durationMs, double x, double y);

// The pointer clamped to the screen, and the left and right buttons.
void ReadMouseState(double& x, double& y, double& left, double& right);
// 0 dx, 1 dy, 2 wheel, 3 left, 4 right, 5 middle; anything else 0.
double ReadMouseAxis(double index);
void ShowMousePointer(double flag);
// Moves the virtual pointer only: no clamping, the system cursor stays.
void SetMousePosition(double x, double y);

// One waiting step: returns as soon as any input is active, after at most 15
// passes of 5 ms. Ends the program when the window is gone or on Escape (while
// Escape ends the program).
void RefreshInputWhileWaiting();
// Waits for a newly typed key.
void WaitForKey();
// Waits until the buttons are up, then for a press.
void WaitForMouseButton();
// Edits `text` on the screen at (x, y) until Return; Backspace removes the last
// character.
void ReadLineInput(RuntimeString& text, double x, double y);
// A line entered from an empty text, read as a number (0 when it holds none).
void ReadNumberInput(double& value, double x, double y);

}  // namespace corvane
