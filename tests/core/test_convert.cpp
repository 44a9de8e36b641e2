// The number-to-integer conversions every command uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/convert.h"
#include "tests/support/runtime_values.h"

namespace corvane {
namespace {

using testing_support::kNaN;
using testing_support::kInf;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Truncates toward zero. Any result outside the int32 range, NaN and either infinity all give
// kMin, so 2147483647.9 stays kMax while 2147483648.0 becomes kMin.
TEST(Convert, TruncToInt32) {
    const std::pair<double, std::int32_t> cases[] = {
        {0.0, 0}, {1.9, 1}, {-1.9, -1}, {2147483647.9, kMax}, {-2147483648.9, kMin},
        {2147483648.0, kMin}, {-2147483649.0, kMin}, {kNaN, kMin}, {kInf, kMin}, {-kInf, kMin}};
    for (auto [in, out] : cases) EXPECT_EQ(TruncToInt32(in), out) << in;
}

// Clamps to the nearer limit instead, and NaN gives 0, so 3e9 is kMax and -kInf is kMin.
TEST(Convert, SaturateToInt32) {
    const std::pair<double, std::int32_t> cases[] = {
        {0.5, 0}, {-7.7, -7}, {3e9, kMax}, {-3e9, kMin}, {kNaN, 0}, {kInf, kMax}, {-kInf, kMin}};
    for (auto [in, out] : cases) EXPECT_EQ(SaturateToInt32(in), out) << in;
}

// Wraps modulo 2^32 into the signed range: 2147483653 is 2^31 + 5, so it gives kMin + 5, and -2^32
// - 1 gives -1. NaN and infinity give 0.
TEST(Convert, WrapToInt32IsModuloTwoToThe32) {
    const std::pair<double, std::int32_t> cases[] = {
        {5.0, 5}, {-5.0, -5}, {2147483648.0, kMin}, {2147483653.0, kMin + 5}, {4294967296.0 + 7.5, 7},
        {-4294967296.0 - 1.0, -1}, {1e20, static_cast<std::int32_t>(static_cast<std::uint32_t>(std::fmod(1e20, 4294967296.0)))},
        {kNaN, 0}, {kInf, 0}};
    for (auto [in, out] : cases) EXPECT_EQ(WrapToInt32(in), out) << in;
}

TEST(Convert, TruncToUint32LowTakesTheLow32BitsOf64) {
    EXPECT_EQ(TruncToUint32Low(0x8000FF), 0x8000FFu);
    EXPECT_EQ(TruncToUint32Low(4294967296.0 + 0x1234), 0x1234u);
    EXPECT_EQ(TruncToUint32Low(-1.0), 0xFFFFFFFFu);
    EXPECT_EQ(TruncToUint32Low(kNaN), 0u);  // INT64_MIN has zero low bits
}

// The second and third arguments bound the result and the fourth answers NaN; 5.9 truncates to 5
// before the range applies.
TEST(Convert, ClampToInt32) {
    EXPECT_EQ(ClampToInt32(5.9, 0, 31, -1), 5);
    EXPECT_EQ(ClampToInt32(99, 0, 31, -1), 31);
    EXPECT_EQ(ClampToInt32(-99, 0, 31, -1), 0);
    EXPECT_EQ(ClampToInt32(kNaN, 0, 31, -1), -1);
}

}  // namespace
}  // namespace corvane
