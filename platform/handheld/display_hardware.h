// The display's mapped hardware and the access helpers its files share.
#pragma once

#include <cstdint>

namespace corvane::display_hw {

struct Hardware {
    volatile std::uint16_t* registers = nullptr;  // 64 KB from physical 0xC0000000
    volatile std::uint32_t* blitter = nullptr;    // 256 bytes from physical 0xE0020000
    std::uint32_t backPhysical = 0x3381000;
    std::uint32_t frontPhysical = 0x3101000;
    std::uint16_t savedClock0904 = 0, savedClock090A = 0;
    bool clocksChanged = false;  // Open changed the clock registers: the restore puts them back
    std::uint16_t* page2 = nullptr;  // mapped once per process
};

Hardware& Hw();

std::uint16_t ReadRegister(std::uint32_t offset);
void WriteRegister(std::uint32_t offset, std::uint16_t value);
void WriteBlitter(std::uint32_t offset, std::uint32_t value);
// Unbounded, as on the console: the blitter always finishes.
void WaitIdle();
// Waits until idle, starts the operation in the words and waits for its end.
void Run();
// The words of the whole-back-page clear.
void WriteClearWords();
// The operation that follows every blitter operation.
void RunClosingOperation();

}  // namespace corvane::display_hw
