// Box, sphere, ray and cone queries against one frame of a surface or an object,
// with the query carried into the object's own coordinates through the current
// transform entry as for a rigid motion.
#include <cmath>

#include "gfx3d/collision.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/vector3.h"

namespace corvane {

namespace {

// Whether the frame exists and holds at least one triangle.
const MeshFrame* QueryFrame(const MeshObjectX& surface, std::uint32_t frame) {
    if (frame >= static_cast<std::uint32_t>(surface.frames.count)) return nullptr;
    const MeshFrame& f = surface.frames[static_cast<std::int32_t>(frame)];
    return f.triangles.count >= 3 ? &f : nullptr;
}

float SquaredDistance(const float a[3], const float b[3]) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Distance from a point to the one-sided cone {x : a >= 0, a^2 >= cos^2 |x - apex|^2}
// with a = axis . (x - apex), the cone that ConeHitsTriangle tests; 0 inside it.
double DistanceToCone(const float axis[3], const float apex[3], float cosine, const float point[3]) {
    const double c[3] = {double(point[0]) - apex[0], double(point[1]) - apex[1], double(point[2]) - apex[2]};
    const double along = axis[0] * c[0] + axis[1] * c[1] + axis[2] * c[2];
    const double squared = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    const double cosPhi = std::fmin(1.0, std::fabs(double(cosine)));
    const double sinPhi = std::sqrt(1.0 - cosPhi * cosPhi);
    if (along >= 0 && along * along >= cosPhi * cosPhi * squared) return 0;
    const double across = std::sqrt(std::fmax(0.0, squared - along * along));
    // In the plane of the axis and the point, the nearest place is on the cone's
    // boundary line when the point projects onto it beyond the apex, else the apex.
    if (along * cosPhi + across * sinPhi <= 0) return std::sqrt(squared);
    return across * cosPhi - along * sinPhi;
}

// The ray parameter along start -> start + dir where the ray meets the triangle, 0
// for no hit: RayTriangleParameter's answer, reached through the Moller-Trumbore
// order of work so that most misses leave before any division.
inline float RayParameterFast(const float* v0, const float* v1, const float* v2, const float start[3],
                              const float dir[3]) {
    const float e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const float e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    const float p[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2],
                        dir[0] * e2[1] - dir[1] * e2[0]};
    const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (det == 0) return 0;  // parallel to the plane, or no plane at all
    const float s[3] = {start[0] - v0[0], start[1] - v0[1], start[2] - v0[2]};
    const float uScaled = s[0] * p[0] + s[1] * p[1] + s[2] * p[2];
    if (det > 0 ? (uScaled < 0 || uScaled > det) : (uScaled > 0 || uScaled < det)) return 0;
    const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const float vScaled = dir[0] * q[0] + dir[1] * q[1] + dir[2] * q[2];
    if (det > 0 ? (vScaled < 0 || uScaled + vScaled > det) : (vScaled > 0 || uScaled + vScaled < det)) return 0;
    return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
}

// Whether the centre lies within the radius of the triangle's bounding box: a sphere
// that touches the triangle touches some point of it, which lies in that box.
inline bool BoxWithinReach(const float* v0, const float* v1, const float* v2, const float c[3], float radius) {
    for (int i = 0; i < 3; ++i) {
        // Plain comparisons rather than fmin and fmax: this runs for every triangle.
        const float a = v0[i] < v1[i] ? v0[i] : v1[i], b = v0[i] < v1[i] ? v1[i] : v0[i];
        const float lo = a < v2[i] ? a : v2[i], hi = b > v2[i] ? b : v2[i];
        if (c[i] < lo - radius || c[i] > hi + radius) return false;
    }
    return true;
}

// Whether the triangle's plane passes nearer than the radius to the centre: the
// first test of SphereHitsPolygon, without its square root and division.
inline bool PlaneWithinReach(const float* v0, const float* v1, const float* v2, const float c[3], float radius) {
    const float a[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    const float b[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float d = n[0] * (c[0] - v0[0]) + n[1] * (c[1] - v0[1]) + n[2] * (c[2] - v0[2]);
    const float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // A normal too short to normalise is used as it stands (nn then counts as 1).
    const float scale = static_cast<double>(nn) > 1e-7 ? nn : 1.0f;
    return d * d < radius * radius * scale;
}

// A world ray in query space, as for a rigid motion: `start` is the image of its origin,
// `along` the image of its direction made unit length where it is long (longer or
// shorter under a scaled transform).
void RayIntoQuerySpace(const float* m, float ox, float oy, float oz, float dx, float dy, float dz,
                       float start[3], float along[3]) {
    float direction[3] = {dx, dy, dz};
    corvane::NormaliseIfLong(direction);  // vector3.h's, not the V3 one of its unity batch
    const float origin[3] = {ox, oy, oz};
    const float end[3] = {ox + direction[0], oy + direction[1], oz + direction[2]};
    float stop[3];
    RigidInverseTransform(m, origin, start);
    RigidInverseTransform(m, end, stop);
    for (int i = 0; i < 3; ++i) along[i] = stop[i] - start[i];
}

// Keeps the nearest hit in front (> 0) and, apart, the nearest behind (< 0).
struct NearestHits {
    float front = 0;
    float behind = 0;
    void Add(float t) {
        if (t > 0 && (front == 0 || t < front)) front = t;
        if (t < 0 && (behind == 0 || t > behind)) behind = t;
    }
    float Answer() const { return front != 0 ? front : behind; }
};

}  // namespace

std::uint8_t Halcyon3D::BoxHitsSurface(const MeshObjectX& surface, std::uint32_t frame, const float centre[3],
                                       const float a[3], const float b[3], const float c[3]) {
    const MeshFrame* f = QueryFrame(surface, frame);
    if (f == nullptr) return 0;
    UpdateTransform();
    // Into object coordinates as for a rigid motion: a scale or shear in the transform
    // is not undone, and lengths (radii, half-axes as measured) are taken as given.
    const float* m = CurrentTransform().matrix;
    float q[3], axes[3][3];
    RigidInverseTransform(m, centre, q);
    const float* halves[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const float end[3] = {centre[0] + halves[k][0], centre[1] + halves[k][1], centre[2] + halves[k][2]};
        RigidInverseTransform(m, end, axes[k]);
        for (int i = 0; i < 3; ++i) axes[k][i] -= q[i];
    }
    const float diagonal[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
    const float reach =
        std::sqrt(diagonal[0] * diagonal[0] + diagonal[1] * diagonal[1] + diagonal[2] * diagonal[2]) + f->radius;
    if (SquaredDistance(q, f->centre) > reach * reach) return 0;
    const GrowArray<RenderVertex>& list = f->triangles;
    for (std::int32_t k = 0; k + 2 < list.count; k += 3)
        if (BoxOverlapsTriangle(q, axes[0], axes[1], axes[2], list[k].position, list[k + 1].position,
                                list[k + 2].position))
            return 1;
    return 0;
}

std::uint8_t Halcyon3D::SphereHitsSurface(const MeshObjectX& surface, std::uint32_t frame, float radius, float x,
                                          float y, float z) {
    const MeshFrame* f = QueryFrame(surface, frame);
    if (f == nullptr) return 0;
    UpdateTransform();
    const float* m = CurrentTransform().matrix;
    const float centre[3] = {x, y, z};
    float q[3];
    RigidInverseTransform(m, centre, q);
    const float reach = radius + f->radius;
    if (reach * reach < SquaredDistance(q, f->centre)) return 0;
    const GrowArray<RenderVertex>& list = f->triangles;
    if (SquaredDistance(q, list[0].position) <= radius * radius) return 1;
    for (std::int32_t k = 0; k + 2 < list.count; k += 3) {
        const float* v0 = list[k].position;
        const float* v1 = list[k + 1].position;
        const float* v2 = list[k + 2].position;
        if (!BoxWithinReach(v0, v1, v2, q, radius) || !PlaneWithinReach(v0, v1, v2, q, radius)) continue;
        float polygon[9];
        for (int v = 0; v < 3; ++v)
            for (int i = 0; i < 3; ++i) polygon[v * 3 + i] = list[k + v].position[i];
        if (SphereHitsPolygon(polygon, q, 3, radius)) return 1;
    }
    return 0;
}

float Halcyon3D::RayDistanceToSurface(const MeshObjectX& surface, std::uint32_t frame, float ox, float oy, float oz,
                                      float dx, float dy, float dz) {
    const MeshFrame* f = QueryFrame(surface, frame);
    if (f == nullptr) return 0;
    UpdateTransform();
    // Parameters along the ray are query-space distances under a rigid transform,
    // because the direction has unit length there.
    float start[3], along[3];
    RayIntoQuerySpace(CurrentTransform().matrix, ox, oy, oz, dx, dy, dz, start, along);
    NearestHits hits;
    const GrowArray<RenderVertex>& list = f->triangles;
    for (std::int32_t k = 0; k + 2 < list.count; k += 3) {
        const float t = RayParameterFast(list[k].position, list[k + 1].position, list[k + 2].position, start, along);
        if (t != 0) hits.Add(t);
    }
    return hits.Answer();
}

float Halcyon3D::SurfaceInCone(const MeshObjectX& surface, std::uint32_t frame, float ax, float ay, float az,
                               float dx, float dy, float dz, float halfAngle) {
    const MeshFrame* f = QueryFrame(surface, frame);
    if (f == nullptr) return 0;
    UpdateTransform();
    // The unit axis, longer or shorter under a scaled transform.
    float apex[3], axis[3];
    RayIntoQuerySpace(CurrentTransform().matrix, ax, ay, az, dx, dy, dz, apex, axis);
    const float cosine = std::cos(halfAngle * 0.017453292f);
    // The pre-test measures the frame's sphere against the very cone that the triangle
    // test uses: with an axis of length s that is the cone about the unit axis whose
    // cosine is cosine / s. (A test against the cone's radius at the sphere centre's
    // depth would drop spheres that reach the cone obliquely.)
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length > 0) {
        const float unit[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
        if (DistanceToCone(unit, apex, cosine / length, f->centre) > f->radius) return 0;
    }
    const GrowArray<RenderVertex>& list = f->triangles;
    for (std::int32_t k = 0; k + 2 < list.count; k += 3) {
        float triangle[9];
        for (int v = 0; v < 3; ++v)
            for (int i = 0; i < 3; ++i) triangle[v * 3 + i] = list[k + v].position[i];
        if (ConeHitsTriangle(axis, apex, cosine, triangle)) return 1.0f;
    }
    return 0;
}

std::uint8_t Halcyon3D::BoxHitsObject(std::int32_t object, std::uint32_t frame, const float centre[3],
                                      const float a[3], const float b[3], const float c[3]) {
    const ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return 0;
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s)
        if (BoxHitsSurface(slot->surfaces[s], frame, centre, a, b, c)) return 1;
    return 0;
}

std::uint8_t Halcyon3D::SphereHitsObject(std::int32_t object, std::uint32_t frame, float radius, float x, float y,
                                         float z) {
    const ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return 0;
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s)
        if (SphereHitsSurface(slot->surfaces[s], frame, radius, x, y, z)) return 1;
    return 0;
}

float Halcyon3D::RayDistanceToObject(std::int32_t object, std::uint32_t frame, float ox, float oy, float oz,
                                     float dx, float dy, float dz) {
    const ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return 0;
    NearestHits hits;
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s)
        hits.Add(RayDistanceToSurface(slot->surfaces[s], frame, ox, oy, oz, dx, dy, dz));
    return hits.Answer();
}

float Halcyon3D::ObjectInCone(std::int32_t object, std::uint32_t frame, float ax, float ay, float az, float dx,
                              float dy, float dz, float halfAngle) {
    const ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return 0;
    for (std::int32_t s = 0; s < slot->surfaces.count; ++s)
        if (SurfaceInCone(slot->surfaces[s], frame, ax, ay, az, dx, dy, dz, halfAngle) != 0) return 1.0f;
    return 0;
}

}  // namespace corvane
