// The handheld's input object: the console's button word is joystick 0 and,
// through a fixed map, the keyboard; the touch screen is the mouse.
#pragma once

#include <cstdint>

namespace corvane {

// The bits of the word read from "/dev/GPIO" (1 = pressed).
namespace GpioButtonBits {
inline constexpr std::uint32_t Up = 1u << 0, UpLeft = 1u << 1, Left = 1u << 2, DownLeft = 1u << 3;
inline constexpr std::uint32_t Down = 1u << 4, DownRight = 1u << 5, Right = 1u << 6, UpRight = 1u << 7;
inline constexpr std::uint32_t Start = 1u << 8, Select = 1u << 9, L = 1u << 10, R = 1u << 11;
inline constexpr std::uint32_t A = 1u << 12, B = 1u << 13, X = 1u << 14, Y = 1u << 15;
inline constexpr std::uint32_t VolumeUp = 1u << 16, VolumeDown = 1u << 17, StickPush = 1u << 18;
}  // namespace GpioButtonBits

// The joystick state record the input commands read.
inline constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;
struct JoystickRecord {
    std::int32_t lX = 0, lY = 0, lZ = 0, lRx = 0, lRy = 0, lRz = 0;
    std::int32_t sliders[2] = {};
    std::uint32_t pov[4] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};
    std::uint8_t buttons[32] = {};
};

// Joystick 0's button numbers of the console's buttons.
namespace JoystickButtons {
inline constexpr int A = 0, B = 1, X = 2, Y = 3, StickPush = 4, Start = 5, Select = 6;
inline constexpr int VolumeDown = 7, VolumeUp = 8, L = 9, R = 10;
}  // namespace JoystickButtons

struct MouseState {
    std::int16_t left = 0, right = 0, middle = 0, dx = 0, dy = 0, wheel = 0;
};

// Touch position = (a * raw + c) >> 16 across and (e * raw + f) >> 16 down.
struct PointerCalibration {
    std::int32_t a = 6203, b = 0, c = -1501397, d = 0, e = -4200, f = 16132680, s = 65536;
};

inline constexpr int kJoystickNameSize = 522;

class InputSystem {
public:
    InputSystem();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Opens the button and touch devices and reads the calibration; a missing
    // device is reported and leaves the rest usable.
    void Open();
    void PollKeyboard();
    // From the button word last read; answers 1.
    std::int32_t ReadJoystick(JoystickRecord& out) const;
    std::int32_t GetJoystickCount() const { return joystickCount; }
    void GetJoystickName(char* text, std::int32_t joystick) const;
    // Whether the key (low 8 bits of the code) is down in `joystick`'s buttons.
    static bool KeyDownIn(const JoystickRecord& joystick, std::int32_t code);
    // Reads the button word, then tests the key.
    bool TestKey(std::int32_t code);
    // 1, or 0 when the touch screen is missing or its first read fails.
    std::int32_t ReadMouse(MouseState& out);
    // Reads the mouse afresh: any button down (platform/input_object.inc).
    bool AnyMouseButton();
    // Reads the keys and marks the mouse for a fresh read (platform/input_object.inc).
    void ReadKeysAndMarkMouse();
    static std::uint8_t ScanCodeToChar(std::int32_t code);
    std::uint8_t ReadTypedChar();
    bool PollTypedKey() { return ReadTypedChar() != 0; }

    std::int32_t mouseX = 100;
    std::int32_t mouseY = 100;
    std::uint32_t buttonWord = 0;
    std::int32_t gpio = -1;
    std::int32_t touch = -1;
    std::uint8_t pointerVisible = 0;
    std::int32_t joystickCount = 0;
    std::uint8_t mouseReread = 1;
    std::int16_t cachedX = 0, cachedY = 0, cachedWheel = 0;
    PointerCalibration calibration;

private:
    enum class TouchRead { Touched, Untouched, Failed };
    // One calibrated sample; a short read counts as not touched.
    TouchRead ReadTouchSample(std::int64_t& x, std::int64_t& y);

    MouseState lastMouse_;
    std::uint32_t nextTouchTick_ = 0;
    bool touchTickSet_ = false;
    std::uint8_t lastTypedChar_ = 0;
};

}  // namespace corvane
