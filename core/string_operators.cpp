/*
 * Implements the language's string operators. Each concatenation copies the left operand into a
 * new RuntimeString and appends the right one. Each comparison resolves to one of six relations:
 * two texts compare their bytes through strcmp, while a string paired with a number is first read
 * by StringToNumber and then compared as doubles. Every result is a truth value of 1.0 or 0.0.
 * StringToNumber scans the decimal prefix itself, hands only that span to std::from_chars, and
 * uses OverflowedUp to rebuild a result that fell out of range.
 */
#include "core/string_operators.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/text_of.h"

namespace corvane {

namespace {

// strcmp compares bytes as unsigned char, which is the order the language uses.
int CompareTexts(const char* left, const char* right) { return std::strcmp(left, right); }

double Truth(bool holds) { return holds ? 1.0 : 0.0; }

enum class Relation { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

// Only the sign of c matters, as strcmp gives it. For example, "abc" against "abd" yields a
// negative c, so Less answers 1.0 and GreaterEqual answers 0.0.
template <Relation R>
double ByText(int c) {
    switch (R) {
        case Relation::Equal: return Truth(c == 0);
        case Relation::NotEqual: return Truth(c != 0);
        case Relation::Less: return Truth(c < 0);
        case Relation::Greater: return Truth(c > 0);
        case Relation::LessEqual: return Truth(c <= 0);
        case Relation::GreaterEqual: return Truth(c >= 0);
    }
    return 0.0;
}

// IEEE relations: with a NaN operand only "not equal" holds.
template <Relation R>
double ByNumber(double a, double b) {
    switch (R) {
        case Relation::Equal: return Truth(a == b);
        case Relation::NotEqual: return Truth(!(a == b));
        case Relation::Less: return Truth(a < b);
        case Relation::Greater: return Truth(a > b);
        case Relation::LessEqual: return Truth(a <= b);
        case Relation::GreaterEqual: return Truth(a >= b);
    }
    return 0.0;
}

// Only the RuntimeString pair has length fields to check. The mixed pairs with a plain text go
// straight to the byte comparison through TextOf, which reads a null text as the shared empty
// text.
template <Relation R>
double TwoStrings(const RuntimeString& left, const RuntimeString& right) {
    // Equality of two string values settles on the length fields before any byte.
    if (R == Relation::Equal && left.Length() != right.Length()) return 0.0;
    return ByText<R>(CompareTexts(left.CStr(), right.CStr()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return, so
// the test does not depend on the locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal magnitude of a scanned number whose conversion fell out of range:
// positive means it overflowed, otherwise it underflowed.
bool OverflowedUp(const char* mantissa, const char* mantissaEnd, const char* exponent) {
    long long exp = 0;
    if (exponent) {
        bool negative = false;
        if (*exponent == '+' || *exponent == '-') negative = *exponent++ == '-';
        // Digits past the cap are still consumed but no longer added, which keeps exp from
        // overflowing long long.
        for (; IsDigit(*exponent); ++exponent)
            if (exp < 100000000) exp = exp * 10 + (*exponent - '0');
        if (negative) exp = -exp;
    }
    const auto size = static_cast<std::size_t>(mantissaEnd - mantissa);
    // The first nonzero digit fixes the magnitude: its power of ten plus the exponent. In
    // "0.00012e-300" the '1' sits at power -4, and -4 + -300 = -304 counts as an underflow. In
    // "12e400" the '1' sits at power 1, and 1 + 400 counts as an overflow.
    const char* point = static_cast<const char*>(std::memchr(mantissa, '.', size));
    // The power of ten of the digit under the scan.
    long long position = (point ? point - mantissa : mantissaEnd - mantissa) - 1;
    for (const char* p = mantissa; p < mantissaEnd; ++p) {
        if (*p == '.') continue;
        if (*p != '0') return position + exp >= 0;
        --position;
    }
    // An all-zero mantissa has no magnitude, so it counts as an underflow and becomes 0.
    return false;
}

}  // namespace

// ---- concatenation ----

RuntimeString StringConcat(const RuntimeString& left, const char* right) {
    // Every concatenation follows the same two steps. A number operand becomes text through
    // RuntimeString's numeric constructor or its Append overload.
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const RuntimeString& left, const RuntimeString& right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const RuntimeString& left, std::int32_t right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const RuntimeString& left, float right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const RuntimeString& left, double right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const char* left, const char* right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const char* left, const RuntimeString& right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const char* left, std::int32_t right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const char* left, float right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(const char* left, double right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(std::int32_t left, const char* right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(std::int32_t left, const RuntimeString& right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(float left, const char* right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(float left, const RuntimeString& right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(double left, const char* right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}
RuntimeString StringConcat(double left, const RuntimeString& right) {
    RuntimeString result(left);
    result.Append(right);
    return result;
}

// ---- comparisons ----

#define CORVANE_DEFINE_STRING_RELATION(Name, R)                                                      \
    double Name(const RuntimeString& l, const RuntimeString& r) { return TwoStrings<R>(l, r); }     \
    double Name(const RuntimeString& l, const char* r) { return ByText<R>(CompareTexts(TextOf(l), TextOf(r))); } \
    double Name(const char* l, const RuntimeString& r) { return ByText<R>(CompareTexts(TextOf(l), TextOf(r))); } \
    double Name(const char* l, const char* r) { return ByText<R>(CompareTexts(TextOf(l), TextOf(r))); }          \
    double Name(const RuntimeString& l, double r) { return ByNumber<R>(StringToNumber(l), r); }      \
    double Name(const RuntimeString& l, float r) { return ByNumber<R>(StringToNumber(l), r); }       \
    double Name(const RuntimeString& l, std::int32_t r) { return ByNumber<R>(StringToNumber(l), r); } \
    double Name(double l, const RuntimeString& r) { return ByNumber<R>(l, StringToNumber(r)); }      \
    double Name(float l, const RuntimeString& r) { return ByNumber<R>(l, StringToNumber(r)); }       \
    double Name(std::int32_t l, const RuntimeString& r) { return ByNumber<R>(l, StringToNumber(r)); } \
    double Name(const char* l, double r) { return ByNumber<R>(StringToNumber(l), r); }               \
    double Name(const char* l, float r) { return ByNumber<R>(StringToNumber(l), r); }                \
    double Name(const char* l, std::int32_t r) { return ByNumber<R>(StringToNumber(l), r); }         \
    double Name(double l, const char* r) { return ByNumber<R>(l, StringToNumber(r)); }               \
    double Name(float l, const char* r) { return ByNumber<R>(l, StringToNumber(r)); }                \
    double Name(std::int32_t l, const char* r) { return ByNumber<R>(l, StringToNumber(r)); }

// Each line expands to all 16 overloads. StringLess("10", 9) reads "10" as 10.0 and answers 0.0.
// StringLess("10", "9") compares the bytes '1' and '9' and answers 1.0. float and int32 operands
// widen to double exactly.
CORVANE_DEFINE_STRING_RELATION(StringEqual, Relation::Equal)
CORVANE_DEFINE_STRING_RELATION(StringNotEqual, Relation::NotEqual)
CORVANE_DEFINE_STRING_RELATION(StringLess, Relation::Less)
CORVANE_DEFINE_STRING_RELATION(StringGreater, Relation::Greater)
CORVANE_DEFINE_STRING_RELATION(StringLessEqual, Relation::LessEqual)
CORVANE_DEFINE_STRING_RELATION(StringGreaterEqual, Relation::GreaterEqual)

#undef CORVANE_DEFINE_STRING_RELATION

// ---- conversions ----

double StringToNumber(const RuntimeString& text) { return StringToNumber(text.CStr()); }

double StringToNumber(const char* text) {
    // A null text reads as 0, the same answer as a text with no number.
    if (!text) return 0.0;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    // The sign is taken off here and applied at the end, so the span given to from_chars starts
    // with a digit or a point. from_chars would reject a leading '+'.
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // The longest prefix of the decimal form: digits, point, digits (one digit at
    // least), then an exponent only when digits follow its letter and sign.
    const char* mantissa = p;
    // Counts the digits on both sides of the point, so ".5" and "5." each have one digit and pass
    // the check below.
    std::size_t digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        const char* q = p + 1;
        while (IsDigit(*q)) ++q, ++digits;
        if (digits == 0) return 0.0;  // a lone point
        p = q;
    }
    if (digits == 0) return 0.0;
    const char* mantissaEnd = p;
    const char* exponent = nullptr;
    // The exponent joins the span only when a digit follows the letter and its optional sign. "1e"
    // and "1e+" stop at the 'e', so from_chars sees just "1" and the answer is 1.0.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
            // Points at the exponent's sign or first digit, which is where OverflowedUp starts its
            // reading.
            exponent = p + 1;
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }

    double value = 0.0;
    // The span has already been checked against the decimal form, so from_chars parses it whole in
    // general format, independent of the locale. For "  -12.5e3x" the span is "12.5e3", which
    // gives 12500, and the sign makes it -12500.
    const std::from_chars_result r = std::from_chars(mantissa, p, value, std::chars_format::general);
    // from_chars leaves value unchanged when the result is out of range, so it is rebuilt here:
    // "1e400" becomes infinity and "1e-400" becomes 0.
    if (r.ec == std::errc::result_out_of_range)
        value = OverflowedUp(mantissa, mantissaEnd, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    // Negating last gives "-1e400" the value negative infinity and "-0" the value -0.0.
    return negative ? -value : value;
}

std::int32_t StringCompareNumber(const RuntimeString& text, const double* number) {
    if (!number) return 0;  // no number to compare with: as unordered
    const double a = StringToNumber(text);
    const double b = *number;
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

std::int32_t CompareText(const RuntimeString& left, const char* right) {
    // The left operand is a RuntimeString and is read directly. TextOf turns a null right text
    // into the shared empty text.
    return CompareTexts(left.CStr(), TextOf(right));
}

}  // namespace corvane
