// The flush of the geometry pipeline: clipping against the six planes of the
// clip volume, perspective division and viewport mapping, culling by winding.
#include <algorithm>

#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/geometry_pipeline.h"

namespace corvane {

namespace {

// PlaneDistance tests planes 0 to 5 as w - x, w + x, w - y, w + y, w - z and w + z, and plane k is
// bit k of an outcode.
constexpr int kPlaneCount = 6;

// d0 / (d0 - d1) in 8.24, through the 16.16 reciprocal.
std::int32_t CrossingFactor(std::int32_t d0, std::int32_t d1) noexcept {
    // FixedReciprocal gives about 2^32 / (d0 - d1), so the 64-bit product is the ratio times 2^32,
    // and the shift by 8 leaves 24 fraction bits. For example, d0 = -0x10000 and d1 = 0x30000 give
    // a reciprocal of -16384, a product of 2^30 and a result of 2^22, which is 0.25. The
    // reciprocal is approximate, so the factor is too.
    return Low32((static_cast<std::int64_t>(d0) * FixedReciprocal(WrapSub(d0, d1))) >> 8);
}

// a + ((t * (b - a)) >> 24), t in 8.24.
std::int32_t Lerp(std::int32_t t, std::int32_t a, std::int32_t b) noexcept {
    // t = 0 gives a and t = 1 << 24 gives b; the sum wraps in 32 bits rather than saturating.
    return WrapAdd(a, Low32((static_cast<std::int64_t>(t) * WrapSub(b, a)) >> 24));
}

}  // namespace

// The centre is kept in 16.16 pixels and the half sizes in whole pixels, halved with truncation.
// For example, x = 0 and width = 240 give centre 120 << 16 and half width 120; an odd width of 241
// also gives half width 120.
void GeometryPipeline::SetViewport(std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height) noexcept {
    viewportCentreX = WrapShl(WrapAdd(x, width / 2), 16);
    viewportCentreY = WrapShl(WrapAdd(y, height / 2), 16);
    viewportHalfWidth = width / 2;
    viewportHalfHeight = height / 2;
}

// ProjectVertices maps z / w of -1 to nearValue and +1 to farValue through these two values; near
// 0 and far 0x10000 give a centre and half range of 0x8000 each.
void GeometryPipeline::SetDepthRange(std::int32_t nearValue, std::int32_t farValue) noexcept {
    depthCentre = WrapAdd(nearValue, farValue) / 2;
    depthHalfRange = WrapSub(farValue, nearValue) / 2;
}

// A distance of zero or more puts the vertex on the inside of that plane, so the clip volume is -w
// <= x, y, z <= w. Any plane number above 4 is treated as plane 5.
std::int32_t GeometryPipeline::PlaneDistance(const ClipVertex& v, int plane) noexcept {
    switch (plane) {
        case 0: return WrapSub(v.w, v.x);
        case 1: return WrapAdd(v.w, v.x);
        case 2: return WrapSub(v.w, v.y);
        case 3: return WrapAdd(v.w, v.y);
        case 4: return WrapSub(v.w, v.z);
        default: return WrapAdd(v.w, v.z);
    }
}

// A vertex lying exactly on a plane gets no bit for it, so a zero outcode means inside or on the
// boundary of all six planes.
std::uint32_t GeometryPipeline::Outcode(const ClipVertex& v) noexcept {
    std::uint32_t code = 0;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        if (PlaneDistance(v, plane) < 0) code |= 1u << plane;
    }
    return code;
}

// Appends a vertex at factor t from a toward b and answers its index, or -1 when the buffer is
// full. Only as many varyings as the rasterizer reports are interpolated, clamped to the eight
// slots.
std::int32_t GeometryPipeline::InterpolateVertex(std::int32_t t, std::int32_t a, std::int32_t b) {
    if (vertexCount >= kVertexCapacity) return -1;
    const std::int32_t number = vertexCount++;
    const ClipVertex& va = vertexBuffer[a];
    const ClipVertex& vb = vertexBuffer[b];
    ClipVertex& out = vertexBuffer[number];
    out.x = Lerp(t, va.x, vb.x);
    out.y = Lerp(t, va.y, vb.y);
    out.z = Lerp(t, va.z, vb.z);
    out.w = Lerp(t, va.w, vb.w);
    const std::int32_t varyings = std::clamp<std::int32_t>(rasterizer->GetVaryingCount(), 0, 8);
    for (std::int32_t i = 0; i < varyings; ++i) out.varyings[i] = Lerp(t, va.varyings[i], vb.varyings[i]);
    return number;
}

// Clips each queued triangle as a polygon against every plane that at least one buffered vertex
// lies outside; if no vertex is outside any plane, the indices are left untouched. Each slot is
// cleared to -1 first, so a dropped triangle stays -1 for FlushTriangles to skip. A surviving
// polygon becomes a fan whose first triangle reuses the slot and whose others are appended after
// indexCount.
void GeometryPipeline::ClipTriangles() {
    if (vertexCount == 0) return;
    std::uint32_t planes = 0;
    for (std::int32_t v = 0; v < vertexCount; ++v) planes |= Outcode(vertexBuffer[v]);
    if (planes == 0) return;

    // Two work lists used alternately; an input polygon repeats its first vertex
    // after its last.
    std::int32_t lists[2][kMaxClipPolygon + 1];
    // Entry n holds the distance of the repeated first vertex, so edge j always reads distances j
    // and j + 1.
    std::int32_t distances[kMaxClipPolygon + 1];
    // Triangles appended during this pass lie beyond queued and are not clipped again.
    const std::int32_t queued = indexCount;
    for (std::int32_t first = 0; first + 3 <= queued; first += 3) {
        std::int32_t* in = lists[0];
        std::int32_t* out = lists[1];
        std::int32_t n = 3;
        for (int i = 0; i < 3; ++i) {
            in[i] = indexBuffer[first + i];
            indexBuffer[first + i] = -1;
        }
        if (in[0] < 0 || in[1] < 0 || in[2] < 0) continue;  // already dropped

        bool dropped = false;
        for (int plane = 0; plane < kPlaneCount && !dropped; ++plane) {
            if ((planes & (1u << plane)) == 0) continue;
            // Copying the first vertex after the last lets the edge loop also visit the closing
            // edge.
            in[n] = in[0];
            for (std::int32_t j = 0; j <= n; ++j) distances[j] = PlaneDistance(vertexBuffer[in[j]], plane);
            std::int32_t produced = 0;
            for (std::int32_t j = 0; j < n && !dropped; ++j) {
                const std::int32_t s = in[j];
                const std::int32_t p = in[j + 1];
                const std::int32_t ds = distances[j];
                const std::int32_t dp = distances[j + 1];
                // A vertex on the plane (distance 0) is kept like one inside.
                if (ds >= 0) {
                    if (produced >= kMaxClipPolygon) {
                        dropped = true;
                        break;
                    }
                    out[produced++] = s;
                }
                // An edge yields a new vertex when exactly one end is strictly positive. For
                // example, dp = -0x10000 and ds = 0x30000 give t = 0.25 from p, so the new vertex
                // lies a quarter of the way from p to s.
                if ((ds > 0) != (dp > 0)) {
                    // The new vertex is computed from the end that lies strictly outside.
                    const std::int32_t made = dp < 0 ? InterpolateVertex(CrossingFactor(dp, ds), p, s)
                                                     : InterpolateVertex(CrossingFactor(ds, dp), s, p);
                    // A full vertex buffer, or an output polygon longer than kMaxClipPolygon,
                    // drops the whole triangle.
                    if (made < 0 || produced >= kMaxClipPolygon) {
                        dropped = true;
                        break;
                    }
                    out[produced++] = made;
                }
            }
            // Fewer than three vertices left means the polygon lies wholly outside this plane.
            if (dropped || produced < 3) {
                dropped = true;
                break;
            }
            // The output becomes the next plane's input, so after the last plane the result is in
            // in.
            std::swap(in, out);
            n = produced;
        }
        if (dropped) continue;
        // A polygon of n vertices needs n - 3 extra triangles; a pentagon needs 2, which is 6 more
        // indices.
        if (indexCount + 3 * (n - 3) > kIndexCapacity) continue;  // no room for the fan: dropped

        // The fan around in[0] covers (0, 1, 2) in the original slot, then (0, j, j + 1) for j = 2
        // to n - 2, so n = 5 appends (0, 2, 3) and (0, 3, 4).
        indexBuffer[first] = in[0];
        indexBuffer[first + 1] = in[1];
        indexBuffer[first + 2] = in[2];
        for (std::int32_t j = 2; j <= n - 2; ++j) {
            indexBuffer[indexCount++] = in[0];
            indexBuffer[indexCount++] = in[j];
            indexBuffer[indexCount++] = in[j + 1];
        }
    }
}

// Clips each line by cutting fractions off its two ends instead of building polygons. Every slot
// is cleared to -1 first and written back only when the line survives.
void GeometryPipeline::ClipLines() {
    if (vertexCount == 0) return;
    // Outcodes are kept per vertex so that, further down, only an end that is outside some plane
    // gets a new vertex.
    std::uint32_t codes[kVertexCapacity];
    std::uint32_t planes = 0;
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        codes[v] = Outcode(vertexBuffer[v]);
        planes |= codes[v];
    }
    if (planes == 0) return;

    for (std::int32_t first = 0; first + 2 <= indexCount; first += 2) {
        const std::int32_t a = indexBuffer[first];
        const std::int32_t b = indexBuffer[first + 1];
        indexBuffer[first] = -1;
        indexBuffer[first + 1] = -1;
        if (a < 0 || b < 0 || a >= vertexCount || b >= vertexCount) continue;

        std::int32_t t0 = 0;  // cut from a's end, 8.24
        std::int32_t t1 = 0;  // cut from b's end
        bool dropped = false;
        for (int plane = 0; plane < kPlaneCount; ++plane) {
            if ((planes & (1u << plane)) == 0) continue;
            const std::int32_t da = PlaneDistance(vertexBuffer[a], plane);
            const std::int32_t db = PlaneDistance(vertexBuffer[b], plane);
            // Both ends outside the same plane means no part of the line is visible.
            if (da < 0 && db < 0) {
                dropped = true;
                break;
            }
            if (da < 0) {
                // Several planes may cut the same end, and the largest cut wins. For example, da =
                // -0x10000 and db = 0x30000 make t0 at least 0.25.
                t0 = std::max(t0, CrossingFactor(da, db));
            } else if (db < 0) {
                t1 = std::max(t1, CrossingFactor(db, da));
            }
            if (WrapAdd(t0, t1) > 0xFFFFFF) {  // the cuts meet: the line passes by
                dropped = true;
                break;
            }
        }
        if (dropped) continue;

        std::int32_t newA = a;
        std::int32_t newB = b;
        // newB is interpolated from b toward a by t1, matching how t1 was measured, and is only
        // tried when newA succeeded.
        if (codes[a] != 0) newA = InterpolateVertex(t0, a, b);
        if (codes[b] != 0 && newA >= 0) newB = InterpolateVertex(t1, b, a);
        if (newA < 0 || newB < 0) continue;  // vertex buffer full: dropped
        indexBuffer[first] = newA;
        indexBuffer[first + 1] = newB;
    }
}

// Points are not cut: a point outside any plane is dropped, and every other point is kept as it
// is.
void GeometryPipeline::ClipPoints() {
    if (vertexCount == 0) return;
    std::uint32_t codes[kVertexCapacity];
    std::uint32_t planes = 0;
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        codes[v] = Outcode(vertexBuffer[v]);
        planes |= codes[v];
    }
    if (planes == 0) return;
    for (std::int32_t i = 0; i < indexCount; ++i) {
        const std::int32_t v = indexBuffer[i];
        if (v >= 0 && v < vertexCount && codes[v] != 0) indexBuffer[i] = -1;
    }
}

// Projects in place each vertex that a surviving index names, once even when several primitives
// share it. Clip-space w is left as it was.
void GeometryPipeline::ProjectVertices() noexcept {
    bool done[kVertexCapacity] = {};
    for (std::int32_t i = 0; i < indexCount; ++i) {
        const std::int32_t number = indexBuffer[i];
        if (number < 0 || number >= vertexCount || done[number]) continue;
        done[number] = true;
        ClipVertex& v = vertexBuffer[number];
        // r is about 2^32 / w, so each coordinate times r, shifted by 16, is that coordinate
        // divided by w in 16.16.
        const std::int32_t r = FixedReciprocal(v.w);
        // Worked example: x / w = 0.5 is 0x8000; with centre 120 << 16 and half width 120, x
        // becomes (120 + 60) << 16, and the shift by 12 gives 2880, which is 180.0 pixels in 28.4.
        const std::int32_t xp = Low32((static_cast<std::int64_t>(v.x) * r) >> 16);
        const std::int32_t yp = Low32((static_cast<std::int64_t>(v.y) * r) >> 16);
        const std::int32_t zp = Low32((static_cast<std::int64_t>(v.z) * r) >> 16);
        // 28.4 pixels, y growing downwards.
        v.x = WrapAdd(viewportCentreX, WrapMul(xp, viewportHalfWidth)) >> 12;
        // y is subtracted from the centre, so clip-space up becomes a smaller screen row.
        v.y = WrapSub(viewportCentreY, WrapMul(yp, viewportHalfHeight)) >> 12;
        // z stays in 16.16, with z / w of -1 on the near value and +1 on the far value of
        // SetDepthRange.
        v.z = WrapAdd(depthCentre, Low32((static_cast<std::int64_t>(zp) * depthHalfRange) >> 16));
    }
}

// Clipping must come first because it works in clip space and appends vertices that
// ProjectVertices must then project. Each later stage skips slots holding -1.
void GeometryPipeline::FlushTriangles() {
    ClipTriangles();
    ProjectVertices();
    for (std::int32_t first = 0; first + 3 <= indexCount; first += 3) {
        const std::int32_t ia = indexBuffer[first];
        const std::int32_t ib = indexBuffer[first + 1];
        const std::int32_t ic = indexBuffer[first + 2];
        if (ia < 0 || ib < 0 || ic < 0 || ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
        const ClipVertex& a = vertexBuffer[ia];
        const ClipVertex& b = vertexBuffer[ib];
        const ClipVertex& c = vertexBuffer[ic];
        // This is twice the signed screen area in 28.4 times 28.4 units, with wrapping products.
        // For example, a = (0,0), b = (16,0) and c = (16,16) give -256, which with y down is a
        // clockwise turn.
        const std::int32_t value = WrapSub(WrapMul(WrapSub(c.y, b.y), WrapSub(a.x, b.x)),
                                           WrapMul(WrapSub(a.y, b.y), WrapSub(c.x, b.x)));
        if (value > 0) {
            // Counter-clockwise on the screen (winding class 1).
            if (cullMode != 1) rasterizer->DrawTriangle(&a, &b, &c);
        } else {
            // Clockwise or without area (class 2): handed over reversed.
            if (cullMode != 2) rasterizer->DrawTriangle(&c, &b, &a);
        }
    }
    // Vertices were overwritten by projection, so the batch is discarded after drawing and the
    // next one starts empty.
    vertexCount = 0;
    indexCount = 0;
}

// Same order as FlushTriangles: clip, project, draw each surviving pair, then empty both buffers.
void GeometryPipeline::FlushLines() {
    ClipLines();
    ProjectVertices();
    for (std::int32_t first = 0; first + 2 <= indexCount; first += 2) {
        const std::int32_t ia = indexBuffer[first];
        const std::int32_t ib = indexBuffer[first + 1];
        if (ia < 0 || ib < 0 || ia >= vertexCount || ib >= vertexCount) continue;
        rasterizer->DrawLine(&vertexBuffer[ia], &vertexBuffer[ib]);
    }
    vertexCount = 0;
    indexCount = 0;
}

// Same order for points: drop those outside, project the rest, draw them, then empty both buffers.
void GeometryPipeline::FlushPoints() {
    ClipPoints();
    ProjectVertices();
    for (std::int32_t i = 0; i < indexCount; ++i) {
        const std::int32_t v = indexBuffer[i];
        if (v < 0 || v >= vertexCount) continue;
        rasterizer->DrawPoint(&vertexBuffer[v]);
    }
    vertexCount = 0;
    indexCount = 0;
}

}  // namespace corvane
