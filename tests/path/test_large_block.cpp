#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "path/large_block.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Every size, zeroed when asked, writable and readable over its whole size, on both
// sides of the size from which arrays get huge-page mappings and of the one from which
// the heap maps blocks on its own; each freed with its size.
TEST(LargeBlock, ArraysAreWholeAndZeroedWhenAsked) {
    constexpr std::size_t kHuge = corvane::kHugePageArrayBytes;
    const std::size_t sizes[] = {0,        1,        4096,        kHuge - 1,   kHuge,        kHuge + 1,
                                 2 * kMiB, 4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 5 * kMiB + 12345};
    for (const std::size_t size : sizes) {
        for (const bool zeroed : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << " zeroed " << zeroed);
            unsigned char* block = corvane::AllocateLargeArray<unsigned char>(size, zeroed);
            ASSERT_NE(block, nullptr);
            if (zeroed) {
                std::size_t nonZero = 0;
                for (std::size_t i = 0; i < size; ++i) nonZero += block[i] != 0;
                EXPECT_EQ(nonZero, 0u);
            }
            for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < size; ++i) wrong += block[i] != static_cast<unsigned char>(i * 7 + 1);
            EXPECT_EQ(wrong, 0u);
            corvane::FreeLargeArray(block, size);
        }
    }
    corvane::FreeLargeArray<unsigned char>(nullptr, 0);  // nothing to free
}

// Large arrays start on a huge-page boundary (on the heap they sat anywhere, and a 2 MB
// node pool then held no whole huge page), and their last byte is theirs.
TEST(LargeBlock, LargeArraysLieOnHugePageBoundaries) {
    constexpr std::uintptr_t kHugePage = 2 * kMiB;
    for (const std::size_t size : {corvane::kHugePageArrayBytes, 2 * kMiB, 3 * kMiB + 5}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 3; ++i) blocks.push_back(corvane::AllocateLargeArray<unsigned char>(size));
        for (unsigned char* block : blocks) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
            block[0] = 1;
            block[size - 1] = 2;
        }
        for (unsigned char* block : blocks) corvane::FreeLargeArray(block, size);
    }
}

// How many pages of [block, block + bytes) are in memory.
std::size_t PagesInMemory(const void* block, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const std::size_t span = reinterpret_cast<std::uintptr_t>(block) + bytes - first;
    std::vector<unsigned char> in((span + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), span, in.data()) != 0) return 0;
    std::size_t count = 0;
    for (const unsigned char c : in) count += c & 1;
    return count;
}

// Readying a heap block's pages keeps every byte; afterwards the block counts as in
// memory. A huge-page block is left alone:
// readying one page of it would bring in the whole 2 MB.
TEST(LargeBlock, ReadyingPagesKeepsTheirBytesAndLeavesHugePageBlocksAlone) {
    constexpr std::size_t kSize = 64 * 1024;
    unsigned char* block = corvane::AllocateLargeArray<unsigned char>(kSize);
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < 1000; ++i) block[i] = static_cast<unsigned char>(i * 3);
    for (std::size_t i = kSize - 1000; i < kSize; ++i) block[i] = static_cast<unsigned char>(i * 5);
    corvane::PrepareLargeBlockPages(block, kSize, 0, kSize);
    EXPECT_TRUE(corvane::LargeBlockPagesInMemory(block, kSize, 0, kSize));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < 1000; ++i) wrong += block[i] != static_cast<unsigned char>(i * 3);
    for (std::size_t i = kSize - 1000; i < kSize; ++i) wrong += block[i] != static_cast<unsigned char>(i * 5);
    EXPECT_EQ(wrong, 0u);
    corvane::FreeLargeArray(block, kSize);

    constexpr std::size_t kHuge = 2 * kMiB;
    unsigned char* huge = corvane::AllocateLargeArray<unsigned char>(kHuge);
    ASSERT_NE(huge, nullptr);
    corvane::PrepareLargeBlockPages(huge, kHuge, 0, 4096);
    EXPECT_EQ(PagesInMemory(huge, kHuge), 0u);
    EXPECT_FALSE(corvane::LargeBlockPagesInMemory(huge, kHuge, 0, 4096));
    corvane::FreeLargeArray(huge, kHuge);
}

// A fresh mapping of the heap's size class has no page in memory until it is written.
TEST(LargeBlock, PagesNeverWrittenAreNotInMemory) {
    constexpr std::size_t kSize = 256 * 1024;
    void* raw = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    EXPECT_FALSE(corvane::LargeBlockPagesInMemory(raw, kSize, 0, 8192));
    static_cast<unsigned char*>(raw)[0] = 1;
    EXPECT_TRUE(corvane::LargeBlockPagesInMemory(raw, kSize, 0, 4096));
    EXPECT_FALSE(corvane::LargeBlockPagesInMemory(raw, kSize, 0, 8192));
    corvane::PrepareLargeBlockPages(raw, kSize, 4096, 8192);
    EXPECT_TRUE(corvane::LargeBlockPagesInMemory(raw, kSize, 0, 8192));
    EXPECT_EQ(PagesInMemory(raw, kSize), 2u);
    munmap(raw, kSize);
}

TEST(LargeBlock, SizesThatCannotBeHadGiveNull) {
    EXPECT_EQ(corvane::AllocateLargeArray<std::uint64_t>(UINT64_MAX / 4), nullptr);  // bytes overflow
    EXPECT_EQ(corvane::AllocateLargeArray<unsigned char>(SIZE_MAX - 1024), nullptr);
}

}  // namespace
