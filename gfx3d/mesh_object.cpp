/*
 * Converts meshes between float build vertices and a packed byte form, then expands the packed
 * form into triangles. PackBuildVertices quantises each frame's positions per axis into 0..255 and
 * maps colours into one shared table whose index is a byte, keeping texture coordinates from frame
 * 0 only; UnpackVertex inverts that. Compile walks each frame's packed vertices, switching between
 * list, strip and fan at group-marker colours, fills each frame's triangles and copies frame 0's
 * into drawBuffer. ComputeBounds reads those triangles, so it reflects the last Compile. Clear and
 * the copy operators keep the lists' capacity unless told to free it.
 */
#include "gfx3d/mesh_object.h"

#include <cmath>

#include "core/convert.h"
#include "gfx3d/normal_table.h"

namespace corvane {

namespace {

template <typename T>
void Empty(GrowArray<T>& list, bool freeMemory) {
    // With freeMemory the storage goes too; otherwise only the count is reset and the capacity
    // stays for reuse.
    if (freeMemory) list.Clear();
    list.count = 0;
}

template <typename T>
void CopyList(GrowArray<T>& destination, const GrowArray<T>& source) {
    destination.count = 0;
    destination.Reserve(source.count);
    for (std::int32_t i = 0; i < source.count; ++i) destination.Append(source[i]);
}

// Truncated, not rounded; what is not a number, infinite or negative packs as 0.
std::uint8_t QuantiseAxis(float q) {
    // A NaN or an infinity is answered with 0 before it reaches the clamp.
    if (!std::isfinite(q)) return 0;
    return static_cast<std::uint8_t>(ClampToInt32(static_cast<double>(q), 0, 255, 0));
}

// The entry below 256 nearest in colour to `colour` that is not a group marker; for
// a colour whose own entry lies past the 256 that a byte reaches and whose wrapped
// index would make the vertex a group start.
std::int32_t NearestAddressableColour(const GrowArray<std::uint32_t>& colours, std::uint32_t colour) {
    // Distance is the sum of squared differences of the three low bytes, so 0x102030 against
    // 0x102033 gives 3² = 9. Ties keep the lower entry, entries at or above NoColour are skipped,
    // and -1 means no entry qualified.
    std::int32_t best = -1;
    std::int64_t bestDistance = 0;
    for (std::int32_t e = 0; e < colours.count && e < 256; ++e) {
        const std::uint32_t c = colours[e];
        if (c >= NoColour) continue;
        std::int64_t distance = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::int64_t d = static_cast<std::int64_t>((c >> shift) & 0xFFu) -
                                   static_cast<std::int64_t>((colour >> shift) & 0xFFu);
            distance += d * d;
        }
        if (best < 0 || distance < bestDistance) {
            best = e;
            bestDistance = distance;
        }
    }
    return best;
}

// A file can hold index bytes past the table's 162 entries: those read as entry 0.
int Direction(std::uint8_t index) { return index < kNormalTableSize ? index : 0; }

}  // namespace

void SetVertexColour(RenderVertex& vertex, std::uint32_t colour) {
    if (colour >= NoColour) {
        vertex.red = vertex.green = vertex.blue = 1.0f;
        return;
    }
    // The low byte is red, the next green and the next blue, and the top byte is unused:
    // 0x00FF8000 gives red 0, green 128/255 and blue 1.
    vertex.red = static_cast<float>(colour & 0xFFu) / 255.0f;
    vertex.green = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    vertex.blue = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
}

MeshFrame& MeshFrame::operator=(const MeshFrame& source) {
    if (this == &source) return *this;
    // Counts are zeroed before the copies, so a frame reused as a target keeps its capacity but
    // none of its old vertices.
    build.count = 0;
    packed.count = 0;
    triangles.count = 0;
    CopyList(build, source.build);
    CopyList(packed, source.packed);
    CopyList(triangles, source.triangles);
    for (int k = 0; k < 3; ++k) {
        offset[k] = source.offset[k];
        scale[k] = source.scale[k];
        centre[k] = source.centre[k];
    }
    radius = source.radius;
    return *this;
}

MeshObject::~MeshObject() { Clear(true); }

void MeshObject::Clear(bool freeMemory) {
    Empty(u, freeMemory);
    Empty(v, freeMemory);
    Empty(colours, freeMemory);
    Empty(drawBuffer, freeMemory);
    for (std::int32_t f = 0; f < frames.count; ++f) {
        Empty(frames[f].build, freeMemory);
        Empty(frames[f].packed, freeMemory);
        Empty(frames[f].triangles, freeMemory);
    }
    if (freeMemory) frames.Clear();
    frames.count = 0;
    // Clearing also resets normalsComputed, so a later ComputeNormals runs again.
    normalsComputed = 0;
}

void MeshObject::UnpackVertex(const MeshFrame& frame, std::int32_t i, RenderVertex& out) const {
    const PackedVertex& p = frame.packed[i];
    const float q[3] = {static_cast<float>(p.qx), static_cast<float>(p.qy), static_cast<float>(p.qz)};
    for (int k = 0; k < 3; ++k) {
        // This inverts the packing q = p / scale + offset. With lo -10 and hi 41, scale is 0.2 and
        // offset 50, so q 50 unpacks to 0 and q 255 to 41.
        out.position[k] = (q[k] - frame.offset[k]) * frame.scale[k];
        out.normal[k] = NormalTable[Direction(p.normalIndex)][k];
        out.tangent[k] = NormalTable[Direction(p.tangentIndex)][k];
        out.bitangent[k] = NormalTable[Direction(p.bitangentIndex)][k];
    }
    // A file can index past its colour table or carry short coordinate tables:
    // what is missing reads as white and 0.
    out.colour = p.colourIndex < colours.count ? colours[p.colourIndex] : 0x00FFFFFFu;
    SetVertexColour(out, out.colour);
    out.colourIndex = p.colourIndex;
    out.u = i < u.count ? u[i] : 0.0f;
    // v is read back negated from what PackBuildVertices stored.
    out.v = i < v.count ? -v[i] : 0.0f;
}

void MeshObject::PackBuildVertices() {
    // The coordinate tables are rebuilt from frame 0's build vertices, one pair per vertex with
    // markers included, so their indices match the packed vertices.
    u.Clear();
    v.Clear();
    for (std::int32_t f = 0; f < frames.count; ++f) {
        MeshFrame& frame = frames[f];
        frame.packed.count = 0;
        for (int k = 0; k < 3; ++k) {
            float lo = 0, hi = 0;
            bool first = true;
            for (std::int32_t i = 0; i < frame.build.count; ++i) {
                const RenderVertex& r = frame.build[i];
                // Group markers are kept out of the range so that they do not stretch the
                // quantisation.
                if (r.colour >= NoColour) continue;
                const float p = r.position[k];
                if (first) {
                    lo = hi = p;
                    first = false;
                } else {
                    if (p < lo) lo = p;
                    if (p > hi) hi = p;
                }
            }
            float s = (hi - lo) / 255.0f;
            // An axis where every value is equal would give scale 0; a scale of 1 keeps the
            // division defined, and offset -lo / s maps lo to 0 and hi to 255.
            if (s == 0.0f) s = 1.0f;
            frame.scale[k] = s;
            frame.offset[k] = -lo / s;
        }
        for (std::int32_t i = 0; i < frame.build.count; ++i) {
            const RenderVertex& r = frame.build[i];
            PackedVertex p;
            std::int32_t index = -1;
            // The colour table is shared by all frames and searched linearly; an unseen colour is
            // appended, so the table only grows here.
            for (std::int32_t e = 0; e < colours.count && index < 0; ++e)
                if (colours[e] == r.colour) index = e;
            if (index < 0) {
                colours.Append(r.colour);
                index = colours.count - 1;
            }
            // The index is stored in one byte: entries from the 257th on wrap. A wrap
            // onto a group marker would turn a vertex into a group start.
            index &= 0xFF;
            if (IsGroupMarker(colours[index]) && !IsGroupMarker(r.colour)) {
                const std::int32_t nearest = NearestAddressableColour(colours, r.colour);
                // With no addressable non-marker entry, the wrapped index stays as it is.
                if (nearest >= 0) index = nearest;
            }
            p.colourIndex = static_cast<std::uint8_t>(index);
            // A marker keeps PackedVertex's default normal and position bytes; only its colour
            // index is set.
            if (!IsGroupMarker(r.colour)) {
                p.normalIndex = NearestNormalIndex(r.normal);
                p.qx = QuantiseAxis(r.position[0] / frame.scale[0] + frame.offset[0]);
                p.qy = QuantiseAxis(r.position[1] / frame.scale[1] + frame.offset[1]);
                p.qz = QuantiseAxis(r.position[2] / frame.scale[2] + frame.offset[2]);
            }
            if (f == 0) {
                u.Append(r.u);
                v.Append(r.v);
            }
            frame.packed.Append(p);
        }
        // The float build vertices are emptied once packed and their capacity stays; every later
        // step reads the packed form.
        frame.build.count = 0;
    }
    // Newly packed vertices carry no computed directions yet, so ComputeNormals may run again.
    normalsComputed = 0;
}

// Shared vertices count once per triangle they appear in, so they weigh more in the mean centre.
void MeshObject::ComputeBounds() {
    for (std::int32_t f = 0; f < frames.count; ++f) {
        MeshFrame& frame = frames[f];
        const GrowArray<RenderVertex>& t = frame.triangles;
        float sum[3] = {0, 0, 0};
        for (std::int32_t i = 0; i < t.count; ++i)
            for (int k = 0; k < 3; ++k) sum[k] += t[i].position[k];
        // An empty list has no mean: its sphere is a point at the origin.
        const float inverse = t.count > 0 ? 1.0f / static_cast<float>(t.count) : 0.0f;
        for (int k = 0; k < 3; ++k) frame.centre[k] = sum[k] * inverse;
        float radius = 0;
        for (std::int32_t i = 0; i < t.count; ++i) {
            const float dx = t[i].position[0] - frame.centre[0];
            const float dy = t[i].position[1] - frame.centre[1];
            const float dz = t[i].position[2] - frame.centre[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            // Points within about 3e-4 of the centre (squared 1e-7) are skipped, so a frame
            // collapsed to a point keeps radius 0.
            if (static_cast<double>(d2) <= 1e-7) continue;
            const float d = std::sqrt(d2);
            if (d > radius) radius = d;
        }
        frame.radius = radius;
    }
}

MeshObjectX::~MeshObjectX() {
    Clear(true);
    litFlags.Clear();
    edges.Clear();
}

MeshObjectX& MeshObjectX::operator=(const MeshObjectX& source) {
    if (this == &source) return *this;
    // Frames are copied one at a time, with the count raised after each copy.
    frames.count = 0;
    frames.Reserve(source.frames.count);
    for (std::int32_t f = 0; f < source.frames.count; ++f) {
        frames[f] = source.frames[f];
        frames.count = f + 1;
    }
    CopyList(drawBuffer, source.drawBuffer);
    CopyList(u, source.u);
    CopyList(v, source.v);
    CopyList(colours, source.colours);
    normalsComputed = source.normalsComputed;
    hasVertexColours = source.hasVertexColours;
    staticBuffer = source.staticBuffer;
    streamBuffer = source.streamBuffer;
    rampTexture = source.rampTexture;
    rampRowStep = source.rampRowStep;
    CopyList(edges, source.edges);
    CopyList(litFlags, source.litFlags);
    textureA = source.textureA;
    textureB = source.textureB;
    return *this;
}

void MeshObjectX::Clear(bool freeMemory) {
    MeshObject::Clear(freeMemory);
    Empty(edges, freeMemory);
    Empty(litFlags, freeMemory);
    // Beyond the base Clear, this also empties the edge and lit-flag lists and calls
    // ReleaseGlNames.
    ReleaseGlNames();
}

// Counting uses the same walk as Compile, without unpacking. A list makes one triangle per three
// vertices, and a strip or fan makes one per vertex after its first two, so five vertices make 1
// and 3 triangles respectively.
std::int32_t MeshObjectX::TriangleCount(const MeshFrame& frame) const {
    std::uint32_t kind = GroupList;
    int n = 0;
    std::int32_t triangles = 0;
    for (std::int32_t i = 0; i < frame.packed.count; ++i) {
        const std::uint8_t ci = frame.packed[i].colourIndex;
        const std::uint32_t c = ci < colours.count ? colours[ci] : 0x00FFFFFFu;
        if (c == GroupStrip || c == GroupList || c == GroupFan) {
            kind = c;
            n = 0;
            continue;
        }
        if (++n < 3) continue;
        ++triangles;
        n = kind == GroupList ? 0 : 2;
    }
    return triangles;
}

void MeshObjectX::Compile() {
    if (frames.count == 0) return;
    TrianglesRebuilt();
    for (std::int32_t f = 0; f < frames.count; ++f) {
        MeshFrame& frame = frames[f];
        frame.triangles.count = 0;
        // Room for exactly the frame's triangles (and the place past them that an
        // append asks for): a frame of a few vertices does not take 512 places.
        const std::int32_t triangles = TriangleCount(frame);
        if (triangles > 0 && !frame.triangles.TryReserveExact(3 * triangles + 1)) GrowArrayStorageFailed();
        std::uint32_t kind = GroupList;
        int n = 0;
        int parity = 0;
        RenderVertex t[3];
        for (std::int32_t i = 0; i < frame.packed.count; ++i) {
            const std::uint8_t ci = frame.packed[i].colourIndex;
            const std::uint32_t c = ci < colours.count ? colours[ci] : 0x00FFFFFFu;
            // Only a strip marker resets parity; list and fan markers leave it as it was.
            if (c == GroupStrip) {
                kind = GroupStrip;
                n = 0;
                parity = 0;
                continue;
            }
            if (c == GroupList || c == GroupFan) {
                kind = c;
                n = 0;
                continue;
            }
            UnpackVertex(frame, i, t[n]);
            if (++n < 3) continue;
            frame.triangles.Append(t[0]);
            frame.triangles.Append(t[1]);
            frame.triangles.Append(t[2]);
            if (kind == GroupList) {
                n = 0;
            } else if (kind == GroupStrip) {
                // Strip triangles alternate their corner order. v0 v1 v2 give (v0,v1,v2); parity 1
                // keeps (v2,v1) so v3 forms (v2,v1,v3); parity 0 keeps (v2,v3) so v4 forms
                // (v2,v3,v4).
                parity = 1 - parity;
                n = 2;
                if (parity == 0) t[1] = t[2];
                else t[0] = t[2];
            } else {
                // A fan keeps its first corner in t[0] and moves the newest into t[1].
                n = 2;
                t[1] = t[2];
            }
        }
    }
    // Only frame 0's triangles go into the draw buffer.
    CopyList(drawBuffer, frames[0].triangles);
    hasVertexColours = 0;
    // hasVertexColours is 1 only when some entry below NoColour differs from white 0x00FFFFFF.
    for (std::int32_t e = 0; e < colours.count; ++e)
        if (colours[e] != 0x00FFFFFFu && colours[e] < NoColour) hasVertexColours = 1;
}

}  // namespace corvane
