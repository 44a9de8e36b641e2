/*
 * Turns the drawing-free 3D commands into calls on runtime.engine3D, and every command does
 * nothing, or returns 0, while there is no engine. Doubles are narrowed with AsFloat for
 * coordinates, TruncToInt32 for numbers and modes, and TruncToUint32Low for colours. The two
 * triangle queries read no engine state beyond an object's slot. They walk the slot's surfaces in
 * order, and each triangle is three consecutive entries of a frame's triangle list.
 */
#include "gfx3d/commands_3d.h"

#include "core/convert.h"
#include "core/runtime_state.h"
#include "gfx3d/halcyon3d.h"

namespace corvane {

void AddRotation3D(double angle, double x, double y, double z) {
    if (runtime.engine3D) runtime.engine3D->AddRotation(AsFloat(angle), AsFloat(x), AsFloat(y), AsFloat(z));
}

void SetPosition3D(double x, double y, double z) {
    if (runtime.engine3D) runtime.engine3D->SetPosition(AsFloat(x), AsFloat(y), AsFloat(z));
}

void SetScale3D(double x, double y, double z) {
    if (runtime.engine3D) runtime.engine3D->SetScale(AsFloat(x), AsFloat(y), AsFloat(z));
}

void PushTransform3D() {
    if (runtime.engine3D) runtime.engine3D->PushTransform();
}

void PopTransform3D() {
    if (runtime.engine3D) runtime.engine3D->PopTransform();
}

void MultiplyMatrix3D(const NumberArray& matrix) {
    if (!runtime.engine3D) return;
    // Any other shape is ignored without an error. The 16 numbers are narrowed to floats in their
    // stored order.
    if (matrix.dimensionCount != 1 || matrix.size0 != 16 || matrix.data == nullptr) return;
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = AsFloat(matrix.data[i]);
    runtime.engine3D->AddUserMatrix(m);
}

void StartObjectBuild(double object) {
    if (runtime.engine3D) runtime.engine3D->BeginObject(TruncToInt32(object), 1);
}

void AddObjectVertex(double x, double y, double z, double u, double v, double colour) {
    if (runtime.engine3D) runtime.engine3D->AddVertex(AsFloat(x), AsFloat(y), AsFloat(z), AsFloat(u), AsFloat(v), TruncToUint32Low(colour));
}

void StartObjectStrip() {
    if (runtime.engine3D) runtime.engine3D->StartGroup(1);
}

void FinishObjectBuild() {
    if (runtime.engine3D) runtime.engine3D->EndObject();
}

// The mode ends up in -2..2: for example 4 gives 1 and -4 gives -1.
void SetNormalMode3D(double mode) {
    // C++'s remainder takes the dividend's sign, as the command wants (-1 stays -1).
    if (runtime.engine3D) runtime.engine3D->normalMode = TruncToInt32(mode) % 3;
}

void SetCameraUp3D(double x, double y, double z) {
    if (runtime.engine3D) runtime.engine3D->SetCameraUp(AsFloat(x), AsFloat(y), AsFloat(z));
}

void SetTextureOffset3D(double u, double v) {
    if (runtime.engine3D) runtime.engine3D->SetTextureOffset(AsFloat(u), AsFloat(v));
}

void SetSphereMapping3D(double flag) {
    // Any nonzero flag gives 1, and so does NaN, because NaN != 0.0 is true.
    if (runtime.engine3D) runtime.engine3D->sphereMapping = flag != 0.0 ? 1 : 0;
}

double CountObjectTriangles(double object) {
    if (!runtime.engine3D) return 0;
    const ObjectSlot* slot = runtime.engine3D->Slot(TruncToInt32(object));
    if (slot == nullptr) return 0;
    // The count is summed in 64 bits, so several large surfaces cannot overflow it. Only frame 0
    // of each surface counts, and a surface without frames adds nothing.
    std::int64_t vertices = 0;
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s) {
        const MeshObjectX& surface = slot->surfaces[s];
        if (surface.frames.count > 0) vertices += surface.frames[0].triangles.count;
    }
    // The division by 3 comes after the sum over all surfaces.
    return static_cast<double>(vertices / 3);
}

void GetObjectTriangle(double object, double frame, double triangle, NumberArray& result) {
    // The result is sized before any early return, so the caller always gets a 3 x 9 array.
    result.Dimension(3, 9, 0, 0);
    if (!runtime.engine3D) return;
    const ObjectSlot* slot = runtime.engine3D->Slot(TruncToInt32(object));
    // Negative and NaN indices name no triangle.
    if (slot == nullptr || !(triangle >= 0)) return;
    // Triangles are numbered across the surfaces in order. With surfaces of 2 and 5 triangles,
    // triangle 4 skips the first surface (counted becomes 2), then 4 < 2 + 5 picks t = 2 in the
    // second.
    double counted = 0;
    const std::int32_t f = TruncToInt32(frame);
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s) {
        const MeshObjectX& surface = slot->surfaces[s];
        if (surface.frames.count == 0) continue;
        // A frame the surface does not have holds no triangles.
        if (f < 0 || f >= surface.frames.count) continue;
        const GrowArray<RenderVertex>& list = surface.frames[f].triangles;
        // Vertices past the last multiple of three are not part of any triangle.
        const std::int32_t n = list.count / 3;
        if (triangle < counted + n) {
            // Because triangle < counted + n, t lies in 0..n-1, so t * 3 + 2 stays inside the
            // list.
            const std::int32_t t = TruncToInt32(triangle - counted);
            for (int i = 0; i < 3; ++i) {
                const RenderVertex& r = list[t * 3 + i];
                const double values[9] = {r.position[0], r.position[1], r.position[2], r.u, r.v,
                                          static_cast<double>(r.colour), r.normal[0], r.normal[1], r.normal[2]};
                for (int k = 0; k < 9; ++k) result.At(i, k) = values[k];
            }
            return;
        }
        counted += n;
    }
}

}  // namespace corvane
