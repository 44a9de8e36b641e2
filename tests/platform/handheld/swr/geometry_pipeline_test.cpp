// Geometry pipeline: vertex transform, the vertex cache and the primitive queue.
#include "platform/handheld/swr/geometry_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "tests/platform/handheld/swr/pipeline_fixture.h"

namespace corvane {
namespace {

using swr_test::Fx;
using swr_test::PipelineTest;
using swr_test::Vertex;

// Turns the three vertex pointers into slot numbers in vertexBuffer. A set ignores winding order
// and merges repeated slots.
std::set<std::int32_t> Slots(const swr_test::RecordedTriangle& t, const ClipVertex* base) {
    return {static_cast<std::int32_t>(t.pointers[0] - base), static_cast<std::int32_t>(t.pointers[1] - base),
            static_cast<std::int32_t>(t.pointers[2] - base)};
}

TEST_F(PipelineTest, EmptyDrawCallFlushesAnEmptyQueue) {
    vertices = {Vertex(0, 0)};
    Use<0>();
    const std::int32_t none[1] = {0};
    // A count of 0 still flushes; the queue and the vertex counters stay at zero.
    pipe->DrawTriangles(0, none);
    EXPECT_TRUE(raster.triangles.empty());
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);
}

TEST_F(PipelineTest, WithoutADrawRoutineOnlyTheModeIsSet) {
    const std::int32_t idx[3] = {0, 1, 2};
    // No routine has been selected, so each Draw call only records its mode: nothing is
    // transformed or rasterised.
    pipe->DrawLines(2, idx);
    EXPECT_EQ(pipe->primitiveMode, GeometryPipeline::ModeLines);
    pipe->DrawPoints(3, idx);
    EXPECT_EQ(pipe->primitiveMode, GeometryPipeline::ModePoints);
    pipe->DrawTriangles(3, idx);
    EXPECT_EQ(pipe->primitiveMode, GeometryPipeline::ModeTriangles);
    EXPECT_TRUE(raster.triangles.empty());
    EXPECT_EQ(pipe->vertexCount, 0);
}

TEST_F(PipelineTest, RepeatedIndexIsTransformedOnce) {
    vertices.assign(6, Vertex(0.25, 0.25));
    Use<0>();
    const std::int32_t idx[3] = {5, 5, 5};
    // Index 5 misses the cache once and hits it twice, so one transformed vertex in slot 0 serves
    // all three corners.
    pipe->DrawTriangles(3, idx);
    // No area: winding class 2, handed over (reversed) since nothing is culled.
    ASSERT_EQ(raster.triangles.size(), 1u);
    EXPECT_EQ(raster.triangles[0].vertexCountAtDraw, 1);
    EXPECT_EQ(Slots(raster.triangles[0], pipe->vertexBuffer), (std::set<std::int32_t>{0}));
}

// The cache entry is index & 15. In case one, 0 fills entry 0 in slot 0, 16 evicts it into slot 1,
// and 1 takes slot 2. Then 0 misses (slot 3), 16 misses again (slot 4) and 2 takes slot 5, so 6
// slots are used. In case two, 0 and 2 hit, and only 3 is new (slot 3), giving 4 slots.
TEST_F(PipelineTest, CacheIsDirectMappedOnTheLowFourBits) {
    for (int i = 0; i < 17; ++i) vertices.push_back(Vertex(0.01 * i, 0.02 * i));
    Use<0>();
    struct Case {
        std::vector<std::int32_t> indices;
        std::int32_t slotsUsed;
        std::set<std::int32_t> second;
    };
    const Case cases[] = {
        // 16 takes entry 0 from 0, so 0 and then 16 are transformed again.
        {{0, 16, 1, 0, 16, 2}, 6, {3, 4, 5}},
        {{0, 1, 2, 0, 2, 3}, 4, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        // Case two starts at slots 0,1,2, which shows that the counters and cache are reset at the
        // end of each draw call.
        raster.triangles.clear();
        pipe->DrawTriangles(static_cast<std::int32_t>(c.indices.size()), c.indices.data());
        ASSERT_EQ(raster.triangles.size(), 2u);
        EXPECT_EQ(raster.triangles[1].vertexCountAtDraw, c.slotsUsed);
        EXPECT_EQ(Slots(raster.triangles[0], pipe->vertexBuffer), (std::set<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(Slots(raster.triangles[1], pipe->vertexBuffer), c.second);
    }
}

TEST_F(PipelineTest, FullQueueFlushesAndClearsTheCache) {
    vertices = {Vertex(-0.5, -0.5), Vertex(0.5, -0.5), Vertex(0, 0.5)};
    Use<0>();
    std::vector<std::int32_t> idx;
    for (int t = 0; t < 32; ++t) idx.insert(idx.end(), {0, 1, 2});
    idx.push_back(0);  // the 97th index
    // The flush happens when the 32nd triangle is queued; the single index left over cannot make a
    // triangle, and the closing flush drops it.
    pipe->DrawTriangles(97, idx.data());
    // 32 triangles in the first flush; the 97th index is discarded by the final one.
    ASSERT_EQ(raster.triangles.size(), 32u);
    for (const auto& t : raster.triangles) EXPECT_EQ(t.vertexCountAtDraw, 3);
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);

    // A 33rd triangle after the flush is transformed afresh into new slots.
    raster.triangles.clear();
    idx.insert(idx.end(), {1, 2});
    // Slots 0,1,2 reused after the flush would give vertexCountAtDraw 0 if the cache had kept its
    // entries; 3 shows that they were transformed again.
    pipe->DrawTriangles(99, idx.data());
    ASSERT_EQ(raster.triangles.size(), 33u);
    EXPECT_EQ(raster.triangles[32].vertexCountAtDraw, 3);
}

TEST_F(PipelineTest, StreamZeroIsReadAtBasePlusIndexTimesStride) {
    // Clip x = -1 + 0.25·i, so indices 4, 6 and 2 give 0, 0.5 and -0.5. For example, 0.5 maps to
    // (0.5+1)·160 = 240 pixels, or 3840 in 28.4.
    for (int i = 0; i < 8; ++i) vertices.push_back(Vertex(-1.0 + 0.25 * i, 1.0 - 0.25 * i));
    Use<0>();
    const std::int32_t idx[3] = {4, 6, 2};
    pipe->DrawTriangles(3, idx);
    ASSERT_EQ(raster.triangles.size(), 1u);
    std::vector<std::int32_t> xs;
    for (const ClipVertex& v : raster.triangles[0].vertices) xs.push_back(v.x);
    std::sort(xs.begin(), xs.end());
    // Clip x -0.5, 0 and 0.5 on a 320-pixel viewport: pixels 80, 160, 240 in 28.4.
    EXPECT_EQ(xs, (std::vector<std::int32_t>{80 * 16, 160 * 16, 240 * 16}));

    // Another stride: records of 12 words, the vertex in the first 11.
    std::vector<std::int32_t> wide(12 * 3, 0);
    for (int i = 0; i < 3; ++i) {
        const BatchVertex v = Vertex(i == 1 ? 0.5 : -0.5, i == 2 ? 0.5 : -0.5);
        // Copies the 11 int32 fields that start at x into each 12-word record; the twelfth word
        // stays 0 padding.
        std::copy(&v.x, &v.x + 11, wide.begin() + 12 * i);
    }
    // A stride of 48 bytes is 12 int32 words. Records are found only through base + index·stride,
    // so the padding word is skipped.
    pipe->SetStream(0, 48, wide.data());
    raster.triangles.clear();
    const std::int32_t tri[3] = {0, 1, 2};
    pipe->DrawTriangles(3, tri);
    ASSERT_EQ(raster.triangles.size(), 1u);
    EXPECT_EQ(raster.triangles[0].vertices[0].x, 80 * 16);
    EXPECT_EQ(raster.triangles[0].vertices[1].x, 240 * 16);
}

TEST_F(PipelineTest, SetStreamIgnoresNumbersOutsideItsEightStreams) {
    int marker = 0;
    // Stream numbers 0 to 7 are accepted; 8, -1 and INT32_MAX are ignored without touching stream
    // 7.
    pipe->SetStream(7, 12, &marker);
    EXPECT_EQ(pipe->streams[7].base, &marker);
    pipe->SetStream(8, 44, nullptr);
    pipe->SetStream(-1, 44, nullptr);
    pipe->SetStream(INT32_MAX, 44, nullptr);
    EXPECT_EQ(pipe->streams[7].base, &marker);
    EXPECT_EQ(pipe->streams[7].stride, 12);
}

// The transform of every format on one record: position through the matrix (w
// row included), varyings in the order u, v, red, green, blue, light.
TEST_F(PipelineTest, TransformWritesThePositionAndTheVaryingsOfEachFormat) {
    BatchVertex rec{};
    rec.x = Fx(1.0);
    rec.y = Fx(2.0);
    rec.z = Fx(-3.0);
    rec.nx = Fx(1.0);
    rec.red = 11;
    rec.green = 22;
    rec.blue = 33;
    rec.u = 44;
    rec.v = 55;
    light[0] = Fx(1.0);
    // x' = 2x + 1, y' = y, z' = z, w' = x + 1.
    transform = IdentityMatrix();
    transform.m[0] = Fx(2.0);
    transform.m[3] = Fx(1.0);
    transform.m[12] = Fx(1.0);
    transform.m[15] = Fx(1.0);

    // Normal (1,0,0) against light (1,0,0) gives dot 1, so (0.5+0.5)·31 = 31.0.
    const std::int32_t kLight = 31 << 16;
    const std::int32_t kX = -99;  // not written
    struct Row {
        std::vector<std::int32_t> varyings;
    };
    // The format index is a bit set: bit 2 adds u,v, bit 1 adds red, green, blue, and bit 0 adds
    // light. Varyings are packed in that order with no gaps.
    const Row rows[8] = {
        {{}},
        {{kLight}},
        {{11, 22, 33}},
        {{11, 22, 33, kLight}},
        {{44, 55}},
        {{44, 55, kLight}},
        {{44, 55, 11, 22, 33}},
        {{44, 55, 11, 22, 33, kLight}},
    };
    auto check = [&](int format, const ClipVertex& out) {
        EXPECT_EQ(out.x, Fx(3.0)) << format;
        EXPECT_EQ(out.y, Fx(2.0)) << format;
        EXPECT_EQ(out.z, Fx(-3.0)) << format;
        EXPECT_EQ(out.w, Fx(2.0)) << format;
        const auto& expected = rows[format].varyings;
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(out.varyings[i], i < expected.size() ? expected[i] : kX) << format << " varying " << i;
        }
    };
    // Every varying is preset to -99, so any slot that TransformVertex does not write still reads
    // -99 in check.
    auto fresh = [&] {
        ClipVertex out{};
        std::fill(std::begin(out.varyings), std::end(out.varyings), kX);
        return out;
    };
    ClipVertex out;
    out = fresh(); pipe->TransformVertex<0>(&rec, &out); check(0, out);
    out = fresh(); pipe->TransformVertex<1>(&rec, &out); check(1, out);
    out = fresh(); pipe->TransformVertex<2>(&rec, &out); check(2, out);
    out = fresh(); pipe->TransformVertex<3>(&rec, &out); check(3, out);
    out = fresh(); pipe->TransformVertex<4>(&rec, &out); check(4, out);
    out = fresh(); pipe->TransformVertex<5>(&rec, &out); check(5, out);
    out = fresh(); pipe->TransformVertex<6>(&rec, &out); check(6, out);
    out = fresh(); pipe->TransformVertex<7>(&rec, &out); check(7, out);
}

TEST_F(PipelineTest, LightIsHalfPlusHalfTheDotProductTimes31) {
    light[0] = 0;
    light[1] = Fx(1.0);
    light[2] = 0;
    struct Case {
        double nx, ny, nz;
        std::int32_t light;
    };
    // Light = (0.5 + 0.5·(n·L))·31. For n = (0,0.5,0), n·L = 0.5, giving 0.75·31 = 23.25.
    const Case cases[] = {
        {0, 1, 0, 31 << 16},           // along L: 31.0
        {0, -1, 0, 0},                 // opposite: 0
        {1, 0, 0, Fx(15.5)},           // perpendicular: 15.5
        {0, 0.5, 0, Fx(0.75 * 31)},
    };
    for (const Case& c : cases) {
        BatchVertex rec{};
        rec.nx = Fx(c.nx);
        rec.ny = Fx(c.ny);
        rec.nz = Fx(c.nz);
        ClipVertex out{};
        pipe->TransformVertex<1>(&rec, &out);
        EXPECT_EQ(out.varyings[0], c.light) << c.nx << "," << c.ny << "," << c.nz;
    }
    // With the light direction left at zero every vertex gets 15.5.
    light[1] = 0;
    BatchVertex rec{};
    rec.ny = Fx(1.0);
    ClipVertex out{};
    // With L = 0 the dot product is 0, so the light is 0.5·31 = 15.5. It lands in varying 5, after
    // the five texture and colour varyings of format 7.
    pipe->TransformVertex<7>(&rec, &out);
    EXPECT_EQ(out.varyings[5], Fx(15.5));
}

TEST_F(PipelineTest, EachFormatCarriesItsVaryingsToTheRasterizer) {
    BatchVertex a = Vertex(-0.5, -0.5), b = Vertex(0.5, -0.5), c = Vertex(0, 0.5);
    for (BatchVertex* v : {&a, &b, &c}) {
        v->u = 1;
        v->v = 2;
        v->red = 3;
        v->green = 4;
        v->blue = 5;
    }
    vertices = {a, b, c};
    const std::int32_t idx[3] = {0, 1, 2};
    // Format 6 carries u, v, red, green and blue, so the record values 1 to 5 arrive in that
    // order.
    Use<6>();
    pipe->DrawTriangles(3, idx);
    ASSERT_EQ(raster.triangles.size(), 1u);
    const ClipVertex& v = raster.triangles[0].vertices[0];
    EXPECT_EQ(std::vector<std::int32_t>(v.varyings, v.varyings + 5), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    raster.triangles.clear();
    // Format 2 has only colours, so red, green and blue move down to varyings 0 to 2.
    Use<2>();
    pipe->DrawTriangles(3, idx);
    ASSERT_EQ(raster.triangles.size(), 1u);
    const ClipVertex& w = raster.triangles[0].vertices[0];
    EXPECT_EQ(std::vector<std::int32_t>(w.varyings, w.varyings + 3), (std::vector<std::int32_t>{3, 4, 5}));
}

TEST_F(PipelineTest, LinesAndPointsQueueInPairsAndSingles) {
    for (int i = 0; i < 70; ++i) vertices.push_back(Vertex(-0.9 + 0.025 * i, 0.0));
    Use<0>();
    std::vector<std::int32_t> idx(70);
    for (int i = 0; i < 70; ++i) idx[i] = i;
    // Two indices per line and one per point. With 70 indices, 64 fill the queue (32 lines) and
    // the remaining 6 make 3 more lines, giving 35. The 70 points add to the earlier 3 for 73.
    pipe->DrawLines(5, idx.data());  // two lines; the fifth index is discarded
    EXPECT_EQ(raster.lines.size(), 2u);
    pipe->DrawLines(70, idx.data());  // a flush after 64 indices, then three more lines
    EXPECT_EQ(raster.lines.size(), 2u + 35u);
    pipe->DrawPoints(3, idx.data());
    EXPECT_EQ(raster.points.size(), 3u);
    pipe->DrawPoints(70, idx.data());
    EXPECT_EQ(raster.points.size(), 73u);
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);
}

TEST_F(PipelineTest, AnUnknownModeNeitherOverrunsNorCarriesOver) {
    // Mode 7 matches no primitive; PushIndex stops at kIndexCapacity instead of writing past the
    // queue.
    pipe->primitiveMode = 7;
    for (int i = 0; i < 5000; ++i) pipe->PushIndex(0);
    EXPECT_EQ(pipe->indexCount, GeometryPipeline::kIndexCapacity);
    // Flush in an unknown mode still clears both counters.
    pipe->Flush();
    EXPECT_EQ(pipe->indexCount, 0);
    EXPECT_EQ(pipe->vertexCount, 0);
}

TEST_F(PipelineTest, DrawWithoutAStreamDrawsNothing) {
    pipe->SelectDrawRoutine<0>();
    const std::int32_t idx[3] = {0, 1, 2};
    pipe->DrawTriangles(3, idx);
    // A null index pointer also draws nothing.
    pipe->DrawTriangles(3, nullptr);
    EXPECT_TRUE(raster.triangles.empty());
    EXPECT_EQ(pipe->vertexCount, 0);
}

}  // namespace
}  // namespace corvane
