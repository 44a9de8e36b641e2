/*
 * Keeps the one Hardware record in a function-local static and sends every register and blitter
 * access through the console seam with its mapped pointers. A blitter operation starts when 1 is
 * written at offset 0x34 and has finished once bit 0 there reads 0.
 */
#include "platform/handheld/display_hardware.h"

#include "platform/handheld/console/console_seam.h"

namespace corvane::display_hw {

Hardware& Hw() {
    static Hardware hw;
    return hw;
}

std::uint16_t ReadRegister(std::uint32_t offset) { return console::ReadRegister(Hw().registers, offset); }

void WriteRegister(std::uint32_t offset, std::uint16_t value) {
    console::WriteRegister(Hw().registers, offset, value);
}

void WriteBlitter(std::uint32_t offset, std::uint32_t value) { console::WriteBlitter(Hw().blitter, offset, value); }

namespace {

bool Busy() { return (console::ReadBlitter(Hw().blitter, 0x34) & 1u) != 0; }

}  // namespace

void WaitIdle() {
    while (Busy()) {
    }
}

void Run() {
    WaitIdle();
    WriteBlitter(0x34, 1);
    WaitIdle();
}

// Unlike Run, this starts without first waiting for idle, so it follows an operation that has
// already finished, as in Open after Run.
void RunClosingOperation() {
    WriteBlitter(0x00, 0x60);
    WriteBlitter(0x04, 0x3101000);
    WriteBlitter(0x08, 4);
    WriteBlitter(0x0C, 0x120);
    WriteBlitter(0x20, 0x30);
    WriteBlitter(0x24, 0xFFFFFFFF);
    WriteBlitter(0x28, 0xFFFFFFFF);
    WriteBlitter(0x2C, 0x10020);
    WriteBlitter(0x30, 0x7AA);
    WriteBlitter(0x34, 1);
    // The status is read with a short pause between reads.
    while (Busy()) {
        asm volatile("nop\n\tnop\n\tnop\n\tnop");
    }
}

}  // namespace corvane::display_hw
