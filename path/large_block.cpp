#include "path/large_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace corvane {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes < kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
    // aligned_alloc wants a multiple of the alignment.
    if (bytes > SIZE_MAX - (kHugePage - 1)) return nullptr;
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
    // Only a hint: without huge pages the block works the same, one small page at a time.
    if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block) { std::free(block); }

}  // namespace corvane
