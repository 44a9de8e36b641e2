// A fresh simulated console per test, with "/dev/mem" open and the register
// and blitter blocks mapped.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/console_sim.h"

namespace corvane::console_test {

namespace console = corvane::console;

// Each test gets a console reset to its start state, with no window and a scripted clock,
// "/dev/mem" open, and both blocks mapped through it; the access log is emptied last, so it holds
// only the test's own accesses.
class SimTest : public testing::Test {
protected:
    int mem = -1;
    // Registers are 16-bit words over 0x10000 bytes mapped at physical 0xC0000000.
    volatile std::uint16_t* regs = nullptr;
    // Blitter words are 32 bits wide, over 0x100 bytes mapped at physical 0xE0020000.
    volatile std::uint32_t* blit = nullptr;

    void SetUp() override {
        // Reset comes before the configuration and the open, or they would be lost or act on the
        // previous test's console.
        console::Reset();
        console::SetAccessLogging(true);  // these tests read the access log
        console::Config().window = false;
        console::Config().scriptedClock = true;
        mem = console::Open("/dev/mem", O_RDWR);
        ASSERT_GE(mem, 0);
        regs = static_cast<volatile std::uint16_t*>(console::MapPhysical(mem, 0xC0000000, 0x10000));
        blit = static_cast<volatile std::uint32_t*>(console::MapPhysical(mem, 0xE0020000, 0x100));
        ASSERT_NE(regs, nullptr);
        ASSERT_NE(blit, nullptr);
        console::ClearAccessLog();
    }

    std::uint16_t* Pixels(std::uint32_t physical, std::uint32_t count) {
        // Each pixel is two bytes, so 10 pixels ask for 20 bytes of physical memory.
        return reinterpret_cast<std::uint16_t*>(console::PhysicalPointer(physical, count * 2));
    }

    // Writes the words of one operation and runs it.
    void Blit(std::uint32_t control, std::uint32_t dst, std::uint32_t dstPitch, std::uint32_t srcControl,
              std::uint32_t src, std::uint32_t srcPitch, std::uint32_t colour, std::uint32_t size,
              std::uint32_t op) {
        console::WriteBlitter(blit, 0x00, control);
        console::WriteBlitter(blit, 0x04, dst);
        console::WriteBlitter(blit, 0x08, dstPitch);
        console::WriteBlitter(blit, 0x0C, srcControl);
        console::WriteBlitter(blit, 0x10, src);
        console::WriteBlitter(blit, 0x14, srcPitch);
        console::WriteBlitter(blit, 0x24, colour);
        console::WriteBlitter(blit, 0x2C, size);
        console::WriteBlitter(blit, 0x30, op);
        // The word at 0x34 starts the operation, so it is written after every other word is in
        // place.
        console::WriteBlitter(blit, 0x34, 1);
    }
};

}  // namespace corvane::console_test
