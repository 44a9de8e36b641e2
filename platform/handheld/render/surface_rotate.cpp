// Rotated copies of surfaces, with the handheld's fast sine.
#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "platform/handheld/render/rgb565_surface.h"

namespace corvane {

float FastSine(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    // The angle is brought into [0, 360), and angles past 180 become negative so the curve below
    // gets the right sign. For example, 90 gives x about 1.5708 and y = 2.0 - 1.0 = 1, and 270
    // becomes -90 and gives -1.
    if (a > 180.0f) a = 180.0f - a;
    const float x = a / 57.296f;
    const float y = 1.2732446f * x - 0.40528795f * x * std::fabs(x);
    return y + 0.225f * (y * std::fabs(y) - y);
}

void Rgb565Surface::MakeRotated(float angle, Rgb565Surface& destination) const {
    if (&destination == this) return;
    // For example, a 20 x 10 source gives a 28 x 28 destination.
    const std::int64_t side = static_cast<std::int64_t>(std::max(width, height)) * 142 / 100;
    destination.Release();
    if (side == 0 || pixels == nullptr) return;
    if (!destination.Allocate(side, side)) return;
    destination.key = key;
    destination.hasTransparent = 0;
    // Sine and cosine, the cosine being the sine of angle + 90, are 16.16 fixed point. Each
    // destination pixel is mapped back through the centres into the source, and one that falls
    // outside takes the key and flags its row.
    const std::int64_t s = TruncToInt32(65536.0 * static_cast<double>(FastSine(angle)));
    const std::int64_t c = TruncToInt32(65536.0 * static_cast<double>(FastSine(angle + 90.0f)));
    const std::int64_t half = side / 2;
    for (std::int64_t Y = 0; Y < side; ++Y) {
        const std::int64_t dy = Y - half;
        std::uint16_t* out = destination.pixels + Y * side;
        std::uint8_t flag = 0;
        for (std::int64_t X = 0; X < side; ++X) {
            const std::int64_t dx = X - half;
            const std::int64_t u = ((dx * c) >> 16) - ((dy * s) >> 16) + width / 2;
            const std::int64_t v = ((dx * s) >> 16) + ((dy * c) >> 16) + height / 2;
            const std::uint16_t p = (u >= 0 && u < width && v >= 0 && v < height) ? pixels[v * width + u] : key;
            out[X] = p;
            flag |= p == key;
        }
        destination.rowFlags[Y] = flag;
        destination.hasTransparent |= flag;
    }
}

}  // namespace corvane
