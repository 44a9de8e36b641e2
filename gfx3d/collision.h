// Plane, polygon, sphere, box, ray and cone routines behind the engine's collision
// and picking queries. A vector is three floats by address; a vertex list is
// consecutive vectors. All arithmetic is single precision.
#pragma once

#include <cstdint>

namespace corvane {

// Separating-axis test of the box centre + s a + t b + u c (s, t, u in -1..1) and a
// triangle; touching counts as overlap.
std::uint8_t BoxOverlapsTriangle(const float centre[3], const float a[3], const float b[3], const float c[3],
                                 const float p0[3], const float p1[3], const float p2[3]);
// Whether a sphere touches a convex polygon (its plane cut, then inside or near an edge).
std::uint8_t SphereHitsPolygon(const float* vertices, const float centre[3], std::int32_t count, float radius);
// Whether some edge of the polygon comes closer than the radius to the centre.
std::uint8_t SphereTouchesEdges(const float centre[3], const float* vertices, std::int32_t count, float radius);
// Whether a point in the polygon's plane lies inside it (the angles round it sum to a turn).
std::uint8_t PointInPolygon(const float point[3], const float* vertices, std::int32_t count);
// Whether the segment (two consecutive vectors) crosses the polygon.
std::uint8_t SegmentHitsPolygon(const float* vertices, const float* segment, std::int32_t count);
// Where the line through the segment meets the plane N.x + D = 0 (the segment's start
// when the line runs parallel to it).
void IntersectLinePlane(float out[3], const float normal[3], const float* segment, float planeDistance);
// 0 behind the plane, 1 cutting it, 2 in front; the signed distance goes to `distance`.
std::int32_t ClassifySphere(const float centre[3], const float normal[3], const float pointOnPlane[3],
                            float radius, float* distance);
// The parameter along start -> end where the line meets the triangle (three
// consecutive vectors); 0 for no hit. Negative parameters lie behind the start.
float RayTriangleParameter(const float* triangle, const float start[3], const float end[3]);
// Whether the one-sided cone (unit axis, apex, cosine of the half-angle) reaches the
// triangle (three consecutive vectors).
std::uint8_t ConeHitsTriangle(const float axis[3], const float apex[3], float cosine, const float* triangle);

}  // namespace corvane
