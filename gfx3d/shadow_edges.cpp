// The edge neighbours and silhouette of a surface for its stencil shadow volume.
#include <cmath>

#include "gfx3d/halcyon3d.h"

namespace corvane {

// For each edge of frame 0's triangles, records the triangle that shares it, or -1. It runs once:
// it returns at once when there are no frames or the edges are already built.
void MeshObjectX::BuildEdgeNeighbours() {
    if (frames.count == 0 || edges.count > 0) return;
    const MeshFrame& f = frames[0];
    const std::int32_t t = f.triangles.count / 3;
    edges.Reserve(3 * t);
    edges.count = 3 * t;
    for (std::int32_t e = 0; e < 3 * t; ++e) edges[e] = {-1, 0};
    // Vertices at one position share a number, whatever their other fields.
    GrowArray<std::int32_t> merged;
    merged.Reserve(3 * t);
    merged.count = 3 * t;
    // A vertex is matched by position against frame 0's packed vertices, dequantised as (q -
    // offset) * scale, within 1e-5 on each axis. The first match wins, and a vertex with no match
    // stays -1.
    for (std::int32_t i = 0; i < 3 * t; ++i) {
        merged[i] = -1;
        const float* p = f.triangles[i].position;
        for (std::int32_t k = 0; k < f.packed.count; ++k) {
            const PackedVertex& q = f.packed[k];
            const float x = (q.qx - f.offset[0]) * f.scale[0], y = (q.qy - f.offset[1]) * f.scale[1],
                        z = (q.qz - f.offset[2]) * f.scale[2];
            if (std::fabs(x - p[0]) < 1e-5f && std::fabs(y - p[1]) < 1e-5f && std::fabs(z - p[2]) < 1e-5f) {
                merged[i] = k;
                break;
            }
        }
    }
    // Each pair of triangles is compared once (b > a), and an edge matches in either winding. For
    // example, edge 5->7 of triangle 0 and edge 7->5 of triangle 3 link both ways. The cost grows
    // with the square of the triangle count.
    for (std::int32_t a = 0; a + 1 < t; ++a)
        for (int i = 0; i < 3; ++i) {
            // An edge already linked from an earlier triangle is skipped. When several later
            // triangles share an edge, the last one found stays as its neighbour.
            if (edges[3 * a + i].neighbour != -1) continue;
            const std::int32_t p0 = merged[3 * a + i], p1 = merged[3 * a + (i + 1) % 3];
            for (std::int32_t b = a + 1; b < t; ++b)
                for (int m = 0; m < 3; ++m) {
                    const std::int32_t q0 = merged[3 * b + m], q1 = merged[3 * b + (m + 1) % 3];
                    if ((p0 == q0 && p1 == q1) || (p0 == q1 && p1 == q0)) {
                        edges[3 * a + i].neighbour = b;
                        edges[3 * b + m].neighbour = a;
                    }
                }
        }
}

// vertices must hold three entries per triangle of frame 0. Triangles are flagged as lit, and then
// each edge of a lit triangle is marked as silhouette when its neighbour is unlit or missing.
void MeshObjectX::MarkSilhouette(const RenderVertex* vertices, const float light[3]) {
    if (frames.count == 0) return;
    const std::int32_t t = frames[0].triangles.count / 3;
    litFlags.Reserve(t);
    litFlags.count = t;
    for (std::int32_t k = 0; k < t; ++k) {
        const float* p0 = vertices[3 * k].position;
        const float* p1 = vertices[3 * k + 1].position;
        const float* p2 = vertices[3 * k + 2].position;
        const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
        const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        // The normal is (p0 - p1) x (p2 - p1), so its sign depends on the triangle's winding.
        const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        // Lit when the normal points along the light's position vector itself (not along
        // the direction from the triangle to the light).
        litFlags[k] = n[0] * light[0] + n[1] * light[1] + n[2] * light[2] > 0 ? 1 : 0;
    }
    // The e / 3 < t bound stops edges from being read past the triangles that have lit flags.
    for (std::int32_t e = 0; e < edges.count && e / 3 < t; ++e) {
        const std::int32_t other = edges[e].neighbour;
        // A neighbour outside 0..t-1, including -1, counts as an open edge, so the edge is part of
        // the silhouette.
        edges[e].silhouette = litFlags[e / 3] && (other < 0 || other >= t || !litFlags[other]) ? 1 : 0;
    }
}

}  // namespace corvane
