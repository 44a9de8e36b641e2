// 16.16 matrices: the projection builders, look-at and the matrix product.
#pragma once

#include <cstdint>

namespace corvane {

// Sixteen 16.16 words, row-major: element (r, c) is m[4 * r + c]. Vectors are
// columns, so the translation sits in words 3, 7 and 11.
struct FixedMatrix {
    std::int32_t m[16];
};

constexpr FixedMatrix IdentityMatrix() noexcept {
    return FixedMatrix{{0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000}};
}

// a x b; each element one FixedDot4 of a row of a and a column of b.
FixedMatrix MultiplyMatrices(const FixedMatrix& a, const FixedMatrix& b) noexcept;

// Projection builders over 16.16 arguments. Two coinciding opposite planes would
// divide by zero; the builders then give the identity.
void MakeOrthoMatrix(FixedMatrix& out, std::int32_t l, std::int32_t r, std::int32_t b, std::int32_t t,
                     std::int32_t n, std::int32_t f) noexcept;
void MakeFrustumMatrix(FixedMatrix& out, std::int32_t l, std::int32_t r, std::int32_t b, std::int32_t t,
                       std::int32_t n, std::int32_t f) noexcept;
// fov: vertical field of view in 16.16 degrees.
void MakePerspectiveMatrix(FixedMatrix& out, std::int32_t fov, std::int32_t aspect, std::int32_t n,
                           std::int32_t f) noexcept;

// The look-at camera matrix from 16.16 eye, centre and up vectors.
FixedMatrix MakeLookAtMatrix(const std::int32_t eye[3], const std::int32_t centre[3],
                             const std::int32_t up[3]) noexcept;

}  // namespace corvane
