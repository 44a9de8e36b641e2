// The growable array behind the batch lists.
#include "platform/handheld/swr/grow_array.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/handheld/swr/batch_list.h"

namespace corvane {
namespace {

TEST(GrowArray, GrowsToTheInitialCapacityThenInWholeSteps) {
    // A fresh array has no storage, so the first Reserve, even of 0, allocates.
    swr::GrowArray<std::int32_t> a;
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0);
    struct Step {
        std::int32_t reserve, capacity;
    };
    // n at or above the capacity reallocates: 512 if n <= 512, else 128 * (n / 128 + 1).
    const Step steps[] = {{0, 512}, {100, 512}, {511, 512}, {512, 512}, {513, 640}, {600, 640}, {640, 768}, {5, 768}};
    for (const Step& s : steps) {
        ASSERT_TRUE(a.Reserve(s.reserve));
        EXPECT_EQ(a.capacity, s.capacity) << s.reserve;
    }
}

TEST(GrowArray, ReserveAtTheCapacityReallocatesAndKeepsTheElements) {
    swr::GrowArray<std::int32_t> a;
    for (std::int32_t i = 0; i < 512; ++i) ASSERT_TRUE(a.Append(i * 3));
    EXPECT_EQ(a.capacity, 512);
    const std::int32_t* before = a.data;
    // A request equal to the capacity still reallocates: the data pointer changes but the capacity
    // and contents stay.
    ASSERT_TRUE(a.Reserve(512));
    EXPECT_NE(a.data, before);
    EXPECT_EQ(a.capacity, 512);
    ASSERT_TRUE(a.Append(-1));  // count 513 reaches past 512
    EXPECT_EQ(a.capacity, 640);
    EXPECT_EQ(a.count, 513);
    for (std::int32_t i = 0; i < 512; ++i) ASSERT_EQ(a.data[i], i * 3);
    EXPECT_EQ(a.data[512], -1);
}

TEST(GrowArray, AssignmentTakesTheSourcesCapacityAndCopiesDeeply) {
    swr::GrowArray<std::int32_t> source;
    for (std::int32_t i = 0; i < 600; ++i) source.Append(i);
    EXPECT_EQ(source.capacity, 640);
    swr::GrowArray<std::int32_t> copy;
    copy = source;
    // The empty target reserves the source's capacity of 640, which is not below its own 0, so it
    // gets 128·(5+1) = 768.
    EXPECT_EQ(copy.capacity, 768);  // reserve(640) on an empty array
    EXPECT_EQ(copy.count, 600);
    EXPECT_NE(copy.data, source.data);
    source.data[5] = -5;
    EXPECT_EQ(copy.data[5], 5);

    swr::GrowArray<std::int32_t> small;
    small.Append(7);
    // One element fits in 768, so the copy keeps its larger storage.
    copy = small;  // keeps its larger storage; only the count and elements change
    EXPECT_EQ(copy.count, 1);
    EXPECT_EQ(copy.data[0], 7);

    const swr::GrowArray<std::int32_t>& same = copy;
    copy = same;  // self-assignment keeps the elements
    EXPECT_EQ(copy.count, 1);
    EXPECT_EQ(copy.data[0], 7);
}

TEST(GrowArray, ImpossibleSizesFailWithoutLosingElements) {
    swr::GrowArray<std::int32_t> a;
    a.Append(42);
    // The failed Reserve returns false and leaves the element in place.
    EXPECT_FALSE(a.Reserve(INT32_MAX));
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.data[0], 42);
    // A negative request succeeds.
    EXPECT_TRUE(a.Reserve(-10));
}

TEST(GrowArray, ReleaseFreesTheStorage) {
    // Two steps are passed; only growthStep 128 is checked below, and it survives Release.
    swr::GrowArray<BatchList> lists{128, 512};
    ASSERT_TRUE(lists.Reserve(2));
    // Reserve only provides storage; count is set by hand so that element 1 counts as live and its
    // own vertex list holds data.
    lists.count = 2;
    lists.data[1].vertices.Append(BatchVertex{});
    lists.Release();
    EXPECT_EQ(lists.data, nullptr);
    EXPECT_EQ(lists.count, 0);
    EXPECT_EQ(lists.capacity, 0);
    EXPECT_EQ(lists.growthStep, 128);
}

TEST(BatchList, AssignmentCopiesVerticesIndicesAndFlags) {
    BatchList a;
    a.vertices.Append(BatchVertex{1, 2, 3, 0, 0, 0, 0x10000, 0x10000, 0x10000, 5, 6});
    a.indices.Append(0);
    a.hasTexCoords = 1;
    a.hasColours = 2;
    a.hasNormals = 3;
    BatchList b;
    // The vertex list is copied deeply, and the flag values 1, 2 and 3 are copied as they are
    // rather than reduced to 0 or 1.
    b = a;
    EXPECT_EQ(b.vertices.count, 1);
    EXPECT_EQ(b.vertices.data[0].u, 5);
    EXPECT_NE(b.vertices.data, a.vertices.data);
    EXPECT_EQ(b.indices.count, 1);
    EXPECT_EQ(b.hasTexCoords, 1);
    EXPECT_EQ(b.hasColours, 2);
    EXPECT_EQ(b.hasNormals, 3);
}

}  // namespace
}  // namespace corvane
