// The language's string value and the runtime's own string type.
//
// A byte string with one owner, a separate length and a capacity that grows in
// steps of 512 bytes. An empty string points to one shared constant empty text and
// owns no storage, so making and dropping empty temporaries costs nothing. A short
// text of capacity 512 (what every new string gets) is held inside the object, as
// most texts are short. Every copy is deep. Bytes move with zero-terminated
// semantics: a zero byte stored inside the text (only SetCharAt can put one there)
// ends what is copied, compared or converted, while the length field keeps its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane {

// The one shared empty text. Never written and never released.
inline constexpr char kSharedEmptyText[1] = {'\0'};

class RuntimeString {
public:
    // Empty, sharing the empty text; allocates nothing.
    constexpr RuntimeString() noexcept : buffer(const_cast<char*>(kSharedEmptyText)) {}
    RuntimeString(const RuntimeString& other) : RuntimeString() {
        const std::uint32_t n = other.length;
        if (n < kLocalBytes && !HasZeroByte(other.buffer, n)) {
            StartLocal();
            std::memcpy(local, other.buffer, n);
            length = n;
            return;
        }
        Assign(other);
    }
    // Takes over the other string's buffer (a short text's bytes are copied); the other
    // string is left empty.
    RuntimeString(RuntimeString&& other) noexcept
        : buffer(other.buffer), length(other.length), limit(other.limit) {
        if (other.IsLocal()) {
            std::memcpy(local, other.local, kLocalBytes);
            buffer = local;
        }
        other.buffer = const_cast<char*>(kSharedEmptyText);
        other.length = 0;
        other.limit = 0;
    }
    // A null text counts as an empty text.
    RuntimeString(const char* text) : RuntimeString() {  // NOLINT: texts convert implicitly, as in the language
        const std::size_t n = text ? std::strlen(text) : 0;
        if (n < kLocalBytes) {
            StartLocal();
            std::memcpy(local, text ? text : kSharedEmptyText, n);
            length = static_cast<std::uint32_t>(n);
            return;
        }
        Assign(text);
    }
    // Decimal text of the value.
    explicit RuntimeString(std::int32_t value);
    // Number text form of the value widened to a double.
    explicit RuntimeString(float value);
    // Number text form of the value.
    explicit RuntimeString(double value);
    ~RuntimeString() {
        if (OwnsBuffer() && !IsLocal()) ReleaseHeapBuffer(buffer);
    }

    // Assignment reuses the buffer: it never releases it or lowers the capacity.
    RuntimeString& Assign(const char* text);
    RuntimeString& Assign(const RuntimeString& other) {
        const std::uint32_t n = other.length;
        if (n < limit && !HasZeroByte(other.buffer, n)) {
            // Fits as it is; the source may be this very string.
            char* p = buffer;
            std::memmove(p, other.buffer, n);
            p[n] = '\0';
            length = n;
            return *this;
        }
        if (!OwnsBuffer() && n < kLocalBytes && !HasZeroByte(other.buffer, n)) {
            StartLocal();
            std::memcpy(local, other.buffer, n);
            length = n;
            return *this;
        }
        return AssignGrowing(other);
    }
    RuntimeString& Assign(std::int32_t value);
    RuntimeString& Assign(float value);
    RuntimeString& Assign(double value);
    RuntimeString& operator=(const char* text) { return Assign(text); }
    RuntimeString& operator=(const RuntimeString& other) { return Assign(other); }
    RuntimeString& operator=(std::int32_t value) { return Assign(value); }
    RuntimeString& operator=(float value) { return Assign(value); }
    RuntimeString& operator=(double value) { return Assign(value); }

    // Appending; a string or its own text appended to itself yields its text twice.
    // The common case, text that fits the buffer, is inline: appending in a loop is the
    // runtime's hot path.
    RuntimeString& Append(const char* text) {
        if (!text) text = kSharedEmptyText;
        const std::size_t n = std::strlen(text);
        const std::uint32_t at = length;
        if (n < static_cast<std::size_t>(limit - at)) {
            // The length is stored last: the byte stores could alias it for the compiler.
            char* p = buffer;
            std::memmove(p + at, text, n);
            p[at + n] = '\0';
            length = at + static_cast<std::uint32_t>(n);
            return *this;
        }
        return AppendGrowing(text, n);
    }
    RuntimeString& Append(const RuntimeString& other) {
        const std::uint32_t n = other.length;
        const std::uint32_t at = length;
        if (n < limit - at && !HasZeroByte(other.buffer, n)) {
            // Disjoint even for *this: bytes [0, n) go to [n, 2n).
            char* p = buffer;
            std::memcpy(p + at, other.buffer, n);
            p[at + n] = '\0';
            length = at + n;
            return *this;
        }
        return AppendGrowing(other);
    }
    RuntimeString& Append(std::int32_t value);
    RuntimeString& Append(float value);
    RuntimeString& Append(double value);
    RuntimeString& operator+=(const char* text) { return Append(text); }
    RuntimeString& operator+=(const RuntimeString& other) { return Append(other); }
    RuntimeString& operator+=(std::int32_t value) { return Append(value); }
    RuntimeString& operator+=(float value) { return Append(value); }
    RuntimeString& operator+=(double value) { return Append(value); }

    // Makes capacity > n: the smallest multiple of 512 above n. Keeps the text.
    void Reserve(std::uint32_t n);
    // Reserve(n), then the writable buffer. The caller writes at most n bytes and a
    // zero byte, then calls RecountLength.
    char* GetBuffer(std::uint32_t n);
    // length := bytes before the first zero byte of the buffer.
    void RecountLength();
    // The text; the constant empty text while the length is 0.
    const char* CStr() const noexcept { return length != 0 ? buffer : kSharedEmptyText; }
    std::uint32_t Length() const noexcept { return length; }
    std::uint32_t Capacity() const noexcept {
        if (!OwnsBuffer()) return 0;
        if (IsLocal()) return kLocalCapacity;
        std::uint32_t c;
        std::memcpy(&c, buffer - 4, sizeof c);
        return c;
    }
    // Replaces the buffer by one of exactly the text's length + 1 bytes.
    void AssignExact(const char* text);
    // Removes trailing bytes 0 to 31 (line ends read from files).
    void TrimControlTail();

    // The byte at the index as a signed 8-bit value; 0 when the string is empty.
    std::int32_t CharAt(std::int32_t index) const noexcept;
    // Stores a byte; the length is unchanged.
    void SetCharAt(std::int32_t index, std::uint8_t value) noexcept;
    // Stores a zero byte at the index, then recounts the length.
    void TruncateAt(std::int32_t index);

private:
    // Bytes inside the object for a short text and its zero byte; such a string's
    // capacity is always 512, the capacity every new string gets.
    static constexpr std::uint32_t kLocalBytes = 16;
    static constexpr std::uint32_t kLocalCapacity = 512;

    bool OwnsBuffer() const noexcept { return limit != 0; }
    bool IsLocal() const noexcept { return buffer == local; }
    // Bytes of storage under an owned buffer (the text and its zero byte fit in it);
    // the capacity is the logical size and may be larger. 0 for the shared empty text.
    // A heap buffer follows a header of its usable size and its capacity.
    std::uint32_t StorageSize() const noexcept {
        if (!OwnsBuffer()) return 0;
        if (IsLocal()) return kLocalBytes;
        std::uint32_t usable;
        std::memcpy(&usable, buffer - 8, sizeof usable);
        return usable;
    }
    // Capacity above n (in steps of 512) and at least `need` bytes of storage.
    void Grow(std::uint32_t n, std::uint64_t need);
    // At least `need` bytes of storage, the new bytes zero; the capacity is unchanged.
    void EnsureStorage(std::uint64_t need);
    // Short pieces are scanned inline, a word at a time: a library call costs more
    // than the bytes.
    static bool ZeroInWord(const char* p) noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
    }
    static bool HasZeroByte(const char* p, std::uint32_t n) noexcept {
        if (n > 64) return std::memchr(p, 0, n) != nullptr;
        if (n < 8) {
            for (std::uint32_t i = 0; i < n; ++i)
                if (p[i] == '\0') return true;
            return false;
        }
        for (std::uint32_t i = 0; i + 8 <= n; i += 8)
            if (ZeroInWord(p + i)) return true;
        return ZeroInWord(p + n - 8);  // the tail, overlapping the last whole word
    }
    // Appending that may need a larger buffer, or meets an inner zero byte.
    RuntimeString& AppendGrowing(const char* text, std::size_t n);
    RuntimeString& AppendGrowing(const RuntimeString& other);
    // Copies n bytes of text up to its first zero byte to `at`, zero-filling the rest.
    void CopyText(std::uint32_t at, const char* text, std::uint32_t n) noexcept;

    // An empty string takes the local bytes (all zero: bytes never written read as
    // zero) and the capacity 512, as Reserve of a short text gives.
    void StartLocal() noexcept {
        std::memset(local, 0, kLocalBytes);
        buffer = local;
        limit = kLocalBytes;
    }
    RuntimeString& AssignGrowing(const RuntimeString& other);
    static void ReleaseHeapBuffer(char* buffer) noexcept;
    // Records the capacity of a heap buffer and the limit that follows.
    void SetHeapCapacity(std::uint32_t capacity) noexcept;

    char* buffer;  // the shared empty text, `local`, or a heap block's text
    std::uint32_t length = 0;
    // The capacity and the storage, whichever is smaller (0 for the shared empty text):
    // a text that ends below it fits without any other check.
    std::uint32_t limit = 0;
    char local[kLocalBytes];
};

// Writes the decimal text of an i32 into `out` (at least 12 bytes) with its zero
// byte; answers its byte length.
std::uint32_t WriteDecimalText(std::int32_t value, char* out) noexcept;
// Writes the program's number text form of a double into `out` (at least 32 bytes)
// with its zero byte; answers its byte length. Every number that becomes text goes
// through it. It writes the form the program installed (core/program_steps.h): the
// desktop keeps WriteStandardNumberText, the handheld installs its own general form
// (".5" for 0.5, "1.000000000e+20" for 1e20).
std::uint32_t WriteNumberText(double value, char* out) noexcept;
// The desktop's form: 10 significant digits, fixed notation for decimal exponents -1
// to 9, otherwise "d.ddddddddde+XXX"; trailing fraction zeros and a final point
// removed.
std::uint32_t WriteStandardNumberText(double value, char* out) noexcept;

}  // namespace corvane
