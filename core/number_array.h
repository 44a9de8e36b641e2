// NumberArray: the language's array of doubles, up to four dimensions, with a small
// inline buffer so that little arrays need no heap block. The shape and index rules
// here are shared with RuntimeArray.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/convert.h"

namespace corvane {

// The shape that a dimensioning with four (double) sizes gives.
struct ArrayShape {
    std::int32_t count = 0;          // elements the shape needs
    bool firstBelowOne = false;      // the first size counts as 0 and forces a new block
    std::int32_t size0 = 0, size1 = 0, size2 = 0, size3 = 0;
    std::int32_t dimensionCount = 0;
};

// Sizes below 1 count as 1 in the element count (the first as 0). Ends the program with
// RuntimeError 7 when the count does not fit in a signed 32-bit integer.
ArrayShape MeasureArrayShape(double s0, double s1, double s2, double s3);
// count rounded down to a multiple of `step`, plus `step`; RuntimeError 7 when that
// does not fit in a signed 32-bit integer.
std::int32_t ArrayCapacityFor(std::int32_t count, std::int32_t step);
// Element count of stored sizes: size0 times every further size taken as at least 1.
std::int64_t ArrayElementCount(std::int32_t size0, std::int32_t size1, std::int32_t size2,
                               std::int32_t size3);

// The index rule: no negative index, storage present, i below size0, and each further
// index below its size, where an unused dimension (size 0) admits index 0 only.
inline bool ArrayIndexInside(bool hasStorage, std::int32_t size0, std::int32_t size1,
                             std::int32_t size2, std::int32_t size3, std::int32_t i,
                             std::int32_t j, std::int32_t k, std::int32_t l) {
    if ((i | j | k | l) < 0 || !hasStorage) return false;
    if (i >= size0) return false;
    if (size1 == 0 ? j != 0 : j >= size1) return false;
    if (size2 == 0 ? k != 0 : k >= size2) return false;
    if (size3 == 0 ? l != 0 : l >= size3) return false;
    return true;
}

// RuntimeError 9: an index outside the array.
[[noreturn]] void RaiseArrayIndexError();
// RuntimeError 7: no storage for an array.
[[noreturn]] void RaiseArrayStorageError();

// The four-dimensional layout that both array kinds keep: the sizes, the dimension
// count, and the strides that place element (i, j, k, l).
struct ArrayLayout {
    std::int32_t stride1 = 0;
    std::int32_t stride2 = 0;
    std::int32_t stride3 = 0;
    std::int32_t size0 = 0;
    std::int32_t size1 = 0;
    std::int32_t size2 = 0;
    std::int32_t size3 = 0;
    std::int32_t dimensionCount = 0;

protected:
    std::ptrdiff_t Offset(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) const {
        return i + static_cast<std::ptrdiff_t>(j) * stride1 +
               static_cast<std::ptrdiff_t>(k) * stride2 + static_cast<std::ptrdiff_t>(l) * stride3;
    }
    // One dimension of n elements.
    void SetOneDimension(std::int32_t n) {
        size0 = n;
        stride1 = n;
        stride2 = 0;
        stride3 = 0;
        dimensionCount = 1;
    }
};

// Stores a shape's sizes, dimension count and strides into an array's layout.
inline void ApplyArrayShape(ArrayLayout& a, const ArrayShape& shape) {
    a.size0 = shape.size0;
    a.size1 = shape.size1;
    a.size2 = shape.size2;
    a.size3 = shape.size3;
    a.dimensionCount = shape.dimensionCount;
    // Products of positive sizes fit (they are at most the count); with a negative
    // size no index is valid, so its strides only need to be defined, not meaningful.
    const std::int64_t s1 = shape.size0;
    const std::int64_t s2 = s1 * shape.size1;
    const std::int64_t s3 = s2 * shape.size2;
    a.stride1 = static_cast<std::int32_t>(s1);
    a.stride2 = static_cast<std::int32_t>(s2);
    a.stride3 = static_cast<std::int32_t>(s3);
}

// Calls copy(i, j, k, l) for every element inside the copy limits c0..c3 (the overlap
// of an old and a new shape), an unused dimension (limit 0) at index 0.
template <typename Copy>
void ForEachKeptElement(std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3, Copy copy) {
    for (std::int32_t i = 0; i < c0; ++i) {
        if (c1 == 0) {
            copy(i, 0, 0, 0);
            continue;
        }
        for (std::int32_t j = 0; j < c1; ++j) {
            if (c2 == 0) {
                copy(i, j, 0, 0);
                continue;
            }
            for (std::int32_t k = 0; k < c2; ++k) {
                if (c3 == 0) {
                    copy(i, j, k, 0);
                    continue;
                }
                for (std::int32_t l = 0; l < c3; ++l) copy(i, j, k, l);
            }
        }
    }
}

// Takes the block and layout of `temp`, a re-dimensioning's new array, over into `a`,
// whose own block is already released, and leaves `temp` no block to free.
template <typename Array>
void AdoptArrayBlock(Array& a, Array& temp) {
    static_cast<ArrayLayout&>(a) = temp;
    a.data = std::exchange(temp.data, nullptr);
    a.capacity = std::exchange(temp.capacity, 0);
    a.allocated = std::exchange(temp.allocated, 0);
}

// The size of dimension d (truncated) for 0 to 3, else 0.
double ArrayDimensionSize(double d, std::int32_t size0, std::int32_t size1, std::int32_t size2,
                          std::int32_t size3);

// Whether the elements that a re-dimensioning keeps (the overlap of the old sizes
// and the copy limits c0..c3) sit at the same places in both shapes, as one run from
// element 0; `kept` is then its length. True for every one-dimensional change and for
// a change of the last dimension in use.
inline bool ArrayOverlapIsPrefix(std::int32_t dimensionCount, const std::int32_t oldSizes[4],
                                 const std::int32_t newSizes[4], const std::int32_t limits[4],
                                 std::int64_t& kept) {
    kept = 0;
    if (dimensionCount <= 0 || limits[0] <= 0) return true;
    int levels = 1;
    while (levels < 4 && limits[levels] != 0) {
        if (limits[levels] < 0) return true;  // nothing is copied
        ++levels;
    }
    std::int64_t run = 1;
    for (int d = 0; d < levels - 1; ++d) {
        if (limits[d] != oldSizes[d] || limits[d] != newSizes[d]) return false;
        run *= limits[d];
    }
    kept = run * limits[levels - 1];
    return true;
}

// Overlaps up to this many bytes are rebuilt in a new block, as re-dimensioning always
// did; larger ones stay where they are.
inline constexpr std::size_t kArrayInPlaceBytes = 256;

struct NumberArray : ArrayLayout {
    double* data = nullptr;           // inlineBuffer, a heap block, or null
    double inlineBuffer[16] = {};
    std::int32_t capacity = 0;
    // Doubles in the heap block under `data` (0 for the inline buffer): a block can
    // grow geometrically underneath while `capacity` keeps its steps of 8.
    std::int32_t allocated = 0;
    // In a heap block, every double from here up to `allocated` is 0; it never lies
    // below the element count of the sizes, which element access may reach.
    std::int32_t zeroFrom = 0;

    NumberArray() = default;
    NumberArray(const NumberArray& other) { Assign(other); }
    NumberArray& operator=(const NumberArray& other) { return Assign(other); }
    ~NumberArray() { ReleaseBlock(); }

    // New sizes; every element becomes 0. Reuses the block while the new shape fits.
    void Dimension(double s0, double s1 = 0, double s2 = 0, double s3 = 0);
    // New sizes, keeping the elements inside both the old and the new shape.
    void Redimension(double s0, double s1 = 0, double s2 = 0, double s3 = 0) {
        // The common case, a one-dimensional heap array grown or shrunk in place, is
        // inline: growing by one element is the language's append.
        if (s1 == 0 && s2 == 0 && s3 == 0 && (size1 | size2 | size3) == 0 && data != inlineBuffer &&
            data != nullptr && s0 >= 1 && s0 < 2147483640.0) {
            const std::int32_t n = TruncToInt32(s0);
            const std::int32_t kept = std::min(size0, n);
            const std::int32_t newCapacity = n / 8 * 8 + 8;
            if (newCapacity > 16 && newCapacity <= allocated &&
                static_cast<std::size_t>(kept) * sizeof(double) > kArrayInPlaceBytes) {
                // The same result as a new block: the places past the kept ones are 0.
                if (zeroFrom > kept) std::fill(data + kept, data + zeroFrom, 0.0);
                capacity = newCapacity;
                SetOneDimension(n);
                zeroFrom = n;
                return;
            }
        }
        RedimensionGeneral(s0, s1, s2, s3);
    }
    NumberArray& Assign(const NumberArray& other);
    // A one-dimensional array of the n values; n of 0 or less gives an empty array.
    void FillFromList(std::int32_t n, const double* values);
    double DimensionSize(double d) const;

    // The element (i, j, k, l) after the bounds check (RuntimeError 9).
    double& At(std::int32_t i, std::int32_t j = 0, std::int32_t k = 0, std::int32_t l = 0) {
        if (!ArrayIndexInside(data != nullptr, size0, size1, size2, size3, i, j, k, l))
            RaiseArrayIndexError();
        return data[Offset(i, j, k, l)];
    }
    const double& At(std::int32_t i, std::int32_t j = 0, std::int32_t k = 0,
                     std::int32_t l = 0) const {
        if (!ArrayIndexInside(data != nullptr, size0, size1, size2, size3, i, j, k, l))
            RaiseArrayIndexError();
        return data[Offset(i, j, k, l)];
    }

private:
    void RedimensionGeneral(double s0, double s1, double s2, double s3);
    void ReleaseBlock();
    std::int32_t ElementCount() const;
    void ResizeKeepingPrefix(const ArrayShape& shape, std::int32_t kept);
};

}  // namespace corvane
