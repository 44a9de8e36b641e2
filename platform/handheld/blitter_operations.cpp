// The blitter operations on the back page. Each writes its words, runs, and is
// followed by the closing operation.
#include "platform/handheld/console_display.h"
#include "platform/handheld/display_hardware.h"

namespace corvane {

using display_hw::Hw;
using display_hw::WriteBlitter;

namespace {

// The odd-start bit of a control word; the simulator moves the start one pixel on when it is set.
constexpr std::uint32_t OddStart = 0x10;

// Every operation silently does nothing unless both the blitter and the back buffer exist.
bool Ready() { return Hw().blitter != nullptr && TheConsoleDisplay().backBuffer != nullptr; }

void Finish() {
    // Run starts the operation whose words were just written; the closing operation always follows
    // it.
    display_hw::Run();
    display_hw::RunClosingOperation();
}

// Byte address of a pixel; wraps as the 32-bit hardware address does.
std::uint32_t PixelAddress(std::uint32_t base, std::int32_t x, std::int32_t y, std::int32_t pitch) {
    // Two bytes per pixel: with pitch 640, x 3 and y 2 give base + 1286.
    return base + static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(pitch) +
           static_cast<std::uint32_t>(x) * 2u;
}

// The odd flag follows the byte address: with a source pitch that is not a
// multiple of 4, an even x can start at an odd pixel.
std::uint32_t OddFlag(std::uint32_t address) { return (address & 2u) != 0 ? OddStart : 0u; }

// Height in the high 16 bits and width in the low 16: 320 by 240 gives 0xF00140.
std::uint32_t Size(std::int32_t width, std::int32_t height) {
    return static_cast<std::uint32_t>(height) * 65536u + static_cast<std::uint32_t>(width);
}

void WriteCopyWords(std::uint32_t sourcePhysical, std::int32_t sx, std::int32_t sy, std::int32_t sourcePitch,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t op) {
    std::uint32_t dst = PixelAddress(Hw().backPhysical, x, y, DisplayPitchBytes);
    std::uint32_t src = PixelAddress(sourcePhysical, sx, sy, sourcePitch);
    // The address word drops its low 2 bits and the control word's odd flag restores them: address
    // 0x1006 becomes 0x1004 with the flag set.
    WriteBlitter(0x00, 0x20 | OddFlag(dst));
    WriteBlitter(0x04, dst & ~3u);
    WriteBlitter(0x08, DisplayPitchBytes);
    WriteBlitter(0x0C, 0x1A0 | OddFlag(src));
    WriteBlitter(0x10, src & ~3u);
    WriteBlitter(0x14, static_cast<std::uint32_t>(sourcePitch));
    WriteBlitter(0x20, 0);
    WriteBlitter(0x2C, Size(width, height));
    // The simulator takes the low byte of this word as the raster operation and, for a keyed copy,
    // the key from its top 16 bits.
    WriteBlitter(0x30, op);
}

}  // namespace

namespace display_hw {

// Fills the whole 320 by 240 back page, the size word 0xF00140 as Size encodes it, with colour 0
// from the back page's start, so no odd flag is needed.
void WriteClearWords() {
    WriteBlitter(0x00, 0x20);
    WriteBlitter(0x04, Hw().backPhysical);
    WriteBlitter(0x08, DisplayPitchBytes);
    WriteBlitter(0x20, 0x30);
    WriteBlitter(0x24, 0);
    WriteBlitter(0x28, 0);
    // Written as a constant rather than through Size, since the clear always covers the full page.
    WriteBlitter(0x2C, 0xF00140);
    WriteBlitter(0x30, 0x3F0);
}

}  // namespace display_hw

void BlitterClearBackBuffer() {
    if (!Ready()) return;
    display_hw::WriteClearWords();
    Finish();
}

void BlitterFillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t colour) {
    if (!Ready()) return;
    std::uint32_t dst = PixelAddress(Hw().backPhysical, x, y, DisplayPitchBytes);
    WriteBlitter(0x00, 0x20 | OddFlag(dst));
    WriteBlitter(0x04, dst & ~3u);
    WriteBlitter(0x08, DisplayPitchBytes);
    WriteBlitter(0x0C, 0);
    WriteBlitter(0x20, 0x30);
    // The colour goes to both colour words; the simulator's fill reads the one at 0x24.
    WriteBlitter(0x24, colour);
    WriteBlitter(0x28, colour);
    WriteBlitter(0x2C, Size(width, height));
    // Its low byte 0xF0 is the fill operation as the simulator reads it.
    WriteBlitter(0x30, 0x7F0);
    Finish();
}

void BlitterCopy(std::uint32_t sourcePhysical, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourcePitch,
                 std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!Ready()) return;
    // The low byte 0xCC is the plain copy operation to the simulator.
    WriteCopyWords(sourcePhysical, sourceX, sourceY, sourcePitch, x, y, width, height, 0x7CC);
    Finish();
}

void BlitterCopyKeyed(std::uint32_t sourcePhysical, std::int32_t sourceX, std::int32_t sourceY,
                      std::int32_t sourcePitch, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::uint16_t key) {
    if (!Ready()) return;
    // The key fills the top 16 bits and 0x800 marks the copy as keyed: key 0x1234 gives
    // 0x12340FCC.
    WriteCopyWords(sourcePhysical, sourceX, sourceY, sourcePitch, x, y, width, height,
                   static_cast<std::uint32_t>(key) * 65536u + 0xFCC);
    Finish();
}

void WaitBlitterIdle() {
    // Waiting needs only the blitter, not the back buffer that Ready also checks.
    if (Hw().blitter == nullptr) return;
    display_hw::WaitIdle();
    display_hw::RunClosingOperation();
}

}  // namespace corvane
