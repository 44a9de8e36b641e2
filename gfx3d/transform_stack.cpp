// The engine's stack of model transforms.
#include "gfx3d/halcyon3d.h"

namespace corvane {

// Resets the entry's matrix to its parent's, or to the identity at the bottom of the stack. It
// clears the rotations and user matrices and marks the matrix for rebuilding. Translation and
// scale are kept.
void Halcyon3D::RestartTransform() {
    TransformEntry& e = transforms[transformIndex];
    if (transformIndex > 0) {
        for (int i = 0; i < 16; ++i) e.matrix[i] = transforms[transformIndex - 1].matrix[i];
    } else {
        SetIdentityMatrix(e.matrix);
    }
    e.valid = 0;
    e.rotationCount = 0;
    e.userMatrixCount = 0;
}

// Composes onto whatever matrix holds: start x user matrices x T x rotations x S. A point is
// therefore scaled first, then rotated, then translated, then given the user matrices. The start
// comes from RestartTransform or PushTransform.
void Halcyon3D::UpdateTransform() {
    TransformEntry& e = transforms[transformIndex];
    if (e.valid) return;
    float x[16];
    for (std::int32_t i = 0; i < e.userMatrixCount; ++i) MultiplyMatrixOnRight(e.matrix, e.userMatrices[i]);
    const float* t = e.translation;
    if (!(t[0] == 0 && t[1] == 0 && t[2] == 0)) {
        SetIdentityMatrix(x);
        x[12] = t[0];
        x[13] = t[1];
        x[14] = t[2];
        MultiplyMatrixOnRight(e.matrix, x);
    }
    // Rotations go on from the last added to the first. With A added before B, this gives M x B x
    // A, so a point turns by A first.
    for (std::int32_t i = e.rotationCount - 1; i >= 0; --i) {
        const TransformRotation& r = e.rotations[i];
        // A rotation with an axis that is too short is skipped.
        if (RotationMatrix(r.angle, r.x, r.y, r.z, x)) MultiplyMatrixOnRight(e.matrix, x);
    }
    const float* s = e.scale;
    if (!(s[0] == 1 && s[1] == 1 && s[2] == 1)) {
        SetIdentityMatrix(x);
        x[0] = s[0];
        x[5] = s[1];
        x[10] = s[2];
        MultiplyMatrixOnRight(e.matrix, x);
    }
    e.valid = 1;
}

void Halcyon3D::AddRotation(float angle, float x, float y, float z) {
    TransformEntry& e = transforms[transformIndex];
    e.valid = 0;
    // A rotation beyond the 16th is dropped, but the entry is still marked for rebuilding.
    if (e.rotationCount >= kMaxRotations) return;
    e.rotations[e.rotationCount++] = {angle, x, y, z};
}

void Halcyon3D::SetPosition(float x, float y, float z) {
    // Restarting here also drops any rotations and user matrices added before the position.
    RestartTransform();
    TransformEntry& e = transforms[transformIndex];
    e.translation[0] = x;
    e.translation[1] = y;
    e.translation[2] = z;
}

void Halcyon3D::SetScale(float x, float y, float z) {
    RestartTransform();
    TransformEntry& e = transforms[transformIndex];
    e.scale[0] = x;
    e.scale[1] = y;
    e.scale[2] = z;
}

void Halcyon3D::PushTransform() {
    // The parent's matrix is brought up to date first, because the child copies it as its starting
    // point.
    UpdateTransform();
    // The stack has 16 entries: a deeper push is ignored.
    if (transformIndex + 1 >= kTransformStackSize) return;
    const TransformEntry& parent = transforms[transformIndex];
    TransformEntry& e = transforms[++transformIndex];
    // SetIdentityState marks the child valid, and the next line gives it the parent's matrix
    // unchanged.
    e.SetIdentityState();
    for (int i = 0; i < 16; ++i) e.matrix[i] = parent.matrix[i];
}

void Halcyon3D::PopTransform() {
    // At the bottom of the stack, a pop resets entry 0 instead of moving.
    if (transformIndex > 0) --transformIndex;
    else transforms[0].SetIdentityState();
}

void Halcyon3D::AddUserMatrix(const float matrix[16]) {
    TransformEntry& e = transforms[transformIndex];
    e.valid = 0;
    // Matrices beyond the 16th are dropped.
    if (e.userMatrixCount >= kMaxUserMatrices) return;
    float* m = e.userMatrices[e.userMatrixCount++];
    for (int i = 0; i < 16; ++i) m[i] = matrix[i];
}

void Halcyon3D::ResetTransformStack() {
    transformIndex = 0;
    transforms[0].SetIdentityState();
}

}  // namespace corvane
