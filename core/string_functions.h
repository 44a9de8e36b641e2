// The language's string functions: searching, extracting, replacing, case
// conversion, character codes, lengths, number formatting and hexadecimal text.
//
// Positions and counts are 0-based byte positions; numbers given as positions or
// counts are truncated toward zero. Arguments are never changed. A null text counts
// as an empty text.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

// Position of the first occurrence of needle in haystack; -1 when there is none; 0
// for an empty needle.
double FindSubstring(const RuntimeString& haystack, const RuntimeString& needle);
double FindSubstring(const RuntimeString& haystack, const char* needle);
double FindSubstring(const char* haystack, const RuntimeString& needle);
double FindSubstring(const char* haystack, const char* needle);

// The first byte of text that is in set; null when none is (or either is empty).
const char* FindFirstOfSet(const char* text, const char* set);
// The first byte of text that is not in set; null when every byte is (or text is empty).
const char* FindFirstNotOfSet(const char* text, const char* set);

// Copies with only the ASCII letters converted; bytes of 128 and above stay.
RuntimeString ToUpperCopy(const RuntimeString& s);
RuntimeString ToLowerCopy(const RuntimeString& s);

// Two upper-case hexadecimal digits per byte, high half first; empty for n <= 0.
RuntimeString BytesToHexText(const std::uint8_t* bytes, std::int32_t n);

// The bytes from start to start + count - 1, as many of them as exist; empty for a
// count <= 0 or a start outside 0 .. length.
RuntimeString Substring(const RuntimeString& s, double start, double count);

// s with every occurrence of find replaced, found left to right without overlap; the
// inserted text is never searched again. An empty find leaves s unchanged.
RuntimeString ReplaceAll(const RuntimeString& s, const RuntimeString& find, const RuntimeString& replacement);

double StringLength(const RuntimeString& s);
// Byte length of the value's number text form.
double NumberTextLength(double value);
// First byte as 0 .. 255; 0 for an empty string.
double CharacterCode(const RuntimeString& s);
// The one-byte string of the code's low 8 bits (after truncation to 16 bits, where
// out-of-range codes give -32768); empty for a zero byte.
RuntimeString CharacterFromCode(double code);

// The value in fixed notation with `decimals` decimals, padded with blanks to at
// least |width| characters: on the left, or on the right for a negative width. The
// whole text is kept however long. A negative number of decimals counts as 0.
RuntimeString FormatNumber(double width, double decimals, double value);

}  // namespace corvane
