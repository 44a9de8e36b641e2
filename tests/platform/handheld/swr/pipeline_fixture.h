// A geometry pipeline of its own, drawing into a recording rasterizer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/fixed_matrix.h"
#include "platform/handheld/swr/geometry_pipeline.h"
#include "platform/handheld/swr/vertex_format.h"
#include "tests/platform/handheld/swr/recording_rasterizer.h"

namespace corvane::swr_test {

// Converts to 16.16 fixed point, truncating toward zero. For example, Fx(1.5) is 0x18000 and
// Fx(-0.5) is -0x8000.
constexpr std::int32_t Fx(double v) { return static_cast<std::int32_t>(v * 65536.0); }

// Only the position is set; every other field stays value-initialised to zero.
inline BatchVertex Vertex(double x, double y, double z = 0.0) {
    BatchVertex v{};
    v.x = Fx(x);
    v.y = Fx(y);
    v.z = Fx(z);
    return v;
}

// pipe is constructed with pointers to raster, transform and light, so those members must stay
// declared before it to be built first. The tests then read and write pipe's buffers and counters
// directly.
class PipelineTest : public testing::Test {
protected:
    RecordingRasterizer raster;
    FixedMatrix transform = IdentityMatrix();
    std::int32_t light[3] = {0, 0, 0};
    std::unique_ptr<GeometryPipeline> pipe = std::make_unique<GeometryPipeline>(&raster, &transform, light);
    std::vector<BatchVertex> vertices;

    void SetUp() override {
        // Lets each recorded triangle note how many vertices the pipeline held when it was drawn.
        raster.watchedVertexCount = &pipe->vertexCount;
        pipe->SetCullMode(0);
        pipe->SetViewport(0, 0, 320, 240);
    }

    // Installs the indexed-draw routine of format F over `vertices`.
    template <int F>
    void Use() {
        pipe->SelectDrawRoutine<F>();
        raster.varyingCount = swr::VaryingCountOf(F);
        // The stream points at the current storage of vertices, so fill vertices before Use. A
        // later reallocation would leave the stream on the old block.
        pipe->SetStream(0, sizeof(BatchVertex), vertices.data());
    }

    // Gives a vertex's slot number from its distance to the start of vertexBuffer, so it is
    // meaningful only for pointers into that buffer.
    std::int32_t SlotOf(const ClipVertex* v) const { return static_cast<std::int32_t>(v - pipe->vertexBuffer); }

    // Queues a clip-space vertex directly (for the flush steps on their own).
    std::int32_t AddClipVertex(double x, double y, double z, double w = 1.0) {
        // Writes the next free slot in place and returns its index, which is the count before the
        // increment.
        ClipVertex& v = pipe->vertexBuffer[pipe->vertexCount];
        v = ClipVertex{};
        v.x = Fx(x);
        v.y = Fx(y);
        v.z = Fx(z);
        v.w = Fx(w);
        return pipe->vertexCount++;
    }

    void QueueIndices(std::initializer_list<std::int32_t> numbers) {
        for (std::int32_t n : numbers) pipe->indexBuffer[pipe->indexCount++] = n;
    }

    std::vector<std::int32_t> Indices() const {
        return std::vector<std::int32_t>(pipe->indexBuffer, pipe->indexBuffer + pipe->indexCount);
    }
};

}  // namespace corvane::swr_test
