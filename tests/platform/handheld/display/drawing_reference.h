// Reference answers for the drawing tests, written from the rules rather than
// from the code: colour fields unpacked and scaled with floating point, and the
// stepping form of Bresenham.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

namespace corvane::display_test {

struct Field { int shift, bits; };
constexpr Field Fields[3] = {{11, 5}, {5, 6}, {0, 5}};

inline double InPlace(std::uint16_t c, Field f) {
    return static_cast<double>((c >> f.shift) & ((1 << f.bits) - 1)) * std::ldexp(1.0, f.shift);
}

// Alpha a in -255 .. -1: source weight -a / 256, destination weight (a + 256) / 256,
// each product cut to a whole number before the sum.
inline std::uint16_t ReferenceBlend(std::uint16_t s, std::uint16_t d, int a) {
    std::uint32_t out = 0;
    for (Field f : Fields) {
        double sum = std::floor(InPlace(s, f) * -a / 256.0) + std::floor(InPlace(d, f) * (a + 256) / 256.0);
        auto v = static_cast<std::uint32_t>(std::floor(sum / std::ldexp(1.0, f.shift)));
        out |= (v & ((1u << f.bits) - 1)) << f.shift;
    }
    return static_cast<std::uint16_t>(out);
}

// Alpha a in 1 .. 255: the source scaled by a / 256 added, saturating per field.
inline std::uint16_t ReferenceAdd(std::uint16_t s, std::uint16_t d, int a) {
    std::uint32_t out = 0;
    for (Field f : Fields) {
        double sum = InPlace(d, f) + std::floor(InPlace(s, f) * a / 256.0);
        auto v = static_cast<std::uint32_t>(std::floor(sum / std::ldexp(1.0, f.shift)));
        std::uint32_t max = (1u << f.bits) - 1;
        out |= (v > max ? max : v) << f.shift;
    }
    return static_cast<std::uint16_t>(out);
}

// Every point of the line, both ends included, by the stepping algorithm.
inline void ReferenceLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                          const std::function<void(std::int64_t, std::int64_t)>& plot) {
    if (x1 == x2 && y1 == y2) {
        plot(x1, y1);
        return;
    }
    std::int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    std::int64_t sx = (x2 > x1) - (x2 < x1), sy = (y2 > y1) - (y2 < y1);
    std::int64_t x = x1, y = y1;
    if (dx > dy) {
        std::int64_t e = 2 * dy - dx;
        for (std::int64_t i = 0; i <= dx; ++i) {
            plot(x, y);
            x += sx;
            if (e > 0) {
                y += sy;
                e += 2 * dy - 2 * dx;
            } else {
                e += 2 * dy;
            }
        }
    } else {
        std::int64_t e = 2 * dx - dy;
        for (std::int64_t i = 0; i <= dy; ++i) {
            plot(x, y);
            y += sy;
            if (e > 0) {
                x += sx;
                e += 2 * dx - 2 * dy;
            } else {
                e += 2 * dx;
            }
        }
    }
}

}  // namespace corvane::display_test
