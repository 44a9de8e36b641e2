// The language's colour value from red, green and blue: each component truncated
// toward zero to 16 bits and its low 8 bits used, giving 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "core/convert.h"

namespace corvane {

inline std::uint32_t ColourComponent(double value) {
    std::int32_t v = TruncToInt32(value);
    if (v < -32768 || v > 32767) v = -32768;  // a 16-bit truncation out of range
    return static_cast<std::uint32_t>(v) & 0xFFu;
}

inline double ColourFromComponents(double red, double green, double blue) {
    return static_cast<double>(ColourComponent(red) | ColourComponent(green) << 8 |
                               ColourComponent(blue) << 16);
}

}  // namespace corvane
