/*
 * Geometric overlap and intersection tests for 3D collision: box against triangle, sphere against
 * polygon or plane, segment and ray against polygon or triangle, and cone against triangle. Each
 * entry point copies its float[3] arguments into the local V3 value type and keeps no shared
 * state. Polygons are flat arrays of x, y, z triples whose last edge wraps back to vertex 0, and
 * their plane comes from the first three vertices only. SphereHitsPolygon builds on PointInPolygon
 * and SphereTouchesEdges, and SegmentHitsPolygon on IntersectLinePlane and PointInPolygon.
 */
#include "gfx3d/collision.h"

#include <cmath>

#include "gfx3d/vector3.h"

namespace corvane {

namespace {

struct V3 {
    float x, y, z;
};

V3 Load(const float* p) { return {p[0], p[1], p[2]}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Bridges V3 to the array form declared in vector3.h.
V3 NormaliseIfLong(V3 v) {
    float a[3] = {v.x, v.y, v.z};
    corvane::NormaliseIfLong(a);
    return Load(a);
}

// The plane of a polygon's first three vertices: unit normal where it can be had.
V3 PolygonNormal(const float* vertices) {
    const V3 v0 = Load(vertices), v1 = Load(vertices + 3), v2 = Load(vertices + 6);
    // The edges are crossed as (v2 - v0) x (v1 - v0): for (0,0,0), (1,0,0), (0,1,0) this gives
    // (0,0,-1), so the normal points away from a viewer who sees the vertices counter-clockwise.
    return NormaliseIfLong(Cross(v2 - v0, v1 - v0));
}

}  // namespace

// Separating-axis test that takes A, B and C as the box's half-axis vectors, since the box's
// projected half-width on an axis L is |A.L| + |B.L| + |C.L|; 1 unless some axis separates the two
// intervals.
std::uint8_t BoxOverlapsTriangle(const float centre[3], const float a[3], const float b[3], const float c[3],
                                 const float p0[3], const float p1[3], const float p2[3]) {
    const V3 k = Load(centre), A = Load(a), B = Load(b), C = Load(c);
    const V3 P0 = Load(p0), P1 = Load(p1), P2 = Load(p2);
    const V3 e0 = P1 - P0, e1 = P2 - P1, e2 = P0 - P2;
    // The three box axes, the triangle's normal, and each box axis crossed with each triangle
    // edge. A parallel pair gives a zero axis, where every projection is 0 and nothing can be
    // separated.
    const V3 axes[13] = {A,
                         B,
                         C,
                         Cross(e0, e1),
                         Cross(A, e0),
                         Cross(A, e1),
                         Cross(A, e2),
                         Cross(B, e0),
                         Cross(B, e1),
                         Cross(B, e2),
                         Cross(C, e0),
                         Cross(C, e1),
                         Cross(C, e2)};
    for (const V3& L : axes) {
        const float rho = std::fabs(Dot(A, L)) + std::fabs(Dot(B, L)) + std::fabs(Dot(C, L));
        const float mid = Dot(k, L);
        const float q0 = Dot(P0, L), q1 = Dot(P1, L), q2 = Dot(P2, L);
        const float hi = std::fmax(q0, std::fmax(q1, q2));
        const float lo = std::fmin(q0, std::fmin(q1, q2));
        // Separated when the triangle's interval [lo, hi] lies wholly outside the box's interval
        // [mid - rho, mid + rho].
        if (hi < mid - rho || lo > mid + rho) return 0;
    }
    return 1;
}

// Angle-sum test: the angles the edges subtend at the point add up to 2π when the point lies
// inside the polygon and in its plane; count 0 gives 0.
std::uint8_t PointInPolygon(const float point[3], const float* vertices, std::int32_t count) {
    const V3 p = Load(point);
    float sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const V3 a = Load(vertices + 3 * i) - p;
        const V3 b = Load(vertices + 3 * ((i + 1) % count)) - p;
        const float aa = Dot(a, a), bb = Dot(b, b);
        // A vertex within about 3.2e-4 of the point (squared length 1e-7) gets length 0, and then
        // both edges that meet at it add nothing to the sum.
        const float la = static_cast<double>(aa) > 1e-7 ? std::sqrt(aa) : 0.0f;
        const float lb = static_cast<double>(bb) > 1e-7 ? std::sqrt(bb) : 0.0f;
        if (static_cast<double>(la * lb) <= 1e-8) continue;
        // Not clamped: a cosine rounded past +-1 gives NaN and the point counts as outside.
        sum += std::acos(Dot(a, b) / (la * lb));
    }
    // The threshold is 99% of 2π (6.2831853 x 0.99), leaving room for rounding.
    return sum >= 6.2203536f ? 1 : 0;
}

// For each edge, t projects the centre onto the edge's direction and is clamped to the ends a and
// b; contact needs a distance strictly below radius.
std::uint8_t SphereTouchesEdges(const float centre[3], const float* vertices, std::int32_t count, float radius) {
    const V3 c = Load(centre);
    for (std::int32_t i = 0; i < count; ++i) {
        const V3 a = Load(vertices + 3 * i);
        const V3 b = Load(vertices + 3 * ((i + 1) % count));
        const V3 edge = b - a;
        const V3 u = NormaliseIfLong(edge);
        const float length = std::sqrt(Dot(edge, edge));
        const float t = Dot(c - a, u);
        V3 closest;
        if (static_cast<double>(length) < 1e-8 || t <= 0) closest = a;
        else if (t >= length) closest = b;
        else closest = a + u * t;
        const V3 d = c - closest;
        if (std::sqrt(Dot(d, d)) < radius) return 1;
    }
    return 0;
}

std::uint8_t SphereHitsPolygon(const float* vertices, const float centre[3], std::int32_t count, float radius) {
    const V3 n = PolygonNormal(vertices);
    const V3 c = Load(centre);
    // Signed distance of the centre from the polygon's plane; with radius 1 and the centre 0.5
    // above the plane, d is 0.5 and q = c - n·d drops the centre onto the plane.
    const float d = Dot(n, c) - Dot(n, Load(vertices));
    if (std::fabs(d) >= radius) return 0;
    const V3 q = c - n * d;
    const float projected[3] = {q.x, q.y, q.z};
    // A centre over the face is a hit; otherwise only an edge within radius can touch.
    if (PointInPolygon(projected, vertices, count)) return 1;
    return SphereTouchesEdges(centre, vertices, count, radius);
}

std::int32_t ClassifySphere(const float centre[3], const float normal[3], const float pointOnPlane[3],
                            float radius, float* distance) {
    const V3 n = Load(normal);
    // A true distance only when normal has unit length.
    const float d = Dot(n, Load(centre)) - Dot(n, Load(pointOnPlane));
    if (distance != nullptr) *distance = d;
    // 1 when straddling (|d| < radius), 2 only when d exceeds radius on the normal's side, 0
    // otherwise.
    if (std::fabs(d) < radius) return 1;
    return d > radius ? 2 : 0;
}

void IntersectLinePlane(float out[3], const float normal[3], const float* segment, float planeDistance) {
    const V3 n = Load(normal), p0 = Load(segment), p1 = Load(segment + 3);
    const V3 u = NormaliseIfLong(p1 - p0);
    const float along = Dot(n, u);
    V3 x = p0;
    // The plane is n.x + planeDistance = 0; the crossing lies at -(n.p0 + planeDistance) / (n.u)
    // along the unit direction, not limited to the segment, and a direction parallel to the plane
    // leaves out at p0.
    if (along != 0) x = p0 + u * (-(Dot(n, p0) + planeDistance) / along);
    out[0] = x.x;
    out[1] = x.y;
    out[2] = x.z;
}

std::uint8_t SegmentHitsPolygon(const float* vertices, const float* segment, std::int32_t count) {
    const V3 n = PolygonNormal(vertices);
    const float planeDistance = -Dot(n, Load(vertices));
    const float side0 = Dot(n, Load(segment)) + planeDistance;
    const float side1 = Dot(n, Load(segment + 3)) + planeDistance;
    // The ends must lie strictly on opposite sides; an end on the plane gives a product of 0 and
    // no hit.
    if (side1 * side0 >= 0) return 0;
    const float normal[3] = {n.x, n.y, n.z};
    float crossing[3];
    IntersectLinePlane(crossing, normal, segment, planeDistance);
    return PointInPolygon(crossing, vertices, count);
}

// Returns r along start to end (0 at start, 1 at end, not limited to [0, 1]) where the line meets
// the triangle; a miss, a degenerate triangle or a line parallel to the plane also give 0.
float RayTriangleParameter(const float* triangle, const float start[3], const float end[3]) {
    const V3 v0 = Load(triangle), v1 = Load(triangle + 3), v2 = Load(triangle + 6);
    const V3 s = Load(start);
    const V3 u = v1 - v0, w = v2 - v0;
    const V3 n = Cross(u, w);
    if (n.x == 0 && n.y == 0 && n.z == 0) return 0;
    const V3 dir = Load(end) - s;
    const float den = Dot(n, dir);
    if (den == 0) return 0;
    const float r = -Dot(n, s - v0) / den;
    const V3 q = (s + dir * r) - v0;
    const float uu = Dot(u, u), uv = Dot(u, w), ww = Dot(w, w), qu = Dot(q, u), qw = Dot(q, w);
    // Worked: triangle (0,0,0), (1,0,0), (0,1,0), start (0.25,0.25,1), end (0.25,0.25,-1) give r =
    // 0.5, q = (0.25,0.25,0), D = -1 and weights sp = tp = 0.25 on u and w, so 0.5 is returned.
    const float D = uv * uv - uu * ww;
    const float sp = (uv * qw - ww * qu) / D;
    const float tp = (uv * qu - uu * qw) / D;
    // Written so that a NaN parameter (a sliver triangle) is no hit either.
    if (!(sp >= 0 && sp <= 1 && tp >= 0 && sp + tp <= 1)) return 0;
    return r;
}

// A point X is inside the one-sided cone when a = axis.(X - apex) >= 0 and a² >= cosine²·|X -
// apex|²; the vertices are tried first, then the edges, then the face.
std::uint8_t ConeHitsTriangle(const float axis[3], const float apex[3], float cosine, const float* triangle) {
    const V3 A = Load(axis), V = Load(apex);
    const float c2 = cosine * cosine;
    V3 P[3], D[3];
    float a[3];
    bool marked[3] = {false, false, false};
    bool anyMarked = false;
    for (int i = 0; i < 3; ++i) {
        P[i] = Load(triangle + 3 * i);
        D[i] = P[i] - V;
        a[i] = Dot(A, D[i]);
        if (a[i] >= 0) {
            if (a[i] * a[i] - c2 * Dot(D[i], D[i]) >= 0) return 1;
            // Marked: the vertex lies on the axis's side of the plane through the apex; a triangle
            // with none lies wholly behind it.
            marked[i] = anyMarked = true;
        }
    }
    if (!anyMarked) return 0;
    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& e : edges) {
        const int b = e[0], f = e[1];
        if (!marked[b] && !marked[f]) continue;
        const V3 E = P[f] - P[b];
        const float aE = a[f] - a[b];
        // Along an edge X = P[b] + tE the inside measure is quad·t² + 2·lin·t + kb; with quad >= 0
        // its maximum falls at an end, already tried, so the edge is skipped.
        const float quad = aE * aE - c2 * Dot(E, E);
        if (!(quad < 0)) continue;
        const float lin = aE * a[b] - c2 * Dot(E, D[b]);
        const float kb = a[b] * a[b] - c2 * Dot(D[b], D[b]);
        bool goOn;
        // The maximum at t* = -lin / quad must lie on the edge: both ends marked ask 0 <= t* <= 1,
        // only b marked asks t* >= 0, only f marked asks t* <= 1, and one marked end also asks
        // a(t*) >= 0, written as quad·a[b] <= lin·aE.
        if (marked[b] && marked[f]) goOn = lin >= 0 && lin <= -quad;
        else if (marked[b]) goOn = lin >= 0 && quad * a[b] <= lin * aE;
        else goOn = lin <= -quad && quad * a[b] <= lin * aE;
        // The maximum kb - lin²/quad is not negative, multiplied through by the negative quad.
        if (goOn && kb * quad <= lin * lin) return 1;
    }
    const V3 E0 = P[1] - P[0], E1 = P[2] - P[0];
    const V3 N = Cross(E0, E1);
    const float nA = Dot(N, A), nD = Dot(N, D[0]);
    // U is nA times the vector from P[0] to the axis's crossing of the plane, so w1 = nA·α·nn and
    // w0 = -nA·β·nn for the crossing's weights α on E0 and β on E1.
    const V3 U = A * nD - D[0] * nA;
    const V3 W = Cross(N, U);
    const float w0 = Dot(W, E0), w1 = Dot(W, E1), nn = Dot(N, N);
    // The axis must cross the face at or beyond the apex (nD / nA >= 0): a crossing
    // behind it lies outside the one-sided cone.
    if ((nD < 0 && nA > 0) || (nD > 0 && nA < 0)) return 0;
    // Inside the triangle means α >= 0, β >= 0 and α + β <= 1; the inequalities flip when nA is
    // negative.
    if (nA >= 0) {
        if (w0 <= 0 && w1 >= 0 && w1 - w0 <= nA * nn) return 1;
    } else {
        if (w0 >= 0 && w1 <= 0 && nA * nn <= w1 - w0) return 1;
    }
    return 0;
}

}  // namespace corvane
