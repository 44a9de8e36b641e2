#include "path/large_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace corvane {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateLargeBlock(std::size_t bytes, bool zeroed) {
    if (bytes < kHugePage) {
        if (bytes == 0) bytes = 1;
        return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    // One huge page more than needed, then the unaligned head and the tail cut off.
    const std::size_t size = Rounded(bytes);
    void* const mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::size_t tail = kHugePage - (aligned - start);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only a hint: without huge pages the block works the same, one small page at a time.
    // Fresh mappings read as zero, so `zeroed` costs nothing here.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    if (bytes < kHugePage)
        std::free(block);
    else
        munmap(block, Rounded(bytes));
}

}  // namespace corvane
