// Upper memory: the 32 MB of physical memory above the console's Linux, which
// holds every picture the blitter touches. A block allocator hands it out.
#pragma once

#include <cstdint>

namespace corvane {

inline constexpr std::uint32_t UpperPhysicalBase = 0x2000000;
inline constexpr std::uint32_t UpperWindowBytes = 0x2000000;
inline constexpr std::uint32_t UpperBlockBytes = 1024;
inline constexpr std::uint32_t UpperBlockCount = UpperWindowBytes / UpperBlockBytes;

// Loads the mmuhack module, maps the window and resets the table; does nothing
// while the window is mapped.
void InitUpperMemory();
// A run of whole blocks, or null.
void* UpperMalloc(std::uint32_t size);
void* UpperMallocZeroed(std::uint32_t size);
// Frees the run that p starts.
void UpperFree(void* p);
// Length of the run p starts in bytes, 0 inside a run, -1 outside the window.
std::int32_t GetUpperSize(const void* p);
// The physical address of a pointer into the window (the blitter's address).
std::uint32_t UpperPhysicalAddress(const void* p);
void CloseUpperMemory();

// The "/dev/mem" descriptor (-1 when not open) through which the display maps
// its registers and pages.
int UpperMemoryDescriptor();
// Null until the window is mapped.
std::uint8_t* UpperMemoryBase();
// Runs the allocator on a plain block of UpperWindowBytes bytes instead of the
// mapped window (null detaches); the table is reset with its reserved runs.
void UseUpperMemoryBlock(std::uint8_t* block);

}  // namespace corvane
