// The parts of a pixel stage that every vertex format shares: the depth test
// with its depth write, and the light level with the grey of the light-only
// format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::swr {

// Passes when the stored depth is at least the high half of z (read as
// unsigned); the depth is then written at once, before any colour, so a pixel
// whose colour is later suppressed still hides what lies behind it.
inline bool DepthTestAndWrite(std::uint16_t* depthBuffer, std::size_t i, std::int32_t z) noexcept {
    const std::uint32_t depth = static_cast<std::uint32_t>(z) >> 16;
    if (depthBuffer[i] < depth) return false;
    depthBuffer[i] = static_cast<std::uint16_t>(depth);
    return true;
}

// The integer part of a 16.16 light value as a level out of 256, 0..255.
constexpr std::uint32_t LightLevel(std::int32_t light) noexcept {
    const std::int32_t level = light >> 16;
    return level < 0 ? 0u : level > 255 ? 255u : static_cast<std::uint32_t>(level);
}

// Format 1: white scaled by the light level; level 255 gives 0xFFFF.
constexpr std::uint16_t GreyFromLight(std::int32_t light) noexcept {
    const std::uint32_t scaled = 255u * LightLevel(light);
    const std::uint32_t redBlue = scaled >> 11;
    const std::uint32_t green = scaled >> 10;
    return static_cast<std::uint16_t>(redBlue << 11 | green << 5 | redBlue);
}

}  // namespace corvane::swr
