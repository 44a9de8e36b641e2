#include "path/large_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace corvane {

namespace {

constexpr std::size_t kPage = std::size_t{4} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from this size on are mapped by us and kept for the next request of their
// size; smaller ones come from the heap, which keeps them anyway.
constexpr std::size_t kMappedFrom = std::size_t{64} << 10;
// What the kept blocks may hold together, and how many there may be: enough for every
// array of a search over a 1024 x 1024 map (about 80 MB).
constexpr std::size_t kKeptBytes = std::size_t{128} << 20;
constexpr std::size_t kKeptBlocks = 16;

// The size a block of `bytes` is mapped at: whole huge pages from 2 MB on, else whole pages.
std::size_t Mapped(std::size_t bytes) {
    const std::size_t unit = bytes >= kHugePage ? kHugePage : kPage;
    return (bytes + unit - 1) & ~(unit - 1);
}

// Freed blocks kept for the next request of the same mapped size, oldest first. Plain
// data, so that it stays usable after KeptBlocksAtExit has run (a block freed by a
// later destructor is then unmapped at once).
struct KeptBlocks {
    std::mutex lock;
    void* block[kKeptBlocks];
    std::size_t size[kKeptBlocks];
    BlockUse use[kKeptBlocks];
    std::size_t count;
    std::size_t bytes;
    bool closed;

    // Takes a kept block of this mapped size and use, newest first; null when there is none.
    void* Take(std::size_t mapped, BlockUse blockUse) {
        const std::lock_guard<std::mutex> hold(lock);
        for (std::size_t i = count; i-- > 0;) {
            if (size[i] != mapped || use[i] != blockUse) continue;
            void* const found = block[i];
            Remove(i);
            return found;
        }
        return nullptr;
    }

    // Keeps the block, dropping the oldest ones to make room; false when it is not kept.
    bool Keep(void* b, std::size_t mapped, BlockUse blockUse) {
        void* dropped[kKeptBlocks];
        std::size_t droppedSize[kKeptBlocks];
        std::size_t drops = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (closed || mapped > kKeptBytes) return false;
            while (count == kKeptBlocks || bytes + mapped > kKeptBytes) {
                dropped[drops] = block[0];
                droppedSize[drops++] = size[0];
                Remove(0);
            }
            block[count] = b;
            use[count] = blockUse;
            size[count++] = mapped;
            bytes += mapped;
        }
        for (std::size_t i = 0; i < drops; ++i) munmap(dropped[i], droppedSize[i]);
        return true;
    }

    void Remove(std::size_t i) {
        bytes -= size[i];
        for (std::size_t k = i + 1; k < count; ++k) {
            block[k - 1] = block[k];
            size[k - 1] = size[k];
            use[k - 1] = use[k];
        }
        --count;
    }

    void Close() {
        const std::lock_guard<std::mutex> hold(lock);
        closed = true;
        while (count > 0) {
            munmap(block[count - 1], size[count - 1]);
            Remove(count - 1);
        }
    }
};

constinit KeptBlocks kept{};

// Gives the kept blocks back when the program ends.
struct KeptBlocksAtExit {
    ~KeptBlocksAtExit() { kept.Close(); }
} keptBlocksAtExit;

void* MapBlock(std::size_t mapped) {
    if (mapped < kHugePage) {
        void* const block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    // One huge page more than needed, then the unaligned head and the tail cut off.
    void* const block = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(block, aligned - start);
    const std::size_t tail = kHugePage - (aligned - start);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    // Only a hint: without huge pages the block works the same, one small page at a time.
    madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes, bool zeroed, BlockUse use) {
    if (bytes < kMappedFrom) {
        if (bytes == 0) bytes = 1;
        return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    const std::size_t mapped = Mapped(bytes);
    if (void* const block = kept.Take(mapped, use)) {
        if (zeroed) std::memset(block, 0, bytes);
        return block;
    }
    // Fresh mappings read as zero, so `zeroed` costs nothing here.
    return MapBlock(mapped);
}

void FreeLargeBlock(void* block, std::size_t bytes, BlockUse use) {
    if (block == nullptr) return;
    if (bytes < kMappedFrom) {
        std::free(block);
        return;
    }
    const std::size_t mapped = Mapped(bytes);
    if (!kept.Keep(block, mapped, use)) munmap(block, mapped);
}

}  // namespace corvane
