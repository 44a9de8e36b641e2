#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "path/large_block.h"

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

}  // namespace
