// FixedGL's projection matrix and modelview stack.
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/fixed_math.h"

namespace corvane::FixedGL {

namespace {

// Every modelview operation below reads or replaces this slot, the one at the current stack depth.
FixedMatrix& Top() { return fixedGLState.modelviewStack[fixedGLState.stackDepth]; }

}  // namespace

void LoadIdentity() { Top() = IdentityMatrix(); }

void PushMatrix() {
    FixedGLState& s = fixedGLState;
    // Pushing copies the current matrix up one level, so changes made after the push are undone by
    // the matching pop. On a full stack the push does nothing and the depth is unchanged.
    if (s.stackDepth >= ModelviewStackSize - 1) return;  // the stack is full
    s.modelviewStack[s.stackDepth + 1] = s.modelviewStack[s.stackDepth];
    ++s.stackDepth;
}

void PopMatrix() {
    // A pop at depth 0 is ignored, so the bottom matrix always remains.
    if (fixedGLState.stackDepth > 0) --fixedGLState.stackDepth;
}

void MultMatrix(const float* columnMajor) {
    if (columnMajor == nullptr) return;
    FixedMatrix m;
    for (int r = 0; r < 4; ++r) {
        // The transpose turns GL column-major order into this row-major layout, so translation
        // words 12, 13 and 14 land in words 3, 7 and 11.
        for (int c = 0; c < 4; ++c) m.m[4 * r + c] = FloatToFixed(columnMajor[4 * c + r]);
    }
    // The product is Top times m, so m acts on vertices before the matrix already on the stack.
    Top() = MultiplyMatrices(Top(), m);
}

void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
            float upY, float upZ) {
    const std::int32_t eye[3] = {FloatToFixed(eyeX), FloatToFixed(eyeY), FloatToFixed(eyeZ)};
    const std::int32_t centre[3] = {FloatToFixed(centreX), FloatToFixed(centreY), FloatToFixed(centreZ)};
    const std::int32_t up[3] = {FloatToFixed(upX), FloatToFixed(upY), FloatToFixed(upZ)};
    // The look-at matrix replaces the top instead of being multiplied into it.
    Top() = MakeLookAtMatrix(eye, centre, up);
}

void Ortho(std::int32_t left, std::int32_t right, std::int32_t bottom, std::int32_t top, float nearValue,
           float farValue) {
    FixedMatrix m;
    MakeOrthoMatrix(m, IntToFixed(left), IntToFixed(right), IntToFixed(bottom), IntToFixed(top),
                    FloatToFixed(nearValue), FloatToFixed(farValue));
    // Each projection builder overwrites the projection matrix, not the modelview stack.
    fixedGLState.projection = m;
}

void Frustum(float left, float right, float bottom, float top, float nearValue, float farValue) {
    FixedMatrix m;
    MakeFrustumMatrix(m, FloatToFixed(left), FloatToFixed(right), FloatToFixed(bottom), FloatToFixed(top),
                      FloatToFixed(nearValue), FloatToFixed(farValue));
    fixedGLState.projection = m;
}

void Perspective(float fovY, float aspect, float nearValue, float farValue) {
    FixedMatrix m;
    MakePerspectiveMatrix(m, FloatToFixed(fovY), FloatToFixed(aspect), FloatToFixed(nearValue),
                          FloatToFixed(farValue));
    fixedGLState.projection = m;
}

}  // namespace corvane::FixedGL
