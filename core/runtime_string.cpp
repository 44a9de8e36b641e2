#include "core/runtime_string.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/load_path.h"
#include "core/storage_failure.h"

namespace corvane {

namespace {

constexpr std::uint32_t kGrowthStep = 512;
// The largest n that Reserve can serve: the capacity above it must still fit in u32.
constexpr std::uint32_t kMaxReserve = 0xFFFFFFFFu - kGrowthStep;

// Out of storage: the runtime does not carry on with a half-built value.
[[noreturn]] void StringStorageFailure() { EndOnStorageFailure("a string"); }

// a + b as a string length, or the storage failure when it cannot be one.
std::uint32_t AddLengths(std::uint32_t a, std::uint32_t b) {
    if (b > kMaxReserve || a > kMaxReserve - b) StringStorageFailure();
    return a + b;
}

// The capacity is the string's logical size, in the steps of 512 that every user
// relies on. Underneath, a buffer has only the storage its text has needed so far: a
// block of a power of two bytes whose first 8 hold the usable size and the capacity,
// the text following (or, for a short text, the bytes inside the object).
// A short text thus takes 32 or 64 bytes instead of 512, and a growing text is moved
// only when it doubles, whatever other allocations happen between its steps.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kSmallestBlock = 32;
constexpr std::size_t kLargestCachedBlock = 512;
constexpr int kCachedSizes = 5;  // blocks of 32, 64, 128, 256 and 512 bytes
constexpr std::uint32_t kCachedBlocks = 256;

// Blocks from here on are whole pages and grow by half: powers of two would put a 16 MB
// text in a 32 MB block, which glibc always maps afresh (its largest mmap threshold).
constexpr std::uint64_t kLargeBlock = 1 << 20;
constexpr std::uint64_t kPage = 4096;

std::size_t BlockFor(std::uint64_t need) {
    const std::uint64_t bytes = std::max<std::uint64_t>(need + kHeader, kSmallestBlock);
    if (bytes > kLargeBlock) return static_cast<std::size_t>((bytes + kPage - 1) / kPage * kPage);
    return static_cast<std::size_t>(std::bit_ceil(bytes));
}

// Storage for a text outgrowing `storage` bytes: geometric, so that a text growing step
// by step is moved O(log n) times.
std::uint64_t GrownStorage(std::uint64_t storage) {
    // The usable size of a block must still fit in its 32-bit header field.
    if (storage + kHeader >= kLargeBlock) return std::min<std::uint64_t>(storage + storage / 2, 0xFFFFFFFFu - kPage);
    return 2 * (storage + kHeader) - kHeader;
}

int CacheIndex(std::size_t block) { return std::countr_zero(block) - std::countr_zero(kSmallestBlock); }

// Strings are made and dropped by the hundred in the frame loop: released small blocks
// are kept per thread for the next string.
struct BlockCache {
    char* head[kCachedSizes] = {};  // each kept block starts with the pointer to the next one
    std::uint32_t count[kCachedSizes] = {};
    ~BlockCache() {
        for (int i = 0; i < kCachedSizes; ++i) {
            while (char* block = head[i]) {
                std::memcpy(&head[i], block, sizeof(char*));
                std::free(block);
            }
            // Strings that outlive the thread's cache (globals at exit) free their blocks.
            count[i] = kCachedBlocks;
        }
    }
};

thread_local BlockCache blockCache;

std::uint32_t UsableSize(const char* buffer) {
    std::uint32_t usable;
    std::memcpy(&usable, buffer - kHeader, sizeof usable);
    return usable;
}

char* StartBlock(char* block, std::size_t size) {
    const auto usable = static_cast<std::uint32_t>(size - kHeader);
    std::memcpy(block, &usable, sizeof usable);
    return block + kHeader;
}

// A buffer of at least `need` usable bytes; its contents are undefined.
char* AllocateStorage(std::uint64_t need) {
    const std::size_t size = BlockFor(need);
    if (size <= kLargestCachedBlock) {
        BlockCache& cache = blockCache;
        const int i = CacheIndex(size);
        if (char* block = cache.head[i]) {
            std::memcpy(&cache.head[i], block, sizeof(char*));
            --cache.count[i];
            return StartBlock(block, size);
        }
    }
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) StringStorageFailure();
    return StartBlock(block, size);
}

void ReleaseStorage(char* buffer) {
    char* block = buffer - kHeader;
    const std::size_t size = UsableSize(buffer) + kHeader;
    if (size <= kLargestCachedBlock) {
        BlockCache& cache = blockCache;
        const int i = CacheIndex(size);
        if (cache.count[i] < kCachedBlocks) {
            std::memcpy(block, &cache.head[i], sizeof(char*));
            cache.head[i] = block;
            ++cache.count[i];
            return;
        }
    }
    std::free(block);
}

// A buffer of at least `need` usable bytes holding every byte of the old one.
char* ResizeStorage(char* buffer, std::uint64_t need) {
    const std::size_t size = BlockFor(need);
    if (size <= kLargestCachedBlock) {
        char* grown = AllocateStorage(need);
        std::memcpy(grown, buffer, UsableSize(buffer));
        ReleaseStorage(buffer);
        return grown;
    }
    char* block = static_cast<char*>(std::realloc(buffer - kHeader, size));
    if (!block) StringStorageFailure();
    return StartBlock(block, size);
}

std::uint32_t TextLength(const char* text) {
    if (!text) return 0;
    const std::size_t n = std::strlen(text);
    if (n > kMaxReserve) StringStorageFailure();
    return static_cast<std::uint32_t>(n);
}

// Glibc writes at least two exponent digits; the runtime's form has at least three.
std::uint32_t WidenExponent(char* text, std::uint32_t len) {
    char* e = std::strchr(text, 'e');
    if (!e) return len;
    char* digits = e + 2;  // after "e+" or "e-"
    const std::uint32_t have = static_cast<std::uint32_t>(std::strlen(digits));
    if (have >= 3) return len;
    const std::uint32_t pad = 3 - have;
    std::memmove(digits + pad, digits, have + 1);
    std::memset(digits, '0', pad);
    return len + pad;
}

// Removes the fraction's trailing zeros (those before "e" in exponential form), and
// a point left at the very end.
std::uint32_t StripFractionZeros(char* text, std::uint32_t len) {
    char* point = std::strchr(text, '.');
    if (!point) return len;
    char* e = std::strchr(point, 'e');
    char* end = e ? e : text + len;
    char* cut = end;
    while (cut > point + 1 && cut[-1] == '0') --cut;
    if (cut != end) {
        std::memmove(cut, end, static_cast<std::size_t>(text + len - end) + 1);
        len -= static_cast<std::uint32_t>(end - cut);
    }
    if (text[len - 1] == '.') text[--len] = '\0';
    return len;
}

}  // namespace

std::uint32_t WriteDecimalText(std::int32_t value, char* out) noexcept {
    // Through u32 so that the magnitude of INT32_MIN is representable.
    char digits[12];
    int n = 0;
    std::uint32_t mag = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    std::uint32_t len = 0;
    if (value < 0) out[len++] = '-';
    while (n > 0) out[len++] = digits[--n];
    out[len] = '\0';
    return len;
}

std::uint32_t WriteStandardNumberText(double value, char* out) noexcept {
    if (value == 0) {  // also -0
        std::memcpy(out, "0", 2);
        return 1;
    }
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 4);
        return 3;
    }
    if (std::isinf(value)) {
        const char* t = value < 0 ? "-inf" : "inf";
        std::memcpy(out, t, std::strlen(t) + 1);
        return static_cast<std::uint32_t>(std::strlen(t));
    }
    // The notation follows the decimal exponent of the unrounded value. Every power of
    // ten from 1 to 1e10 is an exact double, and no double lies between the real 0.1
    // and the double 0.1, so these comparisons are exact.
    const double mag = std::fabs(value);
    int len;
    if (mag >= 0.1 && mag < 1e10) {
        int e = -1;
        for (double p = 1; e < 9 && mag >= p; p *= 10) ++e;
        len = std::snprintf(out, 32, "%.*f", 9 - e, value);
    } else {
        len = std::snprintf(out, 32, "%.9e", value);
        len = static_cast<int>(WidenExponent(out, static_cast<std::uint32_t>(len)));
    }
    return StripFractionZeros(out, static_cast<std::uint32_t>(len));
}

RuntimeString::RuntimeString(std::int32_t value) : RuntimeString() { Assign(value); }
RuntimeString::RuntimeString(float value) : RuntimeString() { Assign(value); }
RuntimeString::RuntimeString(double value) : RuntimeString() { Assign(value); }

void RuntimeString::ReleaseHeapBuffer(char* buffer) noexcept { ReleaseStorage(buffer); }

void RuntimeString::SetHeapCapacity(std::uint32_t capacity) noexcept {
    std::memcpy(buffer - 4, &capacity, sizeof capacity);
    limit = std::min(capacity, UsableSize(buffer));
}

void RuntimeString::CopyText(std::uint32_t at, const char* text, std::uint32_t n) noexcept {
    // memchr, not strnlen: the source may be this very buffer.
    const void* zero = std::memchr(text, 0, n);
    const std::uint32_t bytes = zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - text) : n;
    std::memmove(buffer + at, text, bytes);
    std::memset(buffer + at + bytes, 0, n - bytes + 1);
}

CORVANE_LOAD_PATH RuntimeString& RuntimeString::Assign(const char* text) {
    const std::uint32_t n = TextLength(text);
    // A text inside this buffer fits it already, so Reserve leaves the buffer in place.
    Reserve(n);
    if (n) std::memmove(buffer, text, n);
    buffer[n] = '\0';
    length = n;
    return *this;
}

CORVANE_LOAD_PATH RuntimeString& RuntimeString::AssignGrowing(const RuntimeString& other) {
    const std::uint32_t n = other.length;
    Reserve(n);
    CopyText(0, other.buffer, n);
    length = n;
    return *this;
}

RuntimeString& RuntimeString::Assign(std::int32_t value) {
    char text[12];
    const std::uint32_t n = WriteDecimalText(value, text);
    Grow(64, n + 1);
    std::memcpy(buffer, text, n + 1);
    length = n;
    return *this;
}

RuntimeString& RuntimeString::Assign(float value) { return Assign(static_cast<double>(value)); }

RuntimeString& RuntimeString::Assign(double value) {
    char text[32];
    const std::uint32_t n = WriteNumberText(value, text);
    Grow(64, n + 1);
    std::memcpy(buffer, text, n + 1);
    length = n;
    return *this;
}

RuntimeString& RuntimeString::AppendGrowing(const char* text, std::size_t textLength) {
    if (textLength > kMaxReserve) StringStorageFailure();
    const auto n = static_cast<std::uint32_t>(textLength);
    const std::uint32_t old = length;
    const std::uint32_t total = AddLengths(old, n);
    // Our own text moves when the buffer grows; follow it by its offset.
    const std::less<const char*> before;
    const bool own = OwnsBuffer() && !before(text, buffer) && before(text, buffer + StorageSize());
    const std::size_t offset = own ? static_cast<std::size_t>(text - buffer) : 0;
    Reserve(total);
    if (own) text = buffer + offset;
    if (n) std::memmove(buffer + old, text, n);
    buffer[total] = '\0';
    length = total;
    return *this;
}

RuntimeString& RuntimeString::AppendGrowing(const RuntimeString& other) {
    const std::uint32_t old = length;
    const std::uint32_t n = other.length;  // read before `length` changes: other may be *this
    const std::uint32_t total = AddLengths(old, n);
    Reserve(total);
    CopyText(old, other.buffer, n);
    length = total;
    return *this;
}

RuntimeString& RuntimeString::Append(std::int32_t value) {
    char text[12];
    WriteDecimalText(value, text);
    return Append(static_cast<const char*>(text));
}

RuntimeString& RuntimeString::Append(float value) { return Append(static_cast<double>(value)); }

RuntimeString& RuntimeString::Append(double value) {
    char text[32];
    WriteNumberText(value, text);
    return Append(static_cast<const char*>(text));
}

void RuntimeString::Reserve(std::uint32_t n) {
    // The caller may write n bytes and a zero byte.
    Grow(n, static_cast<std::uint64_t>(n) + 1);
}

CORVANE_LOAD_PATH void RuntimeString::Grow(std::uint32_t n, std::uint64_t need) {
    const std::uint32_t capacity = Capacity();
    if (capacity > n && need <= StorageSize()) return;
    if (n > kMaxReserve) StringStorageFailure();
    const std::uint32_t grown = capacity > n ? capacity : n / kGrowthStep * kGrowthStep + kGrowthStep;
    if (!OwnsBuffer()) {
        if (grown == kLocalCapacity && need <= kLocalBytes) {
            // Bytes never written read as zero, as past a heap buffer's storage.
            std::memset(local, 0, kLocalBytes);
            buffer = local;
            limit = kLocalBytes;
            return;
        }
        buffer = AllocateStorage(need);
        buffer[0] = '\0';
    } else if (need > StorageSize()) {
        const std::uint64_t grownStorage = GrownStorage(StorageSize());
        if (IsLocal()) {
            char* block = AllocateStorage(std::max(need, grownStorage));
            std::memcpy(block, local, kLocalBytes);
            buffer = block;
        } else {
            buffer = ResizeStorage(buffer, std::max(need, grownStorage));
        }
    } else if (IsLocal()) {
        // A local text keeps the capacity 512: a larger one needs a heap buffer.
        char* block = AllocateStorage(need);
        std::memcpy(block, local, kLocalBytes);
        buffer = block;
    }
    SetHeapCapacity(grown);
}

void RuntimeString::EnsureStorage(std::uint64_t need) {
    const std::uint32_t had = StorageSize();
    if (need <= had) return;
    Grow(Capacity() - 1, need);
    // Bytes never written read as zero.
    std::memset(buffer + had, 0, StorageSize() - had);
}

char* RuntimeString::GetBuffer(std::uint32_t n) {
    Reserve(n);
    // Callers that fill in a text get the whole capacity to write into.
    EnsureStorage(Capacity());
    return buffer;
}

void RuntimeString::RecountLength() {
    if (!OwnsBuffer()) {
        length = 0;
        return;
    }
    const std::uint32_t capacity = Capacity();
    const std::uint32_t scan = std::min(capacity, StorageSize());
    const void* zero = std::memchr(buffer, 0, scan);
    if (zero) {
        length = static_cast<std::uint32_t>(static_cast<const char*>(zero) - buffer);
        return;
    }
    if (scan < capacity) {
        // Nothing was ever written past the storage: the text ends where it does.
        EnsureStorage(static_cast<std::uint64_t>(scan) + 1);
        length = scan;
        return;
    }
    // The caller filled the whole buffer: keep every byte and grow so that a zero byte
    // still ends the text.
    const std::uint32_t n = capacity;
    Reserve(n);
    buffer[n] = '\0';
    length = n;
}

void RuntimeString::AssignExact(const char* text) {
    const std::uint32_t n = TextLength(text);
    // The new buffer is filled before the old one goes: the text may be our own.
    char* fresh = AllocateStorage(static_cast<std::uint64_t>(n) + 1);
    if (n) std::memcpy(fresh, text, n);
    fresh[n] = '\0';
    if (OwnsBuffer() && !IsLocal()) ReleaseStorage(buffer);
    buffer = fresh;
    length = n;
    SetHeapCapacity(n + 1);
}

CORVANE_LOAD_PATH void RuntimeString::TrimControlTail() {
    while (length > 0 && static_cast<unsigned char>(buffer[length - 1]) < 32) {
        buffer[length - 1] = '\0';
        --length;
    }
}

// Indexes outside the buffer read 0 and write nothing: an empty string's buffer is the
// shared empty text, which must never be written.
std::int32_t RuntimeString::CharAt(std::int32_t index) const noexcept {
    if (length == 0 || index < 0 || static_cast<std::uint32_t>(index) >= Capacity()) return 0;
    if (static_cast<std::uint32_t>(index) >= StorageSize()) return 0;  // never written
    return static_cast<std::int8_t>(static_cast<unsigned char>(buffer[index]));
}

void RuntimeString::SetCharAt(std::int32_t index, std::uint8_t value) noexcept {
    if (index < 0 || static_cast<std::uint32_t>(index) >= Capacity()) return;
    EnsureStorage(static_cast<std::uint64_t>(index) + 1);
    buffer[index] = static_cast<char>(value);
}

void RuntimeString::TruncateAt(std::int32_t index) {
    SetCharAt(index, 0);
    RecountLength();
}

}  // namespace corvane
