// The 3D commands that ask about the scene (projection, collision) and draw debug
// shapes.
#include <cmath>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/screen_projection.h"
#include "gfx3d/vector3.h"

namespace corvane {

namespace {

// Below 1 becomes 1, above 512 becomes 512; not a number passes unchanged.
float ClampWidth(double v) {
    if (v < 1) return 1.0f;
    if (v > 512) return 512.0f;
    return AsFloat(v);
}

// Frames are numbers the engine compares unsigned: a negative one is out of range.
std::uint32_t FrameNumber(double frame) { return static_cast<std::uint32_t>(TruncToInt32(frame)); }

}  // namespace

// The projected point is copied out only when ProjectToScreen succeeds. On failure every output
// keeps what the caller put there, and a null output pointer is skipped.
void ProjectPoint3D(double x, double y, double z, double* sx, double* sy, double* sz) {
    float px = 0, py = 0, pz = 0;
    if (!ProjectToScreen(AsFloat(x), AsFloat(y), AsFloat(z), &px, &py, &pz)) return;
    if (sx) *sx = px;
    if (sy) *sy = py;
    if (sz) *sz = pz;
}

void UnprojectPoint3D(double sx, double sy, double sz, double* x, double* y, double* z) {
    // Without a renderer there is no height to mirror the row against, so the outputs are left
    // untouched.
    if (runtime.renderer == nullptr) return;
    // The row is mirrored across the renderer's height before unprojecting: with height 480, sy 0
    // becomes 479 and sy 479 becomes 0.
    const float windowY = static_cast<float>(runtime.renderer->height - 1) - AsFloat(sy);
    float px = 0, py = 0, pz = 0;
    if (!UnprojectFromScreen(AsFloat(sx), windowY, AsFloat(sz), &px, &py, &pz)) return;
    if (x) *x = px;
    if (y) *y = py;
    if (z) *z = pz;
}

// The engine's answer becomes 1 or 0. Only in a debug run is the tested sphere also drawn at once,
// in a wider line (5 against 1) and another colour when it hit.
double TestSphereCollision3D(double object, double frame, double radius, double x, double y, double z) {
    Halcyon3D* engine = runtime.engine3D;
    if (!engine) return 0;
    const std::uint8_t hit = engine->SphereHitsObject(TruncToInt32(object), FrameNumber(frame), AsFloat(radius), AsFloat(x),
                                                      AsFloat(y), AsFloat(z));
    if (runtime.debugRun) {
        const float centre[3] = {AsFloat(x), AsFloat(y), AsFloat(z)};
        engine->DrawDebugSphere(centre, AsFloat(radius), hit ? 0x0000FFu : 0x00FF00u, hit ? 5 : 1);
    }
    return hit ? 1.0 : 0.0;
}

double TestBoxCollision3D(double object, double frame, double x, double y, double z, double width, double height,
                          double depth) {
    Halcyon3D* engine = runtime.engine3D;
    if (!engine) return 0;
    // The box is its centre plus three half-extent vectors along x, z and y in that order: width
    // 10, height 4 and depth 6 give a = (5,0,0), b = (0,0,3), c = (0,2,0).
    const float centre[3] = {AsFloat(x), AsFloat(y), AsFloat(z)};
    const float a[3] = {AsFloat(width / 2), 0, 0};
    const float b[3] = {0, 0, AsFloat(depth / 2)};
    const float c[3] = {0, AsFloat(height / 2), 0};
    const std::uint8_t hit = engine->BoxHitsObject(TruncToInt32(object), FrameNumber(frame), centre, a, b, c);
    if (runtime.debugRun) engine->DrawDebugBox(centre, a, b, c, hit ? 0x0000FFu : 0x00FF00u, hit ? 5 : 1);
    return hit ? 1.0 : 0.0;
}

double MeasureRayCollision3D(double object, double frame, double x, double y, double z, double dx, double dy,
                             double dz) {
    Halcyon3D* engine = runtime.engine3D;
    if (!engine) return 0;
    const float d = engine->RayDistanceToObject(TruncToInt32(object), FrameNumber(frame), AsFloat(x), AsFloat(y), AsFloat(z), AsFloat(dx),
                                                AsFloat(dy), AsFloat(dz));
    if (runtime.debugRun) {
        float dir[3] = {AsFloat(dx), AsFloat(dy), AsFloat(dz)};
        NormaliseIfLong(dir);
        // The debug line runs the hit distance along the direction, or 1000 units when nothing was
        // hit. A negative distance puts the line's end on the far side of the ray's origin from
        // the direction.
        const float reach = d != 0 ? d : 1000.0f;
        const float from[3] = {AsFloat(x), AsFloat(y), AsFloat(z)};
        const float to[3] = {from[0] + dir[0] * reach, from[1] + dir[1] * reach, from[2] + dir[2] * reach};
        // Red is no hit here, the other way round from the sphere and the box.
        const std::uint32_t colour = d == 0 ? 0x0000FFu : (d > 0 ? 0x00FF00u : 0x00FFFFu);
        engine->DrawDebugLine(from, to, colour, d == 0 ? 1.0f : 5.0f);
    }
    return d;
}

void PutLine3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, double colour) {
    if (!runtime.engine3D) return;
    const float from[3] = {AsFloat(x1), AsFloat(y1), AsFloat(z1)}, to[3] = {AsFloat(x2), AsFloat(y2), AsFloat(z2)};
    // The colour keeps only the low 32 bits of the number and the width is clamped to 1..512, so a
    // width of 0 draws a 1-pixel line.
    runtime.engine3D->DrawDebugLine(from, to, TruncToUint32Low(colour), ClampWidth(width));
}

void PutPoint3D(double x, double y, double z, double size, double colour) {
    if (!runtime.engine3D) return;
    const float at[3] = {AsFloat(x), AsFloat(y), AsFloat(z)};
    runtime.engine3D->DrawDebugPoint(at, TruncToUint32Low(colour), ClampWidth(size));
}

void PutBillboard3D(double sprite, double x, double y, double z, double scale) {
    // The sprite number passes as a signed 16-bit value; outside that range it is -32768.
    const std::int32_t number = sprite > -32769.0 && sprite < 32768.0 ? TruncToInt32(sprite) : -32768;
    // Culling is set to mode -1 only for the billboard's draw and then to lastCullMode3D. Each of
    // these calls is skipped without an engine, while the billboard still draws if the renderer
    // exists.
    if (runtime.engine3D) runtime.engine3D->SetCullMode(-1);
    if (runtime.renderer) runtime.renderer->DrawBillboard(number, AsFloat(x), AsFloat(y), AsFloat(z), AsFloat(scale));
    if (runtime.engine3D) runtime.engine3D->SetCullMode(lastCullMode3D);
}

void PutText3D(const RuntimeString& text, double x, double y, double z, double size) {
    // The text is drawn in the runtime's current font at the given scene position and size;
    // without a renderer nothing happens.
    if (runtime.renderer)
        runtime.renderer->PrintText3D(runtime.currentFont, text.CStr(), AsFloat(x), AsFloat(y), AsFloat(z), AsFloat(size));
}

void PutAxes3D(double x, double y, double z) {
    if (runtime.engine3D) runtime.engine3D->DrawAxes(AsFloat(x), AsFloat(y), AsFloat(z));
}

}  // namespace corvane
