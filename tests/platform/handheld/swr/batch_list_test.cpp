// Batch lists and array drawing: list numbers, recording, the vertex layouts of
// DrawArrays, the triangles of each primitive, and the routines a batch installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/handheld/swr/batch_list.h"
#include "platform/handheld/swr/fixed_gl.h"
#include "platform/handheld/swr/fixed_gl_state.h"
#include "platform/handheld/swr/rasterizer.h"
#include "tests/platform/handheld/swr/fixed_gl_fixture.h"
#include "tests/platform/handheld/swr/recording_rasterizer.h"
#include "tests/platform/handheld/swr/routine_fixture.h"

namespace corvane {
namespace {

using swr::RasterizerSubdivAffine;
using swr_test::FixedGLTest;

std::vector<std::int32_t> IndicesOf(const BatchList& l) {
    return std::vector<std::int32_t>(l.indices.data, l.indices.data + l.indices.count);
}

class BatchListTest : public FixedGLTest {
protected:
    // Records one DrawArrays into a fresh list and answers that list.
    const BatchList& Record(std::int32_t primitive, std::int32_t n, const std::vector<float>& data, std::int32_t hasZ,
                            std::int32_t hasNormals, std::int32_t hasTex, std::int32_t hasColours, std::int32_t slots) {
        const std::int32_t list = FixedGL::GenBatchLists(1);
        FixedGL::BeginBatchList(list);
        FixedGL::DrawArrays(primitive, n, data.data(), hasZ, hasNormals, hasTex, hasColours, slots);
        FixedGL::EndBatchList();
        return fixedGLState.batchLists.data[list];
    }

    // The 2D set-up of the handheld renderer.
    void TwoDimensions() {
        FixedGL::CullFace(0);
        FixedGL::LoadIdentity();
        FixedGL::SetDepthTest(0);
        FixedGL::Viewport(0, 0, kWidth, kHeight);
        FixedGL::Ortho(0, kWidth, kHeight, 0, -1.0f, 1.0f);
    }
};

TEST_F(BatchListTest, EachPrimitiveMakesItsTriangles) {
    struct Case {
        std::int32_t primitive, vertices;
        std::vector<std::int32_t> indices;
    };
    const Case cases[] = {
        {FixedGL::Triangles, 5, {0, 1, 2}},                    // vertices 3 and 4 converted, not drawn
        {FixedGL::Triangles, 6, {0, 1, 2, 3, 4, 5}},
        {FixedGL::TriangleFan, 4, {0, 1, 2, 0, 2, 3}},
        {FixedGL::TriangleFan, 2, {}},
        {FixedGL::TriangleStrip, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},  // every triangle keeps the first's winding
        {7, 4, {}},
        {0, 3, {}},
    };
    for (const Case& c : cases) {
        const std::vector<float> data(static_cast<std::size_t>(c.vertices) * 4, 1.0f);
        const BatchList& l = Record(c.primitive, c.vertices, data, 0, 0, 0, 0, 0);
        EXPECT_EQ(IndicesOf(l), c.indices) << c.primitive << " " << c.vertices;
        EXPECT_EQ(l.vertices.count, c.vertices);
    }
}

TEST_F(BatchListTest, VertexLayoutsAreReadAsTheirFlagsSay) {
    // A rotated frame: x, y, u, v per vertex; colour 1.0.
    const BatchList& frame = Record(FixedGL::TriangleFan, 2, {1, 2, 0.5f, 0.25f, 3, 4, 0.75f, 1}, 0, 0, 1, 0, 0);
    EXPECT_EQ(frame.vertices.data[1].x, 3 << 16);
    EXPECT_EQ(frame.vertices.data[1].y, 4 << 16);
    EXPECT_EQ(frame.vertices.data[1].z, 0);
    EXPECT_EQ(frame.vertices.data[1].u, 0xC000);
    EXPECT_EQ(frame.vertices.data[1].v, 0x10000);
    EXPECT_EQ(frame.vertices.data[0].red, 0x10000);
    EXPECT_EQ(frame.hasTexCoords, 1);

    // A polygon: x, y, u, v and red, green, blue, alpha.
    const BatchList& polygon =
        Record(FixedGL::TriangleFan, 2, {1, 2, 0, 0, 0.5f, 0.25f, 1, 9, 5, 6, 0, 0, 0, 1, 0.5f, 9}, 0, 0, 0, 1, 1);
    EXPECT_EQ(polygon.vertices.data[1].x, 5 << 16);
    EXPECT_EQ(polygon.vertices.data[1].green, 0x10000);
    EXPECT_EQ(polygon.vertices.data[1].blue, 0x8000);
    EXPECT_EQ(polygon.vertices.data[0].red, 0x8000);
    EXPECT_EQ(polygon.hasColours, 1);

    // A 3D mesh frame: 12 floats, position, normal, u, v, colour and alpha.
    const BatchList& mesh = Record(FixedGL::Triangles, 2,
                                   {1, 2, 3, 0, 1, 0, 0.5f, 0.5f, 1, 1, 1, 1, -1, -2, -3, 1, 0, 0, 0.25f, 0.75f, 0, 0.5f, 1, 1},
                                   1, 1, 1, 1, 1);
    EXPECT_EQ(mesh.vertices.data[1].z, -3 << 16);
    EXPECT_EQ(mesh.vertices.data[1].nx, 1 << 16);
    EXPECT_EQ(mesh.vertices.data[1].u, 0x4000);
    EXPECT_EQ(mesh.vertices.data[1].green, 0x8000);
    EXPECT_EQ(mesh.hasNormals, 1);

    // Colour slots without colours: the four floats are stepped over, colour 1.0.
    const BatchList& slots = Record(FixedGL::Triangles, 2, {1, 2, 0, 0, 9, 9, 9, 9, 3, 4, 0, 0, 9, 9, 9, 9}, 0, 0, 0, 0, 1);
    EXPECT_EQ(slots.vertices.data[1].x, 3 << 16);
    EXPECT_EQ(slots.vertices.data[1].red, 0x10000);
    // Normals without z: two floats.
    const BatchList& flat = Record(FixedGL::Triangles, 2, {1, 2, 7, 8, 0, 0, 3, 4, 7, 8, 0, 0}, 0, 1, 0, 0, 0);
    EXPECT_EQ(flat.vertices.data[1].x, 3 << 16);
    EXPECT_EQ(flat.vertices.data[1].ny, 8 << 16);
    EXPECT_EQ(flat.vertices.data[1].nz, 0);
}

TEST_F(BatchListTest, RecordingKeepsOnlyTheLastDrawAndDrawsNothing) {
    swr_test::RecordingRasterizer raster;
    fixedGLState.pipeline.rasterizer = &raster;
    TwoDimensions();
    const std::int32_t list = FixedGL::GenBatchLists(2);
    FixedGL::BeginBatchList(list);
    const std::vector<float> six(24, 0.0f), three = {0, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0};
    FixedGL::DrawArrays(FixedGL::Triangles, 6, six.data(), 0, 0, 0, 0, 0);
    FixedGL::DrawArrays(FixedGL::Triangles, 3, three.data(), 0, 0, 0, 0, 0);
    FixedGL::EndBatchList();
    EXPECT_TRUE(raster.triangles.empty());
    EXPECT_EQ(IndicesOf(fixedGLState.batchLists.data[list]), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(fixedGLState.listBeingBuilt, -1);
    // After EndBatchList arrays draw at once; the list draws on every call.
    FixedGL::DrawArrays(FixedGL::Triangles, 3, three.data(), 0, 0, 0, 0, 0);
    EXPECT_EQ(raster.triangles.size(), 1u);
    FixedGL::CallBatchLists(list, 1);
    FixedGL::CallBatchLists(list, 1);
    EXPECT_EQ(raster.triangles.size(), 3u);
    FixedGL::CallBatchLists(list, 0);
    FixedGL::CallBatchLists(list, -4);
    EXPECT_EQ(raster.triangles.size(), 3u);
    // No vertices while recording empties the list.
    FixedGL::BeginBatchList(list);
    FixedGL::DrawArrays(FixedGL::Triangles, 0, three.data(), 0, 0, 0, 0, 0);
    FixedGL::EndBatchList();
    EXPECT_EQ(fixedGLState.batchLists.data[list].indices.count, 0);
    FixedGL::CallBatchLists(list, 2);  // both lists empty
    EXPECT_EQ(raster.triangles.size(), 3u);
}

TEST_F(BatchListTest, TableGrowsAndCopiesItsLists) {
    EXPECT_EQ(FixedGL::GenBatchLists(3), 0);
    EXPECT_EQ(fixedGLState.batchLists.capacity, 512);
    FixedGL::BeginBatchList(1);
    const std::vector<float> three = {0, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0};
    FixedGL::DrawArrays(FixedGL::TriangleFan, 3, three.data(), 0, 0, 0, 0, 0);
    FixedGL::EndBatchList();
    EXPECT_EQ(FixedGL::GenBatchLists(510), 3);
    EXPECT_EQ(fixedGLState.batchLists.capacity, 640);
    EXPECT_EQ(fixedGLState.batchLists.count, 513);
    EXPECT_EQ(IndicesOf(fixedGLState.batchLists.data[1]), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(fixedGLState.batchLists.data[1].vertices.data[2].x, 10 << 16);
    // A new context forgets every list.
    FixedGL::InitContext(colour.data(), depth.data(), kWidth, kHeight);
    EXPECT_EQ(FixedGL::GenBatchLists(1), 0);
}

TEST_F(BatchListTest, NumbersThatWereNeverReservedAreIgnored) {
    swr_test::RecordingRasterizer raster;
    fixedGLState.pipeline.rasterizer = &raster;
    TwoDimensions();
    const std::vector<float> three = {0, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(FixedGL::GenBatchLists(-5), 0);
    EXPECT_EQ(fixedGLState.batchLists.count, 0);
    FixedGL::BeginBatchList(0);  // not reserved: arrays keep drawing at once
    EXPECT_EQ(fixedGLState.listBeingBuilt, -1);
    FixedGL::DrawArrays(FixedGL::Triangles, 3, three.data(), 0, 0, 0, 0, 0);
    EXPECT_EQ(raster.triangles.size(), 1u);
    const std::int32_t list = FixedGL::GenBatchLists(2);
    FixedGL::BeginBatchList(list + 2);
    FixedGL::BeginBatchList(-1);
    EXPECT_EQ(fixedGLState.listBeingBuilt, -1);
    FixedGL::BeginBatchList(list);
    FixedGL::DrawArrays(FixedGL::Triangles, 3, three.data(), 0, 0, 0, 0, 0);
    FixedGL::EndBatchList();
    raster.triangles.clear();
    FixedGL::CallBatchLists(-3, 4);          // only list 0 is a list
    FixedGL::CallBatchLists(list + 1, 1000);  // list 1 is empty, the rest are not lists
    FixedGL::CallBatchLists(INT32_MAX, INT32_MAX);
    FixedGL::CallBatchLists(INT32_MIN, INT32_MAX);  // ends at -1
    EXPECT_EQ(raster.triangles.size(), 1u);
    // Arrays with no data or a negative count are empty batches.
    FixedGL::DrawArrays(FixedGL::Triangles, 3, nullptr, 0, 0, 0, 0, 0);
    FixedGL::DrawArrays(FixedGL::Triangles, -3, three.data(), 0, 0, 0, 0, 0);
    FixedGL::DrawBatch(nullptr);
    EXPECT_EQ(raster.triangles.size(), 1u);
}

TEST_F(BatchListTest, HandMadeListWithVerticesItDoesNotHoldSkipsThoseTriangles) {
    swr_test::RecordingRasterizer raster;
    fixedGLState.pipeline.rasterizer = &raster;
    TwoDimensions();
    BatchList l;
    const BatchVertex corner[3] = {{}, {0, 10 << 16, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {10 << 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const BatchVertex& v : corner) l.vertices.Append(v);
    for (std::int32_t i : {0, 1, 2, 0, 1, 3, -1, 1, 2, 2, 1, 0, 7}) l.indices.Append(i);
    FixedGL::DrawBatch(&l);
    EXPECT_EQ(raster.triangles.size(), 2u);
}

TEST_F(BatchListTest, BatchChoosesItsVertexFormatAndDepthSetting) {
    std::vector<std::uint16_t> texels(4, 0x1234);
    struct Case {
        bool texture;
        std::int32_t hasTex, hasColours, hasNormals, lighting, depthTest;
        int format;
    };
    const Case cases[] = {
        {false, 0, 0, 0, 0, 0, 0}, {true, 0, 0, 0, 0, 1, 0}, {false, 1, 0, 0, 0, 0, 0},  // no texture bound: untextured
        {true, 1, 0, 0, 0, 0, 4},  {true, 1, 1, 0, 0, 1, 6}, {false, 1, 1, 1, 0, 0, 2},
        {false, 0, 1, 1, 1, 1, 3}, {true, 1, 0, 1, 1, 0, 5}, {true, 1, 1, 1, 1, 1, 7},
        {false, 0, 0, 1, 1, 0, 1},
    };
    const std::vector<float> data(3 * 12, 0.0f);
    for (const Case& c : cases) {
        FixedGL::BindTexture(c.texture ? texels.data() : nullptr, 2, 2);
        fixedGLState.lightingEnabled = c.lighting;
        FixedGL::SetDepthTest(c.depthTest);
        // Every triangle of the batch is culled or degenerate: the routines are installed all the same.
        FixedGL::DrawArrays(FixedGL::Triangles, 3, data.data(), 1, c.hasNormals, c.hasTex, c.hasColours, 1);
        RasterizerSubdivAffine expected;
        switch (c.format * 2 + c.depthTest) {
#define CASE(F)                                              \
    case 2 * F: expected.SelectShader<F, 0>(); break;       \
    case 2 * F + 1: expected.SelectShader<F, 1>(); break;
            CASE(0) CASE(1) CASE(2) CASE(3) CASE(4) CASE(5) CASE(6) CASE(7)
#undef CASE
        }
        const RasterizerSubdivAffine& r = fixedGLState.rasterizer;
        EXPECT_EQ(r.triangleRoutine, expected.triangleRoutine) << c.format << " " << c.depthTest;
        EXPECT_EQ(r.lineRoutine, expected.lineRoutine);
        EXPECT_EQ(r.pointRoutine, expected.pointRoutine);
        EXPECT_EQ(r.varyingCount, expected.varyingCount);
    }
    fixedGLState.lightingEnabled = 0;
}

TEST_F(BatchListTest, FrameDrawsItsTextureOnTheScreen) {
    // A 3 x 3 texture on a frame from (10, 20) to (50, 60), v = 0 at the top
    // edge. With the scale width - 1 the frame's left half samples column 0 and
    // its right half column 1; the top half samples the last stored row (2),
    // the bottom half row 1. The key removes the bottom right quarter.
    std::vector<std::uint16_t> texels = {0x0001, 0x0002, 0x0003,   // row 0: never sampled
                                         0x1111, 0xF810, 0x0006,   // row 1
                                         0x2222, 0x3333, 0x0009};  // row 2
    FixedGL::BindTexture(texels.data(), 3, 3);
    TwoDimensions();
    const std::vector<float> frame = {10, 20, 0, 0, 10, 60, 0, 1, 50, 60, 1, 1, 50, 20, 1, 0};
    FixedGL::DrawArrays(FixedGL::TriangleFan, 4, frame.data(), 0, 0, 1, 0, 0);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::uint16_t c = colour[static_cast<std::size_t>(y) * kWidth + x];
            // The world-to-screen mapping is exact to a fraction of a pixel: the
            // frame's border pixels and the quarters' borders may go either way.
            if (x == 10 || x == 49 || x == 50 || y == 20 || y == 59 || y == 60 || x == 30 || y == 40) continue;
            std::uint16_t expected = 0;
            if (x > 10 && x < 50 && y > 20 && y < 60) {
                expected = y < 40 ? (x < 30 ? 0x2222 : 0x3333) : (x < 30 ? 0x1111 : 0x0000);
            }
            ASSERT_EQ(c, expected) << x << "," << y;
        }
    }
}

TEST_F(BatchListTest, FansAndStripsThroughThePipelineWriteEveryPixelOnce) {
    // A rasterizer in front of the real one counts, per triangle handed over,
    // the pixels it writes and those the reference says it must.
    class Counting : public swr::IRasterizer {
    public:
        explicit Counting(std::vector<std::uint16_t>& screen) : screen_(screen) {}
        std::vector<int> count = std::vector<int>(kWidth * kHeight, 0), reference = count;
        int triangles = 0;
        std::int32_t GetVaryingCount() override { return fixedGLState.rasterizer.GetVaryingCount(); }
        void SetClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
        void DrawTriangle(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c) override {
            std::fill(screen_.begin(), screen_.end(), 0);
            fixedGLState.rasterizer.DrawTriangle(a, b, c);
            for (std::size_t i = 0; i < screen_.size(); ++i) count[i] += screen_[i] != 0;
            for (const auto& [x, y] : swr_test::ReferenceCoverage(*a, *b, *c, fixedGLState.rasterizer)) {
                ++reference[static_cast<std::size_t>(y) * kWidth + x];
            }
            ++triangles;
        }
        void DrawLine(const ClipVertex*, const ClipVertex*) override {}
        void DrawPoint(const ClipVertex*) override {}

    private:
        std::vector<std::uint16_t>& screen_;
    };
    TwoDimensions();
    swr_test::TriangleGenerator gen(42, kWidth, kHeight);
    auto check = [&](std::int32_t primitive, const std::vector<float>& data, int n) {
        Counting counter(colour);
        fixedGLState.pipeline.rasterizer = &counter;
        FixedGL::DrawArrays(primitive, static_cast<std::int32_t>(data.size() / 4), data.data(), 0, 0, 0, 0, 0);
        fixedGLState.pipeline.rasterizer = &fixedGLState.rasterizer;
        ASSERT_GT(counter.triangles, 0);
        for (std::size_t i = 0; i < counter.count.size(); ++i) {
            ASSERT_EQ(counter.count[i], counter.reference[i]) << n << " at " << i % kWidth << "," << i / kWidth;
            ASSERT_LE(counter.count[i], 1) << n << " at " << i % kWidth << "," << i / kWidth;
        }
    };
    for (int n = 0; n < 40; ++n) {
        // A convex polygon as a fan, around a point of the screen.
        const float cx = static_cast<float>(gen.Range(20, 300)), cy = static_cast<float>(gen.Range(20, 220));
        const float radius = static_cast<float>(gen.Range(2, 150)) + 0.37f;
        const int corners = gen.Range(3, 16);
        std::vector<float> fan;
        for (int k = 0; k < corners; ++k) {
            const double a = 2 * 3.14159265358979 * (k + gen.Range(0, 90) / 100.0) / corners;
            fan.insert(fan.end(), {cx + radius * static_cast<float>(std::cos(a)), cy + radius * static_cast<float>(std::sin(a)), 0, 0});
        }
        check(FixedGL::TriangleFan, fan, n);
        // A strip along a ribbon.
        std::vector<float> strip;
        float x = static_cast<float>(gen.Range(-20, 100));
        for (int k = 0; k < 2 * gen.Range(2, 12); ++k) {
            x += static_cast<float>(gen.Range(0, 300)) / 10.0f;
            strip.insert(strip.end(), {x, (k % 2 == 0) ? 150.0f + gen.Range(0, 800) / 10.0f : 20.0f + gen.Range(0, 800) / 10.0f, 0, 0});
        }
        check(FixedGL::TriangleStrip, strip, n);
    }
}

TEST_F(BatchListTest, RecordedMeshesDrawWithTheDepthTestInEitherOrder) {
    // The 3D road: a perspective camera, one list per mesh of separate
    // triangles with colours, drawn inside push, multiply and pop.
    FixedGL::CullFace(0);
    FixedGL::Viewport(0, 0, kWidth, kHeight);
    FixedGL::Perspective(60.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    FixedGL::SetDepthTest(1);
    FixedGL::LoadIdentity();
    FixedGL::LookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    auto quad = [](float half, float z, float r, float g, float b) {
        std::vector<float> d;
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) d.insert(d.end(), {c[0] * half, c[1] * half, z, 0, 0, 1, 0, 0, r, g, b, 1});
        return d;
    };
    const std::int32_t first = FixedGL::GenBatchLists(2);
    const std::vector<float> nearRed = quad(1, -5, 1, 0, 0), farGreen = quad(4, -10, 0, 1, 0);
    FixedGL::BeginBatchList(first);
    FixedGL::DrawArrays(FixedGL::Triangles, 6, nearRed.data(), 1, 1, 1, 1, 1);
    FixedGL::EndBatchList();
    FixedGL::BeginBatchList(first + 1);
    FixedGL::DrawArrays(FixedGL::Triangles, 6, farGreen.data(), 1, 1, 1, 1, 1);
    FixedGL::EndBatchList();
    auto at = [&](std::int32_t x, std::int32_t y) { return colour[static_cast<std::size_t>(y) * kWidth + x]; };
    for (int order = 0; order < 2; ++order) {
        std::fill(colour.begin(), colour.end(), 0);
        std::fill(depth.begin(), depth.end(), 0xFFFF);
        FixedGL::CallBatchLists(first + order, 1);
        FixedGL::CallBatchLists(first + 1 - order, 1);
        EXPECT_EQ(at(160, 120), 0xF800) << order;  // the near quad in the middle
        EXPECT_EQ(at(160, 60), 0x07E0) << order;   // only the far one reaches up there
        EXPECT_EQ(at(2, 2), 0);
    }
    // A translation pushed onto the modelview stack moves the near quad.
    std::fill(colour.begin(), colour.end(), 0);
    std::fill(depth.begin(), depth.end(), 0xFFFF);
    const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5f, 0, 0, 1};  // column-major
    FixedGL::PushMatrix();
    FixedGL::MultMatrix(right);
    FixedGL::CallBatchLists(first, 1);
    FixedGL::PopMatrix();
    EXPECT_EQ(at(160, 120), 0);
    EXPECT_EQ(at(245, 120), 0xF800);
}

TEST_F(BatchListTest, DeletedNumbersAreFreedAndAnsweredAgain) {
    const std::vector<float> tri = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const std::int32_t a = FixedGL::GenBatchLists(3);  // 0, 1, 2
    const std::int32_t b = FixedGL::GenBatchLists(2);  // 3, 4
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 3);
    for (std::int32_t k = 0; k < 5; ++k) {
        FixedGL::BeginBatchList(k);
        FixedGL::DrawArrays(FixedGL::Triangles, 3, tri.data(), 0, 0, 1, 0, 0);
        FixedGL::EndBatchList();
    }
    // A run inside the table: its storage goes, its numbers wait to be reused.
    FixedGL::DeleteBatchLists(a, 3);
    EXPECT_EQ(fixedGLState.batchLists.count, 5);
    EXPECT_EQ(fixedGLState.batchLists.data[1].vertices.data, nullptr);
    EXPECT_EQ(fixedGLState.batchLists.data[1].indices.count, 0);
    // A deleted number is not recorded into.
    FixedGL::BeginBatchList(1);
    FixedGL::DrawArrays(FixedGL::Triangles, 3, tri.data(), 0, 0, 1, 0, 0);
    FixedGL::EndBatchList();
    EXPECT_EQ(fixedGLState.batchLists.data[1].indices.count, 0);
    // A run too long for the hole goes past the end; one that fits takes the hole.
    EXPECT_EQ(FixedGL::GenBatchLists(4), 5);
    EXPECT_EQ(FixedGL::GenBatchLists(2), 0);
    EXPECT_EQ(FixedGL::GenBatchLists(1), 2);
    EXPECT_EQ(fixedGLState.batchLists.count, 9);
    // Deleted numbers at the end shrink the table, so compiling one mesh over and
    // over keeps its numbers.
    FixedGL::DeleteBatchLists(5, 4);
    EXPECT_EQ(fixedGLState.batchLists.count, 5);
    EXPECT_EQ(FixedGL::GenBatchLists(4), 5);
    // Numbers never reserved are skipped; a count of 0 deletes nothing.
    FixedGL::DeleteBatchLists(100, 3);
    FixedGL::DeleteBatchLists(3, 0);
    EXPECT_EQ(fixedGLState.batchLists.data[3].indices.count, 3);
}

}  // namespace
}  // namespace corvane
