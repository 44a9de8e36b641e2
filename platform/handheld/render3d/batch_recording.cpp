// Recording a surface's frames as FixedGL batch lists, and giving them back.
#include "platform/handheld/render3d/batch_recording.h"

#include <memory>
#include <new>

#include "platform/handheld/swr/fixed_gl.h"

namespace corvane {

namespace {

// Twelve floats per vertex: position 3, normal 3, u and v, red, green and blue, then an alpha that
// is always written as 1.0 and that DrawArrays skips.
constexpr int kFloatsPerVertex = 12;  // x, y, z, normal, u, v, red, green, blue, alpha

// True once any vertex's red, green or blue differs from exactly 1.0; alpha is not read. An empty
// list gives false, and an all-white frame is recorded without colours, which DrawArrays fills at
// full intensity.
bool HasColours(const GrowArray<RenderVertex>& triangles) {
    for (std::int32_t i = 0; i < triangles.count; ++i) {
        const RenderVertex& r = triangles[i];
        if (r.red != 1.0f || r.green != 1.0f || r.blue != 1.0f) return true;
    }
    return false;
}

// Gives back the lists recorded for the surface's frames.
void DropBatchLists(MeshObjectX& surface) {
    // staticBuffer holds the first list plus one so that 0 can mean none. For example,
    // staticBuffer 5 with streamBuffer 3 deletes lists 4, 5 and 6.
    if (surface.staticBuffer != 0)
        FixedGL::DeleteBatchLists(static_cast<std::int32_t>(surface.staticBuffer - 1u),
                                  static_cast<std::int32_t>(surface.streamBuffer));
    surface.staticBuffer = 0;
    surface.streamBuffer = 0;
}

}  // namespace

// The old lists are freed first, so a surface with no frames, or one whose buffer cannot be
// allocated, ends with staticBuffer and streamBuffer both 0.
void RecordBatchLists(MeshObjectX& surface) {
    DropBatchLists(surface);
    const std::int32_t frames = surface.frames.count;
    if (frames <= 0) return;
    std::int32_t largest = 0;
    for (std::int32_t f = 0; f < frames; ++f)
        if (surface.frames[f].triangles.count > largest) largest = surface.frames[f].triangles.count;
    // The extra float keeps the allocation non-empty when every frame has zero triangles.
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[static_cast<std::size_t>(largest) * kFloatsPerVertex + 1]);
    if (!buffer) return;  // nothing recorded: the surface draws nothing

    // The frames take consecutive numbers from first to first + frames - 1, and frame f is
    // recorded into first + f.
    const std::int32_t first = FixedGL::GenBatchLists(frames);
    for (std::int32_t f = 0; f < frames; ++f) {
        const GrowArray<RenderVertex>& t = surface.frames[f].triangles;
        float* out = buffer.get();
        for (std::int32_t i = 0; i < t.count; ++i) {
            const RenderVertex& r = t[i];
            *out++ = r.position[0];
            *out++ = r.position[1];
            *out++ = r.position[2];
            *out++ = r.normal[0];
            *out++ = r.normal[1];
            *out++ = r.normal[2];
            *out++ = r.u;
            *out++ = r.v;
            *out++ = r.red;
            *out++ = r.green;
            *out++ = r.blue;
            *out++ = 1.0f;
        }
        FixedGL::BeginBatchList(first + f);
        // Position, normals and texture coordinates are always passed. colourSlots is 1 so the
        // four colour floats are stepped over even when HasColours is false, which keeps the
        // 12-float stride.
        FixedGL::DrawArrays(FixedGL::Triangles, t.count, buffer.get(), 1, 1, 1, HasColours(t) ? 1 : 0, 1);
        FixedGL::EndBatchList();
    }
    surface.staticBuffer = static_cast<std::uint32_t>(first) + 1u;
    surface.streamBuffer = static_cast<std::uint32_t>(frames);
}

// The lists are recorded again when there are none, or when the frame count no longer matches the
// count recorded. The answer is -1 when recording left nothing. frame is not checked here, and
// DrawSurface clamps it first.
std::int32_t SurfaceBatchList(MeshObjectX& surface, std::int32_t frame) {
    if (surface.staticBuffer == 0 || surface.streamBuffer != static_cast<std::uint32_t>(surface.frames.count))
        RecordBatchLists(surface);
    if (surface.staticBuffer == 0) return -1;
    return static_cast<std::int32_t>(surface.staticBuffer - 1u) + frame;
}

// A new compile makes the recorded frames stale; clearing drops them too.
void MeshObjectX::TrianglesRebuilt() { DropBatchLists(*this); }

// rampTexture is only set to 0; no texture name is freed.
void MeshObjectX::ReleaseGlNames() {
    DropBatchLists(*this);
    rampTexture = 0;
}

}  // namespace corvane
