// The ramp-shading steps and the image of a surface's ramp texture.
#include "gfx3d/halcyon3d.h"

namespace corvane {

// Brightness steps shared by every ramp image. BuildRampImage fills the array from kDefaultRamp
// when it is empty, and SetShadeRamp replaces its contents.
GrowArray<std::uint8_t> shadeRamp;

namespace {

constexpr std::uint8_t kDefaultRamp[16] = {100, 160, 160, 160, 160, 160, 160, 207,
                                           255, 255, 255, 255, 255, 255, 255, 255};

// Smallest power of two at or above n. For example, 48 gives 64, and any n of 1 or less gives 1.
std::int32_t PowerOfTwoAtLeast(std::int64_t n) {
    std::int32_t p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

void BuildRampImage(const GrowArray<std::uint32_t>& colours, std::int32_t& width, std::int32_t& height,
                    GrowArray<std::uint8_t>& image) {
    const std::int32_t count = colours.count;
    // A power of two is used up to 16384 colours and the exact count beyond that. For example, 300
    // colours give 512 rows, and an empty table gives 1 row.
    height = count > 16384 ? count : PowerOfTwoAtLeast(count);
    if (shadeRamp.count == 0)
        for (std::uint8_t step : kDefaultRamp) shadeRamp.Append(step);
    const std::int32_t n = shadeRamp.count;
    // Four texels per step, rounded up to a power of two and clamped to 64..512. For example, 16
    // steps give 64, and 200 steps give 1024, which is cut to 512.
    width = PowerOfTwoAtLeast(4LL * n);
    if (width < 64) width = 64;
    if (width > 512) width = 512;
    image.Reserve(width * height * 4);
    // Setting count directly lets the loop below write every byte by index.
    image.count = width * height * 4;
    for (std::int32_t r = 0; r < height; ++r) {
        // Rows past the table repeat entry 0; an empty table has no entry 0: white.
        const std::uint32_t c = r < count ? colours[r] : (count > 0 ? colours[0] : 0x00FFFFFFu);
        for (std::int32_t x = 0; x < width; ++x) {
            // Spreads the columns evenly over the steps, in 64-bit to keep x * n from overflowing.
            // With 16 steps and 64 columns, columns 0..3 use step 0 and column 63 uses step 15.
            const std::uint32_t v = shadeRamp[static_cast<std::int32_t>(static_cast<std::int64_t>(x) * n / width)];
            std::uint8_t* t = &image[(r * width + x) * 4];
            // Each byte of the colour is scaled by step / 255, so a low byte of 200 with step 160
            // gives 200 * 160 / 255 = 125. Values at or above NoColour get plain grey at the
            // step's level.
            if (c < NoColour) {
                t[0] = static_cast<std::uint8_t>((c & 255u) * v / 255u);
                t[1] = static_cast<std::uint8_t>(((c >> 8) & 255u) * v / 255u);
                t[2] = static_cast<std::uint8_t>(((c >> 16) & 255u) * v / 255u);
            } else {
                t[0] = t[1] = t[2] = static_cast<std::uint8_t>(v);
            }
            t[3] = 255;
        }
    }
}

// Replaces the steps and drops every surface's ramp texture name, so no surface keeps an image
// built from the old steps.
void Halcyon3D::SetShadeRamp(const std::uint8_t* steps, std::int32_t n) {
    shadeRamp.count = 0;
    if (n < 1 || steps == nullptr) {
        // One full-brightness step keeps the table non-empty, so BuildRampImage does not fall back
        // to the default ramp.
        shadeRamp.Append(255);
    } else {
        shadeRamp.Reserve(n);
        for (std::int32_t i = 0; i < n; ++i) shadeRamp[i] = steps[i];
        shadeRamp.count = n;
    }
    for (std::int32_t o = 0; o < objectTable.count; ++o) {
        SurfaceArray& surfaces = objectTable[o].surfaces;
        for (std::int32_t s = 0; s < surfaces.count; ++s) {
            MeshObjectX& surface = surfaces[s];
            // 0 marks a surface that holds no ramp texture.
            if (surface.rampTexture == 0) continue;
            ReleaseTextureNames(&surface.rampTexture, 1);
            surface.rampTexture = 0;
        }
    }
}

}  // namespace corvane
