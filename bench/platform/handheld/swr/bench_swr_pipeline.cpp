// The geometry pipeline's cost per triangle, as batches send them (one triangle
// per call), and the arithmetic helpers on the per-pixel and per-edge paths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_math.h"
#include "platform/handheld/swr/fixed_matrix.h"
#include "platform/handheld/swr/geometry_pipeline.h"

namespace {

using namespace corvane;

class NullRasterizer : public swr::IRasterizer {
public:
    std::int32_t GetVaryingCount() override { return 5; }
    void SetClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void DrawTriangle(const ClipVertex* a, const ClipVertex*, const ClipVertex*) override {
        benchmark::DoNotOptimize(a->x);
    }
    void DrawLine(const ClipVertex*, const ClipVertex*) override {}
    void DrawPoint(const ClipVertex*) override {}
};

// A fan of triangles around the origin; `reach` above 1 puts corners outside the
// clip volume, so every triangle is clipped.
void Pipeline(benchmark::State& state, double reach) {
    NullRasterizer raster;
    FixedMatrix transform = IdentityMatrix();
    std::int32_t light[3] = {};
    auto pipe = std::make_unique<GeometryPipeline>(&raster, &transform, light);
    pipe->SetViewport(0, 0, 320, 240);
    pipe->SetCullMode(0);
    constexpr int kTriangles = 256;
    std::vector<BatchVertex> vertices;
    std::vector<std::int32_t> indices;
    for (int t = 0; t < kTriangles; ++t) {
        const double a = t * 0.0245;
        // Coordinates become 16.16 fixed point: 0.5 turns into 32768, and 0x8000 is 0.5 on the
        // same scale.
        const auto at = [&](double x, double y, double z) {
            BatchVertex v{};
            v.x = static_cast<std::int32_t>(x * 65536);
            v.y = static_cast<std::int32_t>(y * 65536);
            v.z = static_cast<std::int32_t>(z * 65536);
            v.u = v.v = v.red = v.green = v.blue = 0x8000;
            return v;
        };
        vertices.push_back(at(0, 0, 0));
        vertices.push_back(at(reach * (1 - a), reach * a, 0.5 * reach));
        vertices.push_back(at(-reach * a, reach * (1 - a), -0.5 * reach));
        // Each triangle has three vertices of its own; triangle 2 uses indices 6, 7 and 8.
        indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    pipe->SelectDrawRoutine<6>();
    // The stream keeps a pointer into the vector, so the vector is not resized after this call.
    pipe->SetStream(0, sizeof(BatchVertex), vertices.data());
    for (auto _ : state) {
        // One call per triangle with three indices, as batches send them, so the per-call cost is
        // part of the measurement.
        for (int t = 0; t < kTriangles; ++t) pipe->DrawTriangles(3, &indices[3 * t]);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_PipelineTrianglesInside(benchmark::State& state) { Pipeline(state, 0.9); }
void BM_PipelineTrianglesClipped(benchmark::State& state) { Pipeline(state, 2.5); }
BENCHMARK(BM_PipelineTrianglesInside);
BENCHMARK(BM_PipelineTrianglesClipped);

void BM_FixedReciprocal24(benchmark::State& state) {
    std::int32_t x = 256;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FixedReciprocal24(x));
        // The next input is 5x + 17 kept to 24 bits (256, 1297, 6502, ...), so each call gets a
        // different argument.
        x = (x * 5 + 17) & 0xFFFFFF;
    }
}
BENCHMARK(BM_FixedReciprocal24);

void BM_FloorDivMod(benchmark::State& state) {
    std::int32_t a = -123456, q, r;
    for (auto _ : state) {
        // The dividend starts at -123456 and rises by 7919 each time, turning positive after 16
        // steps, so both negative and positive values are divided by 592.
        FloorDivMod(a, 16 * 37, q, r);
        benchmark::DoNotOptimize(q);
        benchmark::DoNotOptimize(r);
        a += 7919;
    }
}
BENCHMARK(BM_FloorDivMod);

}  // namespace

BENCHMARK_MAIN();
