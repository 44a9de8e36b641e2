// Texel fetch and colour-key test of the textured formats (4 and 5 draw the
// texel as it is; 6 and 7 modulate it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::swr {

// The bound texture as the pixel stages read it. Only the fraction of u and v
// addresses it, so it repeats every 1.0; v = 0 samples the last stored row.
// The scale is width - 1 and height - 1, so the last column and the first row
// are never sampled (except in a texture one texel wide or high).
struct TextureSampler {
    const std::uint16_t* pixels = nullptr;
    std::size_t width = 0;
    std::uint32_t widthScale = 0;   // width - 1
    std::uint32_t heightScale = 0;  // height - 1
    // The key as a 32-bit value; 0x10000 when the key is off, which no texel equals.
    std::uint32_t key = 0x10000;

    constexpr TextureSampler() noexcept = default;
    constexpr TextureSampler(const std::uint16_t* texels, std::int32_t w, std::int32_t h, std::uint16_t colourKey,
                             std::uint8_t keyEnabled) noexcept
        : pixels(texels),
          width(w > 0 ? static_cast<std::size_t>(w) : 0),
          widthScale(w > 0 ? static_cast<std::uint32_t>(w) - 1u : 0u),
          heightScale(h > 0 ? static_cast<std::uint32_t>(h) - 1u : 0u),
          key(keyEnabled != 0 ? colourKey : 0x10000u) {}

    // A texture without texels is never read.
    static constexpr bool Usable(const std::uint16_t* texels, std::int32_t w, std::int32_t h) noexcept {
        return texels != nullptr && w > 0 && h > 0;
    }

    // The column stays below the width and the row within the height for every
    // u and v (the 32-bit products wrap only beyond 65537 texels, and then
    // still give less than 65536).
    constexpr std::uint16_t Fetch(std::int32_t u, std::int32_t v) const noexcept {
        const std::uint32_t column = (widthScale * (static_cast<std::uint32_t>(u) & 0xFFFFu)) >> 16;
        const std::uint32_t row = heightScale - ((heightScale * (static_cast<std::uint32_t>(v) & 0xFFFFu)) >> 16);
        return pixels[static_cast<std::size_t>(row) * width + column];
    }

    constexpr bool Keyed(std::uint16_t texel) const noexcept { return texel == key; }
};

}  // namespace corvane::swr
