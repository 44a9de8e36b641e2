// The runtime's growable array as the GL layer keeps its batch lists in it.
// Its own namespace: the runtime's general GrowArray (core/) is a different template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace corvane::swr {

// Storage grows to the initial capacity, then in whole growth steps. The fields
// are public: the layer works on them directly, as on a plain record.
template <typename T>
struct GrowArray {
    T* data = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t growthStep = 128;
    std::int32_t initialCapacity = 512;

    constexpr GrowArray() noexcept = default;
    constexpr GrowArray(std::int32_t step, std::int32_t initial) noexcept
        : growthStep(step), initialCapacity(initial) {}
    ~GrowArray() { Release(); }

    // A copy would share the storage; copies go through assignment only.
    GrowArray(const GrowArray&) = delete;

    // Takes the source's capacity (not only its count), then copies its elements.
    GrowArray& operator=(const GrowArray& other) {
        if (!Reserve(other.capacity)) return *this;  // out of memory: keep what we have
        count = other.count;
        for (std::int32_t i = 0; i < count; ++i) data[i] = other.data[i];
        return *this;
    }

    // Makes room for n elements. Like the runtime's array it reallocates whenever
    // n reaches the capacity, even when n equals it. Answers false, and keeps the
    // old storage, when the size cannot be represented or allocated.
    bool Reserve(std::int32_t n) {
        if (n < capacity) return true;
        const std::int32_t step = growthStep > 0 ? growthStep : 1;
        std::int64_t wanted;
        if (n <= initialCapacity) {
            wanted = initialCapacity;
        } else {
            wanted = static_cast<std::int64_t>(step) * (n / step + 1);
        }
        if (wanted < n || wanted > INT32_MAX) return false;
        if (wanted <= 0) return true;  // nothing to hold
        T* fresh = new (std::nothrow) T[static_cast<std::size_t>(wanted)];
        if (fresh == nullptr) return false;
        for (std::int32_t i = 0; i < count; ++i) fresh[i] = data[i];
        delete[] data;
        data = fresh;
        capacity = static_cast<std::int32_t>(wanted);
        return true;
    }

    // Appends v; answers false (and drops v) when no room can be made.
    bool Append(const T& v) {
        if (count == INT32_MAX || !Reserve(count + 1)) return false;
        data[count] = v;
        ++count;
        return true;
    }

    // Frees the storage (elements destroyed from the last to the first).
    void Release() noexcept {
        delete[] data;
        data = nullptr;
        capacity = 0;
        count = 0;
    }
};

}  // namespace corvane::swr
