// The software vertex stage between FixedGL and the rasterizer: transform with a
// small vertex cache, the primitive queue, and its flush (clip, project, cull).
#pragma once

#include <cstdint>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/fixed_matrix.h"
#include "platform/handheld/swr/rasterizer.h"

namespace corvane {

class GeometryPipeline {
public:
    // A full triangle queue is 96 vertices. A plane crossing a convex polygon makes
    // two vertices, so clipping adds at most 12 to each of its 32 triangles
    // (96 + 32 * 12 = 480) and leaves a polygon of at most 15 vertices, a fan of
    // 13 triangles (96 + 32 * 3 * 12 = 1248 index entries). Rounding near w = 0 can
    // make a sub-pixel triangle cross a plane more often; a triangle that would
    // outgrow these bounds is dropped rather than written past them.
    static constexpr std::int32_t kVertexCapacity = 480;
    static constexpr std::int32_t kIndexCapacity = 1248;
    static constexpr std::int32_t kMaxClipPolygon = 15;
    static constexpr std::int32_t kStreamCount = 8;
    static constexpr std::int32_t kCacheSize = 16;
    // Queue lengths that trigger a flush: 32 primitives of each kind.
    static constexpr std::int32_t kTriangleQueue = 96;
    static constexpr std::int32_t kLineQueue = 64;
    static constexpr std::int32_t kPointQueue = 32;

    enum PrimitiveMode : std::int32_t { ModeTriangles = 0, ModeLines = 1, ModePoints = 2 };

    // Vertex i of a stream is at base + i * stride bytes.
    struct Stream {
        std::int32_t stride = 0;
        const void* base = nullptr;
    };

    using DrawRoutine = void (GeometryPipeline::*)(std::int32_t count, const std::int32_t* indices);

    Stream streams[kStreamCount]{};
    DrawRoutine drawRoutine = nullptr;
    std::int32_t primitiveMode = ModeTriangles;
    ClipVertex vertexBuffer[kVertexCapacity]{};
    std::int32_t vertexCount = 0;
    // Queued vertex numbers; -1 marks a dropped primitive.
    std::int32_t indexBuffer[kIndexCapacity]{};
    std::int32_t indexCount = 0;
    std::int32_t viewportCentreX = 0;  // 16.16 pixels
    std::int32_t viewportCentreY = 0;
    std::int32_t viewportHalfWidth = 0;  // whole pixels
    std::int32_t viewportHalfHeight = 0;
    std::int32_t depthHalfRange = 0x1FFFFFFF;  // 16.16
    std::int32_t depthCentre = 0x1FFFFFFF;
    std::int32_t cullMode = 2;  // 0 none, 1 drops screen-counter-clockwise, 2 screen-clockwise
    swr::IRasterizer* rasterizer;
    // The matrix every vertex is multiplied by and the light direction (three
    // 16.16 words) of the lit formats; both belong to the owner of the pipeline.
    const FixedMatrix* transform;
    const std::int32_t* lightDirection;

    constexpr GeometryPipeline(swr::IRasterizer* target, const FixedMatrix* vertexTransform,
                               const std::int32_t* light) noexcept
        : rasterizer(target), transform(vertexTransform), lightDirection(light) {}

    GeometryPipeline(const GeometryPipeline&) = delete;
    GeometryPipeline& operator=(const GeometryPipeline&) = delete;

    // Stream numbers outside 0..7 are ignored.
    void SetStream(std::int32_t stream, std::int32_t stride, const void* base) noexcept;

    // Queue and draw primitives of the given vertex numbers of stream 0 through the
    // installed draw routine; without one they only set the mode.
    void DrawTriangles(std::int32_t count, const std::int32_t* indices);
    void DrawLines(std::int32_t count, const std::int32_t* indices);
    void DrawPoints(std::int32_t count, const std::int32_t* indices);

    template <int F>
    void SelectDrawRoutine() noexcept {
        static_assert(F >= 0 && F < swr::VertexFormatCount);
        drawRoutine = &GeometryPipeline::DrawIndexed<F>;
    }

    void Begin() noexcept {}
    // The next free slot of the vertex buffer, or null when it is full.
    ClipVertex* AllocVertex() noexcept;
    // Queues a vertex number and flushes when the queue is full for the current
    // mode; answers 1 after a flush, else 0.
    std::int32_t PushIndex(std::int32_t vertexNumber);
    void Flush();

    // Indexed drawing and the vertex transform of vertex format F.
    template <int F>
    void DrawIndexed(std::int32_t count, const std::int32_t* indices);
    template <int F>
    void TransformVertex(const void* record, ClipVertex* out) const noexcept;

    // Viewport, depth range and culling.
    void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept;
    void SetDepthRange(std::int32_t nearValue, std::int32_t farValue) noexcept;
    void SetCullMode(std::int32_t mode) noexcept { cullMode = mode; }

    // Six bits, one per clip plane the vertex lies outside of.
    static std::uint32_t Outcode(const ClipVertex& v) noexcept;
    // Distance of v to plane 0..5 (negative outside), as a wrapping 32-bit word.
    static std::int32_t PlaneDistance(const ClipVertex& v, int plane) noexcept;
    // Appends a + t * (b - a) (t in 8.24) and answers its number, or -1 when the
    // vertex buffer is full.
    std::int32_t InterpolateVertex(std::int32_t t, std::int32_t a, std::int32_t b);

    void ClipTriangles();
    void ClipLines();
    void ClipPoints();
    void ProjectVertices() noexcept;
    void FlushTriangles();
    void FlushLines();
    void FlushPoints();
};

}  // namespace corvane
