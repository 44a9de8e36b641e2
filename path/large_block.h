// Storage for the planner's arrays that grow with the map: the cost grid, the per-cell
// table, the node pool, its slot table and the open list's arrays. They come from the
// heap; the program's allocation policy (core/allocation_policy.cpp) maps the large
// ones on their own, so that a search over a large map touches only the pages it uses
// and gives them all back when the planner goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace corvane {

// Offers the whole 2 MB pages inside a block of `bytes` to the kernel as huge pages: a
// search reads these arrays all over, and with small pages it spends much of its time
// on address translation. Only a hint; without huge pages the block works the same.
void AdviseHugePages(void* block, std::size_t bytes);

// An array of `count` T (trivial types only), all zero when `zeroed`; null when it
// cannot be had or its size is beyond what the heap takes (PTRDIFF_MAX bytes; asked
// here, since a sanitizer's heap ends the program instead of answering null).
template <typename T>
T* AllocateLargeArray(std::uint64_t count, bool zeroed = false) {
    if (count > PTRDIFF_MAX / sizeof(T)) return nullptr;
    const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
    void* const block = zeroed ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
    if (block != nullptr) AdviseHugePages(block, n * sizeof(T));
    return static_cast<T*>(block);
}

// Frees an array from AllocateLargeArray; null does nothing.
template <typename T>
void FreeLargeArray(T* array) {
    std::free(array);
}

}  // namespace corvane
