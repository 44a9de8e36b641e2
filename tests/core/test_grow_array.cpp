/*
 * Checks GrowArray's reservation and growth: a request below the capacity keeps the block,
 * otherwise the new capacity is initialCapacity when that covers the request, or else the next
 * multiple of growthStep above it. The tests set the public fields growthStep, initialCapacity and
 * count directly and inspect data and capacity, covering exact reservation, appends, copies, Clear
 * and the abnormal end when no 32-bit capacity fits.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/grow_array.h"
#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "tests/support/end_record.h"
#include "tests/support/test_support.h"

using corvane::GrowArray;
using corvane::RuntimeString;

namespace {

}  // namespace

// For step 128 and initial 512, a request of 513 gets 128 * (513 / 128 + 1) = 640. A request of
// 768 gets 896, because a multiple equal to the request is passed over.
TEST(GrowArrayReserve, CapacityFollowsTheGrowthRule) {
    struct Case {
        std::int32_t step, initial, n, capacity;
    };
    const Case cases[] = {
        {128, 512, 0, 512},   {128, 512, 1, 512},   {128, 512, 511, 512}, {128, 512, 512, 512},
        {128, 512, 513, 640}, {128, 512, 700, 768}, {128, 512, 768, 896}, {16, 8, 8, 8},
        {16, 8, 9, 16},       {16, 8, 16, 32},      {16, 8, 0, 8},
    };
    for (const Case& c : cases) {
        GrowArray<int> a;
        a.growthStep = c.step;
        a.initialCapacity = c.initial;
        a.Reserve(c.n);
        EXPECT_EQ(a.capacity, c.capacity) << "step " << c.step << " initial " << c.initial
                                          << " n " << c.n;
        EXPECT_NE(a.data, nullptr);
        EXPECT_EQ(a.count, 0);
    }
}

// Unlike Reserve(0), which makes a block of 512, a negative request leaves the empty array without
// one.
TEST(GrowArrayReserve, NegativeRequestOnEmptyArrayReservesNothing) {
    GrowArray<int> a;
    a.Reserve(-1);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0);
}

// A request equal to the capacity is not below it, so a new block is made even though the rule
// gives 512 again; the three elements are carried over.
TEST(GrowArrayReserve, BelowCapacityKeepsTheBlockAtCapacityRemakesIt) {
    GrowArray<RuntimeString> a;
    a.Reserve(0);
    a.count = 3;
    a.data[0] = "zero";
    a.data[1] = "one";
    a.data[2] = "two";
    RuntimeString* first = a.data;

    a.Reserve(511);
    EXPECT_EQ(a.data, first);

    a.Reserve(512);  // capacity equal to the request: a new block of the same size
    EXPECT_NE(a.data, first);
    EXPECT_EQ(a.capacity, 512);
    ASSERT_EQ(a.count, 3);
    EXPECT_STREQ(a.data[0].CStr(), "zero");
    EXPECT_STREQ(a.data[1].CStr(), "one");
    EXPECT_STREQ(a.data[2].CStr(), "two");
    EXPECT_STREQ(a.data[3].CStr(), "");  // every place of the block is a constructed element
}

// TryReserveExact gives exactly the count asked for and allocates nothing for zero or less. The
// later Append at count 5 applies the rule to 6, which initialCapacity 512 covers.
TEST(GrowArrayReserve, ExactReserveGivesTheCountAskedForAndKeepsTheElements) {
    GrowArray<std::int32_t> none;
    for (const std::int32_t n : {0, -5}) {
        EXPECT_TRUE(none.TryReserveExact(n));
        EXPECT_EQ(none.data, nullptr);
        EXPECT_EQ(none.capacity, 0);
    }

    GrowArray<std::int32_t> a;
    ASSERT_TRUE(a.TryReserveExact(3));
    EXPECT_EQ(a.capacity, 3);
    for (std::int32_t i = 0; i < 3; ++i) a.data[a.count++] = 10 + i;
    const std::int32_t* block = a.data;
    EXPECT_TRUE(a.TryReserveExact(3));  // room enough: the block stays
    EXPECT_EQ(a.data, block);
    ASSERT_TRUE(a.TryReserveExact(5));
    EXPECT_EQ(a.capacity, 5);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.data[2], 12);
    // Appending past the exact capacity goes on by the growth rule.
    a.data[a.count++] = 13;
    a.data[a.count++] = 14;
    a.Append(15);
    EXPECT_EQ(a.capacity, 512);
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(a[i], 10 + i);

    // Class elements are constructed in every new place.
    GrowArray<RuntimeString> s;
    s.Append(RuntimeString("kept"));
    ASSERT_TRUE(s.TryReserveExact(600));
    EXPECT_EQ(s.capacity, 600);
    EXPECT_STREQ(s.data[0].CStr(), "kept");
    EXPECT_STREQ(s.data[599].CStr(), "");
}

// A block is replaced whenever count + 1 reaches the capacity, so the 512th append makes a second
// block of 512 and the 513th one of 640.
TEST(GrowArrayAppend, OneAtATimeGrowsAt512Then640ThenEvery128) {
    GrowArray<std::int32_t> a;
    std::int32_t* block = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> grown;  // (count after append, capacity)
    for (std::int32_t v = 0; v < 900; ++v) {
        a.Append(v);
        if (a.data != block) {
            block = a.data;
            grown.emplace_back(a.count, a.capacity);
        }
    }
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {1, 512}, {512, 512}, {513, 640}, {640, 768}, {768, 896}, {896, 1024}};
    EXPECT_EQ(grown, expected);
    for (std::int32_t v = 0; v < 900; ++v) ASSERT_EQ(a.data[v], v);
}

// At 511 elements the append asks for 512, which replaces the block that a.data[0] lives in, yet
// the appended copy still holds "first".
TEST(GrowArrayAppend, AppendingAnOwnElementWhileGrowingCopiesItsValue) {
    GrowArray<RuntimeString> a;
    for (int i = 0; i < 511; ++i) a.Append(RuntimeString("x"));
    a.data[0] = "first";
    a.Append(a.data[0]);  // count + 1 reaches the capacity: the block is replaced
    a.Append(a.data[0]);  // and again past 512
    ASSERT_EQ(a.count, 513);
    EXPECT_STREQ(a.data[511].CStr(), "first");
    EXPECT_STREQ(a.data[512].CStr(), "first");
}

// Copying reserves the source's capacity on an empty array, so even an empty source gives the copy
// 512 from initialCapacity.
TEST(GrowArrayCopy, ReservesTheSourceCapacityAndCopiesDeeply) {
    GrowArray<RuntimeString> empty;
    GrowArray<RuntimeString> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.capacity, 512);
    EXPECT_NE(emptyCopy.data, nullptr);
    EXPECT_EQ(emptyCopy.count, 0);

    GrowArray<RuntimeString> source;
    for (int i = 0; i < 600; ++i) source.Append(RuntimeString(static_cast<std::int32_t>(i)));
    ASSERT_EQ(source.capacity, 640);
    GrowArray<RuntimeString> copy;
    copy = source;
    EXPECT_EQ(copy.count, 600);
    EXPECT_EQ(copy.capacity, 768);  // Reserve(640) on an empty array follows the growth rule
    source.data[5] = "changed";
    EXPECT_STREQ(copy.data[5].CStr(), "5");
    EXPECT_STREQ(copy.data[599].CStr(), "599");

    auto& same = copy;
    copy = same;  // self-assignment keeps everything
    EXPECT_EQ(copy.count, 600);
    EXPECT_STREQ(copy.data[599].CStr(), "599");
}

// After 20 appends at step 16 the block is freed, yet the next append still begins at
// initialCapacity 8.
TEST(GrowArrayClear, ReleasesTheBlockAndKeepsTheGrowthRule) {
    GrowArray<RuntimeString> a;
    a.growthStep = 16;
    a.initialCapacity = 8;
    for (int i = 0; i < 20; ++i) a.Append(RuntimeString("text"));
    a.Clear();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.growthStep, 16);
    EXPECT_EQ(a.initialCapacity, 8);
    a.Append(RuntimeString("again"));
    EXPECT_EQ(a.capacity, 8);
}

// With both rule fields at 0, a request of 5 still gets 6 places.
TEST(GrowArrayReserve, StepBelowOneStillGrowsPastTheRequest) {
    GrowArray<int> a;
    a.growthStep = 0;
    a.initialCapacity = 0;
    a.Reserve(5);
    EXPECT_EQ(a.capacity, 6);
}

// A block the array cannot have ends the program abnormally, with a message; no
// run-time error is raised about it, so no end record is written.
TEST(GrowArrayDeathTest, CapacityBeyond32BitsEndsAbnormallyWithAMessage) {
    // 128 * (2147483647 / 128 + 1) is 2^31: no 32-bit capacity can describe it.
    glintmaze_test::ForgetEndRecords();
    // debugRun is set inside the statement that EXPECT_EXIT runs in a child process. Reserve
    // itself must abort there, with "out of memory" in its error output.
    EXPECT_EXIT(
        {
            corvane::runtime.debugRun = 1;
            GrowArray<char> a;
            a.Reserve(2147483647);
        },
        testing::KilledBySignal(SIGABRT), "out of memory");
    EXPECT_EQ(glintmaze_test::EndRecordCode(), -1);
}
