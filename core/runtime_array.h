// RuntimeArray: the language's array of one element type other than the number
// (strings, bytes, the records a program declares). Same shape and index rules as
// NumberArray, no inline buffer, blocks in steps of 64 elements. Every element of the
// block is a constructed T holding the type's default value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/convert.h"
#include "core/number_array.h"

namespace corvane {

// RuntimeError 8: an array operation that the array's shape does not allow.
[[noreturn]] void RaiseArrayOperationError();

template <typename T>
struct RuntimeArray : ArrayLayout {
    T* data = nullptr;
    std::int32_t capacity = 0;
    // Places under `data`: those from `capacity` on are not constructed, so a block can
    // grow geometrically underneath while `capacity` keeps its steps of 64.
    std::int32_t allocated = 0;
    // Elements from here up to `capacity` hold fresh default values; it never lies
    // below the element count of the sizes, which element access may reach.
    std::int32_t freshFrom = 0;

    // The element type's assignment, as MoveElement takes it.
    using AssignFunction = void (*)(T&, const T&);
    static void AssignElement(T& destination, const T& source) { destination = source; }

    RuntimeArray() = default;
    // A copy has the source's sizes and its own copies of the elements.
    RuntimeArray(const RuntimeArray& other) { CopyFrom(other); }
    RuntimeArray& operator=(const RuntimeArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~RuntimeArray() { ReleaseBlock(); }

    // New sizes; the elements become the default value.
    void Dimension(double s0, double s1 = 0, double s2 = 0, double s3 = 0) {
        const ArrayShape shape = MeasureArrayShape(s0, s1, s2, s3);
        const std::int32_t newCapacity = ArrayCapacityFor(shape.count, 64);
        if (newCapacity <= capacity && !shape.firstBelowOne) {
            for (std::int32_t n = 0; n < newCapacity; ++n) data[n] = T();
            freshFrom = std::max(freshFrom, newCapacity);
        } else {
            if (newCapacity < 0) RaiseArrayStorageError();  // never: the capacity rule keeps it positive
            T* block = AllocateBlock(newCapacity);
            for (std::int32_t n = 0; n < newCapacity; ++n) ::new (static_cast<void*>(block + n)) T();
            ReleaseBlock();
            data = block;
            capacity = newCapacity;
            allocated = newCapacity;
            freshFrom = 0;
        }
        ApplyArrayShape(*this, shape);
        freshFrom = std::max(freshFrom, ElementCount());
    }

    // New sizes, keeping the elements inside both the old and the new shape. The
    // result is that of building a new block; a large overlap that keeps its places
    // stays where it is, and only the places around it are reset.
    void Redimension(double s0, double s1 = 0, double s2 = 0, double s3 = 0) {
        // The common case, a one-dimensional array grown or shrunk in place: the same
        // result as the general path below, without its shape arithmetic.
        if (s1 == 0 && s2 == 0 && s3 == 0 && size1 == 0 && size2 == 0 && size3 == 0 && data != nullptr &&
            s0 >= 1 && s0 < 2147483584.0) {
            const std::int32_t n = TruncToInt32(s0);
            const std::int32_t kept = std::min(size0, n);
            const std::int32_t newCapacity = n / 64 * 64 + 64;
            if (newCapacity <= allocated && static_cast<std::size_t>(kept) * sizeof(T) > kArrayInPlaceBytes) {
                if (newCapacity != capacity || freshFrom > kept) ResizeInPlace(newCapacity, kept);
                SetOneDimension(n);
                freshFrom = std::min(n, capacity);
                return;
            }
        }
        RedimensionGeneral(s0, s1, s2, s3);
    }

    // A one-dimensional array grows by a copy of `value`; the value is taken before the
    // old block goes, so an element of this same array appends correctly.
    void Append(const T& value) {
        if (size1 != 0) RaiseArrayOperationError();
        const std::less<const T*> before;
        if (data == nullptr || before(&value, data) || !before(&value, data + capacity)) {
            // Not an element of this array: it survives the re-dimensioning as it is.
            Redimension(static_cast<double>(size0) + 1, 0, 0, 0);
            At(size0 - 1) = value;
            return;
        }
        T saved;
        saved = value;
        Redimension(static_cast<double>(size0) + 1, 0, 0, 0);
        // The new element is a fresh default: taking over the saved copy leaves it just
        // as assigning the copy would.
        TakeOver(At(size0 - 1), saved);
    }

    // Removes slice `index` of the first dimension and closes the gap.
    void RemoveAt(std::int32_t index) {
        if (index < 0 || index >= size0) RaiseArrayOperationError();
        for (std::int32_t i = index; i < size0 - 1; ++i) MoveElement(i, i + 1);
        Redimension(static_cast<double>(size0) - 1, size1, size2, size3);
    }

    // Copies slice `source` of the first dimension onto slice `destination`.
    void MoveElement(std::int32_t destination, std::int32_t source,
                     AssignFunction assign = &AssignElement) {
        if (size1 == 0) {
            Copy(assign, destination, source, 0, 0, 0);
            return;
        }
        for (std::int32_t j = 0; j < size1; ++j) {
            for (std::int32_t k = 0; k < (size2 != 0 ? size2 : 1); ++k) {
                for (std::int32_t l = 0; l < (size3 != 0 ? size3 : 1); ++l)
                    Copy(assign, destination, source, j, k, l);
            }
        }
    }

    double DimensionSize(double d) const {
        return ArrayDimensionSize(d, size0, size1, size2, size3);
    }

    // The element (i, j, k, l) after the bounds check (RuntimeError 9).
    T& At(std::int32_t i, std::int32_t j = 0, std::int32_t k = 0, std::int32_t l = 0) {
        if (!ArrayIndexInside(data != nullptr, size0, size1, size2, size3, i, j, k, l))
            RaiseArrayIndexError();
        return data[Offset(i, j, k, l)];
    }
    const T& At(std::int32_t i, std::int32_t j = 0, std::int32_t k = 0, std::int32_t l = 0) const {
        if (!ArrayIndexInside(data != nullptr, size0, size1, size2, size3, i, j, k, l))
            RaiseArrayIndexError();
        return data[Offset(i, j, k, l)];
    }

private:
    // Every re-dimensioning that Redimension's one-dimensional in-place case does not serve.
    void RedimensionGeneral(double s0, double s1, double s2, double s3) {
        const std::int32_t c0 = std::min(size0, TruncToInt32(s0));
        const std::int32_t c1 = std::min(size1, TruncToInt32(s1));
        const std::int32_t c2 = std::min(size2, TruncToInt32(s2));
        const std::int32_t c3 = std::min(size3, TruncToInt32(s3));
        if (data != nullptr && s0 >= 1) {
            const ArrayShape shape = MeasureArrayShape(s0, s1, s2, s3);
            const std::int32_t oldSizes[4] = {size0, size1, size2, size3};
            const std::int32_t newSizes[4] = {shape.size0, shape.size1, shape.size2, shape.size3};
            const std::int32_t limits[4] = {c0, c1, c2, c3};
            std::int64_t kept = 0;
            if (ArrayOverlapIsPrefix(dimensionCount, oldSizes, newSizes, limits, kept) &&
                static_cast<std::size_t>(kept) * sizeof(T) > kArrayInPlaceBytes) {
                ResizeKeepingPrefix(shape, static_cast<std::int32_t>(kept));
                return;
            }
        }
        RuntimeArray temp;
        temp.Dimension(s0, s1, s2, s3);
        // The old block goes afterwards: its elements move into the new one.
        if (dimensionCount > 0) {
            ForEachKeptElement(c0, c1, c2, c3, [&](std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
                TakeOver(temp.At(i, j, k, l), At(i, j, k, l));
            });
        }
        ReleaseBlock();
        AdoptArrayBlock(*this, temp);
        freshFrom = temp.freshFrom;
    }

    std::int32_t ElementCount() const {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(ArrayElementCount(size0, size1, size2, size3), capacity));
    }

    static T* AllocateBlock(std::int64_t places) {
        T* block = static_cast<T*>(
            ::operator new(static_cast<std::size_t>(places) * sizeof(T), std::nothrow));
        if (block == nullptr) RaiseArrayStorageError();
        return block;
    }

    // Destroys every constructed element, last first, and frees the storage.
    void ReleaseBlock() {
        if (data == nullptr) return;
        for (std::int32_t n = capacity; n > 0; --n) std::destroy_at(data + n - 1);
        ::operator delete(static_cast<void*>(data));
        data = nullptr;
    }

    // `fresh` is a fresh default element: it takes over `from`'s value, moving it where
    // the type can be moved.
    static void TakeOver(T& fresh, T& from) {
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            std::destroy_at(&fresh);
            ::new (static_cast<void*>(&fresh)) T(std::move(from));
        } else {
            fresh = from;
        }
    }

    static void Refresh(T& element) {
        std::destroy_at(&element);
        ::new (static_cast<void*>(&element)) T();
    }

    // Re-dimensioning whose kept elements are the first `kept` places in both shapes:
    // the same contents as a new block (kept elements, then fresh defaults up to the
    // new capacity), built without touching the kept elements unless the storage must grow.
    void ResizeKeepingPrefix(const ArrayShape& shape, std::int32_t kept) {
        const std::int32_t newCapacity = ArrayCapacityFor(shape.count, 64);
        if (newCapacity > allocated) {
            const std::int64_t room = std::min<std::int64_t>(
                std::max<std::int64_t>(newCapacity, 2 * static_cast<std::int64_t>(allocated)), INT32_MAX);
            T* block = AllocateBlock(room);
            for (std::int32_t n = 0; n < kept; ++n) ::new (static_cast<void*>(block + n)) T(std::move(data[n]));
            for (std::int32_t n = kept; n < newCapacity; ++n) ::new (static_cast<void*>(block + n)) T();
            ReleaseBlock();
            data = block;
            allocated = static_cast<std::int32_t>(room);
        } else {
            ResizeInPlace(newCapacity, kept);
        }
        capacity = newCapacity;
        ApplyArrayShape(*this, shape);
        freshFrom = ElementCount();
    }

    // Within the storage: the places past the kept elements become fresh defaults, as
    // in a new block, and the capacity becomes `newCapacity`.
    void ResizeInPlace(std::int32_t newCapacity, std::int32_t kept) {
        // Places that may hold something other than a fresh default are reset.
        const std::int32_t dirtyEnd = std::min(freshFrom, std::min(capacity, newCapacity));
        for (std::int32_t n = kept; n < dirtyEnd; ++n) Refresh(data[n]);
        for (std::int32_t n = capacity; n > newCapacity; --n) std::destroy_at(data + n - 1);
        for (std::int32_t n = capacity; n < newCapacity; ++n) ::new (static_cast<void*>(data + n)) T();
        capacity = newCapacity;
    }

    void Copy(AssignFunction assign, std::int32_t destination, std::int32_t source,
              std::int32_t j, std::int32_t k, std::int32_t l) {
        T& to = At(destination, j, k, l);
        const T& from = At(source, j, k, l);
        if (&to != &from) assign(to, from);
    }

    void CopyFrom(const RuntimeArray& other) {
        Dimension(other.size0, other.size1, other.size2, other.size3);
        const std::int64_t n = ArrayElementCount(other.size0, other.size1, other.size2, other.size3);
        for (std::int64_t e = 0; e < n; ++e) data[e] = other.data[e];
    }
};

}  // namespace corvane
