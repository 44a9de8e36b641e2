/*
 * Checks the runtime's string operators against expected values. It covers concatenation of every
 * mix of RuntimeString, C text, 32-bit integer, float and double. It covers the six relations,
 * which return 1.0 or 0.0, both between strings and between a string and a number. It also covers
 * StringToNumber, which reads a leading decimal number. Table-driven helpers call every overload
 * of a relation, so each operand mix is held to one shared expectation, and a seeded random run
 * compares StringToNumber with strtod.
 */
#include "core/string_operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/runtime_string.h"
#include "tests/support/runtime_values.h"

namespace corvane {
namespace {

using testing_support::Text;

using testing_support::kNaN;
using testing_support::kInf;

// ---- concatenation ----

TEST(StringConcat, EveryMixJoinsLeftThenRight) {
    const RuntimeString s("ab");
    const char* t = "cd";
    // The expected texts show how numbers are written. An integral double loses its fraction (2.0
    // gives "2"). Other values keep ten significant digits (1.0/3 gives 0.3333333333, and float
    // 0.1 widened gives 0.1000000015). 1e10 and 0.05 take an exponent form with three exponent
    // digits.
    const struct {
        RuntimeString result;
        const char* expected;
    } cases[] = {
        {StringConcat(s, t), "abcd"},
        {StringConcat(s, s), "abab"},
        {StringConcat(s, std::int32_t{-7}), "ab-7"},
        {StringConcat(s, 0.5f), "ab0.5"},
        {StringConcat(s, 2.0), "ab2"},
        {StringConcat(t, t), "cdcd"},
        {StringConcat(t, s), "cdab"},
        {StringConcat(t, std::int32_t{12}), "cd12"},
        {StringConcat(t, 0.1f), "cd0.1000000015"},
        {StringConcat(t, 1e10), "cd1.e+010"},
        {StringConcat(std::int32_t{3}, "x"), "3x"},
        {StringConcat(std::int32_t{-2147483647 - 1}, s), "-2147483648ab"},
        {StringConcat(2.5f, t), "2.5cd"},
        {StringConcat(1.5f, s), "1.5ab"},
        {StringConcat(3.0, "x"), "3x"},
        {StringConcat(1.0 / 3, s), "0.3333333333ab"},
        {StringConcat("", 5.0), "5"},
        {StringConcat("PUNKTE: ", 1250.0), "PUNKTE: 1250"},
        {StringConcat("x", 0.05), "x5.e-002"},
        {StringConcat(static_cast<const char*>(nullptr), "y"), "y"},
        {StringConcat(s, static_cast<const char*>(nullptr)), "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.result), c.expected);
        // Length must equal the byte count of the expected text, so the stored length has to track
        // the joined bytes and not only the terminating zero.
        EXPECT_EQ(c.result.Length(), std::string(c.expected).size());
    }
    EXPECT_EQ(Text(s), "ab");  // operands unchanged
}

TEST(StringConcat, CapacityFollowsTheJoinedLength) {
    // Even an empty join, from RuntimeStrings or from C texts, is expected to have capacity 512;
    // joining 300 and 300 bytes gives length 600 and capacity 1024.
    const RuntimeString e1, e2;
    const RuntimeString empty = StringConcat(e1, e2);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Capacity(), 512u);
    EXPECT_EQ(StringConcat("", "").Capacity(), 512u);

    const std::string a(300, 'a'), b(300, 'b');
    const RuntimeString joined = StringConcat(RuntimeString(a.c_str()), b.c_str());
    EXPECT_EQ(joined.Length(), 600u);
    EXPECT_EQ(joined.Capacity(), 1024u);
    EXPECT_EQ(Text(joined), a + b);
}

// ---- comparisons between strings ----

// Every relation for every string mix, from the expected sign of the byte comparison.
void ExpectTextRelations(const char* l, const char* r, int sign) {
    const RuntimeString L(l), R(r);
    // Each Rel row names one relation four times, once per function-pointer type, so the compiler
    // picks the overload for each operand mix and the build fails if one is missing.
    struct Rel {
        const char* name;
        double (*ss)(const RuntimeString&, const RuntimeString&);
        double (*st)(const RuntimeString&, const char*);
        double (*ts)(const char*, const RuntimeString&);
        double (*tt)(const char*, const char*);
        bool holds;
    };
    const Rel rels[] = {
        {"==", StringEqual, StringEqual, StringEqual, StringEqual, sign == 0},
        {"!=", StringNotEqual, StringNotEqual, StringNotEqual, StringNotEqual, sign != 0},
        {"<", StringLess, StringLess, StringLess, StringLess, sign < 0},
        {">", StringGreater, StringGreater, StringGreater, StringGreater, sign > 0},
        {"<=", StringLessEqual, StringLessEqual, StringLessEqual, StringLessEqual, sign <= 0},
        {">=", StringGreaterEqual, StringGreaterEqual, StringGreaterEqual, StringGreaterEqual, sign >= 0},
    };
    for (const Rel& rel : rels) {
        // Relations yield doubles, 1.0 when true and 0.0 when false, so the expectation is a
        // double too.
        const double want = rel.holds ? 1.0 : 0.0;
        EXPECT_EQ(rel.ss(L, R), want) << "'" << l << "' " << rel.name << " '" << r << "'";
        EXPECT_EQ(rel.st(L, r), want) << "'" << l << "' " << rel.name << " '" << r << "'";
        EXPECT_EQ(rel.ts(l, R), want) << "'" << l << "' " << rel.name << " '" << r << "'";
        EXPECT_EQ(rel.tt(l, r), want) << "'" << l << "' " << rel.name << " '" << r << "'";
    }
    // Only the sign of CompareText matters; (c > 0) - (c < 0) folds it to -1, 0 or 1, e.g. c = -37
    // gives 0 - 1 = -1.
    const int c = CompareText(L, r);
    EXPECT_EQ((c > 0) - (c < 0), sign) << "'" << l << "' vs '" << r << "'";
}

TEST(StringCompare, TextsCompareByUnsignedBytes) {
    // The cases cover these rules: a prefix sorts first, upper-case B sorts before a, bytes above
    // 0x7F sort after ASCII (which needs an unsigned byte compare), and digits compare as text, so
    // "10" comes before "9".
    const struct {
        const char* l;
        const char* r;
        int sign;
    } cases[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"ab", "abc", -1},  {"abc", "ab", 1},
        {"", "a", -1},     {"", "", 0},        {"B", "a", -1},     {"\xE9", "z", 1},
        {"\x80", "\x7f", 1}, {"10", "9", -1},  {"a\xFF", "a\x01", 1},
    };
    for (const auto& c : cases) ExpectTextRelations(c.l, c.r, c.sign);
    EXPECT_EQ(StringLess("10", "9"), 1.0);
    // A null C text compares as empty: it equals "" but not "x".
    EXPECT_EQ(StringEqual("x", static_cast<const char*>(nullptr)), 0.0);
    EXPECT_EQ(StringEqual("", static_cast<const char*>(nullptr)), 1.0);
}

TEST(StringCompare, StringValuesEqualWhateverTheirCapacityButNeedEqualLengths) {
    RuntimeString small("same");
    RuntimeString big(std::string(3000, 'x').c_str());
    big = "same";
    // Assigning "same" into a string built from 3000 bytes leaves its capacity different from
    // small's, which this assert confirms, so the next line shows that equality ignores capacity.
    ASSERT_NE(small.Capacity(), big.Capacity());
    EXPECT_EQ(StringEqual(small, big), 1.0);

    // An inner zero byte hides the tail from the text but not from the length.
    RuntimeString hidden("same!");
    // Writing a zero at index 4 keeps the length at 5. Against the 4-byte RuntimeString the two
    // are unequal; against the C text "same" the comparison stops at the zero and finds them
    // equal.
    hidden.SetCharAt(4, 0);
    EXPECT_EQ(StringEqual(hidden, small), 0.0);
    EXPECT_EQ(StringEqual(hidden, "same"), 1.0);
    EXPECT_EQ(StringNotEqual(hidden, small), 0.0);
}

// ---- comparisons with numbers ----

// Every relation of (string, number) in every operand mix; `cmp` is the expected
// ordering of the string's value against the number (-1, 0, 1, or 2 for unordered).
void ExpectNumberRelations(const char* s, double n, int cmp) {
    const RuntimeString S(s);
    const float nf = static_cast<float>(n);
    // asF32 marks numbers that survive a round trip through float, so the float overloads can be
    // held to the same cmp; NaN is let in by name because NaN never equals itself.
    const bool asF32 = static_cast<double>(nf) == n || std::isnan(n);
    // asI32 needs an integral value inside int32. NaN fails the trunc test, and infinity passes it
    // but fails the bound; -2147483648 is left out by the strict <.
    const bool asI32 = n == std::trunc(n) && std::fabs(n) < 2147483648.0;
    const std::int32_t ni = asI32 ? TruncToInt32(n) : 0;
    auto check = [&](const char* what, double got, bool holds) {
        EXPECT_EQ(got, holds ? 1.0 : 0.0) << "'" << s << "' " << what << " " << n;
    };
    const bool eq = cmp == 0, lt = cmp == -1, gt = cmp == 1;
    // String on the left.
    check("==", StringEqual(S, n), eq);
    check("==", StringEqual(s, n), eq);
    check("!=", StringNotEqual(S, n), !eq);
    check("!=", StringNotEqual(s, n), !eq);
    check("<", StringLess(S, n), lt);
    check("<", StringLess(s, n), lt);
    check(">", StringGreater(S, n), gt);
    check(">", StringGreater(s, n), gt);
    check("<=", StringLessEqual(S, n), lt || eq);
    check("<=", StringLessEqual(s, n), lt || eq);
    check(">=", StringGreaterEqual(S, n), gt || eq);
    check(">=", StringGreaterEqual(s, n), gt || eq);
    // Number on the left: the relation mirrors.
    check("== (n left)", StringEqual(n, S), eq);
    check("== (n left)", StringEqual(n, s), eq);
    check("!= (n left)", StringNotEqual(n, S), !eq);
    // With the number on the left, < and > swap: StringLess(n, s) holds when the string's value is
    // greater.
    check("< (n left)", StringLess(n, S), gt);
    check("< (n left)", StringLess(n, s), gt);
    check("> (n left)", StringGreater(n, S), lt);
    check("<= (n left)", StringLessEqual(n, s), gt || eq);
    check(">= (n left)", StringGreaterEqual(n, S), lt || eq);
    if (asF32) {
        check("== f32", StringEqual(S, nf), eq);
        check("< f32", StringLess(s, nf), lt);
        check("> f32 (n left)", StringGreater(nf, S), lt);
        check("!= f32 (n left)", StringNotEqual(nf, s), !eq);
    }
    if (asI32) {
        check("== i32", StringEqual(S, ni), eq);
        check(">= i32", StringGreaterEqual(s, ni), gt || eq);
        check("<= i32 (n left)", StringLessEqual(ni, S), gt || eq);
        check("< i32 (n left)", StringLess(ni, s), gt);
    }
    // StringCompareNumber reports an unordered pair (cmp 2, from NaN) as 0, the same as equal.
    const std::int32_t three = StringCompareNumber(S, &n);
    EXPECT_EQ(three, cmp == 2 ? 0 : cmp) << "'" << s << "' vs " << n;
}

TEST(StringCompare, StringsAgainstNumbersCompareAsNumbers) {
    // The string is read as StringToNumber reads it. "12abc" reads 12, "abc" and "nan" read 0, a
    // leading space is skipped, and "1e400" overflows to infinity and so equals kInf. A NaN number
    // makes every relation false except !=.
    const struct {
        const char* s;
        double n;
        int cmp;
    } cases[] = {
        {"12", 12, 0},     {"12abc", 12, 0}, {"abc", 0, 0},   {" 3.5", 3, 1},   {"1e3", 1000, 0},
        {"10", 9, 1},      {"10", 5, 1},     {"", 0, 0},      {"-2", -1, -1},   {"0.5", 0.5, 0},
        {"nan", 0, 0},     {"12", kNaN, 2},  {"", kNaN, 2},   {"1e400", kInf, 0}, {"7", -kInf, 1},
    };
    for (const auto& c : cases) ExpectNumberRelations(c.s, c.n, c.cmp);
    // The operands' own order: 5 < '10' holds, '10' < 5 does not.
    EXPECT_EQ(StringLess(5.0, "10"), 1.0);
    EXPECT_EQ(StringLess("10", 5.0), 0.0);
    EXPECT_EQ(StringLess(std::int32_t{5}, RuntimeString("10")), 1.0);
}

TEST(StringCompare, StringCompareNumberWithoutANumberIsUnordered) {
    // A null number pointer yields 0, the same as an unordered pair.
    EXPECT_EQ(StringCompareNumber(RuntimeString("3"), nullptr), 0);
}

// ---- StringToNumber ----

TEST(StringToNumber, ReadsTheLongestDecimalPrefix) {
    // Only a decimal prefix is read, with no hex ("0x10" reads the 0 before x) and no inf or nan
    // words. An exponent without digits is dropped ("1e+" reads 1), and the exponent ends at a
    // second dot ("2.5e+2.5" reads 250). A lone sign or dot reads 0. Out-of-range magnitudes give
    // infinity or 0, and the smallest subnormal must come back exactly.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},          {"12abc", 12},       {" -3.5", -3.5},  {"1e3", 1000},     {"abc", 0},
        {"+4", 4},        {"0x10", 0},         {"\t\n\v\f\r 7", 7}, {"1e", 1},      {"1e+", 1},
        {"1E-2x", 0.01},  {"2.5e+2.5", 250},   {".5", 0.5},      {"5.", 5},         {".", 0},
        {"-", 0},         {"+.e1", 0},         {"-.5e1", -5},    {"--1", 0},        {"1 2", 1},
        {"inf", 0},       {"nan", 0},          {"infinity", 0},  {"1,5", 1},        {"007", 7},
        {"1e400", kInf},  {"-1e400", -kInf},   {"1e-400", 0},    {"-0", -0.0},      {"1e99999999999999999999", kInf},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToNumber(c.text), c.value) << "'" << c.text << "'";
        EXPECT_EQ(StringToNumber(RuntimeString(c.text)), c.value) << "'" << c.text << "'";
    }
    // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign bit is checked on its own.
    EXPECT_TRUE(std::signbit(StringToNumber("-0")));
    EXPECT_EQ(StringToNumber(static_cast<const char*>(nullptr)), 0.0);
    EXPECT_EQ(StringToNumber(RuntimeString()), 0.0);

    // Long digit runs: the magnitude survives leading and trailing zeros.
    const std::string zeros(400, '0');
    // 400 zeros after the point make 1e-401, and e401 brings it back to exactly 1; likewise 1
    // followed by 400 zeros, times e-400, is 1. Without the exponent the same digits give infinity
    // and 0.
    EXPECT_EQ(StringToNumber(("0." + zeros + "1e401").c_str()), 1.0);
    EXPECT_EQ(StringToNumber(("1" + zeros + "e-400").c_str()), 1.0);
    EXPECT_EQ(StringToNumber(("1" + zeros).c_str()), kInf);
    EXPECT_EQ(StringToNumber(("0." + zeros + "1").c_str()), 0.0);
    // The largest double written out in full: 309 digits.
    EXPECT_EQ(StringToNumber(("17976931348623157" + std::string(292, '0')).c_str()), 1.7976931348623157e308);
}

TEST(StringToNumber, AgreesWithTheCLibraryOnDecimalTexts) {
    // strtod in the "C" locale (which tests run in) is the reference for plain decimals.
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        std::string t;
        if (rng() % 2) t += (rng() % 2) ? '-' : '+';
        const int intDigits = static_cast<int>(rng() % 20);
        for (int k = 0; k < intDigits; ++k) t += static_cast<char>('0' + rng() % 10);
        t += '.';
        const int fracDigits = static_cast<int>(rng() % 20) + (intDigits == 0 ? 1 : 0);
        for (int k = 0; k < fracDigits; ++k) t += static_cast<char>('0' + rng() % 10);
        if (rng() % 2) t += "e" + std::to_string(static_cast<int>(rng() % 640) - 320);
        // ASSERT stops at the first mismatch, so one disagreement does not repeat across thousands
        // of texts.
        ASSERT_EQ(StringToNumber(t.c_str()), std::strtod(t.c_str(), nullptr)) << t;
    }
}

}  // namespace
}  // namespace corvane
