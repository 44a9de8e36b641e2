#include "path/large_block.h"

#include <sys/mman.h>
#include <unistd.h>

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

namespace {

// The whole pages around bytes [from, to) of a heap block; false for none (or for a
// block that is not on the heap). The pages the range shares with its neighbours on
// the heap are theirs to write as well, and neither call below changes a byte.
bool HeapPagesAround(const void* block, std::size_t blockBytes, std::size_t from, std::size_t to,
                     std::uintptr_t& first, std::size_t& bytes) {
    if (block == nullptr || blockBytes >= kHugePageArrayBytes || from >= to || to > blockBytes) return false;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    first = (start + from) & ~(page - 1);
    bytes = ((start + to + page - 1) & ~(page - 1)) - first;
    return true;
}

}  // namespace

void PrepareLargeBlockPages(void* block, std::size_t blockBytes, std::size_t from, std::size_t to) {
    std::uintptr_t first;
    std::size_t bytes;
    if (HeapPagesAround(block, blockBytes, from, to, first, bytes))
        madvise(reinterpret_cast<void*>(first), bytes, MADV_POPULATE_WRITE);
}

bool LargeBlockPagesInMemory(const void* block, std::size_t blockBytes, std::size_t from, std::size_t to) {
    std::uintptr_t first;
    std::size_t bytes;
    if (!HeapPagesAround(block, blockBytes, from, to, first, bytes)) return false;
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A heap block is below kHugePageArrayBytes: this many pages, and one more at each end.
    unsigned char resident[kHugePageArrayBytes / 4096 + 2];
    if (bytes / page > sizeof resident) return false;
    if (mincore(reinterpret_cast<void*>(first), bytes, resident) != 0) return false;
    for (std::size_t i = 0; i < bytes / page; ++i)
        if ((resident[i] & 1) == 0) return false;
    return true;
}

void FreeLargeBlock(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    if (bytes >= kHugePageArrayBytes)
        munmap(block, MappedBytes(bytes));
    else
        std::free(block);
}

}  // namespace corvane
