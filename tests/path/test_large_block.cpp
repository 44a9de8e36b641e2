#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "path/large_block.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Every size, zeroed when asked, writable and readable over its whole size, on both
// sides of the size from which the heap maps blocks on their own.
TEST(LargeBlock, ArraysAreWholeAndZeroedWhenAsked) {
    const std::size_t sizes[] = {0, 1, 4096, 4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 5 * kMiB + 12345};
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
            corvane::FreeLargeArray(block);
        }
    }
    corvane::FreeLargeArray<unsigned char>(nullptr);  // nothing to free
}

TEST(LargeBlock, SizesThatCannotBeHadGiveNull) {
    EXPECT_EQ(corvane::AllocateLargeArray<std::uint64_t>(UINT64_MAX / 4), nullptr);  // bytes overflow
    EXPECT_EQ(corvane::AllocateLargeArray<unsigned char>(SIZE_MAX - 1024), nullptr);
}

}  // namespace
