// Collision and picking, checked against an independent double-precision geometry
// written here: box by clipping the triangle to the box, sphere by the closest point
// on the triangle, ray by Moller-Trumbore, cone by vertices, edge roots and the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gfx3d/collision.h"
#include "gfx3d/halcyon3d.h"
#include "tests/gfx3d/engine_fixture.h"

using namespace corvane;
using gfx3d_test::EngineTest;

namespace {

struct D3 {
    double x = 0, y = 0, z = 0;
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(D3 a) { return std::sqrt(Dot(a, a)); }
D3 Unit(D3 a) { return a * (1.0 / Length(a)); }
D3 FromF(const float* p) { return {p[0], p[1], p[2]}; }

struct Tri {
    D3 p[3];
};

// Nearest point of a triangle to q (the Voronoi-region walk).
D3 ClosestOnTriangle(D3 q, const Tri& t) {
    const D3 a = t.p[0], b = t.p[1], c = t.p[2];
    const D3 ab = b - a, ac = c - a, ap = q - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const D3 bp = q - b;
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const D3 cp = q - c;
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denom = 1.0 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

double DistanceToTriangle(D3 q, const Tri& t) { return Length(q - ClosestOnTriangle(q, t)); }

// Whether the triangle keeps any area inside the box (axes perpendicular), found by
// clipping it to the box's six faces in the box's own coordinates.
bool BoxTouchesTriangle(D3 centre, const D3 axes[3], const Tri& t, double grow) {
    std::vector<D3> poly;
    for (const D3& p : t.p) {
        const D3 d = p - centre;
        poly.push_back({Dot(d, axes[0]) / Dot(axes[0], axes[0]), Dot(d, axes[1]) / Dot(axes[1], axes[1]),
                        Dot(d, axes[2]) / Dot(axes[2], axes[2])});
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (double side : {1.0, -1.0}) {
            auto inside = [&](const D3& p) {
                const double v = axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
                return side * v <= grow;
            };
            auto value = [&](const D3& p) { return (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) * side - grow; };
            std::vector<D3> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const D3 a = poly[i], b = poly[(i + 1) % poly.size()];
                if (inside(a)) out.push_back(a);
                if (inside(a) != inside(b)) {
                    const double va = value(a), vb = value(b);
                    out.push_back(a + (b - a) * (va / (va - vb)));
                }
            }
            poly = out;
            if (poly.empty()) return false;
        }
    }
    return true;
}

// Ray parameter of a hit (Moller-Trumbore); `margin` is the smallest barycentric.
bool RayHit(D3 origin, D3 dir, const Tri& t, double& param, double& margin) {
    const D3 e1 = t.p[1] - t.p[0], e2 = t.p[2] - t.p[0];
    const D3 p = Cross(dir, e2);
    const double det = Dot(e1, p);
    if (std::fabs(det) < 1e-12) return false;
    const D3 s = origin - t.p[0];
    const double u = Dot(s, p) / det;
    const D3 q = Cross(s, e1);
    const double v = Dot(dir, q) / det;
    margin = std::fmin(u, std::fmin(v, 1 - u - v));
    if (margin < 0) return false;
    param = Dot(e2, q) / det;
    return true;
}

// Whether the one-sided cone reaches the triangle: a vertex inside, an edge that
// enters it (roots of the quadratic along the edge), or the axis through the face.
bool ConeTouches(D3 apex, D3 axis, double halfAngle, const Tri& t) {
    const double c2 = std::cos(halfAngle) * std::cos(halfAngle);
    auto inside = [&](D3 x) {
        const D3 d = x - apex;
        const double a = Dot(axis, d);
        return a >= 0 && a * a >= c2 * Dot(d, d);
    };
    for (const D3& p : t.p)
        if (inside(p)) return true;
    for (int i = 0; i < 3; ++i) {
        const D3 b = t.p[i], e = t.p[(i + 1) % 3] - b, d = b - apex;
        // g(s) = (A.(d + s e))^2 - c2 |d + s e|^2 = qa s^2 + qb s + qc
        const double ae = Dot(axis, e), ad = Dot(axis, d);
        const double qa = ae * ae - c2 * Dot(e, e), qb = 2 * (ae * ad - c2 * Dot(e, d)),
                     qc = ad * ad - c2 * Dot(d, d);
        std::vector<double> roots;
        if (std::fabs(qa) < 1e-15) {
            if (std::fabs(qb) > 1e-15) roots.push_back(-qc / qb);
        } else {
            const double disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
                roots.push_back((-qb - std::sqrt(disc)) / (2 * qa));
                roots.push_back((-qb + std::sqrt(disc)) / (2 * qa));
            }
        }
        for (double s : roots)
            if (s >= 0 && s <= 1 && Dot(axis, d + e * s) >= 0) return true;
    }
    double param = 0, margin = 0;
    return RayHit(apex, axis, t, param, margin) && param >= 0;
}

D3 RandomPoint(std::mt19937& rng, double spread) {
    std::uniform_real_distribution<double> d(-spread, spread);
    return {d(rng), d(rng), d(rng)};
}

// A triangle that is not a sliver: all angles comfortably open.
Tri RandomTriangle(std::mt19937& rng, D3 around, double size) {
    for (;;) {
        Tri t{{around + RandomPoint(rng, size), around + RandomPoint(rng, size), around + RandomPoint(rng, size)}};
        const double area = Length(Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
        const double longest = std::fmax(Length(t.p[1] - t.p[0]),
                                         std::fmax(Length(t.p[2] - t.p[1]), Length(t.p[0] - t.p[2])));
        if (area > 0.2 * longest * longest) return t;
    }
}

void Store(const D3& d, float out[3]) {
    out[0] = static_cast<float>(d.x);
    out[1] = static_cast<float>(d.y);
    out[2] = static_cast<float>(d.z);
}

// Triangles rounded to floats, so that both sides test the very same numbers.
Tri Rounded(const Tri& t) {
    Tri r;
    for (int i = 0; i < 3; ++i) {
        float f[3];
        Store(t.p[i], f);
        r.p[i] = FromF(f);
    }
    return r;
}

struct Tally {
    int compared = 0, hits = 0;
    void Count(bool hit) {
        ++compared;
        hits += hit ? 1 : 0;
    }
    // Enough unambiguous cases, with both answers well represented.
    void Expect(int cases) const {
        EXPECT_GT(compared, cases * 7 / 10);
        EXPECT_GT(hits, compared / 10);
        EXPECT_LT(hits, compared * 9 / 10);
    }
};

TEST(CollisionRoutines, BoxTriangleOverlapMatchesClipping) {
    std::mt19937 rng(11);
    Tally tally;
    const int cases = 3000;
    for (int n = 0; n < cases; ++n) {
        const Tri t = Rounded(RandomTriangle(rng, {0, 0, 0}, 2.0));
        const D3 centre = RandomPoint(rng, 2.5);
        // Perpendicular half-axes of random lengths in a random orientation.
        const D3 u = Unit(RandomPoint(rng, 1.0));
        const D3 v = Unit(Cross(u, RandomPoint(rng, 1.0)));
        const D3 w = Cross(u, v);
        std::uniform_real_distribution<double> len(0.1, 1.2);
        float fa[3], fb[3], fc[3], fk[3], p0[3], p1[3], p2[3];
        Store(u * len(rng), fa);
        Store(v * len(rng), fb);
        Store(w * len(rng), fc);
        Store(centre, fk);
        Store(t.p[0], p0);
        Store(t.p[1], p1);
        Store(t.p[2], p2);
        const D3 axes[3] = {FromF(fa), FromF(fb), FromF(fc)};
        const bool grown = BoxTouchesTriangle(FromF(fk), axes, t, 1.0 + 1e-4);
        const bool shrunk = BoxTouchesTriangle(FromF(fk), axes, t, 1.0 - 1e-4);
        if (grown != shrunk) continue;  // too near touching to call
        EXPECT_EQ(BoxOverlapsTriangle(fk, fa, fb, fc, p0, p1, p2), grown ? 1 : 0) << "case " << n;
        tally.Count(grown);
    }
    tally.Expect(cases);
}

TEST(CollisionRoutines, SphereTriangleMatchesClosestPoint) {
    std::mt19937 rng(12);
    Tally tally;
    const int cases = 3000;
    for (int n = 0; n < cases; ++n) {
        const Tri t = Rounded(RandomTriangle(rng, {0, 0, 0}, 2.0));
        float polygon[9], centre[3];
        for (int i = 0; i < 3; ++i) Store(t.p[i], polygon + 3 * i);
        Store(RandomPoint(rng, 2.5), centre);
        const float radius = std::uniform_real_distribution<float>(0.3f, 2.0f)(rng);
        const double distance = DistanceToTriangle(FromF(centre), t);
        if (std::fabs(distance - radius) < 1e-4) continue;
        const bool hit = distance < radius;
        EXPECT_EQ(SphereHitsPolygon(polygon, centre, 3, radius), hit ? 1 : 0) << "case " << n;
        tally.Count(hit);
    }
    tally.Expect(cases);
}

TEST(CollisionRoutines, RayTriangleParameterMatchesMollerTrumbore) {
    std::mt19937 rng(13);
    Tally tally;
    const int cases = 3000;
    for (int n = 0; n < cases; ++n) {
        const Tri t = Rounded(RandomTriangle(rng, {0, 0, 0}, 2.0));
        float triangle[9], start[3], end[3];
        for (int i = 0; i < 3; ++i) Store(t.p[i], triangle + 3 * i);
        Store(RandomPoint(rng, 4.0), start);
        // Aim near the triangle so that about half the rays hit.
        const D3 aim = (t.p[0] + t.p[1] + t.p[2]) * (1.0 / 3) + RandomPoint(rng, 1.5);
        Store(FromF(start) + Unit(aim - FromF(start)) * 0.7, end);
        const D3 dir = FromF(end) - FromF(start);
        double param = 0, margin = 0;
        const bool hit = RayHit(FromF(start), dir, t, param, margin);
        if (std::fabs(margin) < 1e-4) continue;
        const float answer = RayTriangleParameter(triangle, start, end);
        if (hit) EXPECT_NEAR(answer, param, 1e-3 * (1 + std::fabs(param))) << "case " << n;
        else EXPECT_EQ(answer, 0.0f) << "case " << n;
        tally.Count(hit);
    }
    tally.Expect(cases);
}

TEST(CollisionRoutines, ConeTriangleMatchesExactSets) {
    std::mt19937 rng(14);
    Tally tally;
    const int cases = 4000;
    for (int n = 0; n < cases; ++n) {
        const Tri t = Rounded(RandomTriangle(rng, {0, 0, 0}, 2.0));
        float triangle[9], apex[3], axis[3];
        for (int i = 0; i < 3; ++i) Store(t.p[i], triangle + 3 * i);
        Store(RandomPoint(rng, 4.0), apex);
        Store(Unit(RandomPoint(rng, 1.0)), axis);
        const double angle = std::uniform_real_distribution<double>(0.05, 1.5)(rng);
        const bool wide = ConeTouches(FromF(apex), FromF(axis), angle + 1e-4, t);
        const bool narrow = ConeTouches(FromF(apex), FromF(axis), angle - 1e-4, t);
        if (wide != narrow) continue;
        const float cosine = static_cast<float>(std::cos(angle));
        EXPECT_EQ(ConeHitsTriangle(axis, apex, cosine, triangle), wide ? 1 : 0) << "case " << n;
        tally.Count(wide);
    }
    tally.Expect(cases);
}

TEST(CollisionRoutines, PolygonAndPlaneEdgeCases) {
    const float square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float corner[3] = {1, 0, 0}, middle[3] = {0.5f, 0.5f, 0}, outside[3] = {1.5f, 0.5f, 0};
    EXPECT_EQ(PointInPolygon(corner, square, 4), 0);  // the two edges at a vertex give angle 0
    EXPECT_EQ(PointInPolygon(middle, square, 4), 1);
    EXPECT_EQ(PointInPolygon(outside, square, 4), 0);

    const float normal[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    float distance = 0;
    const float above[3] = {0, 0, 2}, below[3] = {0, 0, -2}, cutting[3] = {0, 0, 0.5f};
    EXPECT_EQ(ClassifySphere(above, normal, origin, 2.0f, &distance), 0);  // exactly +radius
    EXPECT_EQ(distance, 2.0f);
    EXPECT_EQ(ClassifySphere(above, normal, origin, 1.0f, &distance), 2);
    EXPECT_EQ(ClassifySphere(below, normal, origin, 1.0f, &distance), 0);
    EXPECT_EQ(ClassifySphere(cutting, normal, origin, 1.0f, &distance), 1);

    const float through[6] = {0.5f, 0.5f, 1, 0.5f, 0.5f, -1}, beside[6] = {2, 2, 1, 2, 2, -1},
                short_[6] = {0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(SegmentHitsPolygon(square, through, 4), 1);
    EXPECT_EQ(SegmentHitsPolygon(square, beside, 4), 0);
    EXPECT_EQ(SegmentHitsPolygon(square, short_, 4), 0);

    // The plane z + 1 = 0 (normal (0, 0, 1), distance 1); a parallel line gives its start.
    float hit[3];
    const float down[6] = {3, 4, 5, 3, 4, 2}, flat[6] = {3, 4, 5, 6, 4, 5};
    IntersectLinePlane(hit, normal, down, 1.0f);
    EXPECT_FLOAT_EQ(hit[0], 3);
    EXPECT_FLOAT_EQ(hit[1], 4);
    EXPECT_FLOAT_EQ(hit[2], -1);
    IntersectLinePlane(hit, normal, flat, 1.0f);
    EXPECT_FLOAT_EQ(hit[2], 5);
}

// Surfaces filled straight from triangle lists, with bounds as the engine computes them.
class CollisionTest : public EngineTest {
protected:
    MeshObjectX& AddSurface(int object, const std::vector<Tri>& triangles, int frames = 1) {
        ObjectSlot& slot = *engine->Slot(object);
        slot.surfaces.Reserve(slot.surfaces.count + 1);
        MeshObjectX& s = slot.surfaces[slot.surfaces.count++];
        for (int f = 0; f < frames; ++f) s.frames.Append(MeshFrame());
        Refill(s, triangles);
        return s;
    }
    // Every frame holds these triangles again (the blocks are kept).
    static void Refill(MeshObjectX& s, const std::vector<Tri>& triangles) {
        for (int f = 0; f < s.frames.count; ++f) {
            s.frames[f].triangles.count = 0;
            for (const Tri& t : triangles)
                for (const D3& p : t.p) {
                    RenderVertex v;
                    Store(p, v.position);
                    s.frames[f].triangles.Append(v);
                }
        }
        s.ComputeBounds();
    }
};

// The rigid transform SetPosition and AddRotation make, built here in double.
struct Placement {
    D3 position, axis{0, 0, 1};
    double angle = 0;
    D3 Apply(D3 p) const {
        const D3 k = Unit(axis);
        const double a = angle * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
        p = p * c + Cross(k, p) * s + k * (Dot(k, p) * (1 - c));
        return p + position;
    }
    void Install(Halcyon3D& e) const {
        e.SetPosition(float(position.x), float(position.y), float(position.z));
        e.AddRotation(float(angle), float(axis.x), float(axis.y), float(axis.z));
    }
};

Placement RandomPlacement(std::mt19937& rng) {
    Placement p;
    p.position = RandomPoint(rng, 3.0);
    p.axis = Unit(RandomPoint(rng, 1.0));
    p.angle = std::uniform_real_distribution<double>(-180, 180)(rng);
    return p;
}

std::vector<Tri> WorldTriangles(const MeshObjectX& s, const Placement& p) {
    std::vector<Tri> out;
    const GrowArray<RenderVertex>& list = s.frames[0].triangles;
    for (int k = 0; k + 2 < list.count; k += 3)
        out.push_back({{p.Apply(FromF(list[k].position)), p.Apply(FromF(list[k + 1].position)),
                        p.Apply(FromF(list[k + 2].position))}});
    return out;
}

std::vector<Tri> RandomMesh(std::mt19937& rng, int count) {
    std::vector<Tri> mesh;
    for (int i = 0; i < count; ++i) mesh.push_back(RandomTriangle(rng, RandomPoint(rng, 1.5), 0.6));
    return mesh;
}

TEST_F(CollisionTest, QueriesUnderTransformsMatchTheWorldGeometry) {
    std::mt19937 rng(21);
    Tally spheres, boxes, rays;
    const int cases = 600;
    MeshObjectX& s = AddSurface(1, {});
    for (int n = 0; n < cases; ++n) {
        engine->ResetTransformStack();
        Refill(s, RandomMesh(rng, 8));
        const Placement place = RandomPlacement(rng);
        place.Install(*engine);
        const std::vector<Tri> world = WorldTriangles(s, place);
        const D3 near = place.position + RandomPoint(rng, 2.5);
        const double tolerance = 1e-3;

        // Sphere.
        const double radius = std::uniform_real_distribution<double>(0.2, 1.5)(rng);
        double nearest = 1e9;
        for (const Tri& t : world) nearest = std::fmin(nearest, DistanceToTriangle(near, t));
        if (std::fabs(nearest - radius) > tolerance) {
            const bool hit = nearest < radius;
            EXPECT_EQ(engine->SphereHitsObject(1, 0, float(radius), float(near.x), float(near.y), float(near.z)),
                      hit ? 1 : 0)
                << "sphere case " << n;
            spheres.Count(hit);
        }

        // Box (perpendicular half-axes).
        const D3 u = Unit(RandomPoint(rng, 1.0)), v = Unit(Cross(u, RandomPoint(rng, 1.0))), w = Cross(u, v);
        std::uniform_real_distribution<double> len(0.1, 1.0);
        const D3 axes[3] = {u * len(rng), v * len(rng), w * len(rng)};
        bool grown = false, shrunk = false;
        for (const Tri& t : world) {
            grown = grown || BoxTouchesTriangle(near, axes, t, 1.0 + tolerance);
            shrunk = shrunk || BoxTouchesTriangle(near, axes, t, 1.0 - tolerance);
        }
        if (grown == shrunk) {
            float k[3], a[3], b[3], c[3];
            Store(near, k);
            Store(axes[0], a);
            Store(axes[1], b);
            Store(axes[2], c);
            EXPECT_EQ(engine->BoxHitsObject(1, 0, k, a, b, c), grown ? 1 : 0) << "box case " << n;
            boxes.Count(grown);
        }

        // Ray: the nearest hit in front, else the nearest behind, else 0.
        const Tri& aim = world[n % world.size()];
        const D3 dir = Unit((aim.p[0] + aim.p[1] + aim.p[2]) * (1.0 / 3) + RandomPoint(rng, 0.3) - near);
        double front = 0, behind = 0;
        bool ambiguous = false;
        for (const Tri& t : world) {
            double param = 0, margin = 0;
            const bool hit = RayHit(near, dir, t, param, margin);
            if (std::fabs(margin) < tolerance || (hit && std::fabs(param) < tolerance)) ambiguous = true;
            if (!hit) continue;
            if (param > 0 && (front == 0 || param < front)) front = param;
            if (param < 0 && (behind == 0 || param > behind)) behind = param;
        }
        if (!ambiguous) {
            const double expected = front != 0 ? front : behind;
            const D3 given = dir * 3.0;  // the length of the direction does not matter
            const float answer = engine->RayDistanceToObject(1, 0, float(near.x), float(near.y), float(near.z),
                                                             float(given.x), float(given.y), float(given.z));
            EXPECT_NEAR(answer, expected, 1e-3 * (1 + std::fabs(expected))) << "ray case " << n;
            rays.Count(expected != 0);
        }
    }
    spheres.Expect(cases);
    boxes.Expect(cases);
    rays.Expect(cases);
}

TEST_F(CollisionTest, ConeQueryUnderTransformsMatchesTheWorldGeometry) {
    std::mt19937 rng(22);
    Tally tally;
    const int cases = 600;
    MeshObjectX& s = AddSurface(2, {});
    for (int n = 0; n < cases; ++n) {
        engine->ResetTransformStack();
        Refill(s, RandomMesh(rng, 4));
        const Placement place = RandomPlacement(rng);
        place.Install(*engine);
        const std::vector<Tri> world = WorldTriangles(s, place);
        const D3 apex = place.position + RandomPoint(rng, 4.0);
        const D3 axis = Unit(RandomPoint(rng, 1.0));
        const double degrees = std::uniform_real_distribution<double>(3, 85)(rng);
        const double radians = degrees * 3.14159265358979 / 180;
        bool wide = false, narrow = false;
        for (const Tri& t : world) {
            wide = wide || ConeTouches(apex, axis, radians + 2e-3, t);
            narrow = narrow || ConeTouches(apex, axis, radians - 2e-3, t);
        }
        if (wide != narrow) continue;
        EXPECT_EQ(engine->ObjectInCone(2, 0, float(apex.x), float(apex.y), float(apex.z), float(axis.x * 7),
                                       float(axis.y * 7), float(axis.z * 7), float(degrees)),
                  wide ? 1.0f : 0.0f)
            << "cone case " << n;
        tally.Count(wide);
    }
    tally.Expect(cases);
}

TEST_F(CollisionTest, FramesAndObjectsThatDoNotExistAreNoHit) {
    AddSurface(3, {Tri{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}}, 2);
    const float centre[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
    EXPECT_EQ(engine->SphereHitsObject(3, 1, 1, 0, 0, 0), 1);
    for (std::uint32_t frame : {2u, static_cast<std::uint32_t>(-1)}) {
        EXPECT_EQ(engine->SphereHitsObject(3, frame, 1, 0, 0, 0), 0);
        EXPECT_EQ(engine->BoxHitsObject(3, frame, centre, a, b, c), 0);
        EXPECT_EQ(engine->RayDistanceToObject(3, frame, 0, 0, 5, 0, 0, -1), 0.0f);
        EXPECT_EQ(engine->ObjectInCone(3, frame, 0, 0, 5, 0, 0, -1, 30), 0.0f);
    }
    for (int object : {-1, 4096, 4}) {  // outside the table, and a slot without surfaces
        EXPECT_EQ(engine->SphereHitsObject(object, 0, 1, 0, 0, 0), 0);
        EXPECT_EQ(engine->BoxHitsObject(object, 0, centre, a, b, c), 0);
        EXPECT_EQ(engine->RayDistanceToObject(object, 0, 0, 0, 5, 0, 0, -1), 0.0f);
        EXPECT_EQ(engine->ObjectInCone(object, 0, 0, 0, 5, 0, 0, -1, 30), 0.0f);
    }
    // A frame holding fewer than three vertices.
    MeshObjectX& thin = AddSurface(5, {});
    RenderVertex v;
    thin.frames[0].triangles.Append(v);
    thin.frames[0].triangles.Append(v);
    EXPECT_EQ(engine->SphereHitsSurface(thin, 0, 10, 0, 0, 0), 0);
}

TEST_F(CollisionTest, RayAnswersTheNearestHitInFrontElseBehind) {
    // Two big squares facing z at z = -3 and z = -5, on two surfaces of one object.
    auto square = [](double z) {
        return std::vector<Tri>{Tri{{{-10, -10, z}, {10, -10, z}, {10, 10, z}}},
                                Tri{{{-10, -10, z}, {10, 10, z}, {-10, 10, z}}}};
    };
    AddSurface(6, square(-5));
    AddSurface(6, square(-3));
    EXPECT_FLOAT_EQ(engine->RayDistanceToObject(6, 0, 1, 2, 0, 0, 0, -1), 3);
    EXPECT_FLOAT_EQ(engine->RayDistanceToObject(6, 0, 1, 2, 0, 0, 0, -10), 3);
    EXPECT_FLOAT_EQ(engine->RayDistanceToObject(6, 0, 1, 2, -4, 0, 0, -1), 1);  // -5 lies 1 ahead
    EXPECT_FLOAT_EQ(engine->RayDistanceToObject(6, 0, 1, 2, -4, 0, 0, 1), 1);
    EXPECT_FLOAT_EQ(engine->RayDistanceToObject(6, 0, 1, 2, -1, 0, 0, 1), -2);  // only behind
    EXPECT_EQ(engine->RayDistanceToObject(6, 0, 50, 2, 0, 0, 0, -1), 0.0f);    // misses
    EXPECT_EQ(engine->RayDistanceToObject(6, 0, 1, 2, -3, 0, 0, 1), -2.0f);    // a hit at the origin is no hit
    // Turned a quarter about y, (x, y, z) goes to (z, y, -x): the squares stand at
    // x = -3 and x = -5.
    engine->SetPosition(0, 0, 0);
    engine->AddRotation(90, 0, 1, 0);
    EXPECT_NEAR(engine->RayDistanceToObject(6, 0, 0, 2, 1, -1, 0, 0), 3, 1e-5);
}

TEST_F(CollisionTest, SphereAndBoxEdgeCases) {
    // A large horizontal triangle with its middle at the origin.
    AddSurface(7, {Tri{{{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}}});
    // In the plane just outside the edge y = -10: hit when nearer than the radius, not at it.
    EXPECT_EQ(engine->SphereHitsObject(7, 0, 0.5f, 0, -10.25f, 0), 1);
    EXPECT_EQ(engine->SphereHitsObject(7, 0, 0.5f, 0, -10.5f, 0), 0);
    EXPECT_EQ(engine->SphereHitsObject(7, 0, 1, 0, 0, 0.99f), 1);
    EXPECT_EQ(engine->SphereHitsObject(7, 0, 1, 0, 0, 1.01f), 0);

    // A unit box standing on a corner (diagonal straight down), 0.05 above the middle:
    // only the triangle's normal separates them.
    const D3 down = {0, 0, -1};
    const D3 u = Unit(Cross(down, {1, 0, 0}));
    const D3 v = Cross(down, u);
    // Half-axes of length 1 whose sum points down: combinations of down, u and v.
    const double s3 = std::sqrt(3.0);
    D3 axes[3];
    for (int k = 0; k < 3; ++k) {
        const double turn = k * 2 * 3.14159265358979 / 3;
        axes[k] = down * (1 / s3) + (u * std::cos(turn) + v * std::sin(turn)) * std::sqrt(2.0 / 3);
    }
    float a[3], b[3], c[3], centre[3];
    Store(axes[0], a);
    Store(axes[1], b);
    Store(axes[2], c);
    Store({0, 0, s3 + 0.05}, centre);
    EXPECT_EQ(engine->BoxHitsObject(7, 0, centre, a, b, c), 0);
    Store({0, 0, s3 - 0.05}, centre);
    EXPECT_EQ(engine->BoxHitsObject(7, 0, centre, a, b, c), 1);
}

TEST_F(CollisionTest, BoxTouchingWithOneCornerFarFromTheFrameCentreHits) {
    // A small triangle: frame centre near the origin, radius r.
    const MeshObjectX& s = AddSurface(8, {Tri{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}});
    const float r = s.frames[0].radius;
    // An axis-aligned box whose corner (-1, -1, -1) + centre touches vertex (1, 0, 0).
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
    const float centre[3] = {2, 1 - 0.001f, 1 - 0.001f};
    const float* f = s.frames[0].centre;
    const double d = std::sqrt((centre[0] - f[0]) * (centre[0] - f[0]) + (centre[1] - f[1]) * (centre[1] - f[1]) +
                               (centre[2] - f[2]) * (centre[2] - f[2]));
    const double R = std::sqrt(3.0);
    ASSERT_GT(d, std::sqrt(R * R + r * r));
    ASSERT_LT(d, R + r);
    EXPECT_EQ(engine->BoxHitsObject(8, 0, centre, a, b, c), 1);
}

// Under a scaled transform the query is carried back as for a rigid motion: the
// transposed matrix scales the query point instead of undoing the scale, and radii and
// lengths stay as given. A triangle in the plane x = 10 about (10, 0, 0), scaled by k
// about the origin, is met by queries at 10 / k along x.
TEST_F(CollisionTest, AScaleIsNotUndone) {
    AddSurface(10, {Tri{{{10, -1, -1}, {10, 1, -1}, {10, 0, 1}}}});
    AddSurface(11, {Tri{{{10, 11, -1}, {10, 13, -1}, {10, 12, 1}}}});
    const float small[3] = {0.25f, 0, 0}, tall[3] = {0, 0.25f, 0}, deep[3] = {0, 0, 0.25f};
    struct Case {
        float scale;
        float x;         // sphere and box centre (x, 0, 0)
        std::uint8_t hit;
    } cases[] = {
        {0.5f, 20, 1},  // carried to x = 10: on the triangle
        {0.5f, 5, 0},   // where the scaled triangle stands is carried to x = 2.5
        {2, 5, 1},      // carried to x = 10
        {2, 20, 0},     // where the scaled triangle stands is carried to x = 40
    };
    for (const Case& c : cases) {
        engine->ResetTransformStack();
        engine->SetScale(c.scale, c.scale, c.scale);
        const float centre[3] = {c.x, 0, 0};
        // A sphere of radius 0.4 reaches the plane only when carried into it.
        EXPECT_EQ(engine->SphereHitsObject(10, 0, 0.4f, c.x, 0, 0), c.hit) << c.scale << " " << c.x;
        EXPECT_EQ(engine->BoxHitsObject(10, 0, centre, small, tall, deep), c.hit) << c.scale << " " << c.x;
    }
    // The ray's unit direction becomes k long: its parameter counts in those steps.
    engine->ResetTransformStack();
    engine->SetScale(0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(engine->RayDistanceToObject(10, 0, 0, 0, 0, 1, 0, 0), 20, 1e-4);
    engine->SetScale(2, 2, 2);
    EXPECT_NEAR(engine->RayDistanceToObject(10, 0, 0, 0, 0, 1, 0, 0), 5, 1e-5);
    // The cone's axis becomes k long, and the cone wider or narrower with it (cosine
    // divided by k). Object 11 lies 48 to 53 degrees off the x axis.
    const struct {
        float scale, halfAngle, hit;
    } cones[] = {{1, 45, 0}, {2, 45, 1}, {1, 60, 1}, {0.5f, 60, 0}};
    for (const auto& c : cones) {
        engine->ResetTransformStack();
        engine->SetScale(c.scale, c.scale, c.scale);
        EXPECT_EQ(engine->ObjectInCone(11, 0, 0, 0, 0, 1, 0, 0, c.halfAngle), c.hit) << c.scale << " " << c.halfAngle;
    }
    // A transform that flattens everything carries every query point onto the object's
    // origin, whatever its translation.
    AddSurface(14, {Tri{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}});
    engine->ResetTransformStack();
    engine->SetPosition(10, 0, 0);
    engine->SetScale(0, 0, 0);
    EXPECT_EQ(engine->SphereHitsObject(14, 0, 0.1f, 50, 60, 70), 1);
}

// The cone pre-test measures the frame's bounding sphere against the cone itself. A
// test against the cone's radius at the depth of the sphere's centre would drop these
// triangles, though one corner of each lies inside a 60-degree cone along z.
TEST_F(CollisionTest, ConeReachingTheFrameSphereObliquelyIsAHit) {
    const Tri triangles[2] = {Tri{{{5, 0, 3}, {5, 0.5, -1}, {5, -0.5, -1}}},   // centre behind the apex
                              Tri{{{5, 0, 3}, {5, 0.5, 0.5}, {5, -0.5, 0.5}}}};  // centre ahead of it
    const double tangent = std::tan(60 * 3.14159265358979 / 180);
    for (int k = 0; k < 2; ++k) {
        const MeshObjectX& s = AddSurface(12 + k, {triangles[k]});
        const D3 c = FromF(s.frames[0].centre);
        const double r = s.frames[0].radius;
        // The radius test at the centre's depth p (with p itself for its square root):
        // p >= 0 compares the distance from the axis with p tan + r, p < 0 |c| with r.
        const bool radiusTestDrops = c.z >= 0 ? std::hypot(c.x, c.y) > c.z * tangent * 1.07 + r : Length(c) > r;
        ASSERT_TRUE(radiusTestDrops) << k;
        EXPECT_EQ(engine->ObjectInCone(12 + k, 0, 0, 0, 0, 0, 0, 1, 60), 1.0f) << k;
        EXPECT_EQ(engine->ObjectInCone(12 + k, 0, 0, 0, 0, 0, 0, 1, 55), 0.0f) << k;
    }
}

TEST_F(CollisionTest, ConeEdgeCases) {
    // A small triangle far off to the side at x = 100, just on the positive side of
    // the apex plane z = 0: a half-angle of 90 degrees reaches it, 89 does not.
    AddSurface(9, {Tri{{{100, 0, 0.5}, {101, 0, 0.5}, {100, 1, 0.5}}}});
    EXPECT_EQ(engine->ObjectInCone(9, 0, 0, 0, 0, 0, 0, 1, 90), 1.0f);
    EXPECT_EQ(engine->ObjectInCone(9, 0, 0, 0, 0, 0, 0, 1, 89), 0.0f);
    // Wholly behind the apex: no hit whatever the angle.
    EXPECT_EQ(engine->ObjectInCone(9, 0, 0, 0, 1, 0, 0, 1, 90), 0.0f);
    EXPECT_EQ(engine->ObjectInCone(9, 0, 0, 0, 1, 0, 0, 1, 45), 0.0f);
    // Straight down the axis.
    EXPECT_EQ(engine->ObjectInCone(9, 0, 100.2f, 0.2f, -5, 0, 0, 1, 1), 1.0f);
}

}  // namespace
