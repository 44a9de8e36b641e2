// Storage for the planner's arrays that grow with the map: the cost grid, the per-cell
// table, the node pool, its slot table and the open list's arrays.
//
// A search over a large map touches tens of megabytes (the planner lives for one
// command), and faulting them in one 4 KB page at a time costs more than the search
// itself on a virtual machine. Blocks of 64 KB and more are therefore mapped by the
// planner itself; from 2 MB on they are aligned to 2 MB and offered to the kernel for
// transparent huge pages, so that the pages a search touches come 2 MB at a time. A
// freed block is kept for the next request of the same size and use (at most 16 blocks
// and 128 MB together, the oldest given back first; all of them when the program ends),
// so that the next search over a map of the same size finds its pages already there:
// each array gets back the block it had, with the pages it touched.
// Smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// What a block is for: a kept block serves only a later request of the same use.
enum class BlockUse : std::uint8_t {
    kOther,
    kCostGrid,
    kCellTable,
    kNodePool,
    kOpenSlots,
    kOpenKeys,
    kDequeItems,    // a FixedDeque's elements
    kDequeScratch,  // a FixedDeque's second array
};

// A block of `bytes`, all zero when `zeroed` (else of any content), or null when it
// cannot be had.
void* AllocateLargeBlock(std::size_t bytes, bool zeroed, BlockUse use = BlockUse::kOther);
// Frees a block from AllocateLargeBlock given the same size and use; null does nothing.
void FreeLargeBlock(void* block, std::size_t bytes, BlockUse use = BlockUse::kOther);

// The same for an array of `count` T (trivial types only); null when it cannot be had or
// its size does not fit in a size_t.
template <typename T>
T* AllocateLargeArray(std::uint64_t count, BlockUse use = BlockUse::kOther, bool zeroed = false) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(AllocateLargeBlock(static_cast<std::size_t>(count) * sizeof(T), zeroed, use));
}

template <typename T>
void FreeLargeArray(T* array, std::uint64_t count, BlockUse use = BlockUse::kOther) {
    FreeLargeBlock(array, static_cast<std::size_t>(count) * sizeof(T), use);
}

}  // namespace corvane
