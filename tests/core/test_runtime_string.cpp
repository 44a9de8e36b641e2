/*
 * Unit tests that fix the observable behaviour of RuntimeString: capacity growing in steps of 512
 * bytes, assignment and appending keeping length and terminator in step, raw buffer access,
 * out-of-range indexes, inner zero bytes, and the exact text produced for 32-bit integers and
 * doubles. Each test builds strings through the public calls and compares them with std::string
 * results through the Text helper. The number tests also compare WriteNumberText with
 * ExpectedNumberText, which rebuilds the same form from printf by a separate route.
 */
#include "core/runtime_string.h"
#include "tests/support/runtime_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using testing_support::Text;

// The smallest multiple of 512 above n.
std::uint32_t StepAbove(std::uint32_t n) { return (n / 512 + 1) * 512; }

// ---- construction, capacity and growth ----

TEST(RuntimeStringCapacity, DefaultSharesEmptyTextAndOtherConstructorsAllocate) {
    // Capacity 0 with a readable empty C string: the default object owns no buffer of its own.
    RuntimeString def;
    EXPECT_EQ(def.Capacity(), 0u);
    EXPECT_EQ(def.Length(), 0u);
    EXPECT_STREQ(def.CStr(), "");

    // Unlike the default constructor, copying an empty string or building from empty or null text
    // allocates the first 512-byte step.
    RuntimeString copyOfEmpty(def);
    RuntimeString fromEmptyText("");
    RuntimeString fromNull(static_cast<const char*>(nullptr));
    for (const RuntimeString* s : {&copyOfEmpty, &fromEmptyText, &fromNull}) {
        EXPECT_EQ(s->Capacity(), 512u);
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_STREQ(s->CStr(), "");
    }
}

TEST(RuntimeStringCapacity, ReserveGivesSmallestMultipleOf512AboveN) {
    // Each case pairs a requested size with the smallest multiple of 512 strictly above it, so n
    // bytes plus a zero terminator fit; for example, n = 512 gives 1024, not 512.
    const struct {
        std::uint32_t n, capacity;
    } cases[] = {{0, 512}, {1, 512}, {511, 512}, {512, 1024}, {1023, 1024}, {1024, 1536}, {5000, 5120}};
    for (const auto& c : cases) {
        RuntimeString s;
        s.Reserve(c.n);
        EXPECT_EQ(s.Capacity(), c.capacity) << "n = " << c.n;
        EXPECT_EQ(s.Length(), 0u);
        EXPECT_STREQ(s.CStr(), "");
    }
    // Reserve(512) gives 1024, and a later smaller request leaves it there, so Reserve never
    // shrinks.
    RuntimeString s;
    s.Reserve(512);
    s.Reserve(100);  // already large enough: nothing changes
    EXPECT_EQ(s.Capacity(), 1024u);
}

TEST(RuntimeStringCapacity, GrowthKeepsTextAndDependsOnNAlone) {
    // Ten bytes fit the first 512 step. Appending 600 makes the length 610, and StepAbove(610) =
    // (1 + 1) * 512 = 1024.
    RuntimeString s("0123456789");
    ASSERT_EQ(s.Capacity(), 512u);
    const std::string more(600, 'x');
    s.Append(more.c_str());
    EXPECT_EQ(s.Length(), 610u);
    EXPECT_EQ(s.Capacity(), 1024u);
    EXPECT_EQ(Text(s), "0123456789" + more);

    // The new capacity depends only on the requested size: 5000 jumps straight to 5120 from 1024,
    // and the text survives the reallocation.
    s.Reserve(5000);
    EXPECT_EQ(s.Capacity(), 5120u);
    EXPECT_EQ(Text(s), "0123456789" + more);
}

TEST(RuntimeStringCapacity, AppendingByteByByteGrowsOnlyAtMultiplesOf512) {
    RuntimeString s;
    std::string expected;
    std::uint32_t grows = 0, lastCapacity = 0;
    // After every one-byte append the capacity must equal StepAbove(length), so it changes exactly
    // when the length reaches 512, 1024, and so on; the very first append moves it from 0 to 512.
    for (int i = 0; i < 3000; ++i) {
        const char piece[2] = {static_cast<char>('a' + i % 26), '\0'};
        s.Append(piece);
        expected += piece;
        ASSERT_EQ(s.Length(), expected.size());
        ASSERT_EQ(s.Capacity(), StepAbove(s.Length())) << "length " << s.Length();
        if (s.Capacity() != lastCapacity) ++grows;
        lastCapacity = s.Capacity();
    }
    // Length 3000 ends at StepAbove(3000) = 3072 = 6 * 512, and each of the six steps is counted
    // once.
    EXPECT_EQ(grows, 6u);  // 512, 1024, ..., 3072
    EXPECT_EQ(Text(s), expected);
}

TEST(RuntimeStringCapacity, AssignmentNeverShrinks) {
    // 2000 bytes need StepAbove(2000) = 2048. Each later assignment, including a default string,
    // an integer, a truncation and a trim, keeps that buffer.
    RuntimeString s(std::string(2000, 'q').c_str());
    ASSERT_EQ(s.Capacity(), 2048u);
    s = "x";
    EXPECT_EQ(s.Capacity(), 2048u);
    EXPECT_EQ(Text(s), "x");
    s = RuntimeString();
    EXPECT_EQ(s.Capacity(), 2048u);
    EXPECT_EQ(s.Length(), 0u);
    s = 42;
    EXPECT_EQ(s.Capacity(), 2048u);
    EXPECT_EQ(Text(s), "42");
    s.TruncateAt(0);
    s.TrimControlTail();
    EXPECT_EQ(s.Capacity(), 2048u);
}

TEST(RuntimeStringCapacity, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
    RuntimeString a("hello");
    RuntimeString b(a);
    // Changing the copy must not show through the original, so the copy owns separate bytes.
    b.SetCharAt(0, 'J');
    EXPECT_EQ(Text(a), "hello");
    EXPECT_EQ(Text(b), "Jello");

    // The move hands over the buffer. The source is left with capacity 0 and length 0, the same as
    // a default string.
    RuntimeString c(std::move(b));
    EXPECT_EQ(Text(c), "Jello");
    EXPECT_EQ(b.Capacity(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_EQ(b.Length(), 0u);

    // Vector growth relocates elements repeatedly, and each number's text must survive it.
    std::vector<RuntimeString> many;
    for (int i = 0; i < 100; ++i) many.emplace_back(static_cast<std::int32_t>(i));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Text(many[i]), std::to_string(i));
}

TEST(RuntimeStringCapacity, ImpossibleSizesEndTheProgram) {
    RuntimeString s("abc");
    // Under the 512-step rule both sizes round up past 2^32; for example, 0xFFFFFE00 / 512 + 1
    // steps is exactly 2^32 bytes. Each call must end the process with the message "out of
    // memory".
    EXPECT_DEATH(s.Reserve(0xFFFFFFFFu), "out of memory");
    EXPECT_DEATH(s.GetBuffer(0xFFFFFE00u), "out of memory");
}

// ---- assignment and appending ----

TEST(RuntimeStringAssign, FromTextStringAndNull) {
    RuntimeString s("start");
    s.Assign("other");
    EXPECT_EQ(Text(s), "other");
    EXPECT_EQ(s.Length(), 5u);
    // A null pointer counts as empty text.
    s.Assign(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_STREQ(s.CStr(), "");
    RuntimeString t("copied");
    s = t;
    EXPECT_EQ(Text(s), "copied");
    const RuntimeString& same = s;
    s = same;  // self-assignment keeps the text
    EXPECT_EQ(Text(s), "copied");
    // The source overlaps the destination's own buffer, and the result must still be exactly
    // "pied".
    s = s.CStr() + 2;  // a tail of its own text
    EXPECT_EQ(Text(s), "pied");
    EXPECT_EQ(s.Length(), 4u);
}

TEST(RuntimeStringAssign, AppendingToItselfDoublesTheText) {
    // The source is the destination itself, and the result must be exactly twice the original, not
    // a copy that keeps reading its own new bytes.
    RuntimeString a("abc");
    a.Append(a);
    EXPECT_EQ(Text(a), "abcabc");
    EXPECT_EQ(a.Length(), 6u);

    RuntimeString b("xyz");
    b += b.CStr();
    EXPECT_EQ(Text(b), "xyzxyz");

    // Across growth: the buffer moves while its own text is the source.
    const std::string big(400, 'm');
    // 400 + 400 = 800 crosses the 512 step, so the buffer is reallocated while the appended text
    // still points into the old one.
    RuntimeString c(big.c_str());
    c.Append(c.CStr());
    EXPECT_EQ(c.Length(), 800u);
    EXPECT_EQ(Text(c), big + big);
    RuntimeString d(big.c_str());
    d.Append(d);
    EXPECT_EQ(Text(d), big + big);
    RuntimeString e(big.c_str());
    // The view is taken before growth, so the pointer passed on refers to the last 10 bytes of the
    // old buffer.
    const std::string_view own(e.CStr(), e.Length());
    e.Append(own.substr(390).data());  // a tail of its own text, across growth
    EXPECT_EQ(Text(e), big + std::string(10, 'm'));
}

TEST(RuntimeStringAssign, AppendingEmptyAndNullChangesNothingButOwnership) {
    // Even a null append on a default string allocates the first step; the string now owns a
    // 512-byte buffer.
    RuntimeString s;
    s.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.Capacity(), 512u);
    s.Append(RuntimeString());
    s.Append("");
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_STREQ(s.CStr(), "");
}

// ---- buffer access ----

TEST(RuntimeStringBuffer, GetBufferThenRecountLength) {
    RuntimeString s;
    // GetBuffer rounds 256 up like Reserve and returns writable bytes. Writing through them does
    // not update the stored length.
    char* p = s.GetBuffer(256);
    EXPECT_EQ(s.Capacity(), 512u);
    std::memcpy(p, "abc", 4);
    EXPECT_STREQ(s.CStr(), "");  // length is still 0
    EXPECT_EQ(s.Length(), 0u);
    // RecountLength takes the length from the first zero byte, here 3.
    s.RecountLength();
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(Text(s), "abc");
}

TEST(RuntimeStringBuffer, RecountLengthOfAFullBufferKeepsEveryByteAndATerminator) {
    RuntimeString s;
    char* p = s.GetBuffer(100);
    ASSERT_EQ(s.Capacity(), 512u);
    // The whole buffer is filled with no terminator. RecountLength must count all 512 bytes, and
    // capacity must then exceed 512 so that a terminator fits.
    std::memset(p, 'z', 512);  // no zero byte anywhere
    s.RecountLength();
    EXPECT_EQ(s.Length(), 512u);
    EXPECT_GT(s.Capacity(), s.Length());
    EXPECT_EQ(Text(s), std::string(512, 'z'));
}

TEST(RuntimeStringBuffer, RecountLengthOfDefaultIsZero) {
    // With no buffer owned, recounting reads the shared empty text and allocates nothing.
    RuntimeString s;
    s.RecountLength();
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.Capacity(), 0u);
}

TEST(RuntimeStringBuffer, AssignExactSizesTheBufferToTheText) {
    RuntimeString s(std::string(3000, 'w').c_str());
    // AssignExact sizes the buffer to length + 1 instead of using the 512 step: "hello" takes 6
    // bytes.
    s.AssignExact("hello");
    EXPECT_EQ(s.Capacity(), 6u);
    EXPECT_EQ(s.Length(), 5u);
    EXPECT_EQ(Text(s), "hello");
    s.AssignExact(s.CStr() + 1);  // its own text, released only after the copy
    EXPECT_EQ(Text(s), "ello");
    // "ello" needs 4 + 1 = 5 bytes.
    EXPECT_EQ(s.Capacity(), 5u);
    s.Append("!");  // 5 > capacity - 1: grows back to the 512 steps
    EXPECT_EQ(s.Capacity(), 512u);
    EXPECT_EQ(Text(s), "ello!");
    RuntimeString e;
    // A null source still gets one byte for the terminator.
    e.AssignExact(nullptr);
    EXPECT_EQ(e.Capacity(), 1u);
    EXPECT_EQ(e.Length(), 0u);
    EXPECT_STREQ(e.CStr(), "");
}

TEST(RuntimeStringBuffer, TrimControlTail) {
    // Only bytes below the space are trimmed, and only from the end. A trailing space and a byte
    // above 127 stay, as do control bytes before the last kept byte, such as the tab in "a\tb".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc\r\n", "abc"},   {"\r\n\t\x01", ""},          {"abc ", "abc "},
        {"abc\xE4", "abc\xE4"}, {"a\tb\x1f\x1f", "a\tb"}, {"", ""},
    };
    for (const auto& c : cases) {
        RuntimeString s(c.in);
        s.TrimControlTail();
        EXPECT_EQ(Text(s), c.out) << "input '" << c.in << "'";
        EXPECT_EQ(s.Length(), std::strlen(c.out));
    }
    // Trimming a default string must not allocate.
    RuntimeString def;
    def.TrimControlTail();
    EXPECT_EQ(def.Capacity(), 0u);
}

// ---- characters ----

TEST(RuntimeStringChars, CharAtIsSignedAndZeroWhenEmpty) {
    RuntimeString empty;
    // CharAt returns 0 for any index at or past the length, even where the buffer holds bytes.
    EXPECT_EQ(empty.CharAt(0), 0);
    EXPECT_EQ(empty.CharAt(5), 0);
    RuntimeString reserved;
    reserved.GetBuffer(10)[3] = 'x';  // bytes present, but length 0
    EXPECT_EQ(reserved.CharAt(3), 0);

    RuntimeString s("A\xC8z");
    EXPECT_EQ(s.CharAt(0), 65);
    // Bytes come back as signed char, so 0xC8 reads as 200 - 256 = -56.
    EXPECT_EQ(s.CharAt(1), -56);
    EXPECT_EQ(s.CharAt(2), 'z');
    EXPECT_EQ(s.CharAt(3), 0);
}

TEST(RuntimeStringChars, IndexesOutsideTheBufferDoNotTouchMemory) {
    RuntimeString def;
    def.SetCharAt(0, 'x');  // would write into the shared empty text
    // The shared empty text still holds a zero byte, and the default string still owns nothing.
    EXPECT_EQ(kSharedEmptyText[0], '\0');
    EXPECT_EQ(def.Capacity(), 0u);
    def.TruncateAt(0);
    EXPECT_EQ(def.Length(), 0u);

    RuntimeString s("abc");
    // Index -1 and index 512, which equals the capacity of "abc", both lie outside the buffer:
    // writes are ignored and reads give 0.
    s.SetCharAt(-1, 'x');
    s.SetCharAt(512, 'x');
    EXPECT_EQ(s.CharAt(-1), 0);
    EXPECT_EQ(s.CharAt(512), 0);
    // Truncating beyond the length leaves the text as it is.
    s.TruncateAt(600);
    EXPECT_EQ(Text(s), "abc");
}

TEST(RuntimeStringChars, SetCharAtAndTruncateAt) {
    RuntimeString s("hello");
    s.SetCharAt(0, 'j');
    EXPECT_EQ(Text(s), "jello");
    // The cut stores a zero at index 3 and sets the length to 3; "lo" stays behind it in the
    // buffer.
    s.TruncateAt(3);
    EXPECT_EQ(Text(s), "jel");
    EXPECT_EQ(s.Length(), 3u);
    s.SetCharAt(3, 'l');  // beyond the text, within the buffer: length unchanged
    EXPECT_EQ(s.Length(), 3u);
    s.RecountLength();  // the cut only stored one zero byte: the old tail is back
    EXPECT_EQ(Text(s), "jello");
}

TEST(RuntimeStringChars, InnerZeroByteEndsTheTextButKeepsTheLength) {
    RuntimeString s("abcdef");
    // A zero written inside the text leaves Length at 6, while CStr stops at "ab".
    s.SetCharAt(2, 0);
    EXPECT_EQ(s.Length(), 6u);
    EXPECT_STREQ(s.CStr(), "ab");

    RuntimeString copy(s);  // same length, zero bytes after the first one
    EXPECT_EQ(copy.Length(), 6u);
    // Every byte from the inner zero up to the terminator at index 6 reads 0, so the copy holds no
    // bytes that came after the zero.
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(copy.CharAt(i), 0) << i;

    RuntimeString joined("x");
    // The recorded length grows by the full 6 (1 + 6 = 7), but the visible text stops at the zero,
    // giving "xab".
    joined.Append(s);
    EXPECT_EQ(joined.Length(), 7u);
    EXPECT_STREQ(joined.CStr(), "xab");
    joined.Append("!");  // lands after the recorded length, not at the inner zero
    EXPECT_EQ(joined.Length(), 8u);
    EXPECT_EQ(joined.CharAt(7), '!');

    // Recounting drops the hidden tail, so the length becomes 2.
    s.RecountLength();
    EXPECT_EQ(s.Length(), 2u);
}

TEST(RuntimeStringChars, AppendingAStringStopsAtItsInnerZeroForEveryPieceSize) {
    // Piece sizes around the word-at-a-time scan (8-byte words, 64-byte limit).
    for (std::uint32_t size : {1u, 5u, 7u, 8u, 9u, 13u, 16u, 20u, 63u, 64u, 65u, 200u}) {
        // The zero is placed at the first, middle and last byte of each piece.
        for (std::uint32_t zeroAt : {0u, size / 2, size - 1}) {
            RuntimeString piece(std::string(size, 'p').c_str());
            piece.SetCharAt(static_cast<std::int32_t>(zeroAt), 0);
            RuntimeString s("ab");
            s.Append(piece);
            // The length always grows by the whole piece size, while only the zeroAt bytes before
            // the zero arrive. For example, size 13 with zeroAt 6 gives "ab" plus six 'p' and a
            // length of 15.
            ASSERT_EQ(s.Length(), 2 + size) << size << " / " << zeroAt;
            ASSERT_EQ(Text(s), "ab" + std::string(zeroAt, 'p')) << size << " / " << zeroAt;
            // Every byte from the piece's zero through the terminator at 2 + size must read 0.
            for (std::uint32_t i = 2 + zeroAt; i <= 2 + size; ++i)
                ASSERT_EQ(s.CharAt(static_cast<std::int32_t>(i)), 0) << size << " / " << zeroAt << " @" << i;
        }
        // Without a zero byte every byte arrives.
        RuntimeString s("ab");
        s.Append(RuntimeString(std::string(size, 'q').c_str()));
        ASSERT_EQ(Text(s), "ab" + std::string(size, 'q'));
    }
}

// ---- numbers ----

TEST(RuntimeStringNumbers, DecimalTextOfI32) {
    // Both ends of int32 are covered. INT32_MIN has no positive counterpart in 32 bits, yet it
    // must print as -2147483648.
    const struct {
        std::int32_t v;
        const char* text;
    } cases[] = {{0, "0"},          {7, "7"},
                 {-7, "-7"},        {1000, "1000"},
                 {2147483647, "2147483647"}, {std::numeric_limits<std::int32_t>::min(), "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Text(RuntimeString(c.v)), c.text);
        RuntimeString a("x");
        a = c.v;
        EXPECT_EQ(Text(a), c.text);
        RuntimeString b("x");
        b += c.v;
        EXPECT_EQ(Text(b), std::string("x") + c.text);
        // Building from a number uses the usual first 512 step.
        EXPECT_EQ(RuntimeString(c.v).Capacity(), 512u);
    }
}

TEST(RuntimeStringNumbers, NumberTextFormExamples) {
    // Magnitudes from 0.1 up to but not including 1e10 print in fixed form with up to 10
    // significant digits. Others print in scientific form with trailing mantissa zeros dropped but
    // the point kept, an exponent sign and three exponent digits. 0.09999999999999 rounds to 1 at
    // 10 digits but starts below 0.1, so it prints as "1.e-001". Negative zero prints as "0".
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3, "3"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0.5, "0.5"},
        {1.0 / 3, "0.3333333333"},
        {2.0 / 3, "0.6666666667"},
        {123456.789, "123456.789"},
        {9999999999, "9999999999"},
        {999999999.95, "1000000000"},
        {9999999999.7, "10000000000"},  // the notation follows the unrounded exponent
        {10000000000, "1.e+010"},
        {12345678901, "1.23456789e+010"},
        {0.05, "5.e-002"},
        {0.0123, "1.23e-002"},
        {0.00001, "1.e-005"},
        {0.1, "0.1"},
        {-0.1, "-0.1"},
        {0.09999999999999, "1.e-001"},
        {1e300, "1.e+300"},
        {-1.5e-300, "-1.5e-300"},
        {std::numeric_limits<double>::denorm_min(), "4.940656458e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(RuntimeString(c.v)), c.text) << c.v;
        // Assigning into a 700-byte string must replace the old text, not append to it.
        RuntimeString a(std::string(700, 'q').c_str());
        a = c.v;
        EXPECT_EQ(Text(a), c.text);
        RuntimeString b("n=");
        b += c.v;
        EXPECT_EQ(Text(b), std::string("n=") + c.text);
    }
    // A float is widened to double first, so 0.1f shows its binary error at 10 significant digits.
    EXPECT_EQ(Text(RuntimeString(0.1f)), "0.1000000015");
    RuntimeString f;
    f = 0.1f;
    EXPECT_EQ(Text(f), "0.1000000015");
    f += 2.5f;
    // += appends with no separator: "0.1000000015" followed by "2.5".
    EXPECT_EQ(Text(f), "0.10000000152.5");
}

// The expected text from printf by a route of its own: "%.10g" in the fixed range,
// "%.9e" reshaped (zeros before "e" dropped, three exponent digits) outside it.
std::string ExpectedNumberText(double v) {
    char buf[64];
    const double mag = std::fabs(v);
    // Zero of either sign gives "0", matching the -0.0 example.
    if (v == 0) return "0";
    // The same bounds as the examples: 0.1 is fixed, and 1e10 is scientific.
    if (mag >= 0.1 && mag < 1e10) {
        std::snprintf(buf, sizeof buf, "%.10g", v);
        return buf;  // "%.10g" already drops trailing zeros and a final point
    }
    // %.9e gives 10 significant digits, matching the 10 of %.10g.
    std::snprintf(buf, sizeof buf, "%.9e", v);
    std::string s = buf;
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    // These are the digits after "e" and its sign. printf gives at least two, and they are padded
    // to three, so "02" becomes "002".
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    // The result is the mantissa, "e", the sign character printf produced, then the padded digits.
    return mantissa + "e" + s[e + 1] + digits;
}

TEST(RuntimeStringNumbers, NumberTextFormMatchesPrintfAcrossMagnitudes) {
    // The fixed seed makes any failure reproducible.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::vector<double> values;
    // Exponents from -320 to 307 reach subnormal values at the low end.
    for (int e = -320; e <= 307; ++e) {
        for (int k = 0; k < 6; ++k) values.push_back(mantissa(rng) * std::pow(10.0, e));
        values.push_back(std::pow(10.0, e));
        values.push_back(1.5 * std::pow(10.0, e));
    }
    // Few significant digits, so that trailing zeros and points are exercised.
    for (int k = 0; k < 2000; ++k) {
        // Integers below 2e10 straddle the 1e10 switch. Dividing by 1000 and the multiples of one
        // eighth give short fractions, exercising trailing zero removal.
        const auto whole = static_cast<double>(rng() % 20000000000ULL);
        values.push_back(whole);
        values.push_back(whole / 1000.0);
        values.push_back(static_cast<double>(rng() % 1000) / 8.0);
    }
    int checked = 0;
    for (double v : values) {
        for (double x : {v, -v}) {
            if (!std::isfinite(x)) continue;
            const std::string expected = ExpectedNumberText(x);
            // %.10g switches to e notation once rounding reaches 1e10, while the tested form
            // chooses its notation from the unrounded value, as with 9999999999.7. Such values are
            // therefore skipped.
            if (std::fabs(x) < 1e10 && std::fabs(x) >= 0.1 && expected.find('e') != std::string::npos)
                continue;  // rounds up to 1e10: covered by the examples
            // The longest form, such as "-4.940656458e-324", has 17 characters plus the
            // terminator.
            char out[32];
            // The returned count must equal the length of the written text.
            const std::uint32_t len = WriteNumberText(x, out);
            ASSERT_EQ(std::string(out), expected) << "value " << x;
            ASSERT_EQ(len, expected.size());
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace corvane
