// The desktop program's input object: keyboard, mouse and typed keys through the
// DirectInput devices, or through the Windows key state and cursor when DirectInput
// is missing. Key codes are DirectInput scan codes (Escape 1, Return 28).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_joystick.h"
#include "platform/desktop/host/host_types.h"

namespace corvane {

inline constexpr int kMaxJoysticks = 10;
inline constexpr int kJoystickNameSize = 522;

// Cooperative levels the mouse is given: exclusive or not, both foreground.
inline constexpr std::int32_t kMouseLevelExclusive = host::kCoopExclusive | host::kCoopForeground;        // 5
inline constexpr std::int32_t kMouseLevelNonExclusive = host::kCoopNonExclusive | host::kCoopForeground;  // 6

// What ReadMouse fills: buttons non-zero while down, movement since the previous
// sample, wheel -1, 0 or 1.
struct MouseState {
    std::int16_t left = 0;
    std::int16_t right = 0;
    std::int16_t middle = 0;
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::int16_t wheel = 0;
};

class InputSystem {
public:
    InputSystem();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Creates the devices for `window`; failures are logged and the Windows
    // fallbacks take over. Never fails as a whole.
    void Open(host::WindowHandle window, bool exclusiveMouse);
    // Mode 1: identity (a DirectInput keyboard is read); mode 0: the virtual keys of a
    // German keyboard, and the keyboard device goes.
    void BuildKeyMap(std::int32_t mode);
    void SetPointerVisible(bool visible);
    // Only the low 8 bits of `code` count.
    bool TestKey(std::int32_t code);
    void PollKeyboard();
    // False when the DirectInput mouse cannot be read; `state` is then all 0.
    bool ReadMouse(MouseState& state);
    // Reads the mouse afresh: any button down (platform/input_object.inc).
    bool AnyMouseButton();
    // Reads the keys and marks the mouse for a fresh read (platform/input_object.inc).
    void ReadKeysAndMarkMouse();
    static std::uint8_t ScanCodeToChar(std::int32_t code);
    // The character of a newly pressed key, 0 for none; a held key is reported once.
    std::int8_t ReadTypedChar();
    bool PollTypedKey();

    // Joysticks (input_joysticks.cpp). ReadJoystick fills `state` and answers true
    // for joysticks 0..9 with a device and the multimedia joysticks 0 and 1; any
    // other number gives the neutral state and false.
    bool ReadJoystick(host::JoystickState& state, std::int8_t joystick);
    std::int32_t GetJoystickCount() const;
    // Copies the name into `text` (at least kJoystickNameSize chars); an empty text
    // for a number outside 0 .. count - 1.
    void GetJoystickName(char* text, std::int32_t joystick) const;
    // A constant force on a force-feedback joystick; x and y are clamped to [-1, 1].
    void PlayForceEffect(std::int32_t joystick, std::uint32_t iterations, float durationMs, float x, float y);

    std::int32_t mouseX = 100;
    std::int32_t mouseY = 100;
    std::unique_ptr<host::DirectInput> directInput;
    std::unique_ptr<host::InputDevice> keyboard;
    std::unique_ptr<host::InputDevice> mouse;
    std::unique_ptr<host::JoystickDevice> joysticks[kMaxJoysticks];
    char joystickNames[kMaxJoysticks][kJoystickNameSize] = {};
    std::uint8_t keyState[256] = {};
    host::WindowHandle window = host::kNoWindow;
    std::uint8_t pointerVisible = 0;
    std::int32_t mouseCooperativeLevel = 0;
    std::int32_t joystickCount = 0;
    std::uint8_t mouseReread = 1;
    std::int16_t cachedDx = 0;
    std::int16_t cachedDy = 0;
    std::int16_t cachedWheel = 0;
    std::uint16_t keyMap[256] = {};
    // The last force effect of each joystick: a new one replaces it.
    std::unique_ptr<host::ForceEffect> forceEffects[kMaxJoysticks];

private:
    std::uint8_t NextTypedChar();
    // One sample of the Windows cursor: movement since the last one, moves the
    // virtual position.
    void SampleCursor(std::int16_t& dx, std::int16_t& dy);
    // Open's joystick steps: the DirectInput devices, or the multimedia joysticks'
    // count and names when DirectInput is missing.
    void EnumerateJoysticks();
    void CountMultimediaJoysticks();
};

// Process-wide state of the typed-key operations, shared by every call.
extern std::uint8_t lastTypedChar;

// The German keyboard's virtual key for each key code (255 = none).
void FillGermanKeyMap(std::uint16_t keyMap[256]);

}  // namespace corvane
