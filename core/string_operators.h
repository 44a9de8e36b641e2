// The language's string operators: concatenation of strings, texts and numbers, the
// six comparisons (truth values 1.0 and 0.0) and the conversion of a string to a
// number on which the mixed comparisons rest.
//
// Two strings compare by their bytes taken as 0 to 255, with no case folding; a
// string and a number compare as numbers, the string read by StringToNumber. A null
// text counts as an empty text.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

// ---- concatenation: a new string, the left operand followed by the right one ----
RuntimeString StringConcat(const RuntimeString& left, const char* right);
RuntimeString StringConcat(const RuntimeString& left, const RuntimeString& right);
RuntimeString StringConcat(const RuntimeString& left, std::int32_t right);
RuntimeString StringConcat(const RuntimeString& left, float right);
RuntimeString StringConcat(const RuntimeString& left, double right);
RuntimeString StringConcat(const char* left, const char* right);
RuntimeString StringConcat(const char* left, const RuntimeString& right);
RuntimeString StringConcat(const char* left, std::int32_t right);
RuntimeString StringConcat(const char* left, float right);
RuntimeString StringConcat(const char* left, double right);
RuntimeString StringConcat(std::int32_t left, const char* right);
RuntimeString StringConcat(std::int32_t left, const RuntimeString& right);
RuntimeString StringConcat(float left, const char* right);
RuntimeString StringConcat(float left, const RuntimeString& right);
RuntimeString StringConcat(double left, const char* right);
RuntimeString StringConcat(double left, const RuntimeString& right);

// ---- comparisons: 1.0 when the relation holds, else 0.0 ----
// Each relation exists for two strings (any mix of RuntimeString and text) and for a
// string with an f64, f32 or i32 on either side.
#define CORVANE_DECLARE_STRING_RELATION(Name)                  \
    double Name(const RuntimeString& left, const RuntimeString& right); \
    double Name(const RuntimeString& left, const char* right);          \
    double Name(const char* left, const RuntimeString& right);          \
    double Name(const char* left, const char* right);                   \
    double Name(const RuntimeString& left, double right);               \
    double Name(const RuntimeString& left, float right);                \
    double Name(const RuntimeString& left, std::int32_t right);         \
    double Name(double left, const RuntimeString& right);               \
    double Name(float left, const RuntimeString& right);                \
    double Name(std::int32_t left, const RuntimeString& right);         \
    double Name(const char* left, double right);                        \
    double Name(const char* left, float right);                         \
    double Name(const char* left, std::int32_t right);                  \
    double Name(double left, const char* right);                        \
    double Name(float left, const char* right);                         \
    double Name(std::int32_t left, const char* right);

// Two RuntimeString operands are equal only when their length fields are equal too.
CORVANE_DECLARE_STRING_RELATION(StringEqual)
// Holds for a NaN operand.
CORVANE_DECLARE_STRING_RELATION(StringNotEqual)
CORVANE_DECLARE_STRING_RELATION(StringLess)
CORVANE_DECLARE_STRING_RELATION(StringGreater)
CORVANE_DECLARE_STRING_RELATION(StringLessEqual)
CORVANE_DECLARE_STRING_RELATION(StringGreaterEqual)

#undef CORVANE_DECLARE_STRING_RELATION

// ---- conversions and three-way comparisons ----
// The decimal number at the start of the text after white space (sign, digits with an
// optional point and fraction, optional exponent); 0 when there is none. The rest of
// the text is ignored. Independent of the locale; no hexadecimal, no "inf" or "nan".
double StringToNumber(const RuntimeString& text);
double StringToNumber(const char* text);
// -1, 0 or 1 for the string's value against *number; 0 when either is NaN.
std::int32_t StringCompareNumber(const RuntimeString& text, const double* number);
// The byte comparison of the two texts: negative, 0 or positive.
std::int32_t CompareText(const RuntimeString& left, const char* right);

}  // namespace corvane
