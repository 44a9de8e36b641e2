/*
 * Unit tests for the free string functions over RuntimeString and plain C strings: substring and
 * character-set search, ASCII case conversion, character codes, hex text, lengths, substring
 * extraction, replace-all and printf-style number formatting. Numeric arguments arrive as doubles,
 * so many cases check truncation, clamping, NaN and infinity. Replacement and formatting are
 * compared with reference helpers built on std::string and snprintf, which apply the expected
 * rules by a separate route.
 */
#include "core/string_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/runtime_string.h"
#include "tests/support/runtime_values.h"

namespace corvane {
namespace {

using testing_support::Text;

using testing_support::kNaN;
using testing_support::kInf;

// ---- searching ----

TEST(StringSearch, FindSubstringInEveryMix) {
    // Results are doubles: a zero-based byte offset, or -1 when there is no match. Matching is
    // case sensitive, and an empty needle matches at 0, even in empty text.
    const struct {
        const char* haystack;
        const char* needle;
        double at;
    } cases[] = {
        {"hello", "lo", 3}, {"hello", "x", -1},  {"", "", 0},         {"lo", "hello", -1},
        {"aaab", "aab", 1}, {"abc", "", 0},      {"a\xE4z", "\xE4", 1}, {"Hello", "h", -1},
        {"abcabc", "c", 2}, {"abc", "abc", 0},   {"", "a", -1},
    };
    for (const auto& c : cases) {
        const RuntimeString h(c.haystack), n(c.needle);
        EXPECT_EQ(FindSubstring(h, n), c.at) << c.haystack << " / " << c.needle;
        // Every mix of RuntimeString and C string arguments must give the same answer.
        EXPECT_EQ(FindSubstring(h, c.needle), c.at);
        EXPECT_EQ(FindSubstring(c.haystack, n), c.at);
        EXPECT_EQ(FindSubstring(c.haystack, c.needle), c.at);
    }
    // Two default strings, which own no buffers, still give 0.
    EXPECT_EQ(FindSubstring(RuntimeString(), RuntimeString()), 0.0);
    // A null haystack counts as having no match.
    EXPECT_EQ(FindSubstring(static_cast<const char*>(nullptr), "a"), -1.0);
}

TEST(StringSearch, FirstOfSetAndFirstNotOfSet) {
    // Offsets into the text; -1 stands for a null answer.
    auto offset = [](const char* text, const char* at) { return at ? at - text : -1; };
    // FindFirstOfSet gives the first byte that is in the set, and FindFirstNotOfSet the first byte
    // outside it; each gives null when there is none. With an empty set, no byte is "of" it and
    // every byte is "not of" it. An empty text gives null for both.
    const struct {
        const char* text;
        const char* set;
        long firstOf, firstNotOf;
    } cases[] = {
        {"hello", "lo", 2, 0}, {"  x", " ", 0, 2}, {"   ", " ", 0, -1}, {"abc", "", -1, 0},
        {"", "a", -1, -1},     {"", "", -1, -1},    {"abc", "xyz", -1, 0}, {"abc", "cba", 0, -1},
        {"\xE4x", "\xE4", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offset(c.text, FindFirstOfSet(c.text, c.set)), c.firstOf) << c.text << " / " << c.set;
        EXPECT_EQ(offset(c.text, FindFirstNotOfSet(c.text, c.set)), c.firstNotOf) << c.text << " / " << c.set;
    }
    EXPECT_EQ(FindFirstOfSet(nullptr, "a"), nullptr);
    EXPECT_EQ(FindFirstNotOfSet(nullptr, "a"), nullptr);
    const char* t = "ab";
    // A null set acts like an empty one, so the first byte is returned.
    EXPECT_EQ(FindFirstNotOfSet(t, nullptr), t);
}

// ---- case and character codes ----

TEST(StringCase, OnlyAsciiLettersChange) {
    // Only A-Z and a-z change. Their ASCII neighbours '@', '[', '`' and '{', and bytes above 127,
    // stay as they are.
    const RuntimeString s("Abc-1\xE4@[`{zZ");
    EXPECT_EQ(Text(ToUpperCopy(s)), "ABC-1\xE4@[`{ZZ");
    EXPECT_EQ(Text(ToLowerCopy(s)), "abc-1\xE4@[`{zz");
    EXPECT_EQ(Text(s), "Abc-1\xE4@[`{zZ");  // the argument is unchanged
    EXPECT_EQ(ToUpperCopy(RuntimeString()).Length(), 0u);

    RuntimeString hidden("ab");
    hidden.Append("cd");
    hidden.SetCharAt(2, 0);  // "ab", zero, "d" with length 4
    // The copy keeps the recorded length of 4, while its text ends at the zero.
    const RuntimeString up = ToUpperCopy(hidden);
    EXPECT_EQ(Text(up), "AB");
    EXPECT_EQ(up.Length(), 4u);
}

TEST(StringCodes, CharacterCodeAndCharacterFromCode) {
    // The first byte is read as unsigned, so 0xC8 gives 200 rather than CharAt's -56. Empty text
    // gives 0.
    EXPECT_EQ(CharacterCode(RuntimeString("A")), 65.0);
    EXPECT_EQ(CharacterCode(RuntimeString("\xC8xyz")), 200.0);
    EXPECT_EQ(CharacterCode(RuntimeString()), 0.0);
    EXPECT_EQ(CharacterCode(RuntimeString("")), 0.0);

    // The code is truncated toward zero and reduced modulo 256: 321 and -191 both give 65, and -1
    // gives 255. A result of 0, NaN, infinity, or a code above 32767 or below -32768 gives empty
    // text. Note that -0.5 truncates to 0.
    const struct {
        double code;
        const char* text;
    } cases[] = {
        {65, "A"},   {65.9, "A"},    {321, "A"},     {-191, "A"},   {255, "\xFF"}, {-1, "\xFF"},
        {32767, "\xFF"}, {0, ""},    {256, ""},      {40000, ""},   {-40000, ""},  {-32768, ""},
        {kNaN, ""},  {kInf, ""},     {-0.5, ""},     {97.999, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(CharacterFromCode(c.code)), c.text) << c.code;
    // 255 yields one byte. 256 reduces to 0 and yields no bytes, not a zero byte of length 1.
    EXPECT_EQ(CharacterFromCode(255).Length(), 1u);
    EXPECT_EQ(CharacterFromCode(256).Length(), 0u);
}

TEST(StringCodes, BytesToHexText) {
    // Each byte becomes two uppercase hex digits, high nibble first.
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(Text(BytesToHexText(bytes, 3)), "00AB7F");
    // With zero bytes the result is still a string that owns a 512-byte buffer.
    const RuntimeString none = BytesToHexText(bytes, 0);
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(none.Capacity(), 512u);
    // A negative count or a null pointer gives empty text.
    EXPECT_EQ(BytesToHexText(bytes, -5).Length(), 0u);
    EXPECT_EQ(BytesToHexText(nullptr, 4).Length(), 0u);

    std::vector<std::uint8_t> all(256);
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<std::uint8_t>(i);
        char two[3];
        std::snprintf(two, sizeof two, "%02X", i);
        expected += two;
    }
    const RuntimeString hex = BytesToHexText(all.data(), 256);
    EXPECT_EQ(Text(hex), expected);
    // 256 bytes give 512 characters, so the 512-step rounding puts the capacity at 1024.
    EXPECT_EQ(hex.Length(), 512u);
    EXPECT_EQ(hex.Capacity(), 1024u);
}

TEST(StringLengths, StringLengthAndNumberTextLength) {
    // Lengths come back as doubles.
    EXPECT_EQ(StringLength(RuntimeString()), 0.0);
    EXPECT_EQ(StringLength(RuntimeString("BESTE: 100")), 10.0);
    // NumberTextLength matches the length of the number's text form. For example, 1e10 is
    // "1.e+010" (7), -1/3 is "-0.3333333333" (13), and 12345678901 is "1.23456789e+010" (15).
    const struct {
        double v, len;
    } cases[] = {{100, 3}, {0.5, 3}, {1e10, 7}, {0, 1}, {-1.0 / 3, 13}, {12345678901, 15}};
    for (const auto& c : cases) EXPECT_EQ(NumberTextLength(c.v), c.len) << c.v;
}

// ---- extracting ----

TEST(StringSubstring, ClampsAndTruncates) {
    const RuntimeString s("abcdef");
    // Any negative start, even -0.5, and a start that is NaN, infinite, or at or past the length
    // all give empty text. The count is clamped to the length minus the untruncated start, then
    // truncated: start 1.5 in "abcdef" keeps 6 - 1.5 = 4.5, so 4 bytes, "bcde". A NaN or
    // non-positive count gives empty text.
    const struct {
        double start, count;
        const char* text;
    } cases[] = {
        {0, 3, "abc"},     {2, 100, "cdef"},  {6, 1, ""},        {7, 1, ""},       {-1, 3, ""},
        {2, 0, ""},        {2, -5, ""},       {0, 6, "abcdef"},  {5, 1, "f"},      {1.5, 10, "bcde"},
        {1.9, 2.9, "bc"},  {0, 0.5, ""},      {0, 1e300, "abcdef"}, {0, kInf, "abcdef"}, {kNaN, 2, ""},
        {2, kNaN, ""},     {-kInf, 3, ""},    {kInf, 3, ""},     {-0.5, 3, ""},    {3, -1e300, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Substring(s, c.start, c.count)), c.text) << c.start << ", " << c.count;
    // The five-byte case: start 1.5 with count 10 keeps the 3 bytes from index 1.
    EXPECT_EQ(Text(Substring(RuntimeString("vwxyz"), 1.5, 10)), "wxy");
    // A default string gives empty text for any range.
    EXPECT_EQ(Substring(RuntimeString(), 0, 1).Length(), 0u);
}

TEST(StringSubstring, StopsAtAnInnerZeroByteOfALongString) {
    RuntimeString s(std::string(2000, 'k').c_str());
    s.SetCharAt(1, 0);  // text "k", length 2000
    // The count is clamped to the recorded 2000, but copying stops at the zero, and the result
    // records only the 1 byte copied.
    EXPECT_EQ(Text(Substring(s, 0, 1500)), "k");
    EXPECT_EQ(Substring(s, 0, 1500).Length(), 1u);
    // A start beyond the zero byte reads the bytes stored there, as many as asked.
    EXPECT_EQ(Text(Substring(s, 10, 5)), "kkkkk");
}

// ---- replacing ----

// The replacement steps spelled out on std::string: a working copy, a search position,
// in-place copy for equal lengths, rebuild otherwise.
std::string ReferenceReplaceAll(std::string w, const std::string& find, const std::string& repl) {
    // p is where the next search starts. It moves past the inserted text, so replacement text is
    // never searched again.
    std::size_t p = 0;
    for (;;) {
        const std::size_t a = w.find(find, p);
        if (a == std::string::npos) return w;
        // Equal lengths overwrite in place; otherwise the string is rebuilt around the match.
        if (find.size() == repl.size())
            w.replace(a, repl.size(), repl);
        else
            w = w.substr(0, a) + repl + w.substr(a + find.size());
        // For example, "aaa" with "a" -> "aa" matches at 0, 2 and 4, giving "aaaaaa".
        p = a + repl.size();
    }
}

TEST(StringReplace, ExamplesAndNoReSearchOfInsertedText) {
    // Matches are taken left to right without overlap ("aaa" with "aa" -> "b" gives "ba"). An "ab"
    // formed by a replacement is not replaced again ("aabb" gives "abb"). An empty find, or a find
    // longer than the text, leaves the text unchanged.
    const struct {
        const char* s;
        const char* find;
        const char* repl;
        const char* result;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"aabb", "ab", "b", "abb"},       {"aaaa", "aa", "aaa", "aaaaaa"},
        {"aaa", "aa", "b", "ba"},     {"abcb", "b", "xyz", "axyzcxyz"}, {"xxabcabc", "abc", "", "xx"},
        {"hello", "z", "y", "hello"}, {"abab", "ab", "xy", "xyxy"},     {"abc", "abc", "", ""},
        {"", "a", "b", ""},           {"abc", "", "X", "abc"},          {"abc", "abcd", "X", "abc"},
    };
    for (const auto& c : cases) {
        const RuntimeString s(c.s);
        const RuntimeString r = ReplaceAll(s, RuntimeString(c.find), RuntimeString(c.repl));
        EXPECT_EQ(Text(r), c.result) << c.s << " [" << c.find << " -> " << c.repl << "]";
        EXPECT_EQ(r.Length(), std::string(c.result).size());
        // ReplaceAll returns a new string and leaves its argument unchanged.
        EXPECT_EQ(Text(s), c.s);
    }
    // Empty find: unchanged, and the call ends.
    EXPECT_EQ(Text(ReplaceAll(RuntimeString("xyz"), RuntimeString(), RuntimeString("a"))), "xyz");
}

TEST(StringReplace, AgreesWithTheStepByStepReplacementOnRandomTexts) {
    std::mt19937 rng(99);
    // Texts over a three-letter alphabet make repeated and overlapping matches common.
    auto randomText = [&](int maxLen) {
        std::string t;
        const int n = static_cast<int>(rng() % static_cast<unsigned>(maxLen + 1));
        for (int i = 0; i < n; ++i) t += static_cast<char>('a' + rng() % 3);
        return t;
    };
    for (int i = 0; i < 3000; ++i) {
        const std::string s = randomText(24), find = randomText(3), repl = randomText(4);
        // The reference never ends on an empty find, because std::string::find matches an empty
        // string at every position.
        if (find.empty()) continue;
        const RuntimeString r =
            ReplaceAll(RuntimeString(s.c_str()), RuntimeString(find.c_str()), RuntimeString(repl.c_str()));
        ASSERT_EQ(Text(r), ReferenceReplaceAll(s, find, repl)) << s << " [" << find << " -> " << repl << "]";
    }
}

TEST(StringReplace, ManyReplacementsInALongText) {
    std::string s;
    // 20000 pieces alternate 'c' and "ab", 10000 of each.
    for (int i = 0; i < 20000; ++i) s += (i % 2) ? "ab" : "c";
    const RuntimeString r = ReplaceAll(RuntimeString(s.c_str()), RuntimeString("ab"), RuntimeString("XYZ!"));
    EXPECT_EQ(Text(r), ReferenceReplaceAll(s, "ab", "XYZ!"));
    // Each of the 10000 'c' stays one byte, and each of the 10000 "ab" becomes four.
    EXPECT_EQ(r.Length(), 10000u + 10000u * 4u);
    EXPECT_GT(r.Capacity(), r.Length());
}

// ---- formatting ----

// printf with the format built from "%%%d.%df", as the formatted text is defined.
std::string PrintfFormatted(int width, int decimals, double value) {
    char format[64];
    // This builds, for example, "%8.2f", or "%-6.1f" for a negative width, which left-justifies.
    std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
    // With a null buffer and size 0, snprintf returns the needed length without writing anything.
    const int n = std::snprintf(nullptr, 0, format, value);
    // One extra byte holds the terminator snprintf writes; it is removed afterwards.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.pop_back();
    return out;
}

TEST(StringFormat, MatchesPrintfAcrossWidthsDecimalsAndValues) {
    // Negative widths left-justify, and widths narrower than the text have no effect in printf.
    const int widths[] = {-30, -12, -6, -1, 0, 1, 5, 8, 20};
    const int decimals[] = {0, 1, 2, 3, 6, 12};
    // The values include -0.0, which keeps its sign under %f, a value past the int32 range, 1e300
    // and both infinities.
    const double values[] = {3.14159, 2.7, 2.26, -1.5, 1234.5, 0.0, -0.0, 1e20, -123.456, 0.005,
                             1e-10, 99.995, -0.4, 2147483648.0, 1e300, kInf, -kInf};
    for (int w : widths)
        for (int d : decimals)
            for (double v : values) {
                const RuntimeString r = FormatNumber(w, d, v);
                const std::string expected = PrintfFormatted(w, d, v);
                ASSERT_EQ(Text(r), expected) << "width " << w << ", decimals " << d << ", value " << v;
                ASSERT_EQ(r.Length(), expected.size());
            }
}

TEST(StringFormat, Examples) {
    // Width and decimals are doubles truncated toward zero, so 8.9 and 2.9 act as 8 and 2. NaN
    // prints as "nan" with no sign, even when negated.
    const struct {
        double width, decimals, value;
        const char* text;
    } cases[] = {
        {8, 2, 3.14159, "    3.14"}, {0, 0, 2.7, "3"},     {-6, 1, 2.26, "2.3   "},
        {5, 3, -1.5, "-1.500"},      {1, 2, 1234.5, "1234.50"}, {8.9, 2.9, 1.0, "    1.00"},
        {-8.9, 0, 7, "7       "},    {4, 1, kNaN, " nan"},      {4, 1, -kNaN, " nan"},
    };
    for (const auto& c : cases) {
        const RuntimeString r = FormatNumber(c.width, c.decimals, c.value);
        EXPECT_EQ(Text(r), c.text) << c.width << ", " << c.decimals << ", " << c.value;
        // Short results keep the first 512 step.
        EXPECT_EQ(r.Capacity(), 512u);
    }
    // A negative number of decimals counts as none.
    EXPECT_EQ(Text(FormatNumber(6, -3, 2.7)), "     3");
}

TEST(StringFormat, LongTextsAreHeldWhole) {
    const struct {
        int width, decimals;
        double value;
    } cases[] = {{600, 2, 1.5}, {-600, 2, 1.5}, {0, 700, 1.0 / 3}, {10, 0, 1e308}, {900, 400, -2.5}};
    for (const auto& c : cases) {
        const RuntimeString r = FormatNumber(c.width, c.decimals, c.value);
        const std::string expected = PrintfFormatted(c.width, c.decimals, c.value);
        EXPECT_GT(expected.size(), 300u);
        EXPECT_EQ(Text(r), expected) << c.width << ", " << c.decimals;
        EXPECT_EQ(r.Length(), expected.size());
    }
    // A width of 1000000 pads to a million bytes ending in "5.0".
    const RuntimeString wide = FormatNumber(1000000, 1, 5);
    EXPECT_EQ(wide.Length(), 1000000u);
    EXPECT_EQ(std::string(wide.CStr()).substr(999997), "5.0");
}

TEST(StringFormat, ANanWidthCountsAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN width behaves like width 0, so only the number's own text is produced.
    EXPECT_EQ(Text(FormatNumber(nan, 2, 1.5)), "1.50");
    EXPECT_EQ(Text(FormatNumber(-nan, 0, -7)), "-7");
    // "2.000" is 5 bytes.
    EXPECT_EQ(FormatNumber(nan, 3, 2).Length(), 5u);
}

}  // namespace
}  // namespace corvane
