// Vertex transform, the vertex cache and the primitive queue.
#include "platform/handheld/swr/geometry_pipeline.h"

#include <cstddef>
#include <cstring>

#include "platform/handheld/swr/fixed_math.h"

namespace corvane {

namespace {

// Word i of a vertex record; the stream is plain memory, read without aliasing
// or alignment assumptions.
inline std::int32_t RecordWord(const std::byte* record, int i) noexcept {
    // Copies the four bytes at byte offset 4 * i in host byte order, so field kU (9) is read from
    // bytes 36 to 39 of the record.
    std::int32_t v;
    std::memcpy(&v, record + 4 * i, sizeof v);
    return v;
}

// Word positions in a BatchVertex record.
enum RecordField : int { kX = 0, kY, kZ, kNx, kNy, kNz, kRed, kGreen, kBlue, kU, kV };

}  // namespace

// Only the stride and base are stored; neither is checked here, and DrawIndexed reads vertices
// from stream 0 alone.
void GeometryPipeline::SetStream(std::int32_t stream, std::int32_t stride, const void* base) noexcept {
    if (stream < 0 || stream >= kStreamCount) return;
    streams[stream].stride = stride;
    streams[stream].base = base;
}

// The mode is set before the routine runs because PushIndex and Flush, called from inside it,
// choose their queue length and flush by this mode.
void GeometryPipeline::DrawTriangles(std::int32_t count, const std::int32_t* indices) {
    primitiveMode = ModeTriangles;
    if (drawRoutine != nullptr) (this->*drawRoutine)(count, indices);
}

void GeometryPipeline::DrawLines(std::int32_t count, const std::int32_t* indices) {
    primitiveMode = ModeLines;
    if (drawRoutine != nullptr) (this->*drawRoutine)(count, indices);
}

void GeometryPipeline::DrawPoints(std::int32_t count, const std::int32_t* indices) {
    primitiveMode = ModePoints;
    if (drawRoutine != nullptr) (this->*drawRoutine)(count, indices);
}

// Post-increment means the returned slot's number is vertexCount - 1 afterwards, which is how
// DrawIndexed learns the slot to queue.
ClipVertex* GeometryPipeline::AllocVertex() noexcept {
    if (vertexCount >= kVertexCapacity) return nullptr;
    return &vertexBuffer[vertexCount++];
}

std::int32_t GeometryPipeline::PushIndex(std::int32_t vertexNumber) {
    // The queue thresholds keep this far below the capacity; the test only
    // guards a mode value that no draw call sets.
    if (indexCount >= kIndexCapacity) return 0;
    indexBuffer[indexCount++] = vertexNumber;
    // Each threshold is 32 primitives: for example, the 96th triangle index or the 64th line index
    // triggers the flush. The 1 returned tells DrawIndexed to clear its cache, since the slots it
    // remembers belong to the flushed batch.
    switch (primitiveMode) {
        case ModeTriangles:
            if (indexCount >= kTriangleQueue) {
                FlushTriangles();
                return 1;
            }
            break;
        case ModeLines:
            if (indexCount >= kLineQueue) {
                FlushLines();
                return 1;
            }
            break;
        case ModePoints:
            if (indexCount >= kPointQueue) {
                FlushPoints();
                return 1;
            }
            break;
        default:
            break;
    }
    return 0;
}

// Used at the end of each draw to emit whatever is still below the queue threshold.
void GeometryPipeline::Flush() {
    switch (primitiveMode) {
        case ModeTriangles: FlushTriangles(); break;
        case ModeLines: FlushLines(); break;
        case ModePoints: FlushPoints(); break;
        default:
            // Nothing to draw in an unknown mode, but the queue must not carry over.
            vertexCount = 0;
            indexCount = 0;
            break;
    }
}

// The position is extended to (x, y, z, 1), with 0x10000 as 1.0, and each output component is one
// transform row dotted with it. Varyings are packed in a fixed order: u, v first, then red, green,
// blue, then light, each present only if its format bit is set. With texture and colour bits set,
// slots 0 and 1 hold u and v and slots 2 to 4 hold the colour.
template <int F>
void GeometryPipeline::TransformVertex(const void* record, ClipVertex* out) const noexcept {
    const auto* bytes = static_cast<const std::byte*>(record);
    const std::int32_t x = RecordWord(bytes, kX);
    const std::int32_t y = RecordWord(bytes, kY);
    const std::int32_t z = RecordWord(bytes, kZ);
    const std::int32_t* m = transform->m;
    out->x = FixedDot4(m[0], m[1], m[2], m[3], x, y, z, 0x10000);
    out->y = FixedDot4(m[4], m[5], m[6], m[7], x, y, z, 0x10000);
    out->z = FixedDot4(m[8], m[9], m[10], m[11], x, y, z, 0x10000);
    out->w = FixedDot4(m[12], m[13], m[14], m[15], x, y, z, 0x10000);

    int slot = 0;
    if constexpr ((F & swr::FormatBitTexture) != 0) {
        out->varyings[slot++] = RecordWord(bytes, kU);
        out->varyings[slot++] = RecordWord(bytes, kV);
    }
    if constexpr ((F & swr::FormatBitColour) != 0) {
        out->varyings[slot++] = RecordWord(bytes, kRed);
        out->varyings[slot++] = RecordWord(bytes, kGreen);
        out->varyings[slot++] = RecordWord(bytes, kBlue);
    }
    if constexpr ((F & swr::FormatBitLight) != 0) {
        // (0.5 + 0.5 * (normal . L)) * 31 in 16.16.
        const std::int32_t d = FixedDot4(RecordWord(bytes, kNx), RecordWord(bytes, kNy), RecordWord(bytes, kNz), 0,
                                         lightDirection[0], lightDirection[1], lightDirection[2], 0);
        // half is 0.5 * d in 16.16. A normal facing the light fully gives d = 0x10000, so half =
        // 0x8000, the sum is 0x10000, and the varying is 31.0. A normal facing away gives d =
        // -0x10000 and a varying of 0.
        const std::int32_t half = Low32((std::int64_t{0x8000} * d) >> 16);
        out->varyings[slot++] = WrapMul(WrapAdd(0x8000, half), 31);
    }
}

template <int F>
void GeometryPipeline::DrawIndexed(std::int32_t count, const std::int32_t* indices) {
    // The cache is direct-mapped with 16 entries on the index's low four bits, and key -1 marks an
    // empty entry. Indices 3 and 19 share entry 3, so alternating between them transforms each one
    // again every time.
    struct CacheEntry {
        std::int32_t key;
        std::int32_t slot;
    };
    CacheEntry cache[kCacheSize];
    for (CacheEntry& e : cache) e = {-1, 0};
    Begin();

    const Stream& stream = streams[0];
    // A null index list or an unset stream 0 turns the draw into an empty one, and only Flush
    // runs.
    if (indices == nullptr || stream.base == nullptr) count = 0;
    const auto* base = static_cast<const std::byte*>(stream.base);

    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t k = indices[i];
        CacheEntry& e = cache[k & (kCacheSize - 1)];
        if (e.key != k) {
            // Between flushes at most one slot is taken per queued index, so the
            // buffer cannot be full here.
            ClipVertex* out = AllocVertex();
            if (out == nullptr) break;
            // The offset k * stride is formed as a ptrdiff_t, so the product is not limited to 32
            // bits.
            TransformVertex<F>(base + static_cast<std::ptrdiff_t>(k) * stream.stride, out);
            e = {k, vertexCount - 1};
        }
        // After a flush the remembered slots no longer refer to queued vertices, so every entry is
        // emptied and later indices are transformed again.
        if (PushIndex(e.slot) != 0) {
            for (CacheEntry& c : cache) c = {-1, 0};
        }
    }
    Flush();
}

// The template bodies live only in this file, so the draw routines that SelectDrawRoutine points
// at are emitted here for formats 0 to 7.
template void GeometryPipeline::DrawIndexed<0>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<1>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<2>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<3>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<4>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<5>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<6>(std::int32_t, const std::int32_t*);
template void GeometryPipeline::DrawIndexed<7>(std::int32_t, const std::int32_t*);
// TransformVertex is likewise emitted for formats 0 to 7.
template void GeometryPipeline::TransformVertex<0>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<1>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<2>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<3>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<4>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<5>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<6>(const void*, ClipVertex*) const noexcept;
template void GeometryPipeline::TransformVertex<7>(const void*, ClipVertex*) const noexcept;

}  // namespace corvane
