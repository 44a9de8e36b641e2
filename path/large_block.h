// Storage for the planner's arrays that grow with the map: the cost grid, the per-cell
// table, the node pool and its slot table.
//
// A search over a large map touches tens of megabytes that are new to the process on
// every call (the planner lives for one command), and faulting them in one 4 KB page at
// a time costs more than the search itself on a virtual machine. Blocks of 2 MB and more
// are therefore mapped afresh, aligned to 2 MB and offered to the kernel for transparent
// huge pages, so that the pages a search touches come 2 MB at a time. Pages nobody
// touches are never faulted in, so a search that reaches few cells pays for few pages.
// Smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// A block of `bytes`, all zero when `zeroed`, or null when it cannot be had.
void* AllocateLargeBlock(std::size_t bytes, bool zeroed);
// Frees a block from AllocateLargeBlock given the same size; null does nothing.
void FreeLargeBlock(void* block, std::size_t bytes);

// The same for an array of `count` T (trivial types only); null when it cannot be had or
// its size does not fit in a size_t.
template <typename T>
T* AllocateLargeArray(std::uint64_t count, bool zeroed = false) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(AllocateLargeBlock(static_cast<std::size_t>(count) * sizeof(T), zeroed));
}

template <typename T>
void FreeLargeArray(T* array, std::uint64_t count) {
    FreeLargeBlock(array, static_cast<std::size_t>(count) * sizeof(T));
}

}  // namespace corvane
