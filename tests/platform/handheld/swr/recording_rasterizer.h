// A rasterizer that records what the geometry pipeline hands it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/handheld/swr/clip_vertex.h"
#include "platform/handheld/swr/rasterizer.h"

namespace corvane::swr_test {

// Keeps both the pointers, to show which buffer slots the pipeline passed, and copies taken at
// draw time, so later writes to those slots do not change the record.
struct RecordedTriangle {
    const ClipVertex* pointers[3];
    ClipVertex vertices[3];
    std::int32_t vertexCountAtDraw;  // the pipeline's vertexCount when it was handed over
};

class RecordingRasterizer : public swr::IRasterizer {
public:
    std::int32_t varyingCount = 0;
    // Stays null unless a test points it at the pipeline's vertexCount; while null, triangles
    // record -1.
    const std::int32_t* watchedVertexCount = nullptr;
    std::vector<RecordedTriangle> triangles;
    std::vector<std::vector<ClipVertex>> lines;
    std::vector<ClipVertex> points;

    std::int32_t GetVaryingCount() override { return varyingCount; }
    // Clipping is ignored; the recorder only observes draws.
    void SetClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void DrawTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) override {
        triangles.push_back({{a, b, c}, {*a, *b, *c}, watchedVertexCount ? *watchedVertexCount : -1});
    }
    // Lines and points keep copies only, not pointers.
    void DrawLine(const ClipVertex* a, const ClipVertex* b) override { lines.push_back({*a, *b}); }
    void DrawPoint(const ClipVertex* v) override { points.push_back(*v); }
};

}  // namespace corvane::swr_test
