/*
 * Provides 4 x 4 column-major helpers used by the transform stack and by screen projection: the
 * identity, in-place multiplication on the right, and rotation matrices. It also resets a
 * TransformEntry to a neutral, already-valid state.
 */
#include "gfx3d/transform_entry.h"

#include <cmath>

namespace corvane {

void SetIdentityMatrix(float m[16]) {
    // Indices 0, 5, 10 and 15 form the diagonal in a 16-float matrix.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void TransformEntry::SetIdentityState() {
    userMatrixCount = 0;
    rotationCount = 0;
    scale[0] = scale[1] = scale[2] = 1.0f;
    translation[0] = translation[1] = translation[2] = 0.0f;
    SetIdentityMatrix(matrix);
    // Marked valid because the matrix already equals the product of the now-empty parts, so
    // UpdateTransform has nothing to compose. Entries beyond the zeroed counts keep their old data
    // but are no longer read.
    valid = 1;
}

void MultiplyMatrixOnRight(float m[16], const float x[16]) {
    // The product collects in r and is copied back only at the end, so x may be the same array as
    // m.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * x[c * 4 + k];
            r[c * 4 + row] = s;
        }
    for (int i = 0; i < 16; ++i) m[i] = r[i];
}

bool RotationMatrix(float angle, float x, float y, float z, float out[16]) {
    // Degrees to radians, so 90 becomes about 1.5708.
    float a = angle * 0.017453292f;
    SetIdentityMatrix(out);
    // For a single-axis rotation only the sign of the axis counts: (90, -3, 0, 0) gives the same
    // matrix as (-90, 1, 0, 0).
    if (x != 0 && y == 0 && z == 0) {
        if (x < 0) a = -a;
        const float s = std::sin(a), c = std::cos(a);
        out[5] = c, out[9] = -s, out[6] = s, out[10] = c;
        return true;
    }
    if (x == 0 && y != 0 && z == 0) {
        if (y < 0) a = -a;
        const float s = std::sin(a), c = std::cos(a);
        out[0] = c, out[8] = s, out[2] = -s, out[10] = c;
        return true;
    }
    if (x == 0 && y == 0 && z != 0) {
        if (z < 0) a = -a;
        const float s = std::sin(a), c = std::cos(a);
        out[0] = c, out[4] = -s, out[1] = s, out[5] = c;
        return true;
    }
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero, tiny or NaN axis returns false, with out left as the identity.
    if (!(length > 0.0001f)) return false;
    x /= length;
    y /= length;
    z /= length;
    const float s = std::sin(a), c = std::cos(a), t = 1.0f - c;
    // Element (row r, column k) lives at k * 4 + r.
    out[0] = x * x * t + c, out[4] = x * y * t - z * s, out[8] = x * z * t + y * s;
    out[1] = x * y * t + z * s, out[5] = y * y * t + c, out[9] = y * z * t - x * s;
    out[2] = x * z * t - y * s, out[6] = y * z * t + x * s, out[10] = z * z * t + c;
    return true;
}

}  // namespace corvane
