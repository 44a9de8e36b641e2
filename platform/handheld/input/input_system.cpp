/*
 * Turns the console's button device and touch screen into joystick, key, typed-character and mouse
 * readings. Open must run first to get the device descriptors and the calibration. PollKeyboard
 * refreshes buttonWord, ReadJoystick turns that word into a JoystickRecord, and KeyDownIn maps key
 * codes onto that record's buttons and axes. TestKey and ReadTypedChar run this whole chain on
 * every call, so each call reads the device afresh. ReadMouse averages calibrated touch samples,
 * at most once per 32 ms, into a MouseState and the cached position fields.
 */
#include "platform/handheld/input/input_system.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/handheld/console/console_seam.h"

namespace corvane {

namespace {

namespace Bits = GpioButtonBits;

// A mouse read sooner than this many milliseconds after the last one answers the previous state. A
// touch is averaged over up to six samples, with at most eight further reads to gather them.
constexpr std::uint32_t kTouchIntervalMs = 32;
constexpr int kTouchSamplesWanted = 6;
constexpr int kTouchExtraReads = 8;
constexpr std::size_t kCalibrationBytes = 200;

bool Any(std::uint32_t word, std::uint32_t bits) { return (word & bits) != 0; }

// Reads up to seven numbers; those the file lacks keep their defaults.
void ReadCalibration(PointerCalibration& cal) {
    const int fd = console::Open("/etc/pointercal", O_RDONLY);
    if (fd < 0) return;
    // One byte beyond what is read stays zero, so even a full 200-byte read ends in a terminator
    // for strtok.
    char text[kCalibrationBytes + 1] = {};
    const ssize_t n = console::Read(fd, text, kCalibrationBytes);
    console::Close(fd);
    if (n <= 0) return;
    std::int32_t* fields[7] = {&cal.a, &cal.b, &cal.c, &cal.d, &cal.e, &cal.f, &cal.s};
    int count = 0;
    // Only spaces split the text, so a trailing newline stays on the last piece, where strtoll
    // stops. A piece with no digits is skipped without using up a field, so the fields fill in the
    // order a, b, c, d, e, f, s.
    for (char* piece = std::strtok(text, " "); piece != nullptr && count < 7; piece = std::strtok(nullptr, " ")) {
        char* end = nullptr;
        const long long v = std::strtoll(piece, &end, 10);
        if (end == piece) continue;
        *fields[count++] = static_cast<std::int32_t>(v);
    }
}

}  // namespace

InputSystem::InputSystem() = default;

// Restores the pointer to visible and closes whichever devices opened.
InputSystem::~InputSystem() {
    pointerVisible = 1;
    if (gpio >= 0) console::Close(gpio);
    if (touch >= 0) console::Close(touch);
    gpio = -1;
    touch = -1;
}

void InputSystem::Open() {
    // The count is 1 even when the button device failed to open; reads then give an all-released
    // word.
    joystickCount = 1;
    gpio = console::Open("/dev/GPIO", O_RDWR | O_NONBLOCK);
    touch = console::Open("/dev/touchscreen/wm97xx", O_RDONLY);
    if (gpio < 0) std::printf("GPIO device not present\n");
    if (touch < 0) std::puts("wm97xx device not present\n");
    if (touch >= 0) ReadCalibration(calibration);
    buttonWord = 0;
}

void InputSystem::PollKeyboard() {
    std::uint8_t word[4] = {};
    const ssize_t n = gpio >= 0 ? console::Read(gpio, word, sizeof word) : -1;
    // The word is cleared first, so a failed read reports no buttons. Bytes arrive low first:
    // {0x00, 0x10, 0, 0} gives 0x1000, the A bit. A read shorter than 4 bytes keeps the bytes that
    // came and prints the error.
    buttonWord = 0;
    if (n > 0)
        for (ssize_t i = 0; i < n; ++i) buttonWord |= static_cast<std::uint32_t>(word[i]) << (8 * i);
    if (n < 4) std::printf("GPIO READ ERROR\n");
}

std::int32_t InputSystem::ReadJoystick(JoystickRecord& out) const {
    const std::uint32_t w = buttonWord;
    out = JoystickRecord{};
    // Each axis is +1, -1 or 0 from the three bits on either side; opposite sides held together
    // cancel to 0.
    out.lX = (Any(w, Bits::DownRight | Bits::Right | Bits::UpRight) ? 1 : 0) -
             (Any(w, Bits::UpLeft | Bits::Left | Bits::DownLeft) ? 1 : 0);
    out.lY = (Any(w, Bits::DownLeft | Bits::Down | Bits::DownRight) ? 1 : 0) -
             (Any(w, Bits::Up | Bits::UpRight | Bits::UpLeft) ? 1 : 0);
    // A cardinal direction held with a neighbouring diagonal counts as the cardinal.
    if (out.lX != 0 && out.lY != 0) {
        // Example: Up held with UpRight gives lX 1 and lY -1. Only a vertical cardinal is held, so
        // lX becomes 0 and the result is plain up.
        const bool vertical = Any(w, Bits::Up | Bits::Down);
        const bool horizontal = Any(w, Bits::Left | Bits::Right);
        if (vertical && !horizontal) out.lX = 0;
        if (horizontal && !vertical) out.lY = 0;
    }
    // The shoulder and volume buttons appear both as these axes and as buttons.
    out.lRx = (Any(w, Bits::R) ? 1 : 0) - (Any(w, Bits::L) ? 1 : 0);
    out.lRz = (Any(w, Bits::VolumeDown) ? 1 : 0) - (Any(w, Bits::VolumeUp) ? 1 : 0);
    // The order puts each bit at its JoystickButtons number; changing one needs the other changed
    // too.
    const std::uint32_t order[11] = {Bits::A,          Bits::B,      Bits::X,          Bits::Y,
                                     Bits::StickPush,  Bits::Start,  Bits::Select,     Bits::VolumeDown,
                                     Bits::VolumeUp,   Bits::L,      Bits::R};
    for (int i = 0; i < 11; ++i) out.buttons[i] = Any(w, order[i]) ? 1 : 0;
    return 1;
}

void InputSystem::GetJoystickName(char* text, std::int32_t joystick) const {
    if (text == nullptr) return;
    text[0] = '\0';
    // Any number outside 0 to joystickCount-1 leaves the text empty.
    if (joystick >= 0 && joystick < joystickCount) std::strcpy(text, "GP2X");
}

bool InputSystem::KeyDownIn(const JoystickRecord& j, std::int32_t code) {
    namespace B = JoystickButtons;
    const auto down = [&](int b) { return j.buttons[b] != 0; };
    // Only the low 8 bits choose the key, so 0x11C answers as 28, Start. Escape (1) needs both
    // volume buttons at once. Codes 200, 203, 205 and 208 read the axis signs.
    switch (code & 0xFF) {
        case 1: return down(B::VolumeDown) && down(B::VolumeUp);
        case 15: return down(B::Select);
        case 17: case 58: return down(B::Y);
        case 28: return down(B::Start);
        case 29: case 31: return down(B::X);
        case 30: case 44: return down(B::A);
        case 32: case 45: return down(B::B);
        case 42: return down(B::L);
        case 54: return down(B::R);
        case 57: return down(B::StickPush);
        case 200: return j.lY < 0;
        case 201: return down(B::VolumeUp);
        case 203: return j.lX < 0;
        case 205: return j.lX > 0;
        case 208: return j.lY > 0;
        case 209: return down(B::VolumeDown);
        default: return false;
    }
}

bool InputSystem::TestKey(std::int32_t code) {
    PollKeyboard();
    JoystickRecord j;
    ReadJoystick(j);
    return KeyDownIn(j, code);
}

InputSystem::TouchRead InputSystem::ReadTouchSample(std::int64_t& x, std::int64_t& y) {
    std::uint8_t record[16] = {};
    // A record is 16 bytes of little-endian 16-bit fields. Field 0 is zero when nothing touches;
    // fields 1 and 2 are the raw across and down positions.
    const ssize_t n = console::Read(touch, record, sizeof record);
    if (n < 0) return TouchRead::Failed;
    // A short read is no sample.
    if (n != static_cast<ssize_t>(sizeof record)) return TouchRead::Untouched;
    const auto field = [&](int i) { return static_cast<std::int64_t>(record[2 * i] | record[2 * i + 1] << 8); };
    if (field(0) == 0) return TouchRead::Untouched;
    // 64-bit products: the calibration numbers times a raw position overflow 32 bits.
    x = (std::int64_t{calibration.a} * field(1) + calibration.c) >> 16;
    y = (std::int64_t{calibration.e} * field(2) + calibration.f) >> 16;
    return TouchRead::Touched;
}

std::int32_t InputSystem::ReadMouse(MouseState& out) {
    // Until the interval has passed, the previous result is answered unchanged.
    out = lastMouse_;
    const std::uint32_t now = console::GetTicks();
    // Signed difference: a wrapped tick count does not stop the reads.
    if (touchTickSet_ && static_cast<std::int32_t>(now - nextTouchTick_) < 0) return 1;
    // Example: with nextTouchTick_ at 0xFFFFFFF0 and now at 0x10, the difference is +32, so the
    // read goes ahead.
    nextTouchTick_ = now + kTouchIntervalMs;
    touchTickSet_ = true;
    // The buttons start released; dx and dy keep their last values until a touch inside the screen
    // replaces them.
    out.left = out.right = out.middle = out.wheel = 0;
    if (touch < 0) {
        out = MouseState{};
        return 0;
    }
    std::int64_t sx = 0, sy = 0;
    const TouchRead first = ReadTouchSample(sx, sy);
    if (first == TouchRead::Failed) return 0;
    if (first == TouchRead::Untouched) {
        lastMouse_ = out;
        return 1;
    }
    int count = 1;
    // The first sample counts, so up to five more are gathered from at most eight reads; failed
    // and untouched reads are skipped.
    for (int reads = 0; count < kTouchSamplesWanted && reads < kTouchExtraReads; ++reads) {
        std::int64_t x = 0, y = 0;
        if (ReadTouchSample(x, y) != TouchRead::Touched) continue;
        sx += x;
        sy += y;
        ++count;
    }
    // Example: across samples of 100, 101 and 101 sum to 302 with a count of 3. 302 * 65536 / 3 is
    // 6597290, and shifting that by 16 gives 100.
    const std::int64_t x = (sx * 65536 / count) >> 16;
    const std::int64_t y = (sy * 65536 / count) >> 16;
    // Only an average inside the 320 by 240 screen presses the left button and moves the position;
    // outside it, the touch reads as released. dx and dy are measured from the cached position.
    if (x >= 0 && x < 320 && y >= 0 && y <= 239) {
        out.left = 1;
        out.dx = static_cast<std::int16_t>(x - cachedX);
        out.dy = static_cast<std::int16_t>(y - cachedY);
        mouseX = static_cast<std::int32_t>(x);
        mouseY = static_cast<std::int32_t>(y);
        cachedX = static_cast<std::int16_t>(x);
        cachedY = static_cast<std::int16_t>(y);
        cachedWheel = 0;
    }
    lastMouse_ = out;
    return 1;
}

std::uint8_t InputSystem::ScanCodeToChar(std::int32_t code) {
    int c;
    // Backspace and the Enter codes become 8 and 10, and the listed codes become 0. Any other
    // result below 32 is also 0, while codes from 32 up pass through as characters.
    switch (code) {
        case 14: c = 8; break;
        case 28: case 156: c = 10; break;
        case 29: case 42: case 54: case 56: case 58: case 69: case 221: c = 0; break;
        default: c = code; break;
    }
    if (c < 32 && c != 8 && c != 10) c = 0;
    return static_cast<std::uint8_t>(c);
}

std::uint8_t InputSystem::ReadTypedChar() {
    PollKeyboard();
    JoystickRecord j;
    ReadJoystick(j);
    std::uint8_t c = 0;
    // The lowest code that is down and maps to a nonzero character wins.
    for (int code = 0; code < 255 && c == 0; ++code)
        if (KeyDownIn(j, code)) c = ScanCodeToChar(code);
    // L or R held acts as shift for a lower-case letter.
    if (c >= 'a' && c <= 'z' && (j.buttons[JoystickButtons::L] || j.buttons[JoystickButtons::R]))
        c = static_cast<std::uint8_t>(c - 32);
    // A held key answers once.
    if (c == lastTypedChar_) return 0;
    // Storing 0 on release lets the same key answer again on its next press.
    lastTypedChar_ = c;
    return c;
}

}  // namespace corvane
