// The normal pass: face normals and texture-space directions summed per vertex (per
// quantised position when smoothing), snapped to the normal table.
#include <cmath>

#include "gfx3d/mesh_object.h"
#include "gfx3d/normal_table.h"

namespace corvane {

namespace {

void Add(float sum[3], const float d[3]) {
    sum[0] += d[0];
    sum[1] += d[1];
    sum[2] += d[2];
}

// The triangle being formed from a group's vertices, as the compiler forms them.
struct TriangleWindow {
    // These hold up to three corners of the triangle being formed: scene position, texture
    // coordinates and the corner's merge entry, filled in slots 0 to held-1.
    float p[3][3];
    float u[3], v[3];
    std::int32_t entry[3];
    // held counts filled slots, parity flips on each finished strip triangle, and kind is the
    // current group's marker colour, a plain list until the first marker.
    int held = 0;
    int parity = 0;
    std::uint32_t kind = GroupList;

    void Move(int to, int from) {
        for (int k = 0; k < 3; ++k) p[to][k] = p[from][k];
        u[to] = u[from];
        v[to] = v[from];
        entry[to] = entry[from];
    }
};

// The face normal is (p2 - p1) × (p1 - p0), left unnormalised so a larger triangle weighs more in
// every sum it joins. Parity is flipped before this call, so it is 1 for a strip's first triangle
// and 0 for its second, which is the one negated.
void AddFaceNormal(const TriangleWindow& w, GrowArray<RenderVertex>& merge) {
    const float a[3] = {w.p[2][0] - w.p[1][0], w.p[2][1] - w.p[1][1], w.p[2][2] - w.p[1][2]};
    const float b[3] = {w.p[1][0] - w.p[0][0], w.p[1][1] - w.p[0][1], w.p[1][2] - w.p[0][2]};
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // Every second triangle of a strip is held in the reverse winding.
    if (w.kind == GroupStrip && w.parity == 0) {
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }
    for (int j = 2; j >= 0; --j) Add(merge[w.entry[j]].normal, n);
}

void AddFaceDirections(const TriangleWindow& w, GrowArray<RenderVertex>& merge) {
    float e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = w.p[1][k] - w.p[0][k];
        e2[k] = w.p[2][k] - w.p[0][k];
    }
    const float du1 = w.u[1] - w.u[0], dv1 = w.v[1] - w.v[0];
    const float du2 = w.u[2] - w.u[0], dv2 = w.v[2] - w.v[0];
    // Each triangle's edges are solved against their texture-space deltas: with du1 = 1, dv1 = 0,
    // du2 = 0, dv2 = 1, det is 1, the tangent is e1 and the bitangent is e2.
    const float det = du1 * dv2 - dv1 * du2;
    // A triangle without a texture-space extent has no directions to give.
    if (!(std::fabs(det) > 1e-5f)) return;
    float t[3], b[3];
    for (int k = 0; k < 3; ++k) {
        t[k] = (dv2 * e1[k] - dv1 * e2[k]) / det;
        b[k] = (du1 * e2[k] - du2 * e1[k]) / det;
    }
    for (int j = 2; j >= 0; --j) {
        Add(merge[w.entry[j]].tangent, t);
        Add(merge[w.entry[j]].bitangent, b);
    }
}

// An entry's colour field holds its key. Entries are searched newest first, so a repeated key
// returns the existing entry and its sums are shared.
std::int32_t FindOrAddEntry(GrowArray<RenderVertex>& merge, std::uint32_t key) {
    for (std::int32_t e = merge.count - 1; e >= 0; --e)
        if (merge[e].colour == key) return e;
    RenderVertex entry;
    entry.colour = key;
    merge.Append(entry);
    return merge.count - 1;
}

}  // namespace

void MeshObject::ComputeNormals(bool computeNormals, bool smooth, bool computeTangents) {
    if (frames.count == 0 || frames[0].packed.count == 0) return;
    // Normals already computed since the last pack or clear are not redone. Tangents are computed
    // only while the first vertex's tangent and bitangent indices are both 0.
    if (normalsComputed == 1) computeNormals = false;
    const PackedVertex& first = frames[0].packed[0];
    if (first.tangentIndex != 0 || first.bitangentIndex != 0) computeTangents = false;
    if (!computeNormals && !computeTangents) return;
    normalsComputed = 1;

    GrowArray<RenderVertex> merge;
    GrowArray<std::int32_t> entryOf;
    for (std::int32_t f = 0; f < frames.count; ++f) {
        MeshFrame& frame = frames[f];
        // Each frame sums into an empty merge list, so no frame's faces reach another frame's
        // vertices.
        merge.count = 0;
        entryOf.count = 0;
        TriangleWindow w;
        for (std::int32_t i = 0; i < frame.packed.count; ++i) {
            const PackedVertex& p = frame.packed[i];
            const std::uint32_t c = p.colourIndex < colours.count ? colours[p.colourIndex] : 0x00FFFFFFu;
            if (IsGroupMarker(c)) {
                w.kind = c;
                w.held = 0;
                w.parity = 0;
                // A marker gets entry -1 so that entryOf keeps one element per packed vertex for
                // the second loop.
                entryOf.Append(-1);
                continue;
            }
            RenderVertex r;
            UnpackVertex(frame, i, r);
            // With smoothing, vertices at the same quantised position share one sum (qx 3, qy 1,
            // qz 0 give key 259); without it each vertex index is its own key.
            const std::uint32_t key = smooth ? static_cast<std::uint32_t>(p.qx) + 256u * p.qy + 65536u * p.qz
                                             : static_cast<std::uint32_t>(i);
            const std::int32_t entry = FindOrAddEntry(merge, key);
            entryOf.Append(entry);
            for (int k = 0; k < 3; ++k) w.p[w.held][k] = r.position[k];
            w.u[w.held] = r.u;
            w.v[w.held] = r.v;
            w.entry[w.held] = entry;
            if (++w.held < 3) continue;
            if (w.kind == GroupStrip) w.parity = 1 - w.parity;
            if (computeNormals) AddFaceNormal(w, merge);
            if (computeTangents) AddFaceDirections(w, merge);
            // After each triangle the window slides: a list starts afresh, a strip drops its
            // oldest corner, and a fan keeps its first corner and replaces the second with the
            // newest.
            if (w.kind == GroupList) {
                w.held = 0;
            } else if (w.kind == GroupStrip) {
                w.Move(0, 1);
                w.Move(1, 2);
                w.held = 2;
            } else {
                w.Move(1, 2);
                w.held = 2;
            }
        }
        for (std::int32_t i = 0; i < frame.packed.count; ++i) {
            std::int32_t entry = entryOf[i];
            if (entry < 0) {
                // A marker takes entry 0's directions, unless the frame formed no entry at all.
                if (merge.count == 0) continue;
                entry = 0;
            }
            PackedVertex& p = frame.packed[i];
            if (computeNormals) p.normalIndex = NearestNormalIndex(merge[entry].normal);
            if (computeTangents) {
                p.bitangentIndex = NearestNormalIndex(merge[entry].bitangent);
                p.tangentIndex = NearestNormalIndex(merge[entry].tangent);
            }
        }
    }
    // Compile then expands the updated packed indices into each frame's triangles again.
    Compile();
}

}  // namespace corvane
