// GrowArray: the runtime's internal growable array (not a value of the language).
//
// Users append in place (Reserve(count + 1), assign, count + 1) and remove by moving
// elements down and lowering the count; only Clear gives the block back. Every
// element of the block up to `capacity` is a constructed T, not only the first `count`
// (except the unset places that TryReserveExact leaves for plain element types).
//
// `capacity` follows the growth rule (initial capacity, then whole growth steps). The
// storage underneath grows geometrically once the elements in use outgrow a few
// kilobytes, so that appending stays amortised O(1) whatever the step: a growth then
// only constructs the new places. Smaller arrays get a new block at every growth, as
// they always did. Elements change blocks by moving, not copying.
//
// An element type may opt in to having its places past the count made only when
// first reached through operator[] or Append (GrowArrayBuildsOnDemand): a place not
// yet made reads as a fresh default, which is what it would hold, and has no storage
// yet. Such arrays are used through operator[] and Append only, never through `data`,
// and a reference from the non-const operator[] lasts until the next place is made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace corvane {

// A block for a growable array could not be had: ends the program abnormally.
[[noreturn]] void GrowArrayStorageFailed();

// Element types whose arrays make their places past the count on demand; for the
// lists that hold a large capacity of big elements and use few of them.
template <typename T>
struct GrowArrayBuildsOnDemand : std::false_type {};

template <typename T>
struct GrowArray {
    static constexpr bool kOnDemand = GrowArrayBuildsOnDemand<T>::value;

    T* data = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t growthStep = 128;
    std::int32_t initialCapacity = 512;
    // Places in the storage under `data`; those from `capacity` on are not constructed.
    std::int32_t allocated = 0;
    // Places from 0 up to here are constructed: `capacity`, or for on-demand element
    // types at least `count`.
    std::int32_t built = 0;

    GrowArray() = default;
    GrowArray(const GrowArray& other) { CopyFrom(other); }
    // Takes over the other array's block and growth rule; the other is left empty.
    GrowArray(GrowArray&& other) noexcept
        : data(other.data),
          count(other.count),
          capacity(other.capacity),
          growthStep(other.growthStep),
          initialCapacity(other.initialCapacity),
          allocated(other.allocated),
          built(other.built) {
        other.data = nullptr;
        other.count = 0;
        other.capacity = 0;
        other.allocated = 0;
        other.built = 0;
    }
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
    // array unchanged) when no block can be had. On-demand element types take no
    // storage here: a place that cannot get storage when it is made ends the program
    // as Reserve does.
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
        const auto grown = static_cast<std::int32_t>(newCapacity);
        if constexpr (kOnDemand) {
            // The places past the elements in use become fresh defaults, as in a new
            // block: unmade again. Storage comes as places are made.
            for (std::int32_t i = built; i > count; --i) std::destroy_at(data + i - 1);
            built = std::min(built, count);
            capacity = grown;
            return true;
        }
        if (data != nullptr && grown <= allocated && !SmallInUse()) {
            // Room enough underneath: the places past the elements in use become fresh
            // defaults, as in a new block, and the new places are constructed.
            for (std::int32_t i = count; i < capacity; ++i) {
                std::destroy_at(data + i);
                ::new (static_cast<void*>(data + i)) T();
            }
            for (std::int32_t i = capacity; i < grown; ++i) ::new (static_cast<void*>(data + i)) T();
            capacity = grown;
            built = grown;
            return true;
        }
        std::int64_t room = grown;
        if (data != nullptr && !SmallInUse()) room = std::max<std::int64_t>(room, 2 * static_cast<std::int64_t>(allocated));
        if (room > INT32_MAX) room = grown;
        T* block = static_cast<T*>(::operator new(static_cast<std::size_t>(room) * sizeof(T), std::nothrow));
        if (block == nullptr) return false;
        const std::int32_t kept = data != nullptr ? count : 0;
        for (std::int32_t i = 0; i < kept; ++i) MoveInto(block + i, data[i]);
        for (std::int32_t i = kept; i < grown; ++i) ::new (static_cast<void*>(block + i)) T();
        ReleaseBlock();
        data = block;
        capacity = grown;
        allocated = static_cast<std::int32_t>(room);
        built = grown;
        return true;
    }

    // Room for exactly n elements, for a reader that knows how many it is about to
    // write: when the capacity is below n it becomes n (the growth rule's initial
    // capacity and step do not apply); n of 0 or less asks for nothing. The elements
    // in use are kept. Places of element types that need no construction (trivially
    // copyable and destructible) are left unset, not zero-filled: the caller writes
    // each place before the count covers it. False, the array unchanged, when no block
    // can be had. On-demand element types reserve as TryReserve does.
    bool TryReserveExact(std::int32_t n) {
        if constexpr (kOnDemand) {
            return TryReserve(n);
        } else {
            if (n <= capacity) return true;
            T* block = static_cast<T*>(::operator new(static_cast<std::size_t>(n) * sizeof(T), std::nothrow));
            if (block == nullptr) return false;
            const std::int32_t kept = data != nullptr ? count : 0;
            for (std::int32_t i = 0; i < kept; ++i) MoveInto(block + i, data[i]);
            if constexpr (!kLeftUnset)
                for (std::int32_t i = kept; i < n; ++i) ::new (static_cast<void*>(block + i)) T();
            ReleaseBlock();
            data = block;
            capacity = n;
            allocated = n;
            built = n;
            return true;
        }
    }

    // On-demand element types: storage for n places, so that making places up to n
    // moves no element; nothing is made and the capacity is unchanged. A hint: an
    // array that outgrows it grows as it would have.
    void ReserveStorage(std::int32_t n)
        requires kOnDemand
    {
        if (n > allocated) Relocate(n);
    }

    void Append(const T& value) {
        if (count == INT32_MAX) GrowArrayStorageFailed();
        // Making the place may move the elements, `value` among them.
        if (capacity <= count + 1 || (kOnDemand && count >= allocated)) {
            // `value` may be an element of the block that Reserve is about to replace.
            T saved;
            saved = value;
            Reserve(count + 1);
            Replace((*this)[count], saved);  // a fresh place after the growth
        } else {
            (*this)[count] = value;
        }
        ++count;
    }

    // Appends a value that the caller gives up; it is moved, not copied. Elements that
    // cannot be moved are appended by copy.
    void Append(T&& value)
        requires std::is_move_constructible_v<T>
    {
        if (count == INT32_MAX) GrowArrayStorageFailed();
        if (capacity <= count + 1 || (kOnDemand && count >= allocated)) {
            T saved(std::move(value));
            Reserve(count + 1);
            Replace((*this)[count], saved);
        } else {
            Replace((*this)[count], value);
        }
        ++count;
    }

    // Reserves the source's capacity (not its count), then assigns its elements in order.
    void CopyFrom(const GrowArray& other) {
        if (this == &other) return;
        Reserve(other.capacity);
        for (std::int32_t i = 0; i < other.count; ++i) (*this)[i] = other[i];
        count = other.count;
    }

    // Reserves the source's capacity, as CopyFrom does, then moves its elements into
    // their places (a moved element keeps all of its value, a string its capacity too);
    // `other` is left empty, its growth rule kept. An empty array of an on-demand
    // element type takes over the other's storage as it is.
    void MoveFrom(GrowArray& other) {
        if (this == &other) return;
        Reserve(other.capacity);
        if constexpr (kOnDemand) {
            if (count == 0) {
                // Places past the other's count become unmade, as fresh places are.
                for (std::int32_t i = other.built; i > other.count; --i) std::destroy_at(other.data + i - 1);
                ReleaseBlock();
                data = other.data;
                count = other.count;
                allocated = other.allocated;
                built = other.count;
                other.data = nullptr;
                other.Clear();
                return;
            }
        }
        for (std::int32_t i = 0; i < other.count; ++i) Replace((*this)[i], other[i]);
        count = other.count;
        other.Clear();
    }

    // Destroys every element and releases the block; the growth rule stays.
    void Clear() {
        ReleaseBlock();
        data = nullptr;
        count = 0;
        capacity = 0;
        allocated = 0;
        built = 0;
    }

    T& operator[](std::int32_t i) {
        if constexpr (kOnDemand) {
            if (i >= built) MakeThrough(i);
        }
        return data[i];
    }
    const T& operator[](std::int32_t i) const {
        if constexpr (kOnDemand) {
            if (i >= built) return FreshDefault();
        }
        return data[i];
    }

private:
    // Places that TryReserveExact may leave unset: nothing is lost by not constructing them.
    static constexpr bool kLeftUnset = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

    // Elements in use that fit in a few kilobytes are cheaper to move than to keep room for.
    bool SmallInUse() const { return static_cast<std::size_t>(count) * sizeof(T) <= 4096; }

    static void MoveInto(T* place, T& from) {
        if constexpr (std::is_move_constructible_v<T>) {
            ::new (static_cast<void*>(place)) T(std::move(from));
        } else {
            ::new (static_cast<void*>(place)) T();
            *place = from;
        }
    }

    // `place` is a default element: it becomes `from`'s value by moving.
    static void Replace(T& place, T& from) {
        if constexpr (std::is_move_constructible_v<T>) {
            std::destroy_at(&place);
            ::new (static_cast<void*>(&place)) T(std::move(from));
        } else {
            place = from;
        }
    }

    // Makes the places up to i (below the capacity), with storage for them.
    void MakeThrough(std::int32_t i) {
        if (i >= allocated) {
            // Geometric, whatever the growth step of the capacity.
            Relocate(static_cast<std::int32_t>(std::min<std::int64_t>(
                INT32_MAX, std::max<std::int64_t>({i + 1, 2 * static_cast<std::int64_t>(allocated), 4}))));
        }
        for (; built <= i; ++built) ::new (static_cast<void*>(data + built)) T();
    }

    // On-demand element types: new storage of `room` places, the made ones moved into it.
    void Relocate(std::int32_t room) {
        T* block = static_cast<T*>(::operator new(static_cast<std::size_t>(room) * sizeof(T), std::nothrow));
        if (block == nullptr) GrowArrayStorageFailed();
        for (std::int32_t k = 0; k < built; ++k) MoveInto(block + k, data[k]);
        const std::int32_t made = built;
        ReleaseBlock();
        data = block;
        built = made;
        allocated = room;
    }

    // What a place not yet made holds.
    static const T& FreshDefault() {
        static const T fresh{};
        return fresh;
    }

    // Destroys the constructed elements, last first, and frees the storage.
    void ReleaseBlock() {
        if (data == nullptr) return;
        for (std::int32_t i = built; i > 0; --i) std::destroy_at(data + i - 1);
        ::operator delete(static_cast<void*>(data));
    }
};

}  // namespace corvane
