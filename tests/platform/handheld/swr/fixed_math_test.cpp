// Fixed-point arithmetic: conversions, products, reciprocals, floor division,
// square roots, sine and cosine.
#include "platform/handheld/swr/fixed_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {
namespace {

// These are the extremes of the 32-bit range, used to probe wrapping and saturation.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// ---- Conversions and products -------------------------------------------------

TEST(FloatToFixed, ConvertsTruncatesAndSaturates) {
    struct Case {
        float in;
        std::int32_t out;
    };
    // The float is scaled by 65536 and truncated toward zero. So 0.99999 gives 65535.3, which
    // becomes 65535, and -1e-6 gives 0, not -1. A scaled value of 2^31 or more saturates to the
    // int32 bounds, and NaN gives 0.
    const Case cases[] = {
        {1.0f, 65536},
        {-0.5f, -32768},
        {0.99999f, 65535},
        {-1.5f, -98304},
        {1e-6f, 0},
        {-1e-6f, 0},
        {40000.0f, kMax},
        {-1e10f, kMin},
        {32768.0f, kMax},   // exactly 2^31 saturates
        {-32768.0f, kMin},  // exactly -2^31
        {32767.99f, 2147483008},  // 32767.990234375 in single precision
        {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToFixed(c.in), c.out) << c.in;
}

TEST(FloatToFixed, IntegersBecomeAShiftBy16) {
    EXPECT_EQ(IntToFixed(320), 320 << 16);
    EXPECT_EQ(IntToFixed(-1), -65536);
    EXPECT_EQ(IntToFixed(0x8000), kMin);  // wraps like the 32-bit shift
}

TEST(FixedMul, RoundsTowardMinusInfinity) {
    struct Case {
        std::int32_t a, b, out;
    };
    // The full product is shifted right by 16, which rounds toward minus infinity: 1 * 1 gives 0
    // but -1 * 1 gives -1. Only the low 32 bits are kept, so 1.5 * 1.5 = 0x24000 is exact while
    // the extreme rows wrap.
    const Case cases[] = {
        {0x18000, 0x18000, 0x24000},
        {-0x8000, 1, -1},
        {-1, 1, -1},
        {1, 1, 0},
        {0x10000, -0x10000, -0x10000},
        {kMin, kMin, 0},            // 2^62 >> 16 = 2^46, low 32 bits 0
        {kMax, 0x20000, -2},        // low 32 bits of 2^32 - 2
    };
    for (const Case& c : cases) EXPECT_EQ(FixedMul(c.a, c.b), c.out) << c.a << " * " << c.b;
}

TEST(FixedDot4, SumsTheProductsBeforeOneShift) {
    // Four products of -1 would give -4 as four FixedMul results; summed first they give -1.
    EXPECT_EQ(FixedDot4(-1, -1, -1, -1, 1, 1, 1, 1), -1);
    // 1 + 2 + 3 + 4 = 10.0, which is 0xA0000.
    EXPECT_EQ(FixedDot4(0x10000, 0x20000, 0x30000, 0x40000, 0x10000, 0x10000, 0x10000, 0x10000), 0xA0000);
    // Four products of 2^62 overflow a signed 64-bit sum; the sum wraps modulo 2^64.
    EXPECT_EQ(FixedDot4(kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin), 0);
    EXPECT_EQ(FixedDot4(kMin, kMin, 0, 0, kMin, kMin, 0, 0), 0);
    // Squared length overflows once the length reaches about 181.0.
    const std::int32_t len = 182 << 16;
    // 182.0 squared is 33124 * 2^16 after the shift, which passes 2^31 and turns negative. 181.0
    // squared gives 32761 * 2^16, which still fits.
    EXPECT_LT(FixedDot4(len, 0, 0, 0, len, 0, 0, 0), 0);
}

// ---- Reciprocals ----------------------------------------------------------------

TEST(FixedReciprocal, MatchesTheWorkedValues) {
    struct Case {
        std::int32_t in, out;
    };
    // For ordinary inputs the result approximates 2^32 / x truncated: 3.0 gives 65536 / 3 = 21845,
    // which is 0x5555, and 100.0 gives 655. Zero gives INT32_MAX.
    const Case cases[] = {
        {0, 0x7FFFFFFF},
        {0x10000, 0x10000},
        {0x20000, 0x8000},
        {0x8000, 0x20000},
        {0x30000, 0x5555},
        {-0x10000, -0x10000},
        {-0x20000, -0x8000},
        {0x640000, 655},
        {0x7FFFFFFF, 2},
        // Magnitudes 4 to 7 share table entry 0.
        {4, 0x40000000},
        {5, 855638016},
        {7, 419430400},
        // Below 4, and -2^31, the words overflow.
        {1, 0},
        {2, kMin},
        {3, 0x50000000},
        {kMin, -30},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedReciprocal(c.in), c.out) << c.in;
}

TEST(FixedReciprocal, ApproximatesOneOverXAboveEight) {
    // Multiplying by 5/4 and adding 3 spreads the probes geometrically over the positive range.
    // The tolerance is 1/4000 of the exact value plus one unit, and the negative input must give
    // the exact negation.
    for (std::int64_t x = 8; x < 0x7FFFFFFF; x = x * 5 / 4 + 3) {
        const double exact = 4294967296.0 / static_cast<double>(x);
        const std::int32_t got = FixedReciprocal(static_cast<std::int32_t>(x));
        EXPECT_NEAR(got, exact, exact / 4000.0 + 1.0) << x;
        EXPECT_EQ(FixedReciprocal(static_cast<std::int32_t>(-x)), -got) << x;
    }
}

TEST(FixedReciprocal24, WorksAt24FractionBits) {
    // 256 is 1.0 at 8 fraction bits, and its reciprocal 2^24 is 1.0 at 24 fraction bits. In
    // general the result approximates 2^32 / area.
    EXPECT_EQ(FixedReciprocal24(256), 0x1000000);
    EXPECT_EQ(FixedReciprocal24(512), 0x800000);
    EXPECT_EQ(FixedReciprocal24(0), 0x7FFFFFFF);
    EXPECT_EQ(FixedReciprocal24(-256), -0x1000000);
    for (std::int32_t area = 16; area < 0x1000000; area = area * 3 / 2 + 1) {
        const double exact = 4294967296.0 / area;
        EXPECT_NEAR(FixedReciprocal24(area), exact, exact / 2000.0 + 2.0) << area;
    }
}

// ---- Floor division -------------------------------------------------------------

TEST(FloorDivMod, GivesFloorQuotientAndNonNegativeRemainder) {
    struct Case {
        std::int32_t a, b, q, r;
    };
    // The quotient is the floor and the remainder is never negative. -35 / 16 gives -3 with
    // remainder 13, since -48 + 13 = -35. kMin / 3 is about -715827882.67, which floors to
    // -715827883 and leaves a remainder of 1.
    const Case cases[] = {
        {35, 16, 2, 3},   {-35, 16, -3, 13}, {-32, 16, -2, 0},     {-1, 16, -1, 15},
        {0, 16, 0, 0},    {15, 16, 0, 15},   {kMax, 1, kMax, 0},   {kMin, 1, kMin, 0},
        {kMin, 16, -134217728, 0},           {kMin + 1, 16, -134217728, 1},
        {kMin, 3, -715827883, 1},            {kMax, 7, 306783378, 1},
        {-7, kMax, -1, kMax - 7},
    };
    for (const Case& c : cases) {
        // Pre-filling the outputs makes a call that forgets to write them fail.
        std::int32_t q = 12345, r = 12345;
        FloorDivMod(c.a, c.b, q, r);
        EXPECT_EQ(q, c.q) << c.a << " / " << c.b;
        EXPECT_EQ(r, c.r) << c.a << " % " << c.b;
    }
}

TEST(FloorDivMod, AgreesWithExactFloorDivision) {
    const std::int32_t divisors[] = {1, 2, 3, 16, 17, 256, 4096, 65535, 1 << 20, kMax};
    for (std::int32_t b : divisors) {
        // A step of 9999991 gives about 430 dividends per divisor across the whole int32 range.
        // The reference floors the quotient in long double.
        for (std::int64_t a = kMin; a <= kMax; a += 9999991) {
            std::int32_t q, r;
            FloorDivMod(static_cast<std::int32_t>(a), b, q, r);
            const std::int64_t fq = static_cast<std::int64_t>(std::floor(static_cast<long double>(a) / b));
            EXPECT_EQ(q, fq) << a << " / " << b;
            EXPECT_EQ(r, a - fq * b) << a << " % " << b;
        }
    }
}

TEST(FloorDivMod, ZeroDivisorDoesNotTrap) {
    std::int32_t q = 1, r = 1;
    // A zero divisor gives a quotient of 0 and returns the dividend as the remainder, so a = q * b
    // + r still holds.
    FloorDivMod(-35, 0, q, r);
    EXPECT_EQ(q, 0);
    EXPECT_EQ(r, -35);
}

// ---- Square roots ---------------------------------------------------------------

TEST(FixedInvSqrt, MatchesTheWorkedValues) {
    struct Case {
        std::int32_t in, out;
    };
    // The result approximates 1 / sqrt(x) in 16.16. 2.0 gives 0xB505, close to 0.70711 * 65536.
    // 4.0 gives 0x7FFF, one unit under 0.5, and 9.0 gives 0x5554, one unit under 0x5555 (65536 / 3
    // truncated).
    const Case cases[] = {
        {0, 0x7FFFFFFF}, {0x10000, 0x10000}, {0x40000, 0x7FFF}, {0x20000, 0xB505},
        {0x4000, 0x20000}, {0x1000, 0x40000}, {0x90000, 0x5554},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedInvSqrt(c.in), c.out) << c.in;
}

TEST(FixedInvSqrt, ApproximatesOneOverRootAcrossItsDomain) {
    for (std::int64_t x = 16; x < 0x7FFFFFFF; x = x * 9 / 8 + 1) {
        // 2^24 / sqrt(x) is 65536 / sqrt(x / 65536) in 16.16 terms. The tolerance is 1/500 of that
        // plus two units.
        const double exact = 16777216.0 / std::sqrt(static_cast<double>(x));
        EXPECT_NEAR(FixedInvSqrt(static_cast<std::int32_t>(x)), exact, exact / 500.0 + 2.0) << x;
    }
}

TEST(FixedInvSqrt, NegativeInputsGiveAWordWithoutFault) {
    // Outside the domain; only defined behaviour is required. The compiler evaluates
    // these constants and refuses any overflow or bad shift on the way; the run-time
    // path must give the same words.
    constexpr std::int32_t minusOne = FixedInvSqrt(-1);
    constexpr std::int32_t lowest = FixedInvSqrt(kMin);
    // Volatile stops the compiler from folding the call, so it runs on the run-time path.
    volatile std::int32_t in = -1;
    EXPECT_EQ(FixedInvSqrt(in), minusOne);
    in = kMin;
    EXPECT_EQ(FixedInvSqrt(in), lowest);
}

TEST(FixedSqrt, MatchesTheWorkedValues) {
    struct Case {
        std::int32_t in, out;
    };
    // 2.0 gives 0x16A0A, close to 1.41421 * 65536. 4.0 and 100.0 land just under 2.0 and 10.0.
    const Case cases[] = {
        {0x4000, 0x8000}, {0x10000, 0x10000}, {0x20000, 0x16A0A}, {0x40000, 0x1FFFD}, {0x640000, 0x9FFCE},
    };
    for (const Case& c : cases) EXPECT_EQ(FixedSqrt(c.in), c.out) << c.in;
    // Six steps do not settle for 10000.0: about 116.7 instead of 100.
    EXPECT_NEAR(FixedSqrt(10000 << 16) / 65536.0, 116.7, 0.1);
}

TEST(FixedSqrt, OutOfDomainInputsGiveAWordWithoutFault) {
    // As above: compile-time evaluation proves each step defined, run time agrees.
    constexpr std::int32_t inputs[] = {-1, -0x10000, kMin, kMax, 0};
    constexpr std::int32_t words[] = {FixedSqrt(inputs[0]), FixedSqrt(inputs[1]), FixedSqrt(inputs[2]),
                                      FixedSqrt(inputs[3]), FixedSqrt(inputs[4])};
    for (int i = 0; i < 5; ++i) {
        // Volatile keeps each call at run time, so it can be compared with the words folded at
        // compile time.
        volatile std::int32_t in = inputs[i];
        EXPECT_EQ(FixedSqrt(in), words[i]) << inputs[i];
    }
}

// ---- Sine and cosine ------------------------------------------------------------

// The defining rule of the quarter-sine table, evaluated in extended precision
// (every exact value lies at least 7e-4 away from an integer).
std::int32_t RuleQuarterSine(int k) {
    // sin(1023 * pi / 2046) is exactly 1, so the floor rule would give 65535. This entry is held
    // at 65534, keeping every entry below 65535.
    if (k == 1023) return 65534;
    const long double pi = 3.141592653589793238462643383279502884L;
    return static_cast<std::int32_t>(std::floor(65535.0L * std::sin(k * pi / 2046.0L)));
}

TEST(QuarterSineTable, FollowsItsRuleAtEveryEntry) {
    for (int k = 0; k < 1024; ++k) EXPECT_EQ(QuarterSineTable[k], RuleQuarterSine(k)) << k;
}

TEST(QuarterSineTable, HasTheTellingRows) {
    struct Row {
        int k;
        std::uint16_t v;
    };
    // Entry 341 is pi / 6, where 65535 * 0.5 = 32767.5 floors to 32767. Entry 682 is pi / 3.
    const Row rows[] = {{0, 0},        {1, 100},      {2, 201},      {3, 301},      {4, 402},
                        {256, 25102},  {341, 32767},  {512, 46375},  {682, 56754},  {768, 60575},
                        {1000, 65494}, {1020, 65534}, {1021, 65534}, {1022, 65534}, {1023, 65534}};
    for (const Row& r : rows) EXPECT_EQ(QuarterSineTable[r.k], r.v) << r.k;
    for (int k = 0; k < 1024; ++k) EXPECT_LT(QuarterSineTable[k], 65535) << k;
}

TEST(TrigConstants, AreSetBeforeAnyUse) {
    // 411774 is 2 * pi * 65536 truncated, and 10430 is 2^32 / 411774 truncated. A full turn
    // therefore spans 65536 phase units, 16 per table step.
    static_assert(FixedTwoPi == 411774);
    static_assert(FixedPhaseScale == 10430);
}

TEST(FixedSinCos, MatchTheWorkedValues) {
    EXPECT_EQ(FixedSin(0), 0);
    // Cosine at step 0 reads the last table entry, 65534, not 65535.
    EXPECT_EQ(FixedCos(0), 65534);
    // 34314 * 10430 >> 16 gives phase 5461, which is step 341, the pi / 6 entry.
    EXPECT_EQ(FixedSin(34314), 32767);
    EXPECT_EQ(FixedSin(102943), 65534);
    EXPECT_EQ(FixedCos(205887), -65534);
    EXPECT_EQ(FixedSin(-102943), -65534);
    // Angle 51471 falls on step 511. Sine reads entry 511, while cosine reads backwards from the
    // second quarter and lands on entry 512.
    EXPECT_EQ(FixedSin(51471), 46304);
    EXPECT_EQ(FixedCos(51471), 46375);
    EXPECT_EQ(FixedSin(-10 * FixedTwoPi), 0);
    // A negative angle gives the same result as its remainder modulo FixedTwoPi lifted by one full
    // turn.
    EXPECT_EQ(FixedSin(kMin), FixedSin(kMin % FixedTwoPi + FixedTwoPi));
}

// Every step of the turn (4096 of them) reads its table entry by the rule: the
// second and fourth quarters backwards, the third and fourth negated.
TEST(FixedSinCos, WalkTheWholeTableInAllFourQuarters) {
    for (int step = 0; step < 4096; ++step) {
        // The smallest angle whose phase falls on this step.
        const std::int64_t angle = (static_cast<std::int64_t>(step) * 16 * 65536 + FixedPhaseScale - 1) / FixedPhaseScale;
        ASSERT_EQ(((angle * FixedPhaseScale) >> 16) >> 4, step);
        auto expected = [](int p) {
            int i = p & 0x3FF;
            if (p & 0x400) i = 1023 - i;
            const std::int32_t v = RuleQuarterSine(i);
            return (p & 0x800) ? -v : v;
        };
        EXPECT_EQ(FixedSin(static_cast<std::int32_t>(angle)), expected(step)) << step;
        // Cosine is sine read a quarter turn (1024 steps) ahead, wrapping at 4096.
        EXPECT_EQ(FixedCos(static_cast<std::int32_t>(angle)), expected((step + 1024) & 0xFFF)) << step;
    }
}

TEST(FixedSinCos, StayCloseToTheTrueFunctions) {
    for (std::int32_t angle = -3 * FixedTwoPi; angle < 3 * FixedTwoPi; angle += 97) {
        const double radians = angle / 65536.0;
        // One table step is 2 * pi / 4096 radians, about 100 units on this scale. The tolerance of
        // 260 allows for that step together with the floor rounding of the table.
        EXPECT_NEAR(FixedSin(angle), 65535.0 * std::sin(radians), 260.0) << angle;
        EXPECT_NEAR(FixedCos(angle), 65535.0 * std::cos(radians), 260.0) << angle;
    }
}

TEST(FixedSinCos, NeverReach65536) {
    for (std::int32_t angle = 0; angle < FixedTwoPi; angle += 7) {
        // The largest table entry, 65534, bounds both functions in either sign.
        EXPECT_LE(std::abs(FixedSin(angle)), 65534);
        EXPECT_LE(std::abs(FixedCos(angle)), 65534);
    }
}

}  // namespace
}  // namespace corvane
