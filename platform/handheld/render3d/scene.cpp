// The scene set-up on the handheld: perspective projection, look-at camera, culling
// and the depth buffer, all through FixedGL.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/swr/fixed_gl.h"

namespace corvane {

void ApplyLookAt(const float eye[3], const float target[3], const float up[3]) {
    FixedGL::LookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], up[0], up[1], up[2]);
}

void Halcyon3D::BeginScene(float nearValue, float farValue, float fov) {
    shadowPassOn = 0;
    const float widened = fov + 5.0f;
    viewTangent = widened > 89.0f ? std::tan(89.0f * 0.017453292f) : std::tan(widened * 0.017453292f);
    cameraUp[0] = 0, cameraUp[1] = 1, cameraUp[2] = 0;
    nearPlane = nearValue;
    farPlane = farValue;
    // A viewport without height would make the aspect infinite: it then counts as square.
    float aspect = 1.0f;
    if (renderer != nullptr && renderer->viewportHeight != 0)
        aspect = static_cast<float>(renderer->viewportWidth) / static_cast<float>(renderer->viewportHeight);
    FixedGL::Perspective(fov, aspect, nearValue, farValue);
    FixedGL::SetDepthTest(1);
    ResetSceneState();
}

// No view matrix and no frustum planes are kept: the handheld draws without a sphere
// test.
void Halcyon3D::KeepViewMatrix() {}
void Halcyon3D::UpdateFrustumPlanes() {}

void Halcyon3D::SetCullMode(std::int32_t mode) {
    cullMode = static_cast<std::int8_t>(mode);
    if (mode == 0) FixedGL::CullFace(0);
    else if (mode == 1) FixedGL::CullFace(FixedGL::Back);
    else if (mode == -1) FixedGL::CullFace(FixedGL::Front);
}

void Halcyon3D::ClearDepthBuffer() {
    ConsoleDisplay& d = TheConsoleDisplay();
    if (d.depthBuffer == nullptr || d.width <= 0 || d.height <= 0) return;
    // 0xFFFF in every entry: the farthest depth, as the frame end leaves it.
    std::memset(d.depthBuffer, 0xFF, static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 2);
}

void Halcyon3D::ApplyTransform() {
    UpdateTransform();
    FixedGL::MultMatrix(CurrentTransform().matrix);
}

// There is no stencil buffer: the pass is only remembered.
void Halcyon3D::SetShadowPass(std::uint8_t on) {
    if (shadowPassOn != on) shadowPassOn = on;
}

}  // namespace corvane
