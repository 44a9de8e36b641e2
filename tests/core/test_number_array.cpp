/*
 * Tests NumberArray, a store of doubles with up to four dimensions whose first index runs fastest.
 * Dimension sets sizes, strides and capacity and zeroes the storage, using the inline buffer for
 * small capacities and a heap block otherwise. Redimension keeps the elements where the old and
 * new shapes overlap, Assign and copying give an independent copy, and FillFromList builds a
 * one-dimensional array. Out-of-range indices end with error 9 and element counts beyond 32 bits
 * end with error 7. The tests read the public fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/number_array.h"
#include "core/runtime_state.h"
#include "tests/support/end_record.h"
#include "tests/support/test_support.h"

using corvane::NumberArray;

namespace {

// The inline buffer is in use exactly when data points at it.
bool UsesInlineBuffer(const NumberArray& a) { return a.data == a.inlineBuffer; }

// A value that names its element, so misplaced copies show.
double Tag(int i, int j = 0, int k = 0, int l = 0) { return 1 + i + 10 * j + 100 * k + 1000 * l; }

}  // namespace

TEST(NumberArrayDimension, SizesCapacityAndStrides) {
    struct Case {
        double s0, s1, s2, s3;
        std::int32_t size0, size1, size2, size3, dims, capacity;
        bool inlineBuffer;
        std::int32_t stride1, stride2, stride3;
    };
    // Capacity is (floor(count / 8) + 1) * 8, with count taken from the unrounded sizes: 2.9 × 3.5
    // = 10.15 gives 16, and 8 × 6 = 48 gives 56. Capacities up to 16 stay inline. A first size
    // below 1 leaves no dimensions in use, while any later nonzero size, even 0.5 or -2, adds its
    // dimension.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, true, 0, 0, 0},
        {0.5, 0, 0, 0, 0, 0, 0, 0, 0, 8, true, 0, 0, 0},
        {10, 0, 0, 0, 10, 0, 0, 0, 1, 16, true, 10, 0, 0},
        {15, 0, 0, 0, 15, 0, 0, 0, 1, 16, true, 15, 0, 0},
        {16, 0, 0, 0, 16, 0, 0, 0, 1, 24, false, 16, 0, 0},
        {8, 6, 0, 0, 8, 6, 0, 0, 2, 56, false, 8, 48, 0},
        {2.9, 3.5, 0, 0, 2, 3, 0, 0, 2, 16, true, 2, 6, 0},  // count from 10.15
        {5, -2, 0, 0, 5, -2, 0, 0, 2, 8, true, 5, -10, 0},
        {3, 0.5, 0, 0, 3, 0, 0, 0, 2, 8, true, 3, 0, 0},
        {2, 3, 4, 5, 2, 3, 4, 5, 4, 128, false, 2, 6, 24},
        {0, 3, 0, 0, 0, 3, 0, 0, 2, 8, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NumberArray a;
        a.Dimension(c.s0, c.s1, c.s2, c.s3);
        SCOPED_TRACE(testing::Message() << "(" << c.s0 << ", " << c.s1 << ", " << c.s2 << ", " << c.s3 << ")");
        EXPECT_EQ(a.size0, c.size0);
        EXPECT_EQ(a.size1, c.size1);
        EXPECT_EQ(a.size2, c.size2);
        EXPECT_EQ(a.size3, c.size3);
        EXPECT_EQ(a.dimensionCount, c.dims);
        EXPECT_EQ(a.capacity, c.capacity);
        EXPECT_EQ(UsesInlineBuffer(a), c.inlineBuffer);
        EXPECT_EQ(a.stride1, c.stride1);
        EXPECT_EQ(a.stride2, c.stride2);
        EXPECT_EQ(a.stride3, c.stride3);
    }
}

TEST(NumberArrayDimension, NaNFirstSizeGivesAnEmptyArray) {
    NumberArray a;
    a.Dimension(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.dimensionCount, 0);
    EXPECT_TRUE(UsesInlineBuffer(a));
}

// Element (i, j, k, l) sits at i + 2j + 6k + 24l, with the strides 2, 6 and 24 taken from the
// sizes.
TEST(NumberArrayAccess, StorageRunsFastestAlongTheFirstIndex) {
    NumberArray a;
    a.Dimension(2, 3, 4, 5);
    for (int l = 0; l < 5; ++l)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 2; ++i) a.At(i, j, k, l) = Tag(i, j, k, l);
    for (int l = 0; l < 5; ++l)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 2; ++i)
                    ASSERT_EQ(a.data[i + 2 * j + 6 * k + 24 * l], Tag(i, j, k, l));
}

// Three elements fit the 56-slot block, so it is kept, yet all 56 slots are zeroed and the unused
// second size resets to 0.
TEST(NumberArrayDimension, ReusesAFittingBlockAndZeroesAllOfIt) {
    NumberArray a;
    a.Dimension(8, 6);
    double* block = a.data;
    for (int n = 0; n < a.capacity; ++n) a.data[n] = 7;
    a.Dimension(3);
    EXPECT_EQ(a.data, block);
    EXPECT_EQ(a.capacity, 56);
    EXPECT_EQ(a.size0, 3);
    EXPECT_EQ(a.size1, 0);
    EXPECT_EQ(a.dimensionCount, 1);
    for (int n = 0; n < 56; ++n) ASSERT_EQ(a.data[n], 0) << n;

    // A first size below 1 always gives up the heap block for the inline buffer.
    a.Dimension(0);
    EXPECT_TRUE(UsesInlineBuffer(a));
    EXPECT_EQ(a.capacity, 8);
    // Growing from the inline buffer takes a heap block again.
    a.Dimension(20);
    EXPECT_FALSE(UsesInlineBuffer(a));
    // 20 elements give (2 + 1) × 8 = 24, above the inline size.
    EXPECT_EQ(a.capacity, 24);
}

TEST(NumberArrayRedimension, KeepsTheOverlapOnEveryInstallationPath) {
    struct Case {
        const char* name;
        double old0, old1, new0, new1;
    };
    // The cases cover every pairing of inline and heap storage, plus changes in the number of
    // dimensions.
    const Case cases[] = {
        {"inline to inline", 3, 2, 2, 4},
        {"heap to heap", 10, 4, 12, 5},
        {"heap to inline", 10, 4, 2, 2},
        {"inline to heap", 3, 2, 9, 7},
        {"two dims to one", 4, 3, 6, 0},
        {"one dim to two", 5, 0, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NumberArray a;
        a.Dimension(c.old0, c.old1);
        // A second size of 0 means one dimension, reached with j = 0 alone.
        const int oldJ = c.old1 == 0 ? 1 : static_cast<int>(c.old1);
        for (int i = 0; i < c.old0; ++i)
            for (int j = 0; j < oldJ; ++j) a.At(i, j) = Tag(i, j);
        a.Redimension(c.new0, c.new1);
        EXPECT_EQ(a.size0, static_cast<int>(c.new0));
        EXPECT_EQ(a.size1, static_cast<int>(c.new1));
        const int newJ = c.new1 == 0 ? 1 : static_cast<int>(c.new1);
        for (int i = 0; i < c.new0; ++i)
            for (int j = 0; j < newJ; ++j) {
                const bool kept = i < c.old0 && j < oldJ;
                // Tag values are at least 1, so a kept element can never be mistaken for the zero
                // fill.
                ASSERT_EQ(a.At(i, j), kept ? Tag(i, j) : 0) << i << ", " << j;
            }
    }
}

TEST(NumberArrayRedimension, ThreeDimensionsGrowingKeepsEveryElement) {
    NumberArray a;
    a.Dimension(3, 4, 2);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 3; ++i) a.At(i, j, k) = Tag(i, j, k);
    // Both strides change (3 to 5 and 12 to 30), so each element must land by its own indices, not
    // by offset.
    a.Redimension(5, 6, 3);
    EXPECT_EQ(a.dimensionCount, 3);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 5; ++i)
                ASSERT_EQ(a.At(i, j, k), (i < 3 && j < 4 && k < 2) ? Tag(i, j, k) : 0);
}

TEST(NumberArrayRedimension, NeverDimensionedGivesZeros) {
    NumberArray a;
    a.Redimension(4, 5);
    EXPECT_EQ(a.size0, 4);
    EXPECT_EQ(a.size1, 5);
    // The 20 elements give capacity 24 even from the never-dimensioned state.
    EXPECT_EQ(a.capacity, 24);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) ASSERT_EQ(a.At(i, j), 0);
}

TEST(NumberArrayRedimension, HeapTakeoverLeavesNoStaleBlock) {
    NumberArray a;
    a.Dimension(30);
    for (int i = 0; i < 30; ++i) a.At(i) = i;
    double* old = a.data;
    a.Redimension(40);
    EXPECT_NE(a.data, old);
    // Capacity grows from 32 to 48, and the old block's 30 values carry over.
    EXPECT_EQ(a.capacity, 48);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(a.At(i), i < 30 ? i : 0);
    a.Redimension(0);  // shrinking to nothing
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.dimensionCount, 0);
}

TEST(NumberArrayAssign, CopiesShapeAndElementsIndependently) {
    NumberArray small;
    small.Dimension(2, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) small.At(i, j) = Tag(i, j);
    NumberArray big;
    big.Dimension(7, 5);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 7; ++i) big.At(i, j) = Tag(i, j);

    NumberArray a;
    a.Assign(big);
    EXPECT_EQ(a.size0, 7);
    EXPECT_EQ(a.size1, 5);
    // Assign gives a block of its own, so later writes to the source stay invisible.
    EXPECT_NE(a.data, big.data);
    a.Assign(small);
    EXPECT_EQ(a.size0, 2);
    EXPECT_EQ(a.size1, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) ASSERT_EQ(a.At(i, j), Tag(i, j));
    small.At(0, 0) = -1;
    EXPECT_EQ(a.At(0, 0), Tag(0, 0));

    // A copied inline array uses its own inline buffer.
    NumberArray copy(small);
    EXPECT_TRUE(UsesInlineBuffer(copy));
    EXPECT_EQ(copy.At(0, 0), -1);

    // Assigning an array to itself keeps its elements.
    NumberArray& same = big;
    // The alias reaches Assign with the same object on both sides; its elements must survive.
    big.Assign(same);
    EXPECT_EQ(big.At(6, 4), Tag(6, 4));
    big = same;
    EXPECT_EQ(big.At(6, 4), Tag(6, 4));

    NumberArray never;
    // Assigning a never-dimensioned array leaves the target empty.
    a.Assign(never);
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.dimensionCount, 0);
}

TEST(NumberArrayFillFromList, MakesAOneDimensionalArray) {
    const double values[] = {4, -1.5, 9, 0.25, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12};
    NumberArray a;
    // 18 values give a heap block of capacity 24.
    a.FillFromList(18, values);
    EXPECT_EQ(a.size0, 18);
    EXPECT_EQ(a.dimensionCount, 1);
    for (int i = 0; i < 18; ++i) ASSERT_EQ(a.At(i), values[i]);
    a.FillFromList(0, values);
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.dimensionCount, 0);
    // A negative count is treated like zero.
    a.FillFromList(-3, values);
    EXPECT_EQ(a.size0, 0);
}

TEST(NumberArrayDimensionSize, SelectsBySizeNumber) {
    NumberArray a;
    a.Dimension(8, 6, 2, 3);
    EXPECT_EQ(a.DimensionSize(0), 8);
    // The selector truncates, so 1.9 picks the second size; negative, NaN and too-large selectors
    // give 0.
    EXPECT_EQ(a.DimensionSize(1.9), 6);
    EXPECT_EQ(a.DimensionSize(2.7), 2);
    EXPECT_EQ(a.DimensionSize(3), 3);
    EXPECT_EQ(a.DimensionSize(4), 0);
    EXPECT_EQ(a.DimensionSize(-1), 0);
    EXPECT_EQ(a.DimensionSize(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(a.DimensionSize(1e20), 0);
}

TEST(NumberArrayAccess, ValidIndicesAtTheEdges) {
    NumberArray a;
    a.Dimension(3, 0.5);  // the second dimension is in use but admits index 0 only
    a.At(2, 0) = 5;
    EXPECT_EQ(a.At(2), 5);
    NumberArray b;
    b.Dimension(8, 6);
    b.At(7, 5) = 1;
    // The offset 7 + 5 × 8 = 47 is the last of the 48 elements.
    EXPECT_EQ(b.data[7 + 5 * 8], 1);
}

TEST(NumberArrayDeathTest, OutOfRangeAccessEndsWithError9) {
    struct Case {
        const char* name;
        double s0, s1;
        bool dimension;
        std::int32_t i, j, k, l;
    };
    // An unused dimension still rejects any nonzero index, and a negative size admits no index.
    const Case cases[] = {
        {"never dimensioned", 0, 0, false, 0, 0, 0, 0},
        {"dimensioned to 0", 0, 0, true, 0, 0, 0, 0},
        {"second index on one dimension", 5, 0, true, 2, 1, 0, 0},
        {"first index at the size", 5, 0, true, 5, 0, 0, 0},
        {"negative first index", 5, 0, true, -1, 0, 0, 0},
        {"negative unused index", 5, 0, true, 0, 0, -1, 0},
        {"fourth index on one dimension", 5, 0, true, 0, 0, 0, 1},
        {"negative size admits nothing", 5, -2, true, 0, 0, 0, 0},
        {"size 0.5 admits only 0", 3, 0.5, true, 0, 1, 0, 0},
        {"second index at the size", 8, 6, true, 0, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ENDS_WITH_ERROR(
            {
                NumberArray a;
                if (c.dimension) a.Dimension(c.s0, c.s1);
                a.At(c.i, c.j, c.k, c.l) = 1;
            },
            9);
    }
}

TEST(NumberArrayDeathTest, ElementCountBeyond32BitsEndsWithError7) {
    const double kInf = std::numeric_limits<double>::infinity();
    // 50000² and 1300³ exceed 2^31 - 1 elements; an infinite size fails in any position.
    const double sizes[][4] = {
        {1e10, 0, 0, 0},
        {50000, 50000, 0, 0},
        {2147483645, 0, 0, 0},  // fits, but its capacity (2^31) does not
        {kInf, 0, 0, 0},
        {2, 2, kInf, 0},
        {1300, 1300, 1300, 0},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << ", " << s[1] << ", " << s[2]);
        EXPECT_ENDS_WITH_ERROR(
            {
                NumberArray a;
                a.Dimension(s[0], s[1], s[2], s[3]);
            },
            7);
    }
    // Redimension applies the same limit: 4 × 1e9 elements.
    EXPECT_ENDS_WITH_ERROR(
        {
            NumberArray a;
            a.Dimension(4);
            a.Redimension(4, 1e9);
        },
        7);
}
