#include "path/large_block.h"

#include <sys/mman.h>

namespace corvane {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// A mapping of `bytes` (whole huge pages) starting on a huge-page boundary: one huge
// page more is asked for and the unaligned ends are given back.
void* MapAligned(std::size_t bytes) {
    const std::size_t asked = bytes + kHugePage;
    if (asked < bytes) return nullptr;
    void* const raw = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = start + asked - (aligned + bytes);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* const block = reinterpret_cast<void*>(aligned);
    // Only a hint: without huge pages the block works the same.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes, bool zeroed) {
    if (bytes > PTRDIFF_MAX) return nullptr;
    // A fresh mapping reads as zeros already.
    if (bytes >= kHugePageArrayBytes) return MapAligned(MappedBytes(bytes));
    return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

void FreeLargeBlock(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    if (bytes >= kHugePageArrayBytes)
        munmap(block, MappedBytes(bytes));
    else
        std::free(block);
}

}  // namespace corvane
