// Fixed-point number forms and arithmetic of the handheld GL layer.
//
// Below the FixedGL entry points everything is integer arithmetic on 32-bit
// two's-complement words: 16.16 for positions, matrices and colours, 8.24 for
// interpolation factors and inverse areas, 28.4 for screen positions. The
// results are defined bit for bit (the rasterizer's edge stepping depends on
// them), so every wrapping sum, difference, product or left shift goes through
// the unsigned helpers below instead of signed overflow.
#pragma once

#include <bit>
#include <cstdint>

namespace corvane {

// ---- Wrapping 32-bit helpers -------------------------------------------------

constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapNeg(std::int32_t a) noexcept {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

// Left shift that drops the bits pushed beyond 32; s must be 0 to 31.
constexpr std::int32_t WrapShl(std::int32_t v, int s) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << (s & 31));
}

// The low 32 bits of a 64-bit word, as a signed word.
constexpr std::int32_t Low32(std::int64_t v) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Leading zero bits of a 32-bit word; 32 for zero.
constexpr int CountLeadingZeros(std::uint32_t v) noexcept { return std::countl_zero(v); }

// ---- Products ---------------------------------------------------------------

// 64-bit product shifted right by 16 (rounds toward minus infinity), low 32 bits.
constexpr std::int32_t FixedMul(std::int32_t a, std::int32_t b) noexcept {
    return Low32((static_cast<std::int64_t>(a) * b) >> 16);
}

// Four 64-bit products summed before the one shift by 16. The sum can exceed the
// signed 64-bit range, so it is accumulated modulo 2^64 (unsigned) and then read
// back as a signed word, which is exactly the two's-complement wrap.
constexpr std::int32_t FixedDot4(std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3,
                                 std::int32_t b0, std::int32_t b1, std::int32_t b2,
                                 std::int32_t b3) noexcept {
    const std::uint64_t sum = static_cast<std::uint64_t>(static_cast<std::int64_t>(a0) * b0) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(a1) * b1) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(a2) * b2) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(a3) * b3);
    return Low32(static_cast<std::int64_t>(sum) >> 16);
}

// ---- Conversions ------------------------------------------------------------

// float to 16.16: x * 65536 in single precision, truncated toward zero.
// Magnitudes of 2^31 and more saturate; NaN gives 0.
constexpr std::int32_t FloatToFixed(float x) noexcept {
    const float scaled = x * 65536.0f;
    if (scaled != scaled) return 0;
    if (scaled >= 2147483648.0f) return 0x7FFFFFFF;
    if (scaled <= -2147483648.0f) return static_cast<std::int32_t>(0x80000000u);
    return static_cast<std::int32_t>(scaled);
}

// Integer to 16.16: a shift by 16 that wraps in 32 bits (the high bits are lost, the
// sign follows bit 15), as the console's integer shift does.
constexpr std::int32_t IntToFixed(std::int32_t v) noexcept { return WrapShl(v, 16); }

// ---- Tables and constants ---------------------------------------------------

// floor(262144 / (8 + k)): 1/x seeds for the three bits below the leading one.
inline constexpr std::uint16_t ReciprocalSeedTable[8] = {32768, 29127, 26214, 23831,
                                                         21845, 20164, 18724, 17476};

// floor(65536 / sqrt(2 + k / 4)).
inline constexpr std::uint16_t InvSqrtSeedTable[8] = {46340, 43690, 41448, 39519,
                                                      37837, 36352, 35030, 33842};

// floor(65535 * sin(k * pi / 2046)) for k = 0..1022; entry 1023 is 65534.
extern const std::uint16_t QuarterSineTable[1024];

// 2 pi and 65536 / (2 pi) in 16.16, truncated. Compile-time constants, so the
// trigonometric functions are correct from the very start of the program.
inline constexpr std::int32_t FixedTwoPi = 411774;
inline constexpr std::int32_t FixedPhaseScale = 10430;

// ---- Arithmetic helpers -----------------------------------------------------

namespace fixed_detail {

// Steps 2 to 5 of the reciprocals: the magnitude m, its sign and the table seed.
struct ReciprocalSeed {
    std::int32_t magnitude;  // |x| as a word: -2^31 stays 0x80000000
    bool negative;
    std::int32_t seed;
};

constexpr ReciprocalSeed SeedReciprocal(std::int32_t x) noexcept {
    const bool negative = x < 0;
    const std::uint32_t m = negative ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
    const int c = CountLeadingZeros(m);
    const std::uint32_t idx = c <= 28 ? (m >> (28 - c)) & 7u : 0u;
    const std::uint32_t table = static_cast<std::uint32_t>(ReciprocalSeedTable[idx]) * 4u;
    // Bits shifted beyond 32 are lost; a zero magnitude (c = 32) leaves no seed.
    const std::uint32_t seed = c > 16 ? table << (c - 16) : table >> (16 - c);
    return {static_cast<std::int32_t>(m), negative, static_cast<std::int32_t>(seed)};
}

// Steps 2 to 7 of FixedReciprocal without the zero test (zero gives 0).
constexpr std::int32_t ReciprocalNoZeroTest(std::int32_t x) noexcept {
    const ReciprocalSeed s = SeedReciprocal(x);
    std::int32_t y = s.seed;
    for (int step = 0; step < 2; ++step) {
        const std::int32_t p = FixedMul(s.magnitude, y);
        const std::int32_t q = WrapSub(0x20000, p);
        y = FixedMul(y, q);
    }
    return s.negative ? WrapNeg(y) : y;
}

}  // namespace fixed_detail

// About 2^32 / x (1/x in 16.16); 0 gives 0x7FFFFFFF.
constexpr std::int32_t FixedReciprocal(std::int32_t x) noexcept {
    if (x == 0) return 0x7FFFFFFF;
    return fixed_detail::ReciprocalNoZeroTest(x);
}

// About 2^32 / x for x with 8 fraction bits, with 24 fraction bits; 0 gives 0x7FFFFFFF.
constexpr std::int32_t FixedReciprocal24(std::int32_t x) noexcept {
    if (x == 0) return 0x7FFFFFFF;
    const fixed_detail::ReciprocalSeed s = fixed_detail::SeedReciprocal(x);
    std::int32_t y = s.seed;
    for (int step = 0; step < 2; ++step) {
        const std::int32_t p = Low32((static_cast<std::int64_t>(s.magnitude) * y) >> 8);
        const std::int32_t q = WrapSub(0x2000000, p);
        y = Low32((static_cast<std::int64_t>(y) * q) >> 24);
    }
    return s.negative ? WrapNeg(y) : y;
}

// quotient = floor(a / b), remainder = a - quotient * b with 0 <= remainder < b,
// for b > 0. The divisor is taken as an unsigned word; a divisor of 0 gives
// quotient 0 and remainder a instead of a trap.
constexpr void FloorDivMod(std::int32_t a, std::int32_t b, std::int32_t& quotient,
                           std::int32_t& remainder) noexcept {
    const std::uint32_t divisor = static_cast<std::uint32_t>(b);
    if (divisor == 0) {
        quotient = 0;
        remainder = a;
        return;
    }
    const bool negative = a < 0;
    const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
    const std::uint32_t q = magnitude / divisor;
    const std::uint32_t r = magnitude % divisor;
    if (!negative) {
        quotient = static_cast<std::int32_t>(q);
        remainder = static_cast<std::int32_t>(r);
    } else if (r == 0) {
        quotient = static_cast<std::int32_t>(0u - q);
        remainder = 0;
    } else {
        quotient = static_cast<std::int32_t>(0u - q - 1u);
        remainder = static_cast<std::int32_t>(divisor - r);
    }
}

// About 2^24 / sqrt(x) (1/sqrt(x) in 16.16) for 0 < x < 2^31; 0 gives 0x7FFFFFFF.
constexpr std::int32_t FixedInvSqrt(std::int32_t x) noexcept {
    if (x == 0) return 0x7FFFFFFF;
    if (x == 0x10000) return 0x10000;
    const std::uint32_t m = static_cast<std::uint32_t>(x);
    const int c = CountLeadingZeros(m);
    const std::uint32_t idx = c <= 28 ? (m >> (28 - c)) & 7u : 0u;
    const int e = c - 16;
    std::int32_t y = static_cast<std::int32_t>(InvSqrtSeedTable[idx]) * 2;
    if (e > 0) {
        y = WrapShl(y, (e >> 1) + (e & 1));
    } else {
        y >>= (-e) >> 1;
    }
    if (e & 1) y = FixedMul(y, 46340);  // times 1/sqrt(2) for odd exponents
    for (int step = 0; step < 3; ++step) {
        std::int32_t t = FixedMul(y, x);
        t = FixedMul(y, t);
        const std::int32_t q = WrapSub(0x30000, t);
        y = FixedMul(y >> 1, q);
    }
    return y;
}

// Square root in 16.16 by six Heron steps from (x + 1) / 2; settles only for
// moderate inputs.
constexpr std::int32_t FixedSqrt(std::int32_t x) noexcept {
    std::int32_t y = WrapAdd(x, 0x10000) >> 1;
    for (int step = 0; step < 6; ++step) {
        const std::int32_t high = y >> 24;
        std::int32_t quotient;
        if (high != 0 && high != -1) {
            // Large y: drop 8 bits on both sides so the reciprocal keeps its precision.
            quotient = FixedMul(x >> 8, fixed_detail::ReciprocalNoZeroTest(y >> 8));
        } else {
            quotient = FixedMul(x, fixed_detail::ReciprocalNoZeroTest(y));
        }
        y = WrapAdd(quotient, y) >> 1;
    }
    return y;
}

// Sine and cosine of a 16.16 angle in radians, -65534..65534.
std::int32_t FixedSin(std::int32_t angle) noexcept;
std::int32_t FixedCos(std::int32_t angle) noexcept;

}  // namespace corvane
