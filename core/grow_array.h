// GrowArray: the runtime's internal growable array (not a value of the language).
//
// Users append in place (Reserve(count + 1), assign, count + 1) and remove by moving
// elements down and lowering the count; only Clear gives the block back. Every
// element of the block is a constructed T, not only the first `count`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace corvane {

// A block for a growable array could not be had: ends the program with RuntimeError 7.
[[noreturn]] void GrowArrayStorageFailed();

template <typename T>
struct GrowArray {
    T* data = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t growthStep = 128;
    std::int32_t initialCapacity = 512;

    GrowArray() = default;
    GrowArray(const GrowArray& other) { CopyFrom(other); }
    GrowArray& operator=(const GrowArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~GrowArray() { Clear(); }

    // Makes room for n elements. A capacity equal to n still grows: the block is made
    // again (at the initial capacity when that covers n).
    void Reserve(std::int32_t n) {
        if (!TryReserve(n)) GrowArrayStorageFailed();
    }

    // Reserve for callers that report a failed allocation themselves: false (the
    // array unchanged) when no block can be had.
    bool TryReserve(std::int32_t n) {
        if (capacity > n) return true;
        std::int64_t newCapacity;
        if (initialCapacity >= n) {
            newCapacity = initialCapacity;
        } else {
            // A step below 1 would divide by zero; growing to just past n is the nearest sane rule.
            const std::int64_t step = growthStep >= 1 ? growthStep : 1;
            newCapacity = step * (n / step + 1);
        }
        if (newCapacity > INT32_MAX) return false;
        T* block = new (std::nothrow) T[static_cast<std::size_t>(newCapacity)]();
        if (block == nullptr) return false;
        if (data != nullptr) {
            for (std::int32_t i = 0; i < count; ++i) block[i] = data[i];
            delete[] data;  // destroys the old elements last first
        }
        data = block;
        capacity = static_cast<std::int32_t>(newCapacity);
        return true;
    }

    void Append(const T& value) {
        if (count == INT32_MAX) GrowArrayStorageFailed();
        if (capacity <= count + 1) {
            // `value` may be an element of the block that Reserve is about to replace.
            T saved;
            saved = value;
            Reserve(count + 1);
            data[count] = saved;
        } else {
            data[count] = value;
        }
        ++count;
    }

    // Reserves the source's capacity (not its count), then assigns its elements in order.
    void CopyFrom(const GrowArray& other) {
        if (this == &other) return;
        Reserve(other.capacity);
        count = other.count;
        for (std::int32_t i = 0; i < count; ++i) data[i] = other.data[i];
    }

    // Destroys every element and releases the block; the growth rule stays.
    void Clear() {
        delete[] data;
        data = nullptr;
        count = 0;
        capacity = 0;
    }

    T& operator[](std::int32_t i) { return data[i]; }
    const T& operator[](std::int32_t i) const { return data[i]; }
};

}  // namespace corvane
