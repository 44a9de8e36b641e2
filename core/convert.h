// Conversions from the language's numbers (doubles) to integers.
//
// Every double that becomes an integer anywhere in the runtime goes through these
// helpers, so that NaN and values outside the target range have one defined answer
// instead of undefined behaviour. The "Trunc" forms answer what an x86 conversion
// instruction gives for such a value (the "integer indefinite" value, the smallest
// integer of the width), which programs and saved values rely on; the other forms are
// chosen where a caller needs something else.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

// Toward zero; NaN and out-of-range give INT32_MIN.
constexpr std::int32_t TruncToInt32(double v) noexcept {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Toward zero; NaN and out-of-range give INT64_MIN.
constexpr std::int64_t TruncToInt64(double v) noexcept {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Toward zero into 64 bits, then the low 32 bits (colour numbers, bit masks).
constexpr std::uint32_t TruncToUint32Low(double v) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(TruncToInt64(v)));
}

// Toward zero, clamped to the i32 range; NaN gives 0.
constexpr std::int32_t SaturateToInt32(double v) noexcept {
    if (v != v) return 0;
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// Toward zero, then modulo 2^32 as a two's-complement i32; NaN and infinities give 0.
inline std::int32_t WrapToInt32(double v) noexcept {
    if (!std::isfinite(v)) return 0;
    double t = std::fmod(std::trunc(v), 4294967296.0);  // exact, in (-2^32, 2^32)
    if (t < 0) t += 4294967296.0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

// Toward zero, clamped to [lo, hi]; NaN gives `nanValue`.
constexpr std::int32_t ClampToInt32(double v, std::int32_t lo, std::int32_t hi, std::int32_t nanValue) noexcept {
    if (v != v) return nanValue;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int32_t>(v);
}

}  // namespace corvane
