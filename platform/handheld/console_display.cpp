/*
 * Drives the handheld display. Open maps the registers, the blitter and two pixel pages, sets the
 * clocks and the shown page, clears with the blitter and hands the back page and a depth buffer to
 * FixedGL. Flip and FlipFramebuffers then swap the pages through the shared Hardware record. The
 * statically built display registers the clock restore with atexit.
 */
#include "platform/handheld/console_display.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/display_hardware.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/upper_memory.h"

namespace corvane {

using display_hw::Hw;
using display_hw::ReadRegister;
using display_hw::WriteBlitter;
using display_hw::WriteRegister;

namespace {

// One page in bytes: 320 x 240 pixels of 2 bytes each, 153,600 in all.
constexpr std::uint32_t PageBytes = 320 * 240 * 2;

struct StaticDisplay {
    ConsoleDisplay display;
    StaticDisplay() {
        display.pixelWriter = StorePixelPlain;
        // Registered during static construction, so the restore runs at normal exit even when Open
        // was never called; it then writes no register.
        std::atexit(RestoreConsoleHardware);
    }
};
StaticDisplay gDisplay;

// Steps 1 to 4 of a flip: exchange the pages, then show the new front page
// at the start of a vertical blank.
void ExchangeAndShow(ConsoleDisplay& d) {
    display_hw::Hardware& hw = Hw();
    std::swap(hw.backPhysical, hw.frontPhysical);
    std::swap(d.backBuffer, d.frontBuffer);
    display_hw::WaitIdle();
    // Waiting for the bit to clear and then to set catches a fresh rising edge, not a level that
    // was already high.
    while ((ReadRegister(0x1182) & 0x10) != 0) {
    }
    while ((ReadRegister(0x1182) & 0x10) == 0) {
    }
    // The front address goes out in two 16-bit halves: DisplayPage2, 0x3381000, is written as
    // 0x1000, then 0x0338.
    WriteRegister(0x2912, static_cast<std::uint16_t>(hw.frontPhysical & 0xFFFF));
    WriteRegister(0x2914, static_cast<std::uint16_t>(hw.frontPhysical >> 16));
}

bool HardwareMapped(const ConsoleDisplay& d) {
    // A failed or unfinished Open leaves at least one of these null, and Close nulls backBuffer,
    // so the flips then do nothing.
    return d.backBuffer != nullptr && d.frontBuffer != nullptr && Hw().registers != nullptr &&
           Hw().blitter != nullptr;
}

}  // namespace

ConsoleDisplay& TheConsoleDisplay() { return gDisplay.display; }

bool ConsoleDisplay::Open(std::int32_t newMode, std::int32_t newWidth, std::int32_t newHeight,
                          std::int32_t newRotated) {
    display_hw::Hardware& hw = Hw();
    InitUpperMemory();
    Close();
    mode = newMode;
    rotated = static_cast<std::uint8_t>(newRotated);
    // The pages hold 320 x 240 pixels: a larger screen would draw past them.
    if (newWidth <= 0 || newHeight <= 0 || newWidth > 320 || newHeight > 240) {
        std::printf("Display size %dx%d not supported\n", newWidth, newHeight);
        // An unsupported size makes pixelCount 0, so Open returns false below before mapping
        // anything.
        newWidth = newHeight = 0;
    }
    width = newWidth;
    height = newHeight;
    pixelCount = width * height;
    viewportX = 0;
    viewportY = 0;
    viewportWidth = width;
    viewportHeight = height;
    frontBuffer = nullptr;
    int fd = UpperMemoryDescriptor();
    if (fd < 0 || pixelCount == 0) return false;

    hw.registers = static_cast<volatile std::uint16_t*>(console::MapPhysical(fd, 0xC0000000, 0x10000));
    hw.blitter = static_cast<volatile std::uint32_t*>(console::MapPhysical(fd, 0xE0020000, 0x100));
    if (hw.registers == nullptr || hw.blitter == nullptr) {
        std::puts("Cannot map the display hardware");
        return false;
    }
    std::printf("Got blitter at: %p\n", static_cast<void*>(const_cast<std::uint32_t*>(hw.blitter)));

    // The clock values are saved only on the first Open per process, so a later Open cannot save
    // the values an earlier one wrote.
    if (!hw.clocksChanged) {
        hw.savedClock0904 = ReadRegister(0x0904);
        hw.savedClock090A = ReadRegister(0x090A);
        hw.clocksChanged = true;
    }
    WriteRegister(0x090A, 0xFFFF);
    WriteRegister(0x0904, static_cast<std::uint16_t>(ReadRegister(0x0904) | 0x400));

    auto* page1 = static_cast<std::uint16_t*>(console::MapPhysical(fd, DisplayPage1, PageBytes));
    if (hw.page2 == nullptr) hw.page2 = static_cast<std::uint16_t*>(console::MapPhysical(fd, DisplayPage2, PageBytes));
    if (page1 == nullptr || hw.page2 == nullptr) {
        std::puts("Cannot map the display pages");
        return false;
    }
    frontBuffer = page1;

    WriteRegister(0x0910, 0x5904);
    // The halves 0x1000 and 0x0310 make up DisplayPage1, so page 1 is shown after Open, matching
    // frontPhysical below.
    WriteRegister(0x2912, 0x1000);
    WriteRegister(0x290E, ReadRegister(0x2912));
    WriteRegister(0x2914, 0x0310);
    WriteRegister(0x2910, ReadRegister(0x2914));
    hw.backPhysical = DisplayPage2;
    hw.frontPhysical = DisplayPage1;

    // Blitter start-up: a no-operation, the first clear, the closing operation.
    WriteBlitter(0x00, 0x60);
    WriteBlitter(0x04, 0x3101000);
    WriteBlitter(0x0C, 0x100);
    WriteBlitter(0x20, 0);
    WriteBlitter(0x2C, 0x10008);
    WriteBlitter(0x30, 0x3AA);
    display_hw::Run();
    display_hw::WriteClearWords();
    display_hw::Run();
    display_hw::RunClosingOperation();
    backBuffer = hw.page2;
    std::printf("BackBuffer is %p (virtual)\n", static_cast<void*>(backBuffer));

    depthBuffer = static_cast<std::uint16_t*>(UpperMalloc(static_cast<std::uint32_t>(pixelCount) * 2));
    FixedGL::InitContext(backBuffer, depthBuffer, width, height);
    return true;
}

void ConsoleDisplay::Flip() {
    if (!HardwareMapped(*this)) return;
    ExchangeAndShow(*this);
    // FixedGL now renders into the page just hidden, and any alpha mode falls back to the plain
    // store.
    FixedGL::SetRenderBuffers(backBuffer, depthBuffer);
    pixelWriter = StorePixelPlain;
    alpha = 0;
}

void FlipFramebuffers() {
    ConsoleDisplay& d = TheConsoleDisplay();
    if (HardwareMapped(d)) ExchangeAndShow(d);
}

void ShowFirstFramebuffer() {
    if (Hw().frontPhysical != DisplayPage1) FlipFramebuffers();
}

void ConsoleDisplay::SetAlphaMode(std::int32_t value) {
    // Only the low 16 bits count, taken as signed, so 0x10005 gives 5. Then -256 or less becomes
    // -255 and 255 or more becomes 255, so 300 selects StorePixelAdd at 255.
    std::int32_t a = static_cast<std::int16_t>(value);
    alpha = a <= -256 ? -255 : (a >= 255 ? 255 : a);
    pixelWriter = alpha == 0 ? StorePixelPlain : (alpha > 0 ? StorePixelAdd : StorePixelBlend);
}

void ConsoleDisplay::GetSize(std::int32_t& outWidth, std::int32_t& outHeight) const {
    // With rotated set, which is the default, a 320 x 240 display reports 240 x 320.
    outWidth = rotated != 0 ? height : width;
    outHeight = rotated != 0 ? width : height;
}

void ConsoleDisplay::Close() {
    if (deviceDescriptor != 0) console::Close(deviceDescriptor);
    deviceDescriptor = 0;
    backBuffer = nullptr;
    if (depthBuffer != nullptr) UpperFree(depthBuffer);
    depthBuffer = nullptr;
}

void SetCpuClock(std::uint32_t mhz) {
    if (Hw().registers == nullptr) return;
    // Example: 200 MHz gives 600,000,000 / 7,372,800 = 81, and 81 - 8 = 73 = 0x49 goes in the high
    // byte, so 0x4904 is written. The product fits 32 bits only up to 1431 MHz.
    std::uint32_t m = mhz * 3000000u / 7372800u;
    WriteRegister(0x0910, static_cast<std::uint16_t>(((m - 8) & 0xFF) << 8 | 0x04));
}

void RestoreConsoleHardware() {
    display_hw::Hardware& hw = Hw();
    TheConsoleDisplay().Close();
    std::fputs("Cleaning up...", stdout);
    std::fflush(stdout);
    // Only what Open mapped and changed is touched.
    if (hw.registers != nullptr && hw.clocksChanged) {
        WriteRegister(0x0904, hw.savedClock0904);
        WriteRegister(0x090A, hw.savedClock090A);
    }
    if (hw.blitter != nullptr) display_hw::WaitIdle();
    if (hw.registers != nullptr && hw.clocksChanged) WriteRegister(0x0910, 0x4904);
    // Cleared so that a second call writes no clock register.
    hw.clocksChanged = false;
    CloseUpperMemory();
}

}  // namespace corvane
