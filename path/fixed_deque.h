// FixedDeque: a ring buffer of fixed capacity with insertion and removal anywhere.
//
// head = tail means full unless `empty` is set. An insertion or removal inside the
// deque rebuilds the contents into the second array and swaps the two, so nothing is
// allocated after SetCapacity. A deque of capacity 0 holds nothing.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "path/large_block.h"

namespace corvane {

template <typename T>
class FixedDeque {
public:
    explicit FixedDeque(std::uint32_t capacity = 0) { MakeBuffers(capacity); }
    FixedDeque(const FixedDeque&) = delete;
    FixedDeque& operator=(const FixedDeque&) = delete;
    virtual ~FixedDeque() { FreeBuffers(); }

    // New, empty buffers of `capacity` elements; false (capacity 0) when they cannot be had.
    bool SetCapacity(std::uint32_t capacity) {
        FreeBuffers();
        return MakeBuffers(capacity);
    }

    void FreeBuffers() {
        FreeArray(storage_, Doubled(capacity_));
        storage_ = nullptr;
        items_ = nullptr;
        scratch_ = nullptr;
    }

    void Clear() {
        head_ = 0;
        tail_ = 0;
        empty_ = true;
    }

    std::uint32_t Size() const {
        if (empty_) return 0;
        if (tail_ > head_) return tail_ - head_;
        return capacity_ - head_ + tail_;
    }
    bool IsEmpty() const { return empty_; }
    bool IsFull() const { return capacity_ == 0 || (!empty_ && head_ == tail_); }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Head() const { return head_; }
    std::uint32_t Tail() const { return tail_; }
    // The raw slot, for callers that check the ring's layout.
    const T& Slot(std::uint32_t s) const { return items_[s]; }

    // Element i counted from head; i is not tested against the size.
    T& At(std::uint32_t i) {
        if (capacity_ == 0) return spare_;
        std::uint64_t s = static_cast<std::uint64_t>(head_) + i;
        if (s >= capacity_) s %= capacity_;
        return items_[s];
    }
    // The last element; emptiness is not tested.
    T& Back() {
        if (capacity_ == 0) return spare_;
        return items_[LastSlot()];
    }

    bool PushBack(const T& value) {
        if (IsFull()) return false;
        items_[tail_] = value;
        tail_ = tail_ + 1 == capacity_ ? 0 : tail_ + 1;
        empty_ = false;
        return true;
    }
    bool PushFront(const T& value) {
        if (IsFull()) return false;
        head_ = head_ == 0 ? capacity_ - 1 : head_ - 1;
        items_[head_] = value;
        empty_ = false;
        return true;
    }
    bool PopBack() {
        if (empty_) return false;
        tail_ = LastSlot();
        empty_ = head_ == tail_;
        return true;
    }
    bool PopFront() {
        if (empty_) return false;
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
        empty_ = head_ == tail_;
        return true;
    }

    // Puts `value` before element i (i = size appends); false when full or i > size.
    bool InsertAt(std::uint32_t i, const T& value) {
        const std::uint32_t n = Size();
        // Tested first: an index past the end must not wrap onto the head or tail slot.
        if (capacity_ == 0 || i > n) return false;
        if (i == n) return PushBack(value);
        if (i == 0) return PushFront(value);
        if (IsFull()) return false;
        std::uint32_t out = 0;
        for (std::uint32_t k = 0; k < i; ++k) scratch_[out++] = At(k);
        scratch_[out++] = value;
        for (std::uint32_t k = i; k < n; ++k) scratch_[out++] = At(k);
        Rebuilt(out);
        return true;
    }

    // Removes element i; false when i is not below the size.
    bool EraseAt(std::uint32_t i) {
        const std::uint32_t n = Size();
        if (capacity_ == 0 || i >= n) return false;
        // The last-element test first: the only element is popped from the back.
        if (i == n - 1) return PopBack();
        if (i == 0) return PopFront();
        std::uint32_t out = 0;
        for (std::uint32_t k = 0; k < n; ++k)
            if (k != i) scratch_[out++] = At(k);
        Rebuilt(out);
        return true;
    }

private:
    bool MakeBuffers(std::uint32_t capacity) {
        Clear();
        capacity_ = capacity;
        if (capacity == 0) return true;
        // Both arrays in one block: the scratch array, which a deque used only at its ends
        // never touches, costs no page of its own.
        storage_ = NewArray(Doubled(capacity));
        if (storage_ == nullptr) {
            capacity_ = 0;
            return false;
        }
        items_ = storage_;
        scratch_ = storage_ + capacity;
        return true;
    }

    static std::uint64_t Doubled(std::uint32_t capacity) { return std::uint64_t{capacity} * 2; }

    // Arrays of plain elements are left uninitialised (path/large_block.h): slots never
    // used are never touched.
    static constexpr bool kPlain = std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;
    static T* NewArray(std::uint64_t capacity) {
        if constexpr (kPlain) return AllocateLargeArray<T>(capacity);
        if (capacity > PTRDIFF_MAX / sizeof(T)) return nullptr;
        return new (std::nothrow) T[static_cast<std::size_t>(capacity)];
    }
    static void FreeArray(T* array, std::uint64_t capacity) {
        if constexpr (kPlain)
            FreeLargeArray(array, capacity);
        else
            delete[] array;
    }

    std::uint32_t LastSlot() const { return tail_ == 0 ? capacity_ - 1 : tail_ - 1; }

    // The scratch array holds `count` elements from slot 0: it becomes the contents.
    void Rebuilt(std::uint32_t count) {
        std::swap(items_, scratch_);
        head_ = 0;
        tail_ = count == capacity_ ? 0 : count;
        empty_ = count == 0;
    }

    T* storage_ = nullptr;  // items_ and scratch_ lie in it, in one order or the other
    T* items_ = nullptr;
    T* scratch_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t head_ = 0;
    std::uint32_t tail_ = 0;
    bool empty_ = true;
    T spare_{};  // what At and Back answer on a deque without storage
};

}  // namespace corvane
