#include "core/string_functions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/convert.h"
#include "core/storage_failure.h"
#include "core/text_of.h"

namespace corvane {

namespace {

double Find(const char* haystack, const char* needle) {
    if (*needle == '\0') return 0.0;
    const char* at = std::strstr(haystack, needle);
    return at ? static_cast<double>(at - haystack) : -1.0;
}

// A string of exactly the n bytes at `bytes` (which hold no zero byte).
RuntimeString FromBytes(const char* bytes, std::uint32_t n) {
    RuntimeString result;
    char* out = result.GetBuffer(n);
    if (n) std::memcpy(out, bytes, n);
    out[n] = '\0';
    result.RecountLength();
    return result;
}

// Converts the bytes from `from` to `to` in the copy, up to its first zero byte.
RuntimeString CaseCopy(const RuntimeString& s, char from, char to) {
    RuntimeString copy(s);
    // The copy owns its buffer and its capacity exceeds its length: no reallocation.
    for (char* p = copy.GetBuffer(copy.Length()); *p; ++p)
        if (*p >= from && *p <= to) *p = static_cast<char>(*p ^ 0x20);
    return copy;
}

// A length that no string can hold.
constexpr std::uint64_t kUnholdable = 0xFFFFFFFFull;

[[noreturn]] void UnholdableText() { EndOnStorageFailure("a string"); }

}  // namespace

double FindSubstring(const RuntimeString& haystack, const RuntimeString& needle) {
    return Find(TextOf(haystack), TextOf(needle));
}
double FindSubstring(const RuntimeString& haystack, const char* needle) {
    return Find(TextOf(haystack), TextOf(needle));
}
double FindSubstring(const char* haystack, const RuntimeString& needle) {
    return Find(TextOf(haystack), TextOf(needle));
}
double FindSubstring(const char* haystack, const char* needle) { return Find(TextOf(haystack), TextOf(needle)); }

const char* FindFirstOfSet(const char* text, const char* set) {
    if (!text || !set || !*set) return nullptr;
    const char* at = text + std::strcspn(text, set);
    return *at ? at : nullptr;
}

const char* FindFirstNotOfSet(const char* text, const char* set) {
    if (!text) return nullptr;
    const char* at = text + std::strspn(text, TextOf(set));
    return *at ? at : nullptr;
}

RuntimeString ToUpperCopy(const RuntimeString& s) { return CaseCopy(s, 'a', 'z'); }
RuntimeString ToLowerCopy(const RuntimeString& s) { return CaseCopy(s, 'A', 'Z'); }

RuntimeString BytesToHexText(const std::uint8_t* bytes, std::int32_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    RuntimeString result;
    if (n <= 0 || !bytes) {
        result.Reserve(0);
        return result;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    char* out = result.GetBuffer(2 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
    result.RecountLength();
    return result;
}

RuntimeString Substring(const RuntimeString& s, double start, double count) {
    const std::uint32_t length = s.Length();
    const double len = length;
    // Compared as numbers, so negative or huge sums do not wrap.
    if (std::trunc(start + count) > len) count = len - start;
    // Written so that a NaN start or count also gives the empty string.
    if (!(count > 0) || !(start >= 0 && start <= len)) return RuntimeString();
    const auto from = static_cast<std::uint32_t>(TruncToInt64(start));
    const std::uint64_t want = static_cast<std::uint64_t>(TruncToInt64(count));
    // Only the bytes up to an inner zero byte are text.
    const char* text = s.CStr() + from;
    const void* zero = std::memchr(text, 0, length - from);
    const std::uint64_t have = zero ? static_cast<std::uint64_t>(static_cast<const char*>(zero) - text) : length - from;
    const std::uint64_t n = want < have ? want : have;
    return FromBytes(text, static_cast<std::uint32_t>(n));
}

RuntimeString ReplaceAll(const RuntimeString& s, const RuntimeString& find, const RuntimeString& replacement) {
    const char* text = s.CStr();
    const char* what = find.CStr();
    const char* with = replacement.CStr();
    const std::size_t f = std::strlen(what);
    const std::size_t r = std::strlen(with);
    // An empty find would match at every position without end.
    if (f == 0) return RuntimeString(s);

    // Matches are counted first so that the result is built in one buffer.
    std::uint64_t matches = 0;
    for (const char* at = std::strstr(text, what); at; at = std::strstr(at + f, what)) ++matches;
    if (matches == 0) return RuntimeString(s);

    const std::uint64_t textLength = std::strlen(text);
    std::uint64_t total = textLength - matches * f + matches * r;
    if (total > kUnholdable) total = kUnholdable;
    RuntimeString result;
    char* out = result.GetBuffer(static_cast<std::uint32_t>(total));
    const char* p = text;
    for (const char* at = std::strstr(p, what); at; at = std::strstr(p, what)) {
        const auto before = static_cast<std::size_t>(at - p);
        std::memcpy(out, p, before);
        out += before;
        std::memcpy(out, with, r);
        out += r;
        p = at + f;
    }
    const std::size_t rest = std::strlen(p);
    std::memcpy(out, p, rest + 1);
    result.RecountLength();
    return result;
}

double StringLength(const RuntimeString& s) { return static_cast<double>(s.Length()); }

double NumberTextLength(double value) {
    char text[32];
    return static_cast<double>(WriteNumberText(value, text));
}

double CharacterCode(const RuntimeString& s) {
    if (s.Length() == 0) return 0.0;
    return static_cast<double>(static_cast<unsigned char>(s.CStr()[0]));
}

RuntimeString CharacterFromCode(double code) {
    // Into 16 bits as the x87 store does: out-of-range codes and NaN give -32768.
    std::int32_t v = TruncToInt32(code);
    if (v < -32768 || v > 32767) v = -32768;
    const char text[2] = {static_cast<char>(static_cast<std::uint8_t>(v & 0xFF)), '\0'};
    return RuntimeString(text);
}

RuntimeString FormatNumber(double width, double decimals, double value) {
    // A NaN width counts as none, not as the 2^31 blanks its integer form would ask for.
    const std::int32_t w = std::isnan(width) ? 0 : TruncToInt32(width);
    const std::int32_t d = TruncToInt32(decimals) < 0 ? 0 : TruncToInt32(decimals);
    if (std::isnan(value)) value = std::fabs(value);  // "nan", not "-nan"

    // The number first, measured so that any length is held whole.
    const int digits = std::snprintf(nullptr, 0, "%.*f", d, value);
    if (digits < 0) UnholdableText();  // longer than printf can count
    const auto n = static_cast<std::uint64_t>(digits);
    // |w| in 64 bits: the magnitude of INT32_MIN does not fit in 32.
    const std::uint64_t pad = static_cast<std::uint64_t>(w < 0 ? -static_cast<std::int64_t>(w) : w);
    std::uint64_t total = n > pad ? n : pad;
    if (total > kUnholdable) total = kUnholdable;

    RuntimeString result;
    result.Reserve(256);
    char* out = result.GetBuffer(static_cast<std::uint32_t>(total));
    const std::uint64_t blanks = total - n;
    char* number = w < 0 ? out : out + blanks;
    char* fill = w < 0 ? out + n : out;
    // snprintf writes its zero byte too: room for n + 1 bytes is there (capacity > total).
    std::snprintf(number, n + 1, "%.*f", d, value);
    std::memset(fill, ' ', blanks);
    out[total] = '\0';
    result.RecountLength();
    return result;
}

}  // namespace corvane
