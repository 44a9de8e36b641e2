/*
 * Holds the engine's operations that need no GL: construction with a fixed object table of
 * kObjectCount slots, slot lookup and freeing, camera and texture-offset state, the scene reset,
 * drawing an object's surfaces, the frustum sphere test, plane extraction and the look-at
 * rotation. SetCamera chains the renderer-defined ApplyLookAt, KeepViewMatrix and
 * UpdateFrustumPlanes around a transform-stack reset, so the kept view and the planes always
 * follow the camera. ResetSceneState ends in SetCamera, and DrawObject hands each surface to the
 * renderer's DrawSurface.
 */
#include "gfx3d/halcyon3d.h"

#include <cmath>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"

namespace corvane {

std::int32_t objectBeingBuilt = -1;
std::int32_t useMipmappedTextures3D = 0;

namespace {

// The viewport command ends an open shadow pass of the program's engine first.
void EndShadowPassBeforeViewportChange() {
    if (runtime.engine3D) runtime.engine3D->SetShadowPass(0);
}

}  // namespace

Halcyon3D::Halcyon3D(OpenGLHalcyon* r) : renderer(r) {
    beforeViewportChange = &EndShadowPassBeforeViewportChange;
    // The table is allocated once at its full size and never grows.
    objectTable.Reserve(kObjectCount);
    // Raising the count at once makes every object number from 0 to 4095 a slot from the start.
    objectTable.count = kObjectCount;
    // Collision and drawing before the first scene see a defined transform.
    transforms[0].SetIdentityState();
    SetIdentityMatrix(viewMatrix);
}

Halcyon3D::~Halcyon3D() {
    for (std::uint32_t s = 0; s < kShaderSlotCount; ++s) DeleteShaderSlot(s);
    // Shader slots are deleted first, then every object slot from the last down, each giving back
    // its surfaces and texture names.
    for (std::int32_t i = objectTable.count - 1; i >= 0; --i) FreeSlot(objectTable[i]);
    objectTable.Clear();
}

ObjectSlot* Halcyon3D::Slot(std::int32_t object) {
    if (object < 0 || object >= kObjectCount || object >= objectTable.count) return nullptr;
    return &objectTable[object];
}

void Halcyon3D::FreeSlot(ObjectSlot& slot) {
    slot.surfaces.Free();
    slot.built = 0;
    slot.objectSet = 0;
    if (slot.setTextures.count > 0) ReleaseTextureNames(slot.setTextures.data, slot.setTextures.count);
    slot.setTextures.Clear();
}

void Halcyon3D::SetCameraUp(float x, float y, float z) {
    cameraUp[0] = x;
    cameraUp[1] = y;
    cameraUp[2] = z;
}

void Halcyon3D::SetTextureOffset(float u, float v) {
    textureOffset[0] = u;
    textureOffset[1] = v;
}

void Halcyon3D::SetCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ) {
    cameraEye[0] = eyeX, cameraEye[1] = eyeY, cameraEye[2] = eyeZ;
    cameraTarget[0] = targetX, cameraTarget[1] = targetY, cameraTarget[2] = targetZ;
    // The look-at view must be loaded before it is kept as viewMatrix and before the frustum
    // planes are taken from it; the transform stack then restarts under the new view.
    ApplyLookAt(cameraEye, cameraTarget, cameraUp);
    KeepViewMatrix();
    ResetTransformStack();
    UpdateFrustumPlanes();
}

void Halcyon3D::ResetSceneState() {
    sphereMapping = 0;
    effectLightOn = 0;
    ResetTransformStack();
    SetCullMode(0);
    textureOffset[0] = textureOffset[1] = 0;
    if (renderer != nullptr) renderer->BindTextures(-1, -1, 0, nullptr);
    // SetCamera comes last, so the reset ends with the view, the transform stack and the frustum
    // all matching the default camera.
    SetCamera(0, 0, 0, 0, 0, -1);
}

void Halcyon3D::DrawObject(std::int32_t object, std::int32_t frameA, std::int32_t frameB, float fraction,
                           bool range) {
    ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return;
    // An object that is not a set draws only its first surface, with a null texture table and
    // whatever textures are bound.
    if (!slot->objectSet) {
        if (slot->surfaces.count > 0) DrawSurface(slot->surfaces[0], frameA, frameB, fraction, range, nullptr);
        return;
    }
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s) {
        MeshObjectX& surface = slot->surfaces[s];
        DrawSurface(surface, frameA, frameB, fraction, range, BindSetSurfaceTextures(*slot, surface));
    }
}

bool Halcyon3D::SphereInFrustum(float x, float y, float z, float radius) const {
    for (const FrustumPlane& p : frustumPlanes)
        if (p.a * x + p.b * y + p.c * z + p.d <= -radius) return false;
    return true;
}

void ExtractFrustumPlanes(const float projection[16], const float modelview[16], FrustumPlane planes[6]) {
    float c[16];
    for (int i = 0; i < 16; ++i) c[i] = projection[i];
    // This forms c = P·M. Each plane is the fourth row plus or minus another row (right r3 - r0,
    // left r3 + r0, and so on), divided by its normal's length so that plane tests measure true
    // distances.
    MultiplyMatrixOnRight(c, modelview);
    auto row = [&](int i, float out[4]) {
        out[0] = c[i];
        out[1] = c[i + 4];
        out[2] = c[i + 8];
        out[3] = c[i + 12];
    };
    float r0[4], r1[4], r2[4], r3[4];
    row(0, r0);
    row(1, r1);
    row(2, r2);
    row(3, r3);
    const float signs[6] = {-1, 1, 1, -1, -1, 1};
    const float* rows[6] = {r0, r0, r1, r1, r2, r2};
    for (int p = 0; p < 6; ++p) {
        float v[4];
        for (int k = 0; k < 4; ++k) v[k] = r3[k] + signs[p] * rows[p][k];
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A degenerate projection leaves the plane as it is rather than dividing by 0.
        if (length != 0.0f)
            for (float& x : v) x /= length;
        planes[p] = {v[0], v[1], v[2], v[3]};
    }
}

void LookAtRotation(const float eye[3], const float target[3], const float up[3], float out[16]) {
    auto normalise = [](float d[3]) {
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length != 0.0f) {
            d[0] /= length;
            d[1] /= length;
            d[2] /= length;
        }
    };
    auto cross = [](const float a[3], const float b[3], float o[3]) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    float f[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    normalise(f);
    float s[3], u[3];
    // f points from target to eye, s = up × f and u = f × s. With up parallel to f, s is zero,
    // normalising leaves it so, and u is zero too.
    cross(up, f, s);
    cross(f, s, u);
    normalise(s);
    normalise(u);
    SetIdentityMatrix(out);
    for (int k = 0; k < 3; ++k) {
        // In column-major storage, writing s[k] at k*4 + 0 puts s in the first row, as u and f
        // fill the second and third.
        out[k * 4 + 0] = s[k];
        out[k * 4 + 1] = u[k];
        out[k * 4 + 2] = f[k];
    }
}

void UseMipmappedTextures3D(double flag) { useMipmappedTextures3D = TruncToInt32(flag); }

}  // namespace corvane
