// A vertex as the geometry pipeline hands it to the rasterizer.
#pragma once

#include <cstdint>

namespace corvane {

// Before projection: clip-space position in 16.16. After projection: x and y in
// 28.4 screen pixels (y down), z the 16.16 depth, w the clip-space w. The
// varyings (u, v, red, green, blue, light as the vertex format carries them) are
// 16.16 and never divided by w; only the first varying-count words are used.
struct ClipVertex {
    std::int32_t x, y, z, w;
    std::int32_t varyings[8];
};

}  // namespace corvane
