// Format 6: the texel's channels multiplied by the interpolated colour.
#pragma once

#include <cstdint>

#include "platform/handheld/swr/routines/colour_formats.h"

namespace corvane::swr {

// The texel's channels on an 8-bit scale: red and blue 0..248, green 0..252.
constexpr std::uint32_t TexelRed8(std::uint16_t t) noexcept { return static_cast<std::uint32_t>(t >> 11) << 3; }
constexpr std::uint32_t TexelGreen8(std::uint16_t t) noexcept { return static_cast<std::uint32_t>(t >> 3) & 0xFCu; }
constexpr std::uint32_t TexelBlue8(std::uint16_t t) noexcept { return static_cast<std::uint32_t>(t & 0x1F) << 3; }

// Each field is floor(channel * factor / 65536) in its own width, so factors of
// 1.0 give the texel itself.
constexpr std::uint16_t ModulatedTexel(std::uint16_t t, std::int32_t red, std::int32_t green,
                                       std::int32_t blue) noexcept {
    const std::uint32_t r = (TexelRed8(t) * ClampFactor(red)) >> 19;
    const std::uint32_t g = (TexelGreen8(t) * ClampFactor(green)) >> 18;
    const std::uint32_t b = (TexelBlue8(t) * ClampFactor(blue)) >> 19;
    return static_cast<std::uint16_t>((r << 11) + (g << 5) + b);
}

}  // namespace corvane::swr
