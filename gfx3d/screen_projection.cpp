/*
 * Maps points between scene coordinates and window coordinates using the column-major modelview,
 * projection and viewport held in a ProjectionState. ProjectWith carries a point through the
 * modelview and then the projection, divides by w, and spreads the resulting normalised device
 * coordinates over the viewport, with depth mapped to 0..1. UnprojectWith runs the other way: it
 * builds P x M with MultiplyMatrixOnRight and inverts it in double precision. It then turns the
 * window point back into normalised device coordinates, multiplies by that inverse and divides by
 * w. Both answer 1 on success, or 0 with their outputs left unwritten.
 */
#include "gfx3d/screen_projection.h"

#include "gfx3d/transform_entry.h"

namespace corvane {

namespace {

// Column-major, so the element at (row r, column c) is m[c * 4 + r]. out must be a different array
// from in, because out[0] is written while in[0] is still needed for later rows.
void Transform(const float m[16], const float in[4], float out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[r + 4] * in[1] + m[r + 8] * in[2] + m[r + 12] * in[3];
}

// Inverse by cofactors; the identity when the determinant is 0; false when it is not
// finite.
bool Invert(const float a[16], float out[16]) {
    // Works in double so the three-term cofactor products lose less precision before the division
    // by the determinant.
    double m[16], inv[16];
    for (int i = 0; i < 16; ++i) m[i] = a[i];
    // Each inv entry is a signed 3 x 3 minor, so inv ends up as the adjugate and the inverse is
    // inv / det.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands the determinant by the first four elements, reusing the cofactors already stored at
    // inv[0], inv[4], inv[8] and inv[12].
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // det != det holds only for NaN. For an infinity, det - det is NaN, which compares unequal to
    // 0, so +inf also returns false here.
    if (det != det || det - det != 0) return false;
    // i % 5 == 0 selects 0, 5, 10 and 15, the diagonal, so a singular matrix yields the identity
    // rather than a failure.
    for (int i = 0; i < 16; ++i) out[i] = det == 0 ? (i % 5 == 0 ? 1.0f : 0.0f) : static_cast<float>(inv[i] / det);
    return true;
}

}  // namespace

std::uint8_t ProjectWith(const ProjectionState& s, float x, float y, float z, float* sx, float* sy, float* sz) {
    const float point[4] = {x, y, z, 1};
    float eye[4], clip[4];
    Transform(s.modelview, point, eye);
    Transform(s.projection, eye, clip);
    // A w of 0 cannot be divided by. The outputs are not written.
    if (clip[3] == 0) return 0;
    const float nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    // Example: viewport (0, 0, 640, 480) and NDC (0, 0.5, -1) give sx = 320, GL y = 1.5 * 240 =
    // 360, sy = 480 - 360 = 120 and depth 0.
    const float vx = static_cast<float>(s.viewport[0]), vy = static_cast<float>(s.viewport[1]);
    const float vw = static_cast<float>(s.viewport[2]), vh = static_cast<float>(s.viewport[3]);
    *sx = (nx + 1) * vw * 0.5f + vx;
    // GL's window y counts up from the bottom; the answer is the viewport height less it.
    *sy = vh - ((ny + 1) * vh * 0.5f + vy);
    *sz = (nz + 1) * 0.5f;
    return 1;
}

std::uint8_t UnprojectWith(const ProjectionState& s, float sx, float sy, float sz, float* x, float* y, float* z) {
    float product[16];
    // P is copied and then multiplied by M on the right, giving P x M, the same order ProjectWith
    // applies (M first, then P).
    for (int i = 0; i < 16; ++i) product[i] = s.projection[i];
    MultiplyMatrixOnRight(product, s.modelview);
    float inverse[16];
    if (!Invert(product, inverse)) return 0;
    const float vx = static_cast<float>(s.viewport[0]), vy = static_cast<float>(s.viewport[1]);
    const float vw = static_cast<float>(s.viewport[2]), vh = static_cast<float>(s.viewport[3]);
    // Reverses the viewport mapping. With a viewport of 0..640, sx = 320 becomes 0, and sz = 0
    // becomes -1. Here y is GL's upward y, not the flipped y that ProjectWith returns.
    const float ndc[4] = {(sx - vx) / vw * 2 - 1, (sy - vy) / vh * 2 - 1, 2 * sz - 1, 1};
    float o[4];
    Transform(inverse, ndc, o);
    // A w of 0 means the point lies at infinity. The outputs stay untouched.
    if (o[3] == 0) return 0;
    *x = o[0] / o[3];
    *y = o[1] / o[3];
    *z = o[2] / o[3];
    return 1;
}

}  // namespace corvane
