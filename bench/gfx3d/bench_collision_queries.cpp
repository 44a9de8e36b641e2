// Ray and sphere queries through the engine against the same queries in a plain loop
// over the same triangles. The engine's answers come with the transform carried in;
// the plain loops know the mesh is untransformed. Each side runs alone in fresh
// processes (bench/support/bench_ratios.h), which prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "gfx3d/halcyon3d.h"

using namespace corvane;

namespace {

// Each square is split into two triangles, so the sheet has 40 x 40 x 2 = 3200 triangles and 9600
// vertices.
constexpr int kGrid = 40;  // 40 x 40 squares, 3200 triangles

// The sphere benchmarks reuse only the origin's x and y, as the sphere's centre.
struct Query {
    float origin[3];
    float direction[3];
};

// A gently waving sheet in the x-y plane.
void BuildSheet(MeshObjectX& s) {
    // All triangles go into frame 0 as unindexed vertex triples, which the plain loops walk three
    // at a time.
    s.frames.Append(MeshFrame());
    // With an amplitude of 0.3, every vertex's z lies within [-0.3, 0.3]; the sphere heights below
    // depend on this.
    auto height = [](int i, int j) { return 0.3f * std::sin(i * 0.4f) * std::cos(j * 0.3f); };
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const float x0 = static_cast<float>(i), y0 = static_cast<float>(j);
            const float corners[4][3] = {{x0, y0, height(i, j)},
                                         {x0 + 1, y0, height(i + 1, j)},
                                         {x0 + 1, y0 + 1, height(i + 1, j + 1)},
                                         {x0, y0 + 1, height(i, j + 1)}};
            // Both triangles share the diagonal from corner 0 to corner 2, wound in the same
            // order: (0,1,2) and (0,2,3).
            for (int k : {0, 1, 2, 0, 2, 3}) {
                RenderVertex v;
                for (int a = 0; a < 3; ++a) v.position[a] = corners[k][a];
                s.frames[0].triangles.Append(v);
            }
        }
    s.ComputeBounds();
}

std::vector<Query> Rays() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(0, kGrid), tilt(-0.3f, 0.3f);
    std::vector<Query> q(64);
    for (Query& r : q) r = {{across(rng), across(rng), 5}, {tilt(rng), tilt(rng), -1}};
    return q;
}

// Slot 0 gets one surface by reserving one entry and setting the count directly. The sheet is then
// built in place, and `surface` points into the slot's storage.
struct Fixture {
    Halcyon3D engine{nullptr};
    MeshObjectX* surface;
    std::vector<Query> rays = Rays();
    Fixture() {
        ObjectSlot& slot = *engine.Slot(0);
        slot.surfaces.Reserve(1);
        slot.surfaces.count = 1;
        surface = &slot.surfaces[0];
        BuildSheet(*surface);
    }
};

// The function-local static builds the fixture once per process, on first use, and all four
// benchmarks share it.
Fixture& Shared() {
    static Fixture f;
    return f;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Sub(const float a[3], const float b[3], float o[3]) {
    o[0] = a[0] - b[0];
    o[1] = a[1] - b[1];
    o[2] = a[2] - b[2];
}
void Cross(const float a[3], const float b[3], float o[3]) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

// The plain loop: Moller-Trumbore over every triangle, nearest hit in front.
float PlainRay(const GrowArray<RenderVertex>& list, const Query& q) {
    // The direction is normalised so that t is a distance in world units. For example, a
    // straight-down ray from z = 5 hits the sheet at height h with t = 5 - h, between 4.7 and 5.3.
    float len = std::sqrt(Dot(q.direction, q.direction));
    const float d[3] = {q.direction[0] / len, q.direction[1] / len, q.direction[2] / len};
    float best = 0;
    // The condition k + 2 < count ignores a trailing partial triangle.
    for (int k = 0; k + 2 < list.count; k += 3) {
        float e1[3], e2[3], p[3], s[3], qv[3];
        Sub(list[k + 1].position, list[k].position, e1);
        Sub(list[k + 2].position, list[k].position, e2);
        Cross(d, e2, p);
        const float det = Dot(e1, p);
        if (det == 0) continue;
        Sub(q.origin, list[k].position, s);
        const float u = Dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        Cross(s, e1, qv);
        const float v = Dot(d, qv) / det;
        if (v < 0 || u + v > 1) continue;
        const float t = Dot(e2, qv) / det;
        // A best of 0 means "no hit yet", so only hits in front (t > 0) are kept, and the nearest
        // of them wins.
        if (t > 0 && (best == 0 || t < best)) best = t;
    }
    return best;
}

// The plain loop: does any triangle's plane pass within the radius, with the
// centre's projection inside the triangle or an edge within reach.
bool PlainSphere(const GrowArray<RenderVertex>& list, const float c[3], float radius) {
    for (int k = 0; k + 2 < list.count; k += 3) {
        const float* a = list[k].position;
        const float* b = list[k + 1].position;
        const float* cc = list[k + 2].position;
        float ab[3], ac[3], n[3], ap[3];
        Sub(b, a, ab);
        Sub(cc, a, ac);
        Cross(ab, ac, n);
        const float nl = std::sqrt(Dot(n, n));
        Sub(c, a, ap);
        // Dividing by the normal's length gives the signed distance from the centre to the
        // triangle's plane.
        const float dist = Dot(ap, n) / nl;
        if (std::fabs(dist) >= radius) continue;
        // Closest point by barycentric regions (inside test first).
        const float d1 = Dot(ab, ap), d2 = Dot(ac, ap), abab = Dot(ab, ab), abac = Dot(ab, ac), acac = Dot(ac, ac);
        const float den = abab * acac - abac * abac;
        // The barycentric weights of the centre's projection onto the plane, for the inside test.
        const float v = (acac * d1 - abac * d2) / den, w = (abab * d2 - abac * d1) / den;
        if (v >= 0 && w >= 0 && v + w <= 1) return true;
        const float* pts[3] = {a, b, cc};
        for (int e = 0; e < 3; ++e) {
            float edge[3], rel[3];
            Sub(pts[(e + 1) % 3], pts[e], edge);
            Sub(c, pts[e], rel);
            float t = Dot(rel, edge) / Dot(edge, edge);
            // Clamping t to [0, 1] keeps the closest point on the segment rather than on the
            // infinite edge line.
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const float x[3] = {pts[e][0] + edge[0] * t - c[0], pts[e][1] + edge[1] * t - c[1],
                                pts[e][2] + edge[2] * t - c[2]};
            if (Dot(x, x) < radius * radius) return true;
        }
    }
    return false;
}

// Spheres that pass the bounding test but touch nothing: every triangle is visited.
constexpr float kSphereRadius = 0.2f;
// The heights run from 0.75 to 0.82. The sphere's bottom is at 0.55 or higher, above the sheet's
// maximum of 0.3, so no query ever reports a hit.
float SphereHeight(int i) { return 0.75f + 0.01f * static_cast<float>(i % 8); }

void BM_EngineRay(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        // The index cycles through the 64 rays.
        const Query& q = f.rays[i++ % f.rays.size()];
        benchmark::DoNotOptimize(f.engine.RayDistanceToSurface(*f.surface, 0, q.origin[0], q.origin[1], q.origin[2],
                                                                q.direction[0], q.direction[1], q.direction[2]));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainRay(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PlainRay(f.surface->frames[0].triangles, f.rays[i++ % f.rays.size()]));
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineSphere(benchmark::State& state) {
    Fixture& f = Shared();
    int i = 0;
    for (auto _ : state) {
        // The same i picks both the ray and the height, so heights repeat every 8 queries and rays
        // every 64.
        const Query& q = f.rays[static_cast<std::size_t>(i) % f.rays.size()];
        benchmark::DoNotOptimize(
            f.engine.SphereHitsSurface(*f.surface, 0, kSphereRadius, q.origin[0], q.origin[1], SphereHeight(i)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainSphere(benchmark::State& state) {
    Fixture& f = Shared();
    int i = 0;
    for (auto _ : state) {
        const Query& q = f.rays[static_cast<std::size_t>(i) % f.rays.size()];
        const float c[3] = {q.origin[0], q.origin[1], SphereHeight(i)};
        benchmark::DoNotOptimize(PlainSphere(f.surface->frames[0].triangles, c, kSphereRadius));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Each pair lists the engine side first and the plain side second. The pairs run in separate
// processes through bench_ratios.
int main(int argc, char** argv) {
    bench_ratios::RegisterPair("ray_distance_to_surface", BM_EngineRay, BM_PlainRay, {1}, benchmark::kNanosecond);
    bench_ratios::RegisterPair("sphere_hits_surface", BM_EngineSphere, BM_PlainSphere, {1}, benchmark::kNanosecond);
    return bench_ratios::Main(argc, argv, "bench_collision_queries", {});
}
