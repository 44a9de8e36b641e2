#include "platform/desktop/input_system.h"

#include <cstring>
#include <vector>

#include "core/runtime_error.h"
#include "platform/desktop/host/host_window.h"

namespace corvane {

std::uint8_t lastTypedChar = 0;

namespace {

// The buffer each character conversion fills with the keyboard state.
std::uint8_t keyboardStateBuffer[256];

// The hidden Windows cursor is put back here after every sample (screen pixels).
constexpr int kCursorHome = 200;

// Key messages lie in 0x100..0x108 (key down and up, characters, system keys).
bool IsKeyMessage(std::uint32_t message) { return message >= 0x100 && message <= 0x108; }

// The virtual position moves by 16-bit steps and wraps instead of overflowing.
void MoveBy(std::int32_t& position, std::int16_t delta) {
    position = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(delta));
}

// Movement is kept in 16 bits; the difference wraps instead of overflowing.
std::int16_t WrappedDifference(std::int32_t to, std::int32_t from) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

std::int16_t Sign(std::int32_t v) { return static_cast<std::int16_t>(v > 0 ? 1 : (v < 0 ? -1 : 0)); }

}  // namespace

InputSystem::InputSystem() = default;

InputSystem::~InputSystem() {
    SetPointerVisible(true);
    if (mouse) mouse->Unacquire();
    mouse.reset();
    if (keyboard) keyboard->Unacquire();
    keyboard.reset();
    for (auto& effect : forceEffects) effect.reset();  // before the devices that play them
    for (auto& joystick : joysticks) {
        if (joystick) joystick->Unacquire();
        joystick.reset();
    }
    directInput.reset();
}

void InputSystem::Open(host::WindowHandle w, bool exclusiveMouse) {
    directInput = host::DirectInput::Create();
    if (!directInput) AppendErrorLog("No DX_Input");

    window = w;
    host::Point p;
    if (host::GetCursorPos(p) && host::ScreenToClient(window, p)) {
        mouseX = p.x;
        mouseY = p.y;
    }

    if (!directInput) {
        CountMultimediaJoysticks();
        BuildKeyMap(0);
        return;  // the pointer stays hidden and the cursor untouched
    }

    keyboard = directInput->CreateDevice(host::InputDeviceKind::Keyboard);
    if (keyboard) {
        keyboard->SetDataFormat(host::DataFormat::Keyboard);
        if (keyboard->SetCooperativeLevel(window, host::kCoopForeground) && !keyboard->Acquire())
            AppendErrorLog("No DX_KB");
    }
    BuildKeyMap(keyboard ? 1 : 0);

    pointerVisible = 0;
    if (exclusiveMouse) {
        mouse = directInput->CreateDevice(host::InputDeviceKind::Mouse);
        if (mouse) {
            mouse->SetDataFormat(host::DataFormat::Mouse);
            mouseCooperativeLevel = kMouseLevelExclusive;
            if (mouse->SetCooperativeLevel(window, mouseCooperativeLevel) && !mouse->Acquire())
                AppendErrorLog("No DX_Mouse");
        }
    } else {
        SetPointerVisible(true);
    }
    EnumerateJoysticks();
}

void InputSystem::SetPointerVisible(bool visible) {
    if (mouse) {
        mouse->Unacquire();
        mouseCooperativeLevel = visible ? kMouseLevelNonExclusive : kMouseLevelExclusive;
        mouse->SetCooperativeLevel(window, mouseCooperativeLevel);
        mouse->Acquire();
    }
    if (visible) {
        if (pointerVisible == 0) {
            // The pointer appears where the hidden one was. Without the window there
            // is no such place, and the pointer stays where it is.
            host::Point p{mouseX, mouseY};
            if (host::ClientToScreen(window, p)) host::SetCursorPos(p.x, p.y);
        }
        host::SetCursor(host::CursorImage::Arrow);
        pointerVisible = 1;
    } else {
        host::SetCursor(host::CursorImage::None);
        pointerVisible = 0;
    }
}

bool InputSystem::TestKey(std::int32_t code) {
    const int index = code & 255;
    if (keyboard) return (keyState[index] & 0x80) != 0;
    return host::GetAsyncKeyState(keyMap[index]) != 0;
}

void InputSystem::PollKeyboard() {
    if (!keyboard) {
        host::GetKeyboardState(keyState);
        return;
    }
    // Key messages must not reach the window procedure: the keys are read here. The
    // other messages go back in their order.
    std::vector<host::Message> kept;
    host::Message m;
    while (host::PeekMessage(host::kNoWindow, m, true))
        if (!IsKeyMessage(m.message)) kept.push_back(m);
    for (const host::Message& k : kept) host::PostMessage(k.window, k.message, k.wParam, k.lParam);

    if (!keyboard->Acquire()) {
        keyboard->SetDataFormat(host::DataFormat::Keyboard);
        keyboard->SetCooperativeLevel(window, host::kCoopForeground);
        keyboard->Acquire();
    }
    // A keyboard that cannot be read reads as all keys up: a key held when the focus
    // went must not stay down for ever.
    if (!keyboard->GetDeviceState(host::kKeyboardStateSize, keyState)) std::memset(keyState, 0, sizeof keyState);
}

void InputSystem::SampleCursor(std::int16_t& dx, std::int16_t& dy) {
    host::Point p;
    if (pointerVisible) {
        // Without a cursor position there is no movement.
        if (!host::GetCursorPos(p) || !host::ScreenToClient(window, p)) p = {mouseX, mouseY};
        dx = WrappedDifference(p.x, mouseX);
        dy = WrappedDifference(p.y, mouseY);
        mouseX = p.x;
        mouseY = p.y;
        return;
    }
    if (!host::GetCursorPos(p)) p = {kCursorHome, kCursorHome};
    host::SetCursorPos(kCursorHome, kCursorHome);
    dx = static_cast<std::int16_t>(p.x - kCursorHome);
    dy = static_cast<std::int16_t>(p.y - kCursorHome);
    MoveBy(mouseX, dx);
    MoveBy(mouseY, dy);
}

bool InputSystem::ReadMouse(MouseState& state) {
    if (!mouseReread) {
        state.dx = cachedDx;
        state.dy = cachedDy;
        state.wheel = cachedWheel;
    }
    if (!mouse) {
        if (mouseReread) {
            mouseReread = 0;
            SampleCursor(state.dx, state.dy);
            state.wheel = 0;
            cachedDx = state.dx;
            cachedDy = state.dy;
            cachedWheel = state.wheel;
        }
        state.left = host::GetAsyncKeyState(host::kVkLeftButton);
        state.right = host::GetAsyncKeyState(host::kVkRightButton);
        state.middle = host::GetAsyncKeyState(host::kVkMiddleButton);
        return true;
    }

    host::MouseDeviceState device;
    if (!mouse->GetDeviceState(sizeof device, &device)) {
        if (!mouse->Acquire()) {
            mouse->SetDataFormat(host::DataFormat::Mouse);
            mouse->SetCooperativeLevel(window, mouseCooperativeLevel);
            mouse->Acquire();
            state = MouseState{};
            return false;
        }
        if (!mouse->GetDeviceState(sizeof device, &device)) {
            state = MouseState{};
            return false;
        }
    }
    if (mouseReread) {
        mouseReread = 0;
        state.wheel = Sign(device.lZ);
        if (pointerVisible) {
            SampleCursor(state.dx, state.dy);
        } else {
            state.dx = static_cast<std::int16_t>(device.lX);
            state.dy = static_cast<std::int16_t>(device.lY);
            MoveBy(mouseX, state.dx);
            MoveBy(mouseY, state.dy);
        }
        cachedDx = state.dx;
        cachedDy = state.dy;
        cachedWheel = state.wheel;
    }
    state.left = device.buttons[0] ? 1 : 0;
    state.right = device.buttons[1] ? 1 : 0;
    state.middle = device.buttons[2] ? 1 : 0;
    return true;
}

std::uint8_t InputSystem::ScanCodeToChar(std::int32_t code) {
    switch (code) {
        case 28:
        case 156:
            return 10;  // Return and keypad Enter
        case 14:
            return 8;  // Backspace
        case 29: case 42: case 54: case 56: case 58: case 69: case 221:
            return 0;  // Ctrl, Shift, Alt, CapsLock, NumLock, Applications
        default:
            break;
    }
    if (!host::GetKeyboardState(keyboardStateBuffer)) return 0;
    const std::uint8_t c = host::KeyCharacter(code);
    if (c < 32 && c != 8 && c != 10) return 0;
    return c;
}

std::uint8_t InputSystem::NextTypedChar() {
    PollKeyboard();
    std::uint8_t c = 0;
    for (std::int32_t code = 0; code < 255 && c == 0; ++code)
        if (TestKey(code)) c = ScanCodeToChar(code);
    if (c == 0) {
        lastTypedChar = 0;
        return 0;
    }
    if ((TestKey(42) || TestKey(54)) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
    if (c == lastTypedChar) return 0;  // a held key is reported once
    lastTypedChar = c;
    return c;
}

std::int8_t InputSystem::ReadTypedChar() { return static_cast<std::int8_t>(NextTypedChar()); }

bool InputSystem::PollTypedKey() { return NextTypedChar() != 0; }

}  // namespace corvane
