// Small operations on three-float vectors that the engine, its queries and both
// renderers share.
#pragma once

#include <cmath>

namespace corvane {

// Divided by its length when its squared length is above 1e-7; else left as it stands.
inline void NormaliseIfLong(float v[3]) {
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (static_cast<double>(squared) > 1e-7) {
        const float length = std::sqrt(squared);
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// The point p carried back through the column-major matrix m as for a rigid motion:
// m's transposed 3 x 3 part applied to p less m's translation. A scale or shear in m is
// not undone (the point is scaled by it instead).
inline void RigidInverseTransform(const float m[16], const float p[3], float out[3]) {
    const float d[3] = {p[0] - m[12], p[1] - m[13], p[2] - m[14]};
    for (int i = 0; i < 3; ++i) out[i] = m[i * 4] * d[0] + m[i * 4 + 1] * d[1] + m[i * 4 + 2] * d[2];
}

}  // namespace corvane
