#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "path/large_block.h"
#include "tests/path/reference_search.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Every size on both sides of the 2 MB line: zeroed when asked, writable and readable
// over its whole size (a mapping cut one page short would fault), and given back by size.
TEST(LargeBlock, BlocksOnBothSidesOfTwoMegabytesAreWholeAndZeroed) {
    const std::size_t sizes[] = {0, 1, 4096, 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 5 * kMiB + 12345};
    for (const std::size_t size : sizes) {
        for (const bool zeroed : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << " zeroed " << zeroed);
            auto* block = static_cast<unsigned char*>(corvane::AllocateLargeBlock(size, zeroed));
            ASSERT_NE(block, nullptr);
            if (size >= 2 * kMiB) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u);
            }
            if (zeroed) {
                std::size_t nonZero = 0;
                for (std::size_t i = 0; i < size; ++i) nonZero += block[i] != 0;
                EXPECT_EQ(nonZero, 0u);
            }
            for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < size; ++i) wrong += block[i] != static_cast<unsigned char>(i * 7 + 1);
            EXPECT_EQ(wrong, 0u);
            corvane::FreeLargeBlock(block, size);
        }
    }
    corvane::FreeLargeBlock(nullptr, 5 * kMiB);  // nothing to free
}

TEST(LargeBlock, SizesThatCannotBeHadGiveNull) {
    EXPECT_EQ(corvane::AllocateLargeArray<std::uint64_t>(UINT64_MAX / 4), nullptr);  // bytes overflow
    EXPECT_EQ(corvane::AllocateLargeBlock(SIZE_MAX - 1024, false), nullptr);
}

// Resident bytes of this process.
std::size_t Resident() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A freed block serves the next request of its size with its pages still in memory,
// cleared when the request asks for zeros, on both sides of the 2 MB line.
TEST(LargeBlock, AFreedBlockServesTheNextRequestOfItsSize) {
    for (const std::size_t size : {kMiB, 3 * kMiB + 5}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(corvane::AllocateLargeBlock(size, false));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, size);
        corvane::FreeLargeBlock(block, size);

        block = static_cast<unsigned char*>(corvane::AllocateLargeBlock(size, true));
        ASSERT_NE(block, nullptr);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < size; ++i) nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        corvane::FreeLargeBlock(block, size);

        const long before = path_test::MinorFaults();
        block = static_cast<unsigned char*>(corvane::AllocateLargeBlock(size, false));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, size);
        EXPECT_LE(path_test::MinorFaults() - before, 1);  // every page, or huge page, when mapped afresh
        corvane::FreeLargeBlock(block, size);
    }
}

// However many blocks are freed, what is kept for later stays within 128 MB.
TEST(LargeBlock, KeptBlocksStayBounded) {
    const std::size_t size = 8 * kMiB;
    const std::size_t start = Resident();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 40; ++i) {
        auto* block = static_cast<unsigned char*>(corvane::AllocateLargeBlock(size, false));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, size);
        blocks.push_back(block);
    }
    const std::size_t allocated = Resident();
    EXPECT_GE(allocated, start + 40 * size - 16 * kMiB);
    for (unsigned char* block : blocks) corvane::FreeLargeBlock(block, size);
    // Measured as what freeing gave back: a sanitizer's shadow of the blocks stays resident.
    EXPECT_GE(allocated - Resident(), 40 * size - 128 * kMiB - 16 * kMiB);
}

}  // namespace
