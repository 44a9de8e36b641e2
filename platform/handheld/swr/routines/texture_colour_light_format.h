// Format 7: the texel modulated by the interpolated colour, then scaled by the
// light level.
#pragma once

#include <cstdint>

#include "platform/handheld/swr/routines/basic_stages.h"
#include "platform/handheld/swr/routines/texture_colour_format.h"

namespace corvane::swr {

// The modulated 8-bit channels scaled by level / 256, then cut to 5 (green 6)
// bits; the highest level, 255, can end one step below the format-6 colour.
constexpr std::uint16_t LitModulatedTexel(std::uint16_t t, std::int32_t red, std::int32_t green, std::int32_t blue,
                                          std::int32_t light) noexcept {
    const std::uint32_t level = LightLevel(light);
    const std::uint32_t r = (TexelRed8(t) * ClampFactor(red)) >> 16;
    const std::uint32_t g = (TexelGreen8(t) * ClampFactor(green)) >> 16;
    const std::uint32_t b = (TexelBlue8(t) * ClampFactor(blue)) >> 16;
    return static_cast<std::uint16_t>((((r * level) >> 11) << 11) + (((g * level) >> 10) << 5) +
                                      ((b * level) >> 11));
}

}  // namespace corvane::swr
