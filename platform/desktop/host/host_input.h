// Keyboard and mouse of the desktop host layer (SDL2 events, the X pointer).
//
// The input code was written against DirectInput and the Windows keyboard and
// cursor calls; this layer offers the same shapes: a DirectInput object that makes
// keyboard and mouse devices with data formats, cooperative levels, acquisition and
// immediate state reads, and the Windows fallbacks (asynchronous virtual-key state,
// keyboard state, cursor position and image). Key state is kept by DirectInput scan
// code (bit 7 = down; extended keys at code + 128), fed from SDL's events through
// the input hook, so it is current after every event collection.
//
// Focus: a foreground device cannot be acquired while its window has lost the focus,
// and it is unacquired when the focus goes. Keys and buttons held at that moment
// are released, since their release would go to another window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/desktop/host/host_types.h"

namespace corvane::host {

// Cooperative-level flags, with the DirectInput values.
inline constexpr int kCoopExclusive = 1;
inline constexpr int kCoopNonExclusive = 2;
inline constexpr int kCoopForeground = 4;
inline constexpr int kCoopBackground = 8;

enum class InputDeviceKind { Keyboard, Mouse };
// c_dfDIKeyboard (256 key bytes) and c_dfDIMouse (DIMOUSESTATE).
enum class DataFormat { None, Keyboard, Mouse };

// DIMOUSESTATE: movement since the previous read, the wheel in steps of 120 per
// notch (positive away from the user), buttons 0x80 while down.
struct MouseDeviceState {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::int32_t lZ = 0;
    std::uint8_t buttons[4] = {};
};
static_assert(sizeof(MouseDeviceState) == 16);

inline constexpr std::uint32_t kKeyboardStateSize = 256;
inline constexpr int kWheelDelta = 120;

// One keyboard or mouse device (IDirectInputDevice). Released by destruction.
class InputDevice {
public:
    explicit InputDevice(InputDeviceKind kind);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Both fail while the device is acquired; the level also fails for a bad window.
    bool SetDataFormat(DataFormat format);
    bool SetCooperativeLevel(WindowHandle window, int flags);
    // Fails without a data format, and for a foreground device whose window is gone
    // or has lost the focus. Acquiring starts a fresh movement count.
    bool Acquire();
    void Unacquire();
    // The immediate state in the device's data format; fails while not acquired or
    // when `size` is not the format's size. Collects pending events first.
    bool GetDeviceState(std::uint32_t size, void* data);

    InputDeviceKind Kind() const { return kind_; }
    bool Acquired() const { return acquired_; }
    bool Exclusive() const { return (level_ & kCoopExclusive) != 0; }
    WindowHandle CooperativeWindow() const { return window_; }

    // Called by the event hook.
    void AddMotion(std::int32_t dx, std::int32_t dy, std::int32_t dz);
    void LoseAcquisition() { acquired_ = false; }

private:
    InputDeviceKind kind_;
    DataFormat format_ = DataFormat::None;
    WindowHandle window_ = kNoWindow;
    int level_ = kCoopNonExclusive | kCoopBackground;
    bool acquired_ = false;
    std::int32_t dx_ = 0, dy_ = 0, dz_ = 0;
};

// The DirectInput object. Creation fails when the fault switch makes it absent.
class DirectInput {
public:
    static std::unique_ptr<DirectInput> Create();
    std::unique_ptr<InputDevice> CreateDevice(InputDeviceKind kind);
};

// Windows virtual-key codes the runtime names.
inline constexpr int kVkLeftButton = 1;
inline constexpr int kVkRightButton = 2;
inline constexpr int kVkMiddleButton = 4;

// GetAsyncKeyState: 0x8000 while the key is down, bit 0 when it was pressed since the
// previous query of that key (which clears it).
std::int16_t GetAsyncKeyState(int virtualKey);
// GetKeyboardState: 256 bytes by virtual key, bit 7 = down.
bool GetKeyboardState(std::uint8_t state[256]);
// The character the current keyboard layout gives a key, as one Windows-1252 byte
// (MapVirtualKeyEx + ToAsciiEx): what the key typed when it was last pressed, else
// its unshifted character; 0 for none.
std::uint8_t KeyCharacter(int scanCode);
// A text character to its Windows-1252 byte; 0 when the code page has none.
std::uint8_t CodePointToWindows1252(std::uint32_t codePoint);

// Scan codes and SDL scancodes; 0 where there is no counterpart.
int ScanCodeFromSdl(int sdlScancode);
int SdlScancodeFromScanCode(int scanCode);
// The virtual key of an SDL key (layout key code `sdlKeycode` for letters).
int VirtualKeyFromSdl(int sdlScancode, int sdlKeycode);

// The cursor: position in screen pixels, client conversions, image.
struct Point {
    int x = 0;
    int y = 0;
};
bool GetCursorPos(Point& p);
bool SetCursorPos(int x, int y);
bool ScreenToClient(WindowHandle window, Point& p);
bool ClientToScreen(WindowHandle window, Point& p);
// The cursor image: the arrow, or none. The pointer is shown over our windows only
// while the image is the arrow and no exclusive mouse is acquired.
enum class CursorImage { None, Arrow };
void SetCursor(CursorImage image);
CursorImage GetCursor();
bool CursorShown();

// The focus state the devices go by (tests read it).
bool WindowFocusLost(WindowHandle window);

}  // namespace corvane::host
