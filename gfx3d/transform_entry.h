// One entry of the engine's transform stack and the matrix arithmetic behind it.
#pragma once

#include <cstdint>

namespace corvane {

inline constexpr int kTransformStackSize = 16;
inline constexpr int kMaxRotations = 16;
inline constexpr int kMaxUserMatrices = 16;

struct TransformRotation {
    float angle = 0;
    float x = 0, y = 0, z = 0;
};

struct TransformEntry {
    std::int32_t userMatrixCount = 0;
    std::int32_t rotationCount = 0;
    TransformRotation rotations[kMaxRotations];
    float scale[3] = {1, 1, 1};
    float translation[3] = {0, 0, 0};
    float userMatrices[kMaxUserMatrices][16] = {};
    float matrix[16] = {};
    std::int32_t valid = 0;

    // No matrices or rotations, unit scale, no translation, the identity, valid.
    void SetIdentityState();
};

// 4 x 4 column-major matrices, single precision.
void SetIdentityMatrix(float m[16]);
// m := m x x
void MultiplyMatrixOnRight(float m[16], const float x[16]);
// The rotation by `angle` degrees about (x, y, z); false when the axis is too short.
bool RotationMatrix(float angle, float x, float y, float z, float out[16]);

}  // namespace corvane
