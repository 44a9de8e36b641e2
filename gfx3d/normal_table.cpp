/*
 * Maps a direction to the one-byte index of its nearest entry in the fixed normal table by
 * scanning all 162 entries.
 */
#include "gfx3d/normal_table.h"

#include <cmath>

namespace corvane {

const float NormalTable[kNormalTableSize][3] = {
#include "normal_table.inc"
};

std::uint8_t NearestNormalIndex(const float direction[3]) {
    float d[3] = {direction[0], direction[1], direction[2]};
    const float lengthSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Directions whose squared length is at most 1e-7 are compared as given. For the zero
    // direction, every entry then scores 0, so entry 0 is returned at once.
    if (static_cast<double>(lengthSquared) > 1e-7) {
        const float length = std::sqrt(lengthSquared);
        if (length != 0.0f) {
            d[0] /= length;
            d[1] /= length;
            d[2] /= length;
        }
    }
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float best = 10000.0f;
    std::uint8_t index = 0;
    for (int e = 0; e < kNormalTableSize; ++e) {
        const float* n = NormalTable[e];
        // The score is |d·d − d·n|. For a normalised d this is about 1 minus the cosine of the
        // angle to n, so a smaller score means closer. Because the test is <=, later entries win
        // ties, and an exact 0 stops the scan.
        const float dist = std::fabs(dd - (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]));
        if (dist <= best) {
            best = dist;
            index = static_cast<std::uint8_t>(e);
            if (dist == 0.0f) break;
        }
    }
    return index;
}

}  // namespace corvane
