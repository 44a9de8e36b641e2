/*
 * Emulates DirectInput devices and the Windows keyboard and cursor calls on top of SDL events. A
 * hook registered once feeds each event into one process-wide InputState, which holds key states
 * by scan code and by virtual key, the mouse buttons, the character each key last typed and the
 * windows that lost focus. Devices join that state's list on construction and leave it on
 * destruction; acquired mouse devices collect motion into sums that GetDeviceState hands out and
 * clears. The queries call RefreshEvents first so that queued events count, and cursor visibility
 * is recomputed when the image, an acquisition or the focus changes.
 */
#include "platform/desktop/host/host_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_sdl.h"
#include "platform/desktop/host/host_window.h"

namespace corvane::host {

// The pointer position from the X server itself (host_input_x11.cpp); false when the
// display is not an X display.
bool QueryX11Pointer(int& x, int& y);

namespace {

// DirectInput scan codes by SDL scancode. Keys sent with the E0 prefix sit at their
// base code + 128.
struct ScanPair {
    SDL_Scancode sdl;
    int code;
};
// Two SDL keys may share a code: backslash and the non-US hash key both give 43. The reverse
// lookup takes the first row with a code, so 43 maps back to backslash. Keypad Enter is Return's
// 28 plus 128, which gives 156.
constexpr ScanPair kScanPairs[] = {
    {SDL_SCANCODE_ESCAPE, 1},        {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},             {SDL_SCANCODE_4, 5},           {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},             {SDL_SCANCODE_7, 8},           {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},            {SDL_SCANCODE_0, 11},          {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},       {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},            {SDL_SCANCODE_W, 17},          {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},            {SDL_SCANCODE_T, 20},          {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},            {SDL_SCANCODE_I, 23},          {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},            {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},       {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},            {SDL_SCANCODE_D, 32},          {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},            {SDL_SCANCODE_H, 35},          {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},            {SDL_SCANCODE_L, 38},          {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},   {SDL_SCANCODE_GRAVE, 41},      {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},    {SDL_SCANCODE_NONUSHASH, 43},  {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},            {SDL_SCANCODE_C, 46},          {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},            {SDL_SCANCODE_N, 49},          {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},        {SDL_SCANCODE_PERIOD, 52},     {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},       {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},        {SDL_SCANCODE_CAPSLOCK, 58},   {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},           {SDL_SCANCODE_F3, 61},         {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},           {SDL_SCANCODE_F6, 64},         {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},           {SDL_SCANCODE_F9, 67},         {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},         {SDL_SCANCODE_KP_9, 73},       {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},         {SDL_SCANCODE_KP_5, 76},       {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},      {SDL_SCANCODE_KP_1, 79},       {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},         {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},      {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},         {SDL_SCANCODE_F14, 101},       {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_KP_EQUALS, 141},   {SDL_SCANCODE_KP_ENTER, 156},  {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_MUTE, 160},        {SDL_SCANCODE_VOLUMEDOWN, 174}, {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_KP_DIVIDE, 181},   {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},       {SDL_SCANCODE_HOME, 199},      {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},      {SDL_SCANCODE_LEFT, 203},      {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},         {SDL_SCANCODE_DOWN, 208},      {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},      {SDL_SCANCODE_DELETE, 211},    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},        {SDL_SCANCODE_APPLICATION, 221}, {SDL_SCANCODE_POWER, 222},
    {SDL_SCANCODE_SLEEP, 223},
};

// Virtual keys by position (a US layout); letters follow the layout's key code.
struct VkPair {
    SDL_Scancode sdl;
    int vk;
};
// Holds the virtual keys that VirtualKeyFromSdl does not compute from ranges. Keypad Enter shares
// 13 with Return, so both keys set the same entry.
constexpr VkPair kVkPairs[] = {
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_ESCAPE, 27},      {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_SPACE, 32},       {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_NONUSHASH, 220},  {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_APOSTROPHE, 222},  {SDL_SCANCODE_GRAVE, 192},      {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},      {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_CAPSLOCK, 20},     {SDL_SCANCODE_PRINTSCREEN, 44}, {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_INSERT, 45},      {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_DELETE, 46},      {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_RIGHT, 39},       {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_UP, 38},          {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PLUS, 107},     {SDL_SCANCODE_KP_ENTER, 13},    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},         {SDL_SCANCODE_KP_2, 98},        {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},        {SDL_SCANCODE_KP_5, 101},       {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},        {SDL_SCANCODE_KP_8, 104},       {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_PERIOD, 110},   {SDL_SCANCODE_APPLICATION, 93}, {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},         {SDL_SCANCODE_LSHIFT, 160},     {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},       {SDL_SCANCODE_RCTRL, 163},      {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},
};

// The generic Shift, Ctrl and Alt virtual keys, derived from the left and right keys 160 to 165.
constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18;

struct InputState {
    std::uint8_t keys[256] = {};       // by scan code, bit 7 = down
    std::uint8_t vkDown[256] = {};
    std::uint8_t vkPressed[256] = {};  // pressed since the last asynchronous query
    std::int16_t typed[256];           // character each key typed last, -1 = not known
    int lastDownCode = 0;              // the key a following text event belongs to
    // Left, right, middle and X1 in that order, with bit 7 meaning down; X2 has no slot here and
    // is seen only as virtual key 6.
    std::uint8_t buttons[4] = {};
    std::vector<InputDevice*> devices;
    // Windows that got a focus-lost event without a later focus-gained event.
    std::set<WindowHandle> focusLost;
    CursorImage cursor = CursorImage::Arrow;
    // Set once the event hook is registered, so the hook is never added twice.
    bool hooked = false;
    // typed cannot be zero-filled like the other arrays, because -1 marks a key that has typed
    // nothing yet.
    InputState() { std::fill(std::begin(typed), std::end(typed), std::int16_t{-1}); }
};

InputState& Inputs() {
    static InputState state;
    return state;
}

void UpdateCursorVisibility() {
    InputState& s = Inputs();
    bool exclusiveMouse = false;
    // The system cursor is hidden while any acquired exclusive mouse exists or while the image is
    // not the arrow; nothing changes until SDL video is ready.
    for (const InputDevice* d : s.devices)
        exclusiveMouse |= d->Kind() == InputDeviceKind::Mouse && d->Acquired() && d->Exclusive();
    if (SdlVideoReady()) SDL_ShowCursor(s.cursor == CursorImage::Arrow && !exclusiveMouse ? SDL_ENABLE : SDL_DISABLE);
}

// Shift, Ctrl and Alt read as down while either of their keys is.
void UpdateGenericModifiers() {
    std::uint8_t* down = Inputs().vkDown;
    // Example: with left Shift up and right Shift down, Shift reads as down.
    down[kVkShift] = down[160] | down[161];
    down[kVkControl] = down[162] | down[163];
    down[kVkMenu] = down[164] | down[165];
}

void SetVirtualKey(int vk, bool down) {
    // 0 means the key has no mapping, so such keys change nothing.
    if (vk <= 0 || vk > 255) return;
    InputState& s = Inputs();
    // The pressed latch is set only on a change from up to down, so repeated keydowns while a key
    // is held do not set it again.
    if (down && !s.vkDown[vk]) s.vkPressed[vk] = 1;
    s.vkDown[vk] = down ? 1 : 0;
    UpdateGenericModifiers();
    if (down) {
        // The generic key's latch follows its left and right keys, so pressing right Ctrl also
        // marks Ctrl as pressed.
        if (vk >= 160 && vk <= 161) s.vkPressed[kVkShift] = 1;
        if (vk >= 162 && vk <= 163) s.vkPressed[kVkControl] = 1;
        if (vk >= 164 && vk <= 165) s.vkPressed[kVkMenu] = 1;
    }
}

// What a key types without a text event: its layout character; nothing with Ctrl
// (Ctrl with Alt is AltGr and still types).
std::int16_t LayoutCharacter(SDL_Keycode key, Uint16 mod) {
    // Example: Ctrl+C gives 0, but Ctrl+Alt+Q gives the layout character 'q'.
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) return 0;
    // Control codes, Delete and keys without a character (SDL marks those with SDLK_SCANCODE_MASK)
    // type nothing; other key codes are code points, narrowed to Windows-1252, where 0 means no
    // byte.
    if (key < 32 || key == 127 || (key & SDLK_SCANCODE_MASK)) return 0;
    return CodePointToWindows1252(static_cast<std::uint32_t>(key));
}

// The first character of a UTF-8 text; 0 for none or a broken sequence.
std::uint32_t FirstCodePoint(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Example: "é" as C3 A9 starts with cp = 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 gives 0xE9.
    if (p[0] < 0x80) return p[0];
    int extra = 0;
    std::uint32_t cp = 0;
    if ((p[0] & 0xE0) == 0xC0) extra = 1, cp = p[0] & 0x1F;
    else if ((p[0] & 0xF0) == 0xE0) extra = 2, cp = p[0] & 0x0F;
    else if ((p[0] & 0xF8) == 0xF0) extra = 3, cp = p[0] & 0x07;
    else return 0;
    for (int i = 1; i <= extra; ++i) {
        // A missing continuation byte, including the NUL of a text that is cut short, ends
        // decoding with 0, so no byte past the terminator is read.
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    return cp;
}

// Keys and buttons held when the focus goes would never see their release.
void ReleaseEverything() {
    InputState& s = Inputs();
    // typed and the pressed latches are kept, so a key pressed before the focus went still reports
    // that press once.
    std::memset(s.keys, 0, sizeof s.keys);
    std::memset(s.vkDown, 0, sizeof s.vkDown);
    std::memset(s.buttons, 0, sizeof s.buttons);
}

// Maps a button to its slot in buttons; X2 and any other button get no slot.
int ButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        default: return -1;
    }
}

int ButtonVirtualKey(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return kVkLeftButton;
        case SDL_BUTTON_RIGHT: return kVkRightButton;
        case SDL_BUTTON_MIDDLE: return kVkMiddleButton;
        // The X buttons map to virtual keys 5 and 6.
        case SDL_BUTTON_X1: return 5;
        case SDL_BUTTON_X2: return 6;
        default: return 0;
    }
}

void AddMouseMotion(std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    // Every mouse device gets the motion, and AddMotion drops it for devices that are not
    // acquired.
    for (InputDevice* d : Inputs().devices)
        if (d->Kind() == InputDeviceKind::Mouse) d->AddMotion(dx, dy, dz);
}

void HandleEvent(const SDL_Event& e) {
    InputState& s = Inputs();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const int code = ScanCodeFromSdl(e.key.keysym.scancode);
            // Keys with no DirectInput code skip the scan-code state but still update their
            // virtual key below.
            if (code != 0) {
                s.keys[code] = down ? 0x80 : 0;
                if (down) {
                    // Remembered so that the SDL_TEXTINPUT that may follow this keydown can
                    // correct this key's character.
                    s.lastDownCode = code;
                    // The layout character is only a first guess, and a text event for this key
                    // replaces it.
                    s.typed[code] = LayoutCharacter(e.key.keysym.sym, e.key.keysym.mod);
                }
            }
            SetVirtualKey(VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym), down);
            break;
        }
        case SDL_TEXTINPUT:
            if (s.lastDownCode != 0) {
                // The text event's character replaces the layout guess, as for AltGr or dead keys;
                // only one text event per keydown is used, because lastDownCode is cleared here.
                s.typed[s.lastDownCode] = CodePointToWindows1252(FirstCodePoint(e.text.text));
                s.lastDownCode = 0;
            }
            break;
        case SDL_MOUSEMOTION:
            AddMouseMotion(e.motion.xrel, e.motion.yrel, 0);
            break;
        case SDL_MOUSEWHEEL: {
            // Flipped wheels report y with its sign inverted, so the sign is turned back; one
            // notch up gives +kWheelDelta.
            const std::int32_t steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            AddMouseMotion(0, 0, steps * kWheelDelta);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const int index = ButtonIndex(e.button.button);
            if (index >= 0) s.buttons[index] = down ? 0x80 : 0;
            SetVirtualKey(ButtonVirtualKey(e.button.button), down);
            break;
        }
        case SDL_WINDOWEVENT: {
            const WindowHandle w = WindowFromSdlId(e.window.windowID);
            // Events from windows this layer does not know are ignored.
            if (w == kNoWindow) break;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                s.focusLost.insert(w);
                // Only devices cooperating with the window that lost focus lose their acquisition,
                // but the key and button states are cleared for all devices.
                for (InputDevice* d : s.devices)
                    if (d->CooperativeWindow() == w) d->LoseAcquisition();
                ReleaseEverything();
                UpdateCursorVisibility();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                // Regaining focus does not reacquire devices; Acquire must be called again.
                s.focusLost.erase(w);
            }
            break;
        }
        default:
            break;
    }
}

void EnsureHook() {
    InputState& s = Inputs();
    // The hook is registered on first use by a device, by DirectInput::Create or by a keyboard
    // query, and is never removed.
    if (s.hooked) return;
    s.hooked = true;
    AddInputEventHook(HandleEvent);
}

}  // namespace

// --- devices -------------------------------------------------------------------

InputDevice::InputDevice(InputDeviceKind kind) : kind_(kind) {
    // The hook is registered before the device is listed, so events from the device's first
    // refresh reach it.
    EnsureHook();
    Inputs().devices.push_back(this);
}

InputDevice::~InputDevice() {
    auto& all = Inputs().devices;
    // Removing the device from the list means the hook never touches a destroyed device. The
    // cursor is re-evaluated in case this was an acquired exclusive mouse.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    UpdateCursorVisibility();
}

bool InputDevice::SetDataFormat(DataFormat format) {
    // The format can change only while the device is not acquired.
    if (acquired_) return false;
    format_ = format;
    return true;
}

bool InputDevice::SetCooperativeLevel(WindowHandle window, int flags) {
    // Windows unknown to IsWindow are refused, and so are flags asking for exclusive and
    // non-exclusive, or foreground and background, together; a level with neither is accepted.
    if (acquired_ || !IsWindow(window)) return false;
    if ((flags & kCoopExclusive) && (flags & kCoopNonExclusive)) return false;
    if ((flags & kCoopForeground) && (flags & kCoopBackground)) return false;
    window_ = window;
    level_ = flags;
    return true;
}

bool InputDevice::Acquire() {
    // Acquiring twice succeeds without resetting the motion sums.
    if (acquired_) return true;
    // A data format must be set before the device can be acquired.
    if (format_ == DataFormat::None) return false;
    if (level_ & kCoopForeground) {
        RefreshEvents();  // a focus change still queued decides
        // A foreground device cannot be acquired while its window lacks the focus; background
        // devices skip this check.
        if (!IsWindow(window_) || WindowFocusLost(window_)) return false;
    }
    acquired_ = true;
    // Sums left over from an earlier acquisition are cleared.
    dx_ = dy_ = dz_ = 0;
    UpdateCursorVisibility();
    return true;
}

void InputDevice::Unacquire() {
    if (!acquired_) return;
    acquired_ = false;
    // The motion sums are kept until the next Acquire clears them.
    UpdateCursorVisibility();
}

void InputDevice::AddMotion(std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    if (!acquired_) return;
    // Saturating sums: a flood of events must not overflow.
    auto add = [](std::int32_t& sum, std::int32_t d) {
        const std::int64_t v = static_cast<std::int64_t>(sum) + d;
        // Example: a sum of INT32_MAX - 1 plus 5 stays at INT32_MAX.
        sum = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    add(dx_, dx);
    add(dy_, dy);
    add(dz_, dz);
}

bool InputDevice::GetDeviceState(std::uint32_t size, void* data) {
    if (data == nullptr) return false;
    // Queued events are applied first, and when they include a focus loss they can take the
    // acquisition away before the check below.
    RefreshEvents();
    if (!acquired_) return false;
    if (format_ == DataFormat::Keyboard) {
        // The caller's size must match exactly: kKeyboardStateSize bytes of scan-code states, or
        // one MouseDeviceState.
        if (size != kKeyboardStateSize) return false;
        std::memcpy(data, Inputs().keys, kKeyboardStateSize);
        return true;
    }
    if (format_ == DataFormat::Mouse) {
        if (size != sizeof(MouseDeviceState)) return false;
        MouseDeviceState m;
        m.lX = dx_;
        m.lY = dy_;
        m.lZ = dz_;
        std::memcpy(m.buttons, Inputs().buttons, sizeof m.buttons);
        // Mouse axes are relative, so each read hands out the motion since the last read and
        // starts again from zero. Example: motion of +3 and then +4 in x reads as lX = 7, and the
        // next read gives 0.
        dx_ = dy_ = dz_ = 0;
        std::memcpy(data, &m, sizeof m);
        return true;
    }
    // Any other data format reads nothing.
    return false;
}

std::unique_ptr<DirectInput> DirectInput::Create() {
    // The nodirectinput fault makes creation fail, so the caller's fallback runs.
    if (Faults().noDirectInput) return nullptr;
    EnsureHook();
    return std::make_unique<DirectInput>();
}

// Any kind is accepted here; what the device reports is decided by the data format set later.
std::unique_ptr<InputDevice> DirectInput::CreateDevice(InputDeviceKind kind) {
    return std::make_unique<InputDevice>(kind);
}

// --- the Windows keyboard calls ---------------------------------------------------

std::int16_t GetAsyncKeyState(int virtualKey) {
    EnsureHook();
    RefreshEvents();
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    InputState& s = Inputs();
    // Bit 15 means down now and bit 0 means pressed since this key's previous query. Reading
    // clears the latch, so a quick press and release between two queries still reads once as 1.
    std::uint16_t result = s.vkDown[virtualKey] ? 0x8000 : 0;
    if (s.vkPressed[virtualKey]) result |= 1;
    s.vkPressed[virtualKey] = 0;
    return static_cast<std::int16_t>(result);
}

bool GetKeyboardState(std::uint8_t state[256]) {
    if (state == nullptr) return false;
    EnsureHook();
    RefreshEvents();
    // Only bit 7 (down) is ever set; no toggle bits are kept.
    for (int i = 0; i < 256; ++i) state[i] = Inputs().vkDown[i] ? 0x80 : 0;
    return true;
}

std::uint8_t KeyCharacter(int scanCode) {
    if (scanCode <= 0 || scanCode > 255) return 0;
    const std::int16_t typed = Inputs().typed[scanCode];
    // A key that has been pressed answers the character it last typed, which can be 0 when it
    // typed nothing; only a key never pressed falls back to the layout.
    if (typed >= 0) return static_cast<std::uint8_t>(typed);
    const int sdl = SdlScancodeFromScanCode(scanCode);
    if (sdl == 0) return 0;
    // The fallback asks as if no modifier were held.
    return static_cast<std::uint8_t>(LayoutCharacter(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdl)), 0));
}

std::uint8_t CodePointToWindows1252(std::uint32_t cp) {
    // ASCII, and Latin-1 from U+00A0 to U+00FF, keep their values in Windows-1252; the C1 range
    // U+0080 to U+009F falls through to the table and so gives 0.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
    struct Pair {
        std::uint16_t cp;
        std::uint8_t byte;
    };
    static constexpr Pair kHigh[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    // Example: U+20AC gives 0x80, and any code point not listed gives 0.
    for (const Pair& p : kHigh)
        if (p.cp == cp) return p.byte;
    return 0;
}

// A linear search of the table that answers 0 for SDL keys without a DirectInput code, which the
// keyboard state then ignores.
int ScanCodeFromSdl(int sdlScancode) {
    for (const ScanPair& p : kScanPairs)
        if (p.sdl == sdlScancode) return p.code;
    return 0;
}

// The reverse of ScanCodeFromSdl, where the first match wins; answers 0 when no key has that code.
int SdlScancodeFromScanCode(int scanCode) {
    for (const ScanPair& p : kScanPairs)
        if (p.code == scanCode) return p.sdl;
    return 0;
}

int VirtualKeyFromSdl(int sdlScancode, int sdlKeycode) {
    // Letters come from the layout's key code, so on an AZERTY layout the key in Q's position
    // reports 'A'; a key without a letter code falls back to its position.
    if (sdlKeycode >= 'a' && sdlKeycode <= 'z') return 'A' + (sdlKeycode - 'a');
    if (sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z) return 'A' + (sdlScancode - SDL_SCANCODE_A);
    if (sdlScancode >= SDL_SCANCODE_1 && sdlScancode <= SDL_SCANCODE_9) return '1' + (sdlScancode - SDL_SCANCODE_1);
    if (sdlScancode == SDL_SCANCODE_0) return '0';
    // F1 to F12 give 112 to 123, and F13 to F24 give 124 to 135.
    if (sdlScancode >= SDL_SCANCODE_F1 && sdlScancode <= SDL_SCANCODE_F12) return 112 + (sdlScancode - SDL_SCANCODE_F1);
    if (sdlScancode >= SDL_SCANCODE_F13 && sdlScancode <= SDL_SCANCODE_F24) return 124 + (sdlScancode - SDL_SCANCODE_F13);
    // Every other key is looked up by position in kVkPairs, giving 0 when it has no virtual key.
    for (const VkPair& p : kVkPairs)
        if (p.sdl == sdlScancode) return p.vk;
    return 0;
}

// --- the cursor -------------------------------------------------------------------

bool GetCursorPos(Point& p) {
    if (!SdlVideoReady()) return false;
    // The X server's own pointer position is used first, and SDL's global mouse state is the
    // fallback on other displays.
    if (QueryX11Pointer(p.x, p.y)) return true;
    SDL_GetGlobalMouseState(&p.x, &p.y);
    return true;
}

// SDL answers 0 on success; before SDL video is ready this fails without moving anything.
bool SetCursorPos(int x, int y) { return SdlVideoReady() && SDL_WarpMouseGlobal(x, y) == 0; }

bool ScreenToClient(WindowHandle window, Point& p) {
    SDL_Window* w = SdlWindow(window);
    if (!w) return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    // Example: with the window at (100, 50), the point (130, 70) becomes (30, 20).
    p.x -= x;
    p.y -= y;
    return true;
}

bool ClientToScreen(WindowHandle window, Point& p) {
    SDL_Window* w = SdlWindow(window);
    if (!w) return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    // The inverse of ScreenToClient.
    p.x += x;
    p.y += y;
    return true;
}

void SetCursor(CursorImage image) {
    // Only the Arrow image is shown; any other image hides the system cursor.
    Inputs().cursor = image;
    UpdateCursorVisibility();
}

CursorImage GetCursor() { return Inputs().cursor; }

// Reads what SDL actually shows, which can differ from the image asked for while an exclusive
// mouse is acquired.
bool CursorShown() { return SdlVideoReady() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

// True from a window's focus loss until its next focus gain, as recorded by the event hook.
bool WindowFocusLost(WindowHandle window) { return Inputs().focusLost.count(window) != 0; }

}  // namespace corvane::host
