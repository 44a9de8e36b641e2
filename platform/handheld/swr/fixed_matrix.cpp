// Matrix product, projections and look-at in 16.16.
#include "platform/handheld/swr/fixed_matrix.h"

#include "platform/handheld/swr/fixed_math.h"

namespace corvane {

namespace {

// v.2^16: the word sign-extended and scaled by 65536.
constexpr std::int64_t Scaled(std::int32_t v) noexcept { return static_cast<std::int64_t>(v) * 65536; }

// Signed 64-bit division truncated toward zero, low 32 bits. Callers make sure d
// is not zero; the numerators stay far inside the 64-bit range.
constexpr std::int32_t Div(std::int64_t numerator, std::int32_t d) noexcept {
    // The quotient truncates toward zero, and only its low 32 bits are kept if it does not fit.
    return Low32(numerator / static_cast<std::int64_t>(d));
}

// (a * b - c * d) >> 16 with the difference taken in 64 bits: one cross-product
// component in the manner of FixedDot4.
constexpr std::int32_t CrossTerm(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept {
    // Both products are exact in 64 bits. The difference is taken unsigned so any wrap is defined,
    // then shifted once, so each term is rounded a single time.
    const std::uint64_t diff = static_cast<std::uint64_t>(static_cast<std::int64_t>(a) * b) -
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(c) * d);
    return Low32(static_cast<std::int64_t>(diff) >> 16);
}

// FixedDot4 gives the squared length in 16.16 and FixedInvSqrt its inverse square root, so (3, 4,
// 0) becomes about (0.6, 0.8, 0). A zero vector stays zero, since each zero component is
// multiplied by 0x7FFFFFFF.
void Normalise(std::int32_t v[3]) noexcept {
    const std::int32_t lengthSquared = FixedDot4(v[0], v[1], v[2], 0, v[0], v[1], v[2], 0);
    const std::int32_t k = FixedInvSqrt(lengthSquared);
    for (int i = 0; i < 3; ++i) v[i] = FixedMul(v[i], k);
}

// Sets out to a x b, one CrossTerm per component.
void Cross(const std::int32_t a[3], const std::int32_t b[3], std::int32_t out[3]) noexcept {
    out[0] = CrossTerm(a[1], b[2], a[2], b[1]);
    out[1] = CrossTerm(a[2], b[0], a[0], b[2]);
    out[2] = CrossTerm(a[0], b[1], a[1], b[0]);
}

}  // namespace

// Element (r, c) is stored at 4 * r + c. Each result element is one FixedDot4 of a row of a with a
// column of b, so it is rounded once.
FixedMatrix MultiplyMatrices(const FixedMatrix& a, const FixedMatrix& b) noexcept {
    // Built in a temporary, so the destination may be one of the operands.
    FixedMatrix c{};
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            c.m[4 * r + col] = FixedDot4(a.m[4 * r], a.m[4 * r + 1], a.m[4 * r + 2], a.m[4 * r + 3],
                                         b.m[col], b.m[4 + col], b.m[8 + col], b.m[12 + col]);
        }
    }
    return c;
}

void MakeOrthoMatrix(FixedMatrix& out, std::int32_t l, std::int32_t r, std::int32_t b, std::int32_t t,
                     std::int32_t n, std::int32_t f) noexcept {
    const std::int32_t width = WrapSub(r, l);
    const std::int32_t height = WrapSub(t, b);
    const std::int32_t depth = WrapSub(f, n);
    // An empty extent on any axis would divide by zero, so the identity is answered instead.
    if (width == 0 || height == 0 || depth == 0) {
        out = IdentityMatrix();
        return;
    }
    // Dividing 2 * 2^32 by an extent in 16.16 leaves 2 / extent in 16.16. For example, width 240
    // << 16 gives 2^17 / 240 = 546, about 0.00833.
    constexpr std::int64_t kTwo = std::int64_t{1} << 33;  // 2.0 in 16.16, times 65536
    FixedMatrix m{};
    m.m[0] = Div(kTwo, width);
    // The translation terms sit at indices 3, 7 and 11. Scaling the numerator by 65536 keeps the
    // quotient in 16.16.
    m.m[3] = Div(Scaled(WrapNeg(WrapAdd(r, l))), width);
    m.m[5] = Div(kTwo, height);
    m.m[7] = Div(Scaled(WrapNeg(WrapAdd(t, b))), height);
    // The sign makes z = -n map to -1 and z = -f map to +1.
    m.m[10] = Div(-kTwo, depth);
    m.m[11] = Div(Scaled(WrapNeg(WrapAdd(f, n))), depth);
    m.m[15] = 0x10000;
    out = m;
}

void MakeFrustumMatrix(FixedMatrix& out, std::int32_t l, std::int32_t r, std::int32_t b, std::int32_t t,
                       std::int32_t n, std::int32_t f) noexcept {
    const std::int32_t width = WrapSub(r, l);
    const std::int32_t height = WrapSub(t, b);
    const std::int32_t depth = WrapSub(f, n);
    if (width == 0 || height == 0 || depth == 0) {
        out = IdentityMatrix();
        return;
    }
    const std::int32_t twoN = WrapAdd(n, n);
    // q is -2fn in 16.16, with the product taken in 64 bits before the shift.
    const std::int32_t q = WrapNeg(Low32((static_cast<std::int64_t>(WrapAdd(f, f)) * n) >> 16));
    FixedMatrix m{};
    m.m[0] = Div(Scaled(twoN), width);
    m.m[2] = Div(Scaled(WrapAdd(r, l)), width);
    m.m[5] = Div(Scaled(twoN), height);
    m.m[6] = Div(Scaled(WrapAdd(t, b)), height);
    m.m[10] = Div(Scaled(WrapNeg(WrapAdd(f, n))), depth);
    m.m[11] = Div(Scaled(q), depth);
    // Row 3 copies -z into w, so the division by w in ProjectVertices applies the perspective.
    m.m[14] = -0x10000;
    out = m;
}

void MakePerspectiveMatrix(FixedMatrix& out, std::int32_t fov, std::int32_t aspect, std::int32_t n,
                           std::int32_t f) noexcept {
    // fov is halved here, then turned into radians. For example, fov = 90 << 16 gives half 45 <<
    // 16 and angle 45 * 1143 = 51435, close to pi / 4 at 51472.
    const std::int32_t half = fov / 2;
    // 1143 is pi / 180 in 16.16 (1143.82), truncated.
    const std::int32_t angle = Low32((static_cast<std::int64_t>(half) * 1143) >> 16);
    const std::int32_t s = FixedSin(angle);
    // s is tested before it divides the cosine; f == n and aspect == 0 would also divide by zero.
    if (f == n || s == 0 || aspect == 0) {
        out = IdentityMatrix();
        return;
    }
    const std::int32_t c = FixedCos(angle);
    const std::int32_t cot = Div(Scaled(c), s);
    const std::int32_t depth = WrapSub(f, n);
    const std::int32_t q = Low32((static_cast<std::int64_t>(WrapNeg(WrapAdd(n, n))) * f) >> 16);
    FixedMatrix m{};
    // x is scaled by cot / aspect and y by cot; a 90-degree fov makes cot about 0x10000.
    m.m[0] = Div(Scaled(cot), aspect);
    m.m[5] = cot;
    m.m[10] = Div(Scaled(WrapNeg(WrapAdd(f, n))), depth);
    m.m[11] = Div(Scaled(q), depth);
    m.m[14] = -0x10000;
    out = m;
}

// f points from eye to centre, s = f x up is the side vector and u = s x f the true up; the
// rotation's rows are s, u and -f. When up is parallel to f, s is zero and stays zero through
// Normalise.
FixedMatrix MakeLookAtMatrix(const std::int32_t eye[3], const std::int32_t centre[3],
                             const std::int32_t up[3]) noexcept {
    std::int32_t f[3];
    for (int i = 0; i < 3; ++i) f[i] = WrapSub(centre[i], eye[i]);
    Normalise(f);
    std::int32_t s[3];
    Cross(f, up, s);
    Normalise(s);
    std::int32_t u[3];
    Cross(s, f, u);  // already unit length when s and f are; not normalised

    FixedMatrix rotation{};
    for (int i = 0; i < 3; ++i) {
        rotation.m[i] = s[i];
        rotation.m[4 + i] = u[i];
        rotation.m[8 + i] = WrapNeg(f[i]);
    }
    rotation.m[15] = 0x10000;

    FixedMatrix translation = IdentityMatrix();
    translation.m[3] = WrapNeg(eye[0]);
    translation.m[7] = WrapNeg(eye[1]);
    translation.m[11] = WrapNeg(eye[2]);
    // With column vectors multiplied on the right, the translation acts first and moves the eye to
    // the origin; the rotation then acts on the moved points.
    return MultiplyMatrices(rotation, translation);
}

}  // namespace corvane
