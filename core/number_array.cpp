#include "core/number_array.h"

#include <algorithm>
#include <new>

#include "core/convert.h"
#include "core/runtime_error.h"

namespace corvane {

ArrayShape MeasureArrayShape(double s0, double s1, double s2, double s3) {
    ArrayShape shape;
    // A NaN first size is no size at all, like any size below 1.
    shape.firstBelowOne = !(s0 >= 1);
    if (shape.firstBelowOne) s0 = 0;
    auto atLeastOne = [](double s) { return s >= 1 ? s : 1.0; };
    // The count follows the untruncated sizes, so (2.9, 3.5) needs 10 elements.
    const double count = s0 * atLeastOne(s1) * atLeastOne(s2) * atLeastOne(s3);
    if (!(count < 2147483648.0)) RaiseArrayStorageError();
    shape.count = TruncToInt32(count);
    shape.dimensionCount = s3 != 0 ? 4 : s2 != 0 ? 3 : s1 != 0 ? 2 : s0 != 0 ? 1 : 0;
    shape.size0 = TruncToInt32(s0);
    shape.size1 = TruncToInt32(s1);
    shape.size2 = TruncToInt32(s2);
    shape.size3 = TruncToInt32(s3);
    return shape;
}

std::int32_t ArrayCapacityFor(std::int32_t count, std::int32_t step) {
    const std::int64_t capacity = static_cast<std::int64_t>(count) / step * step + step;
    if (capacity > INT32_MAX) RaiseArrayStorageError();
    return static_cast<std::int32_t>(capacity);
}

std::int64_t ArrayElementCount(std::int32_t size0, std::int32_t size1, std::int32_t size2,
                               std::int32_t size3) {
    auto atLeastOne = [](std::int32_t s) -> std::int64_t { return s >= 1 ? s : 1; };
    if (size0 <= 0) return 0;
    return size0 * atLeastOne(size1) * atLeastOne(size2) * atLeastOne(size3);
}

void RaiseArrayIndexError() { RaiseRuntimeError(RuntimeError::IndexOutOfRange); }
void RaiseArrayStorageError() { RaiseRuntimeError(RuntimeError::BadArgument); }

double ArrayDimensionSize(double d, std::int32_t size0, std::int32_t size1, std::int32_t size2,
                          std::int32_t size3) {
    switch (TruncToInt32(d)) {
        case 0: return size0;
        case 1: return size1;
        case 2: return size2;
        case 3: return size3;
        default: return 0;
    }
}

void NumberArray::ReleaseBlock() {
    if (data != nullptr && data != inlineBuffer) delete[] data;
    data = nullptr;
}

void NumberArray::Dimension(double s0, double s1, double s2, double s3) {
    const ArrayShape shape = MeasureArrayShape(s0, s1, s2, s3);
    const std::int32_t newCapacity = ArrayCapacityFor(shape.count, 8);
    if (newCapacity > capacity || shape.firstBelowOne) {
        double* block = newCapacity <= 16 ? inlineBuffer : new (std::nothrow) double[newCapacity];
        if (block == nullptr) RaiseArrayStorageError();
        if (block != data) ReleaseBlock();
        data = block;
        capacity = newCapacity;
        allocated = block == inlineBuffer ? 0 : newCapacity;
    }
    if (data == nullptr) RaiseArrayStorageError();
    std::fill_n(data, capacity, 0.0);
    ApplyArrayShape(*this, shape);
    zeroFrom = ElementCount();
}

std::int32_t NumberArray::ElementCount() const {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(ArrayElementCount(size0, size1, size2, size3), capacity));
}

// Re-dimensioning whose kept elements are the first `kept` doubles in both shapes, in a
// heap block that the result keeps: the same contents as a new block (kept elements,
// zeros up to the new capacity), built without touching the kept elements unless the
// storage must grow.
void NumberArray::ResizeKeepingPrefix(const ArrayShape& shape, std::int32_t kept) {
    const std::int32_t newCapacity = ArrayCapacityFor(shape.count, 8);
    if (newCapacity > allocated) {
        const std::int64_t room = std::min<std::int64_t>(
            std::max<std::int64_t>(newCapacity, 2 * static_cast<std::int64_t>(allocated)), INT32_MAX);
        double* block = new (std::nothrow) double[static_cast<std::size_t>(room)];
        if (block == nullptr) RaiseArrayStorageError();
        std::copy_n(data, kept, block);
        std::fill(block + kept, block + room, 0.0);
        ReleaseBlock();
        data = block;
        allocated = static_cast<std::int32_t>(room);
    } else if (zeroFrom > kept) {
        std::fill(data + kept, data + zeroFrom, 0.0);
    }
    capacity = newCapacity;
    ApplyArrayShape(*this, shape);
    zeroFrom = ElementCount();
}

// Every re-dimensioning that the inline fast path does not serve.
void NumberArray::RedimensionGeneral(double s0, double s1, double s2, double s3) {
    // Copy limits: the overlap of the old and the new size in each dimension.
    const std::int32_t c0 = std::min(size0, TruncToInt32(s0));
    const std::int32_t c1 = std::min(size1, TruncToInt32(s1));
    const std::int32_t c2 = std::min(size2, TruncToInt32(s2));
    const std::int32_t c3 = std::min(size3, TruncToInt32(s3));
    if (data != nullptr && data != inlineBuffer && s0 >= 1) {
        // A heap block whose new shape needs a heap block too is taken over by the
        // result; a large overlap that keeps its places then stays where it is.
        const ArrayShape shape = MeasureArrayShape(s0, s1, s2, s3);
        const std::int32_t oldSizes[4] = {size0, size1, size2, size3};
        const std::int32_t newSizes[4] = {shape.size0, shape.size1, shape.size2, shape.size3};
        const std::int32_t limits[4] = {c0, c1, c2, c3};
        std::int64_t kept = 0;
        if (ArrayCapacityFor(shape.count, 8) > 16 &&
            ArrayOverlapIsPrefix(dimensionCount, oldSizes, newSizes, limits, kept) &&
            static_cast<std::size_t>(kept) * sizeof(double) > kArrayInPlaceBytes) {
            ResizeKeepingPrefix(shape, static_cast<std::int32_t>(kept));
            return;
        }
    }
    NumberArray temp;
    temp.Dimension(s0, s1, s2, s3);
    if (dimensionCount > 0) {
        ForEachKeptElement(c0, c1, c2, c3, [&](std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
            temp.At(i, j, k, l) = At(i, j, k, l);
        });
    }
    if (data == inlineBuffer || temp.data == temp.inlineBuffer) {
        // An inline buffer cannot change owner: copy the new contents in instead.
        Dimension(temp.size0, temp.size1, temp.size2, temp.size3);
        const std::int64_t n = ArrayElementCount(temp.size0, temp.size1, temp.size2, temp.size3);
        std::copy_n(temp.data, n, data);
        zeroFrom = std::max(zeroFrom, static_cast<std::int32_t>(n));
        return;
    }
    ReleaseBlock();
    AdoptArrayBlock(*this, temp);
    zeroFrom = temp.zeroFrom;
}

NumberArray& NumberArray::Assign(const NumberArray& other) {
    // Dimensioning clears the elements first, so a self-assignment would wipe them.
    if (this == &other) return *this;
    Dimension(other.size0, other.size1, other.size2, other.size3);
    const std::int64_t n = ArrayElementCount(other.size0, other.size1, other.size2, other.size3);
    if (n > 0) std::copy_n(other.data, n, data);
    zeroFrom = std::max(zeroFrom, static_cast<std::int32_t>(std::min<std::int64_t>(n, capacity)));
    return *this;
}

void NumberArray::FillFromList(std::int32_t n, const double* values) {
    Dimension(n, 0, 0, 0);
    for (std::int32_t i = 0; i < n; ++i) At(i) = values[i];
}

double NumberArray::DimensionSize(double d) const {
    return ArrayDimensionSize(d, size0, size1, size2, size3);
}

}  // namespace corvane
