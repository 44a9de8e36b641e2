// The colours of the vertex-colour formats: 2 (interpolated colour) and 3
// (interpolated colour scaled by the light).
#pragma once

#include <cstdint>

#include "platform/handheld/swr/routines/basic_stages.h"

namespace corvane::swr {

// A colour factor taken into 0..1.0. Interpolation rounds toward minus
// infinity, so a factor can stray just below 0 or above 1.0 near a vertex;
// unclamped, its unsigned product would spill into the neighbouring RGB565
// field. Factors inside the range are unchanged.
constexpr std::uint32_t ClampFactor(std::int32_t factor) noexcept {
    return factor < 0 ? 0u : factor > 0x10000 ? 0x10000u : static_cast<std::uint32_t>(factor);
}

// Format 2: each field is the top 5 (green 6) bits of the channel scaled to 0..255.
constexpr std::uint16_t VertexColour(std::int32_t red, std::int32_t green, std::int32_t blue) noexcept {
    const std::uint32_t r = (ClampFactor(red) * 255u) >> 19;
    const std::uint32_t g = (ClampFactor(green) * 255u) >> 18;
    const std::uint32_t b = (ClampFactor(blue) * 255u) >> 19;
    return static_cast<std::uint16_t>((r << 11) + (g << 5) + b);
}

// Format 3: the 8-bit channels scaled by level / 256 before they are cut to
// 5 (green 6) bits.
constexpr std::uint16_t LitVertexColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                                        std::int32_t light) noexcept {
    const std::uint32_t level = LightLevel(light);
    const std::uint32_t r8 = (ClampFactor(red) * 255u) >> 16;
    const std::uint32_t g8 = (ClampFactor(green) * 255u) >> 16;
    const std::uint32_t b8 = (ClampFactor(blue) * 255u) >> 16;
    return static_cast<std::uint16_t>((((level * g8) >> 10) << 5) + ((level * b8) >> 11) +
                                      (((level * r8) >> 11) << 11));
}

}  // namespace corvane::swr
