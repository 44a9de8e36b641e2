// Storage for the planner's arrays that grow with the map (the cost grid, the per-cell
// table and the node pool).
//
// A search over a large map touches tens of megabytes that the allocator maps afresh for
// each planner and gives back when it is destroyed; faulting that in one 4 KB page at a
// time costs more than the search itself on a virtual machine. Blocks of 2 MB and more
// are therefore aligned to 2 MB and offered to the kernel for transparent huge pages, so
// that the pages a search touches come in 2 MB at a time. Pages nobody touches are never
// faulted in, so a search that reaches few cells pays for few pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// A block of `bytes` (uninitialised), or null when it cannot be had.
void* AllocateLargeBlock(std::size_t bytes);
// Frees a block from AllocateLargeBlock; null does nothing.
void FreeLargeBlock(void* block);

// An array of `count` T (trivial types only, uninitialised), or null when it cannot be had
// or its size does not fit in a size_t.
template <typename T>
T* AllocateLargeArray(std::uint64_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(AllocateLargeBlock(static_cast<std::size_t>(count) * sizeof(T)));
}

}  // namespace corvane
