// Storage for the planner's arrays that grow with the map: the cost grid, the per-cell
// table, the node pool, its slot table and the open list's arrays. Small ones come from
// the heap, where a later search over a map of the same size finds their pages already
// in memory. Large ones get mappings of their own, given back whole when freed, laid on
// 2 MB boundaries so that the kernel can back them with huge pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace corvane {

// Arrays of this size and more get a mapping of their own (2 MB aligned, its size
// rounded up to whole 2 MB pages) offered for huge pages. A search reads them all over:
// one huge page costs about as much to fault in as a dozen small ones, and with small
// pages a search over a large map spends much of its time on faults and address
// translation. Below this a search touches too few pages for a huge page to pay.
inline constexpr std::size_t kHugePageArrayBytes = std::size_t{512} << 10;

// A block of `bytes` from the heap or, from kHugePageArrayBytes on, a huge-page
// mapping; zero-filled when `zeroed`. Null when it cannot be had.
void* AllocateLargeBlock(std::size_t bytes, bool zeroed);
// Frees a block of AllocateLargeBlock; `bytes` must be the size it was asked with.
void FreeLargeBlock(void* block, std::size_t bytes);

// Makes the pages of bytes [from, to) of a block of `blockBytes` from AllocateLargeBlock
// ready for writing in one system call, where writing into them would take one page
// fault each. Only for a block on the heap: a huge-page block comes in whole at its
// first write anyway. The contents stay as they are; where the system cannot do it,
// nothing happens and the pages come in as they are written.
void PrepareLargeBlockPages(void* block, std::size_t blockBytes, std::size_t from, std::size_t to);
// True when every page of bytes [from, to) of such a block is in memory already (as
// where an earlier search's pages were given back to the heap and handed out again).
bool LargeBlockPagesInMemory(const void* block, std::size_t blockBytes, std::size_t from, std::size_t to);

// An array of `count` T (trivial types only), all zero when `zeroed`; null when it
// cannot be had or its size is beyond what the heap takes (PTRDIFF_MAX bytes; asked
// here, since a sanitizer's heap ends the program instead of answering null).
template <typename T>
T* AllocateLargeArray(std::uint64_t count, bool zeroed = false) {
    if (count > PTRDIFF_MAX / sizeof(T)) return nullptr;
    const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
    return static_cast<T*>(AllocateLargeBlock(n * sizeof(T), zeroed));
}

// Frees an array from AllocateLargeArray of the same `count`; null does nothing.
template <typename T>
void FreeLargeArray(T* array, std::uint64_t count) {
    if (array == nullptr) return;
    const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
    FreeLargeBlock(array, n * sizeof(T));
}

}  // namespace corvane
