/*
 * Checks the runtime's ISAAC generator and its maths helpers. A separate reference ISAAC, with the
 * runtime's seeding loop added, is first matched against known output. It then serves as the
 * oracle: after IsaacSeed, the global isaacState's memory, results and a/b/c words must equal the
 * reference through several refills. Because that state is global, every random test seeds first.
 * RandomInteger is checked for how it truncates and wraps its bound before reducing one refilled
 * word. The remaining tests cover degree trigonometry, truncated and float modulo, powers, roots
 * and absolute value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

#include "core/isaac.h"
#include "core/maths.h"

using namespace corvane;

namespace {

// ---------------------------------------------------------------------------
// Reference ISAAC, transcribed from Bob Jenkins' rand.c (RANDSIZL 8), kept apart from
// the runtime's code on purpose.
namespace ref {

using ub4 = std::uint32_t;
// RANDSIZL 8 gives 256-word memory and result tables.
constexpr int RANDSIZL = 8;
constexpr int RANDSIZ = 1 << RANDSIZL;

// randrsl holds the latest batch of 256 output words and randmem the internal memory; randc counts
// refills, randb keeps the last result word and randa is the running accumulator.
struct randctx {
    ub4 randrsl[RANDSIZ];
    ub4 randmem[RANDSIZ];
    ub4 randa, randb, randc;
};

// Masks x to a multiple of 4 below 1024, then divides by 4 to pick a memory word. For example, x =
// 0x1234 gives 0x234 >> 2 = 141.
inline ub4 ind(const ub4* mm, ub4 x) { return mm[(x & ((RANDSIZ - 1) << 2)) >> 2]; }

// One step saves the old memory word, mixes a with the shifted value and the paired word at m2,
// writes a new memory word from an indirect lookup, then emits a result from a lookup keyed on the
// bits above RANDSIZL; it writes a y that the caller declares.
#define REF_RNGSTEP(mix, a, b, mm, m, m2, r, x) \
    {                                         \
        x = *m;                               \
        a = (a ^ (mix)) + *(m2++);            \
        *(m++) = y = ind(mm, x) + a + b;      \
        *(r++) = b = ind(mm, y >> RANDSIZL) + x; \
    }

// Makes one refill: randc is raised before being added to b, so every call gives a different
// start. The two loops run 32 times each with four steps per pass, 256 steps in all.
void isaac(randctx* ctx) {
    ub4 a, b, x, y, *m, *mm, *m2, *r, *mend;
    mm = ctx->randmem;
    r = ctx->randrsl;
    a = ctx->randa;
    b = ctx->randb + (++ctx->randc);
    // m covers the first half while m2 walks the second, pairing each word with the one 128 places
    // ahead.
    for (m = mm, mend = m2 = m + (RANDSIZ / 2); m < mend;) {
        REF_RNGSTEP(a << 13, a, b, mm, m, m2, r, x);
        REF_RNGSTEP(a >> 6, a, b, mm, m, m2, r, x);
        REF_RNGSTEP(a << 2, a, b, mm, m, m2, r, x);
        REF_RNGSTEP(a >> 16, a, b, mm, m, m2, r, x);
    }
    // m goes on through the second half while m2 restarts at the front, so the pairing wraps
    // around.
    for (m2 = mm; m2 < mend;) {
        REF_RNGSTEP(a << 13, a, b, mm, m, m2, r, x);
        REF_RNGSTEP(a >> 6, a, b, mm, m, m2, r, x);
        REF_RNGSTEP(a << 2, a, b, mm, m, m2, r, x);
        REF_RNGSTEP(a >> 16, a, b, mm, m, m2, r, x);
    }
    ctx->randb = b;
    ctx->randa = a;
}
#undef REF_RNGSTEP

#define REF_MIX(a, b, c, d, e, f, g, h) \
    {                                   \
        a ^= b << 11; d += a; b += c;   \
        b ^= c >> 2;  e += b; c += d;   \
        c ^= d << 8;  f += c; d += e;   \
        d ^= e >> 16; g += d; e += f;   \
        e ^= f << 10; h += e; f += g;   \
        f ^= g >> 4;  a += f; g += h;   \
        g ^= h << 8;  b += g; h += a;   \
        h ^= a >> 9;  c += h; a += b;   \
    }

// randinit(ctx, TRUE). `seedWord` and `seeded` add the runtime's seeding in front of the
// four scrambling mixes: 32 times the seed added to the first word, then a mix.
void randinit(randctx* ctx, bool seeded, ub4 seedWord) {
    int i;
    ub4 a, b, c, d, e, f, g, h;
    ub4 *m, *r;
    // The counters start at zero, so the isaac call at the end leaves randc at 1.
    ctx->randa = ctx->randb = ctx->randc = 0;
    m = ctx->randmem;
    r = ctx->randrsl;
    a = b = c = d = e = f = g = h = 0x9e3779b9;
    // Seeded contexts run 32 rounds that add seedWord to a before each mix. The unseeded path,
    // used by the published-vector test, goes straight to the four mixes.
    if (seeded) {
        for (i = 0; i < 32; ++i) {
            a += seedWord;
            REF_MIX(a, b, c, d, e, f, g, h);
        }
    }
    for (i = 0; i < 4; ++i) REF_MIX(a, b, c, d, e, f, g, h);
    // The first pass folds randrsl into memory eight words at a time; callers zero it first, so
    // only the mixed constants remain.
    for (i = 0; i < RANDSIZ; i += 8) {
        a += r[i]; b += r[i + 1]; c += r[i + 2]; d += r[i + 3];
        e += r[i + 4]; f += r[i + 5]; g += r[i + 6]; h += r[i + 7];
        REF_MIX(a, b, c, d, e, f, g, h);
        m[i] = a; m[i + 1] = b; m[i + 2] = c; m[i + 3] = d;
        m[i + 4] = e; m[i + 5] = f; m[i + 6] = g; m[i + 7] = h;
    }
    // The second pass folds the memory through again, so every word depends on all the others.
    for (i = 0; i < RANDSIZ; i += 8) {
        a += m[i]; b += m[i + 1]; c += m[i + 2]; d += m[i + 3];
        e += m[i + 4]; f += m[i + 5]; g += m[i + 6]; h += m[i + 7];
        REF_MIX(a, b, c, d, e, f, g, h);
        m[i] = a; m[i + 1] = b; m[i + 2] = c; m[i + 3] = d;
        m[i + 4] = e; m[i + 5] = f; m[i + 6] = g; m[i + 7] = h;
    }
    // A seeded context therefore already holds one batch of results, with randc at 1.
    isaac(ctx);
}
#undef REF_MIX

}  // namespace ref

// Zeroes the whole context first, so the randrsl words that randinit folds in are all zero.
ref::randctx ReferenceSeeded(std::uint32_t seed) {
    ref::randctx ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ref::randinit(&ctx, true, seed);
    return ctx;
}

}  // namespace

TEST(IsaacReference, TranscriptionGivesThePublishedVector) {
    // rand.c's own test: zero seed array, randinit(TRUE), then isaac(); the published
    // output begins f650e4c8 e448e96d 98db2fb4 f5fad54f.
    ref::randctx ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ref::randinit(&ctx, false, 0);
    // randinit already refilled once, so these expectations are the second batch.
    ref::isaac(&ctx);
    EXPECT_EQ(ctx.randrsl[0], 0xf650e4c8u);
    EXPECT_EQ(ctx.randrsl[1], 0xe448e96du);
    EXPECT_EQ(ctx.randrsl[2], 0x98db2fb4u);
    EXPECT_EQ(ctx.randrsl[3], 0xf5fad54fu);
    EXPECT_EQ(ctx.randrsl[7], 0x46ca4f9au);
}

TEST(Isaac, SeededStateAndRefillsMatchTheReference) {
    // 0x80000000 and 0xFFFFFFFF exercise the top bit and the wraparound of a += seedWord over 32
    // rounds.
    for (std::uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
        ref::randctx expected = ReferenceSeeded(seed);
        IsaacSeed(seed);
        ASSERT_EQ(std::memcmp(isaacState.memory, expected.randmem, sizeof expected.randmem), 0)
            << "seed " << seed;
        ASSERT_EQ(std::memcmp(isaacState.results, expected.randrsl, sizeof expected.randrsl), 0)
            << "seed " << seed;
        // The reference and the runtime refill in lockstep. ASSERT stops at a seed's first
        // divergence, so one fault reports once.
        for (int refill = 0; refill < 5; ++refill) {
            ref::isaac(&expected);
            // IsaacRefill returns word 0 of the new batch.
            const std::uint32_t word0 = IsaacRefill();
            EXPECT_EQ(word0, expected.randrsl[0]);
            ASSERT_EQ(std::memcmp(isaacState.results, expected.randrsl, sizeof expected.randrsl), 0)
                << "seed " << seed << " refill " << refill;
            EXPECT_EQ(isaacState.a, expected.randa);
            EXPECT_EQ(isaacState.b, expected.randb);
            EXPECT_EQ(isaacState.c, expected.randc);
        }
    }
}

TEST(Isaac, SeedOneGivesTheKnownWordsAndDraws) {
    IsaacSeed(1);
    EXPECT_EQ(IsaacRefill(), 0x353A3F30u);
    EXPECT_EQ(IsaacRefill(), 0xBA4D0E64u);
    EXPECT_EQ(IsaacRefill(), 0xE4414D4Eu);

    // Each draw spends one refill and reduces its word 0 by bound + 1: 0x353A3F30 is 893009712,
    // and 893009712 % 100 = 12.
    IsaacSeed(1);
    EXPECT_EQ(RandomInteger(99), 12);
    EXPECT_EQ(RandomInteger(99), 32);
    EXPECT_EQ(RandomInteger(99), 78);
}

// Seeding resets all global state, so draws made in between cannot shift the repeated sequence.
TEST(Isaac, ReseedingRepeatsTheSequenceWhateverCameBefore) {
    IsaacSeed(77);
    const double first = RandomInteger(1000000);
    const double second = RandomInteger(1000000);
    for (int i = 0; i < 10; ++i) RandomInteger(5);
    IsaacSeed(77);
    EXPECT_EQ(RandomInteger(1000000), first);
    EXPECT_EQ(RandomInteger(1000000), second);
}

// NaN and negative infinity count as at or below zero here; none of these bounds touch the
// generator.
TEST(RandomInteger, BoundsAtOrBelowZeroGiveZeroWithoutARefill) {
    for (double n : {0.0, -5.0, -0.5, std::numeric_limits<double>::quiet_NaN(),
                     -std::numeric_limits<double>::infinity()}) {
        IsaacSeed(3);
        EXPECT_EQ(RandomInteger(n), 0) << n;
        EXPECT_EQ(isaacState.c, 1u) << n;  // only the seeding's refill
    }
}

// The divisor is the bound truncated to 64 bits, cut to its low 32 bits, plus one in 32-bit
// arithmetic. So 4294967295 gives a divisor of 0, which the test treats as the raw word, and 2^32
// + 6 gives 7.
TEST(RandomInteger, BoundReducesTheRandomWord) {
    struct Case {
        double n;
        std::uint64_t divisor;  // 0: the word unreduced
    };
    const Case cases[] = {
        {0.5, 1},            // spends a refill, always 0
        {1, 2},
        {1.9, 2},            // truncated toward zero
        {99, 100},
        {4294967294.0, 4294967295ull},
        {4294967295.0, 0},   // the divisor wraps to 0
        {4294967296.0, 1},   // the bound wraps to 0
        {4294967296.0 + 6, 7},
        {1e300, 1},          // beyond 64 bits: the truncation answers 0 in the low word
        {std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) {
        IsaacSeed(99);
        ref::randctx expected = ReferenceSeeded(99);
        ref::isaac(&expected);
        const std::uint32_t r = expected.randrsl[0];
        // Reference value: the first word of the batch after the seeding batch, reduced as the
        // case says.
        const double want = c.divisor == 0 ? r : static_cast<double>(r % c.divisor);
        EXPECT_EQ(RandomInteger(c.n), want) << c.n;
        // Every positive bound, even 0.5 or infinity, spends exactly one refill beyond the
        // seeding.
        EXPECT_EQ(isaacState.c, 2u) << c.n;
    }
}

// With 2000 draws and bound 6, the values must be whole numbers from 0 to 6 inclusive, and all
// seven must appear.
TEST(RandomInteger, SmallBoundCoversEveryValueAndNoOther) {
    IsaacSeed(2024);
    std::set<double> seen;
    for (int i = 0; i < 2000; ++i) {
        const double v = RandomInteger(6);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 6);
        ASSERT_EQ(v, std::trunc(v));
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
}

// Out-of-range arguments clamp instead of giving NaN: asin 2 gives 90 and acos -3 gives 180.
TEST(Trigonometry, DegreeFunctions) {
    struct Case {
        const char* name;
        double got, want;
    };
    const Case cases[] = {
        {"sin 90", SinDegrees(90), 1},
        {"sin 0", SinDegrees(0), 0},
        {"sin 30", SinDegrees(30), 0.5},
        {"cos 180", CosDegrees(180), -1},
        {"cos 60", CosDegrees(60), 0.5},
        {"tan 45", TanDegrees(45), 1},
        {"atan2 (1, 0)", Atan2Degrees(1, 0), 90},
        {"atan2 (0, -1)", Atan2Degrees(0, -1), 180},
        {"atan2 (-1, 0)", Atan2Degrees(-1, 0), -90},
        {"atan2 (1, 1)", Atan2Degrees(1, 1), 45},
        {"asin 2", AsinDegrees(2), 90},
        {"asin 1", AsinDegrees(1), 90},
        {"asin -1", AsinDegrees(-1), -90},
        {"asin 0.5", AsinDegrees(0.5), 30},
        {"acos 1", AcosDegrees(1), 0},
        {"acos -3", AcosDegrees(-3), 180},
        {"acos 0", AcosDegrees(0), 90},
        {"acos 0.5", AcosDegrees(0.5), 60},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.name;
    // The conversion factors are applied exactly as listed.
    EXPECT_EQ(SinDegrees(90), 1.0);
    EXPECT_EQ(CosDegrees(180), -1.0);
    // The sine path multiplies degrees by the factor before std::sin, while atan2 multiplies its
    // radian result; both must match bit for bit.
    EXPECT_EQ(SinDegrees(37), std::sin(37 * 0.017453292519943295));
    EXPECT_EQ(Atan2Degrees(3, 4), std::atan2(3.0, 4.0) * 57.29577951308232);
}

// The remainder takes the dividend's sign, and operands truncate first, so 7.9 mod 2.9 is 7 % 2 =
// 1. A divisor that truncates to 0 (0.5, -0.9), or a NaN operand, gives 0 instead of an error.
TEST(IntegerModulo, TruncatedRemainder) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y, want;
    };
    const Case cases[] = {
        {7, 3, 1},       {-7, 3, -1},      {7, -3, 1},      {-7, -3, -1},   {7.9, 2.9, 1},
        {5, 0, 0},       {5, 0.5, 0},      {5, -0.9, 0},    {6, 3, 0},      {2, 5, 2},
        // Out-of-range operands saturate to the 32-bit range first.
        {3e9, 7, 1},     // 2147483647 % 7
        {-3e9, 10, -8},  // -2147483648 % 10
        {7, 1e12, 7},
        {-2147483648.0, -1, 0},  // the one quotient that does not fit: still 0
        {-5e9, -1, 0},
        {kNaN, 3, 0},    {5, kNaN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IntegerModulo(c.x, c.y), c.want) << c.x << " mod " << c.y;
}

// Unlike IntegerModulo, fractions are kept and the result takes the dividend's sign; a zero
// divisor gives 0, not NaN.
TEST(FloatModulo, SignOfDividendAndZeroDivisor) {
    EXPECT_EQ(FloatModulo(-7.5, 2), -1.5);
    EXPECT_EQ(FloatModulo(7.5, -2), 1.5);
    EXPECT_EQ(FloatModulo(3, 0), 0);
    EXPECT_EQ(FloatModulo(5.25, 1), 0.25);
}

// Power and SquareRoot pass the library's infinity and NaN through unchanged.
TEST(PowersRootsAbsolute, LibraryResultsAndNaN) {
    EXPECT_EQ(Power(2, 10), 1024);
    EXPECT_EQ(Power(9, 0.5), 3);
    EXPECT_TRUE(std::isinf(Power(0, -1)));
    EXPECT_EQ(SquareRoot(16), 4);
    EXPECT_TRUE(std::isnan(SquareRoot(-1)));
    EXPECT_EQ(AbsoluteValue(-3.5), 3.5);
    EXPECT_EQ(AbsoluteValue(2), 2);
    const double negativeNaN = -std::numeric_limits<double>::quiet_NaN();
    const double got = AbsoluteValue(negativeNaN);
    EXPECT_TRUE(std::isnan(got));
    EXPECT_TRUE(std::signbit(got));  // returned unchanged, not negated
}
