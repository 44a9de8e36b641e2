// Vertex formats: which varying words a vertex carries after its position.
#pragma once

#include <cstdint>

namespace corvane::swr {

// Bit 2: texture coordinates (u, v); bit 1: colour (red, green, blue); bit 0:
// light. The varyings follow in that order: u, v, red, green, blue, light.
enum VertexFormat : std::int32_t {
    FormatPlain = 0,
    FormatLight = 1,
    FormatColour = 2,
    FormatColourLight = 3,
    FormatTexture = 4,
    FormatTextureLight = 5,
    FormatTextureColour = 6,
    FormatTextureColourLight = 7,
};

inline constexpr std::int32_t FormatBitLight = 1;
inline constexpr std::int32_t FormatBitColour = 2;
inline constexpr std::int32_t FormatBitTexture = 4;
inline constexpr int VertexFormatCount = 8;

// Number of varying words of format F (0 to 6).
constexpr std::int32_t VaryingCountOf(std::int32_t format) noexcept {
    return ((format & FormatBitTexture) ? 2 : 0) + ((format & FormatBitColour) ? 3 : 0) +
           ((format & FormatBitLight) ? 1 : 0);
}

// Positions within ClipVertex::varyings: u and v come first when present, then
// red, green and blue, then light.
constexpr int VaryingIndexColour(std::int32_t format) noexcept { return (format & FormatBitTexture) ? 2 : 0; }
constexpr int VaryingIndexLight(std::int32_t format) noexcept { return VaryingCountOf(format) - 1; }

}  // namespace corvane::swr
