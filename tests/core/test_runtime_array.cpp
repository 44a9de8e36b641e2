/*
 * Tests RuntimeArray<T>, a generic array with up to four dimensions. It keeps the same
 * first-index-fastest layout as NumberArray, but allocates in steps of 64 elements and
 * default-constructs elements, so records keep their member defaults. Redimension keeps the
 * elements in the overlap of the two shapes, records that own nested arrays are copied deeply, and
 * Append and RemoveAt work along the first dimension. MoveElement copies one first-index slice
 * over another. Misuse ends with error 8, a bad index with error 9 and too many elements with
 * error 7.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/runtime_array.h"
#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "tests/support/end_record.h"
#include "tests/support/test_support.h"

using corvane::RuntimeArray;
using corvane::RuntimeString;

namespace {

// Record types shaped like the game's: a point, and an item whose default kind is 1
// and which owns an array of points, copied deeply on assignment.
struct Point {
    double x = 0;
    double y = 0;
};

struct Item {
    // A default of 1 lets the tests tell a constructed element from zeroed memory.
    double kind = 1;
    double x = 0;
    // The nested array forces copies of Item to duplicate the path's block.
    RuntimeArray<Point> path;
};

// Reads only the first dimension, which is how Strings builds its arrays.
std::vector<std::string> Texts(const RuntimeArray<RuntimeString>& a) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < a.size0; ++i) out.emplace_back(a.At(i).CStr());
    return out;
}

// Builds the array by appending, so it is one-dimensional with one element per text.
RuntimeArray<RuntimeString> Strings(std::initializer_list<const char*> texts) {
    RuntimeArray<RuntimeString> a;
    for (const char* t : texts) a.Append(RuntimeString(t));
    return a;
}

}  // namespace

TEST(RuntimeArrayDimension, CapacityInStepsOf64) {
    struct Case {
        double s0, s1;
        std::int32_t capacity, dims, size0, size1;
    };
    // Capacity is (floor(count / 64) + 1) * 64: 63 gives 64, while 64 and 8 × 8 give 128. Even an
    // empty array gets a block.
    const Case cases[] = {
        {0, 0, 64, 0, 0, 0},     {1, 0, 64, 1, 1, 0},    {63, 0, 64, 1, 63, 0},
        {64, 0, 128, 1, 64, 0},  {100, 0, 128, 1, 100, 0}, {8, 8, 128, 2, 8, 8},
        {5, -2, 64, 2, 5, -2},   {3, 0.5, 64, 2, 3, 0},
    };
    for (const Case& c : cases) {
        RuntimeArray<std::uint8_t> a;
        a.Dimension(c.s0, c.s1);
        SCOPED_TRACE(testing::Message() << "(" << c.s0 << ", " << c.s1 << ")");
        EXPECT_EQ(a.capacity, c.capacity);
        EXPECT_EQ(a.dimensionCount, c.dims);
        EXPECT_EQ(a.size0, c.size0);
        EXPECT_EQ(a.size1, c.size1);
        EXPECT_NE(a.data, nullptr);
    }
}

TEST(RuntimeArrayDimension, NewElementsHoldTheDefaultValue) {
    RuntimeArray<std::uint8_t> bytes;
    bytes.Dimension(100);
    // Defaults fill the whole capacity, not just the elements in use.
    for (int i = 0; i < bytes.capacity; ++i) ASSERT_EQ(bytes.data[i], 0);

    RuntimeArray<RuntimeString> strings;
    strings.Dimension(3, 2);
    for (int i = 0; i < strings.capacity; ++i) ASSERT_STREQ(strings.data[i].CStr(), "");

    RuntimeArray<Item> items;
    items.Dimension(2);
    EXPECT_EQ(items.At(1).kind, 1);
    EXPECT_EQ(items.At(1).path.size0, 0);
}

TEST(RuntimeArrayDimension, ReusedBlockIsResetToDefaults) {
    RuntimeArray<RuntimeString> a;
    a.Dimension(10);
    RuntimeString* block = a.data;
    for (int i = 0; i < 10; ++i) a.At(i) = "filled";
    // 5 × 2 = 10 elements fit the kept 64-slot block, and every slot returns to an empty string.
    a.Dimension(5, 2);
    EXPECT_EQ(a.data, block);
    for (int i = 0; i < 64; ++i) ASSERT_STREQ(a.data[i].CStr(), "") << i;

    // A first size below 1 always makes a fresh block.
    a.Dimension(0);
    EXPECT_NE(a.data, block);
    EXPECT_EQ(a.capacity, 64);
}

TEST(RuntimeArrayAccess, StorageRunsFastestAlongTheFirstIndex) {
    RuntimeArray<double> a;
    a.Dimension(2, 3, 4, 2);
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 2; ++i) a.At(i, j, k, l) = i + 10 * j + 100 * k + 1000 * l;
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 2; ++i)
                    ASSERT_EQ(a.data[i + 2 * j + 6 * k + 24 * l], i + 10 * j + 100 * k + 1000 * l);
}

TEST(RuntimeArrayRedimension, KeepsTheOverlapInThreeDimensions) {
    RuntimeArray<RuntimeString> a;
    a.Dimension(3, 2, 2);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                // Appending an int32 adds its decimal text, so (2, 1, 1) holds "211".
                a.At(i, j, k) = "";
                a.At(i, j, k) += static_cast<std::int32_t>(i * 100 + j * 10 + k);
            }
    RuntimeString* old = a.data;
    a.Redimension(4, 3, 3);
    EXPECT_NE(a.data, old);  // never reuses the block
    EXPECT_EQ(a.dimensionCount, 3);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                const bool kept = i < 3 && j < 2 && k < 2;
                const std::string want = kept ? std::to_string(i * 100 + j * 10 + k) : "";
                ASSERT_EQ(std::string(a.At(i, j, k).CStr()), want);
            }
    a.Redimension(2, 1);
    EXPECT_EQ(a.dimensionCount, 2);
    // Shrinking to (2, 1) keeps (1, 0, 0), whose text is "100".
    EXPECT_STREQ(a.At(1, 0).CStr(), "100");
}

TEST(RuntimeArrayRedimension, RecordsKeepTheirOwnCopyOfNestedArrays) {
    RuntimeArray<Item> items;
    items.Dimension(2);
    items.At(1).kind = 5;
    items.At(1).path.Dimension(3);
    items.At(1).path.At(2) = Point{7, 8};
    items.Redimension(4);
    ASSERT_EQ(items.At(1).path.size0, 3);
    EXPECT_EQ(items.At(1).kind, 5);
    EXPECT_EQ(items.At(1).path.At(2).x, 7);
    EXPECT_EQ(items.At(1).path.At(2).y, 8);
    // The slots added by the growth are default records.
    EXPECT_EQ(items.At(3).kind, 1);

    // The copy constructor duplicates nested paths, so changing the copy leaves the original
    // alone.
    RuntimeArray<Item> copy(items);
    copy.At(1).path.At(2).x = -1;
    EXPECT_EQ(items.At(1).path.At(2).x, 7);
    EXPECT_NE(copy.At(1).path.data, items.At(1).path.data);
}

TEST(RuntimeArrayAppend, GrowsAOneDimensionalArray) {
    RuntimeArray<RuntimeString> a;
    a.Append(RuntimeString("first"));
    EXPECT_EQ(a.size0, 1);
    EXPECT_EQ(a.capacity, 64);
    EXPECT_EQ(a.dimensionCount, 1);
    for (int i = 1; i < 70; ++i) a.Append(RuntimeString(static_cast<std::int32_t>(i)));
    EXPECT_EQ(a.size0, 70);
    // The 65th element moves the capacity up to 128.
    EXPECT_EQ(a.capacity, 128);
    EXPECT_STREQ(a.At(0).CStr(), "first");
    EXPECT_STREQ(a.At(69).CStr(), "69");
}

TEST(RuntimeArrayAppend, AnElementOfTheSameArrayIsCopiedBeforeTheBlockGoes) {
    RuntimeArray<RuntimeString> a = Strings({"alpha", "beta"});
    // a.At(0) refers into the array's own block; the result shows the value was taken before the
    // block changed.
    a.Append(a.At(0));
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"alpha", "beta", "alpha"}));

    RuntimeArray<Item> items;
    items.Dimension(1);
    items.At(0).path.Dimension(2);
    items.At(0).path.At(1) = Point{3, 4};
    items.Append(items.At(0));
    EXPECT_EQ(items.At(1).path.At(1).y, 4);
}

TEST(RuntimeArrayRemoveAt, ClosesTheGap) {
    RuntimeArray<RuntimeString> a = Strings({"a", "b", "c"});
    a.RemoveAt(1);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "c"}));
    a.RemoveAt(1);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"a"}));
    a.RemoveAt(0);
    // Removing the last element leaves no dimensions in use.
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.dimensionCount, 0);
}

TEST(RuntimeArrayRemoveAt, MovesWholeSlicesOfAMultiDimensionalArray) {
    RuntimeArray<double> a;
    a.Dimension(4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) a.At(i, j) = i * 10 + j;
    // With the first index fastest, row 1's three elements lie apart in the block, one per column,
    // and each column must close its own gap.
    a.RemoveAt(1);
    EXPECT_EQ(a.size0, 3);
    EXPECT_EQ(a.size1, 3);
    const int rows[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(a.At(i, j), rows[i] * 10 + j);
}

TEST(RuntimeArrayMoveElement, UsesTheGivenAssignmentForEverySlot) {
    // A static variable lets the capture-free lambda count calls.
    static int calls;
    calls = 0;
    auto counting = [](double& d, const double& s) {
        ++calls;
        d = s;
    };
    RuntimeArray<double> a;
    a.Dimension(3, 4, 2);
    a.At(2, 3, 1) = 9;
    a.MoveElement(0, 2, counting);
    EXPECT_EQ(calls, 8);  // 4 x 2 slots of the slice
    EXPECT_EQ(a.At(0, 3, 1), 9);

    RuntimeArray<double> flat;
    flat.Dimension(3);
    flat.At(2) = 4;
    // Without an assignment argument, plain copying is used.
    flat.MoveElement(0, 2);
    EXPECT_EQ(flat.At(0), 4);
    // Moving a slot onto itself is allowed and keeps its value.
    flat.MoveElement(1, 1);
    EXPECT_EQ(flat.At(1), 0);
}

TEST(RuntimeArrayDimensionSize, SelectsBySizeNumber) {
    RuntimeArray<Point> a;
    a.Dimension(4, 3, 2);
    EXPECT_EQ(a.DimensionSize(0), 4);
    EXPECT_EQ(a.DimensionSize(1.5), 3);
    EXPECT_EQ(a.DimensionSize(2), 2);
    // There are only three dimensions here, so the fourth size reads as 0.
    EXPECT_EQ(a.DimensionSize(3), 0);
    EXPECT_EQ(a.DimensionSize(7), 0);
}

// Append accepts only an empty or one-dimensional array.
TEST(RuntimeArrayDeathTest, AppendToTwoDimensionsEndsWithError8) {
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeArray<RuntimeString> a;
            a.Dimension(2, 2);
            a.Append(RuntimeString("x"));
        },
        8);
}

TEST(RuntimeArrayDeathTest, RemoveOutsideTheFirstDimensionEndsWithError8) {
    // Removal needs an index from 0 to size0 - 1, and a never-dimensioned array has none.
    for (std::int32_t index : {-1, 3, 100}) {
        SCOPED_TRACE(index);
        EXPECT_ENDS_WITH_ERROR(
            {
                RuntimeArray<RuntimeString> a = Strings({"a", "b", "c"});
                a.RemoveAt(index);
            },
            8);
    }
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeArray<RuntimeString> never;
            never.RemoveAt(0);
        },
        8);
}

TEST(RuntimeArrayDeathTest, OutOfRangeAccessEndsWithError9) {
    struct Case {
        const char* name;
        double s0, s1;
        bool dimension;
        std::int32_t i, j;
    };
    const Case cases[] = {
        {"never dimensioned", 0, 0, false, 0, 0},
        {"dimensioned to 0", 0, 0, true, 0, 0},
        {"first index at the size", 3, 0, true, 3, 0},
        {"negative index", 3, 0, true, -1, 0},
        {"second index on one dimension", 3, 0, true, 0, 1},
        {"negative size", 3, -1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ENDS_WITH_ERROR(
            {
                RuntimeArray<RuntimeString> a;
                if (c.dimension) a.Dimension(c.s0, c.s1);
                a.At(c.i, c.j) = "x";
            },
            9);
    }
    // MoveElement checks its source index as well: 3 equals the size.
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeArray<double> a;
            a.Dimension(3);
            a.MoveElement(0, 3);
        },
        9);
}

TEST(RuntimeArrayDeathTest, ElementCountBeyond32BitsEndsWithError7) {
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeArray<std::uint8_t> a;
            a.Dimension(3e9);
        },
        7);
    // 2147483600 elements would need (33554431 + 1) × 64 = 2^31 slots.
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeArray<RuntimeString> a;
            a.Dimension(2147483600);  // fits, but its capacity (2^31) does not
        },
        7);
    // 65536 × 65536 is 2^32 elements.
    EXPECT_ENDS_WITH_ERROR(
        {
            RuntimeArray<RuntimeString> a;
            a.Dimension(2);
            a.Redimension(65536, 65536);
        },
        7);
}
