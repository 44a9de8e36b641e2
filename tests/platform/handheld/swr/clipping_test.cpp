// Flush of the geometry pipeline: outcodes, clipping, projection to 28.4 and
// depth, culling by winding.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/handheld/swr/geometry_pipeline.h"
#include "tests/platform/handheld/swr/pipeline_fixture.h"

namespace corvane {
namespace {

using swr_test::Fx;
using swr_test::PipelineTest;
using swr_test::Vertex;

using Ints = std::vector<std::int32_t>;

ClipVertex At(double x, double y, double z, double w) {
    ClipVertex v{};
    v.x = Fx(x);
    v.y = Fx(y);
    v.z = Fx(z);
    v.w = Fx(w);
    return v;
}

TEST(Outcode, SetsOneBitPerPlaneOutside) {
    struct Case {
        ClipVertex v;
        std::uint32_t code;
    };
    const Case cases[] = {
        {At(0, 0, 0, 1), 0},
        {At(1, -1, 1, 1), 0},  // on the planes is inside
        {At(1.5, 0, 0, 1), 1u << 0},
        {At(-1.5, 0, 0, 1), 1u << 1},
        {At(0, 2, 0, 1), 1u << 2},
        {At(0, -2, 0, 1), 1u << 3},
        {At(0, 0, 3, 1), 1u << 4},
        {At(0, 0, -3, 1), 1u << 5},
        {At(2, 2, 2, 1), 0b010101u},
        {At(0, 0, 0, -1), 0b111111u},  // behind the eye: outside every plane
    };
    for (const Case& c : cases) EXPECT_EQ(GeometryPipeline::Outcode(c.v), c.code) << c.v.x << "," << c.v.y;

    // The distance is the sign of the wrapping 32-bit difference.
    ClipVertex wrap{};
    wrap.x = INT32_MIN;
    wrap.w = INT32_MAX;  // w - x wraps to -1: outside plane 0; w + x = -1: outside plane 1
    EXPECT_EQ(GeometryPipeline::PlaneDistance(wrap, 0), -1);
    EXPECT_EQ(GeometryPipeline::Outcode(wrap) & 3u, 3u);
}

TEST_F(PipelineTest, NothingOutsideMeansNoClipping) {
    const std::int32_t a = AddClipVertex(-0.5, -0.5, 0), b = AddClipVertex(0.5, -0.5, 0),
                       c = AddClipVertex(0, 0.5, 0);
    QueueIndices({a, b, c});
    pipe->ClipTriangles();
    EXPECT_EQ(Indices(), (Ints{0, 1, 2}));
    EXPECT_EQ(pipe->vertexCount, 3);
}

TEST_F(PipelineTest, InsideTriangleComesOutUnchangedWhileAnotherIsClipped) {
    QueueIndices({AddClipVertex(-0.5, -0.5, 0), AddClipVertex(0.5, -0.5, 0), AddClipVertex(0, 0.5, 0)});
    QueueIndices({AddClipVertex(5, 5, 5), AddClipVertex(6, 5, 5), AddClipVertex(5, 6, 5)});
    pipe->ClipTriangles();
    EXPECT_EQ(Indices(), (Ints{0, 1, 2, -1, -1, -1}));
    EXPECT_EQ(pipe->vertexCount, 6);  // nothing made
}

TEST_F(PipelineTest, OneVertexBeyondXEqualsWMakesAQuadrilateral) {
    const std::int32_t a = AddClipVertex(2, 0, 0);  // beyond x = w
    const std::int32_t b = AddClipVertex(0, 0.5, 0);
    const std::int32_t c = AddClipVertex(0, -0.5, 0);
    QueueIndices({a, b, c});
    pipe->ClipTriangles();
    // Polygon (n1, B, C, n2): its own entries (p0, p1, p2) and one fan triangle (p0, p2, p3).
    EXPECT_EQ(Indices(), (Ints{3, 1, 2, 3, 2, 4}));
    ASSERT_EQ(pipe->vertexCount, 5);
    // Both new vertices are computed from A, the end outside: halfway along A-B and A-C.
    const ClipVertex& n1 = pipe->vertexBuffer[3];
    const ClipVertex& n2 = pipe->vertexBuffer[4];
    EXPECT_EQ(n1.x, Fx(1.0));
    EXPECT_EQ(n1.y, Fx(0.25));
    EXPECT_EQ(n2.x, Fx(1.0));
    EXPECT_EQ(n2.y, Fx(-0.25));
    EXPECT_EQ(n1.w, Fx(1.0));
}

TEST_F(PipelineTest, TriangleWhollyOutsideOnePlaneIsDropped) {
    QueueIndices({AddClipVertex(0, 0, 2), AddClipVertex(0.5, 0, 3), AddClipVertex(0, 0.5, 1.5)});
    pipe->FlushTriangles();
    EXPECT_TRUE(raster.triangles.empty());
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);

    QueueIndices({AddClipVertex(0, 0, 2), AddClipVertex(0.5, 0, 3), AddClipVertex(0, 0.5, 1.5)});
    pipe->ClipTriangles();
    EXPECT_EQ(Indices(), (Ints{-1, -1, -1}));
}

TEST_F(PipelineTest, VertexOnATestedPlaneAppearsThreeTimes) {
    // A on x = w between B and C strictly inside; plane 0 is tested because of
    // the second triangle.
    const std::int32_t a = AddClipVertex(1, 0, 0), b = AddClipVertex(0, 0.5, 0), c = AddClipVertex(0, -0.5, 0);
    QueueIndices({a, b, c});
    QueueIndices({AddClipVertex(3, 0, 0), AddClipVertex(3, 1, 0), AddClipVertex(4, 0, 0)});
    pipe->ClipTriangles();
    // Polygon (A, A', B, C, A''): A' made with t = 0 from A, A'' with t = 1.0 from C.
    EXPECT_EQ(Indices(), (Ints{0, 6, 1, -1, -1, -1, 0, 1, 2, 0, 2, 7}));
    ASSERT_EQ(pipe->vertexCount, 8);
    for (std::int32_t made : {6, 7}) {
        EXPECT_EQ(pipe->vertexBuffer[made].x, Fx(1.0)) << made;
        EXPECT_EQ(pipe->vertexBuffer[made].y, 0) << made;
    }
}

// The triangle bounded by x - y, y - z and z - x <= 1.8 in the plane x + y + z = 0
// cuts three alternate corners off the hexagon in which that plane meets the clip
// cube: every plane crosses it twice and the result has 3 + 6 = 9 vertices.
const double kNonagon[3][3] = {{1.8, 0, -1.8}, {-1.8, 1.8, 0}, {0, -1.8, 1.8}};

// A triangle whose vertices lie exactly on all six planes (two each), with their
// neighbours strictly inside: every plane adds two vertices and removes none, so
// it leaves clipping with 3 + 12 = 15 vertices, the most a triangle can have.
const double kFifteen[3][3] = {{1, 1, 0}, {-1, 0, 1}, {0, -1, -1}};

TEST_F(PipelineTest, EveryPlaneCrossingTwiceGivesANonagon) {
    for (const auto& v : kNonagon) AddClipVertex(v[0], v[1], v[2]);
    QueueIndices({0, 1, 2});
    pipe->ClipTriangles();
    ASSERT_EQ(pipe->indexCount, 3 + 3 * 6);  // 7 fan triangles
    EXPECT_EQ(pipe->vertexCount, 3 + 12);
    for (std::int32_t i = 0; i < pipe->indexCount; ++i) {
        const ClipVertex& v = pipe->vertexBuffer[pipe->indexBuffer[i]];
        for (std::int32_t coord : {v.x, v.y, v.z}) {
            EXPECT_LE(coord, v.w + 2) << i;
            EXPECT_GE(coord, -v.w - 2) << i;
        }
    }
}

TEST_F(PipelineTest, VerticesOnEveryPlaneGiveTheLargestPolygon) {
    for (const auto& v : kFifteen) AddClipVertex(v[0], v[1], v[2]);
    QueueIndices({0, 1, 2});
    // A dropped triangle outside every plane makes all six planes tested.
    QueueIndices({AddClipVertex(2, 2, 2), AddClipVertex(2, 3, 2), AddClipVertex(3, 2, 2)});
    QueueIndices({AddClipVertex(-2, -2, -2), AddClipVertex(-2, -3, -2), AddClipVertex(-3, -2, -2)});
    pipe->ClipTriangles();
    // 15 vertices: 13 fan triangles, 36 appended entries, 12 made vertices. The
    // polygon entering the sixth plane already had 13 vertices.
    EXPECT_EQ(pipe->indexCount, 9 + 36);
    EXPECT_EQ(pipe->vertexCount, 9 + 12);
    EXPECT_EQ(Ints(pipe->indexBuffer + 3, pipe->indexBuffer + 9), (Ints{-1, -1, -1, -1, -1, -1}));
    // Every vertex of the fan is one of the three corners, unmoved.
    for (std::int32_t i : {0, 1, 2}) ASSERT_GE(pipe->indexBuffer[i], 0);
    for (std::int32_t i = 9; i < pipe->indexCount; ++i) {
        const ClipVertex& v = pipe->vertexBuffer[pipe->indexBuffer[i]];
        bool corner = false;
        for (const auto& c : kFifteen) corner |= v.x == Fx(c[0]) && v.y == Fx(c[1]) && v.z == Fx(c[2]);
        EXPECT_TRUE(corner) << i;
    }
}

// A full queue at the worst case: 31 fifteen-vertex polygons and one nonagon use
// all 480 vertex slots and 1230 index entries.
TEST_F(PipelineTest, WorstCaseFullQueueStaysWithinTheBuffers) {
    for (int t = 0; t < 31; ++t) {
        for (const auto& v : kFifteen) vertices.push_back(Vertex(v[0], v[1], v[2]));
    }
    for (const auto& v : kNonagon) vertices.push_back(Vertex(v[0], v[1], v[2]));
    Use<0>();
    std::vector<std::int32_t> idx(96);
    for (int i = 0; i < 96; ++i) idx[i] = i;
    pipe->DrawTriangles(96, idx.data());
    ASSERT_EQ(raster.triangles.size(), 31u * 13u + 7u);
    for (const auto& t : raster.triangles) EXPECT_EQ(t.vertexCountAtDraw, GeometryPipeline::kVertexCapacity);
    // Queue order: the 32 queued triangles (each as its first fan piece) come
    // first, each made of its own corners (slots 3i..3i+2) and made vertices.
    for (std::int32_t i = 0; i < 32; ++i) {
        for (const ClipVertex* p : raster.triangles[i].pointers) {
            const std::int32_t slot = SlotOf(p);
            EXPECT_TRUE((slot >= 3 * i && slot < 3 * i + 3) || slot >= 96) << i << ": " << slot;
        }
    }
    // Every vertex handed over lies on the 320 x 240 viewport.
    for (const auto& t : raster.triangles) {
        for (const ClipVertex& v : t.vertices) {
            EXPECT_GE(v.x, -1);
            EXPECT_LE(v.x, 320 * 16 + 1);
            EXPECT_GE(v.y, -1);
            EXPECT_LE(v.y, 240 * 16 + 1);
        }
    }
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);
}

// Near w = 0 the rounding of made vertices can make a plane cross a polygon more
// than twice, so a triangle could grow past 15 vertices and a full queue past 480
// made vertices. Such triangles (far below a pixel) are dropped instead.
const ClipVertex kRunaway[2][3] = {
    {{-65535, 65532, -65539, 65536, {}}, {4, 65536, -65536, 65536, {}}, {1, -3, 4, -1, {}}},
    {{4, 0, -1, -30, {}}, {-2, -23, 5, 29, {}}, {1, -1, 2, 14, {}}},
};

void QueuePlaneForcers(GeometryPipeline& p) {
    // Outside every plane, so all six are tested.
    for (std::int32_t s : {1 << 20, -(1 << 20)}) p.vertexBuffer[p.vertexCount++] = ClipVertex{s, s, s, 1, {}};
}

TEST_F(PipelineTest, RunawayPolygonsAreDroppedWithinTheWorkLists) {
    for (const auto& tri : kRunaway) {
        pipe->vertexCount = 0;
        pipe->indexCount = 0;
        for (const ClipVertex& v : tri) pipe->vertexBuffer[pipe->vertexCount++] = v;
        QueuePlaneForcers(*pipe);
        QueueIndices({0, 1, 2});
        pipe->ClipTriangles();
        EXPECT_EQ(Indices(), (Ints{-1, -1, -1}));
        EXPECT_GT(pipe->vertexCount, 5 + 12);  // more than two made per plane
    }
}

TEST_F(PipelineTest, RunawayQueueNeverRunsPastTheVertexBuffer) {
    const GeometryPipeline::Stream stream = pipe->streams[0];
    for (int t = 0; t < 32; ++t) {
        for (const ClipVertex& v : kRunaway[t % 2]) pipe->vertexBuffer[pipe->vertexCount++] = v;
        QueueIndices({3 * t, 3 * t + 1, 3 * t + 2});
    }
    QueuePlaneForcers(*pipe);
    pipe->FlushTriangles();
    for (const auto& tri : raster.triangles) EXPECT_LE(tri.vertexCountAtDraw, GeometryPipeline::kVertexCapacity);
    EXPECT_EQ(pipe->vertexCount, 0);
    EXPECT_EQ(pipe->indexCount, 0);
    // The fields after the buffers are intact.
    EXPECT_EQ(pipe->viewportHalfWidth, 160);
    EXPECT_EQ(pipe->depthCentre, 0x1FFFFFFF);
    EXPECT_EQ(pipe->rasterizer, &raster);
    EXPECT_EQ(pipe->streams[0].base, stream.base);
}

TEST_F(PipelineTest, InterpolationCoversTheRasterizersVaryingCount) {
    const std::int32_t a = AddClipVertex(2, 0, 0), b = AddClipVertex(0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        pipe->vertexBuffer[a].varyings[i] = 1000;
        pipe->vertexBuffer[b].varyings[i] = 3000;
    }
    pipe->vertexBuffer[pipe->vertexCount].varyings[3] = -7;  // the slot about to be made
    raster.varyingCount = 3;
    const std::int32_t made = pipe->InterpolateVertex(0x800000, a, b);  // t = 0.5
    ASSERT_EQ(made, 2);
    const ClipVertex& v = pipe->vertexBuffer[made];
    EXPECT_EQ(v.x, Fx(1.0));
    EXPECT_EQ(v.varyings[0], 2000);
    EXPECT_EQ(v.varyings[2], 2000);
    EXPECT_EQ(v.varyings[3], -7);  // beyond the count: not written

    pipe->vertexCount = GeometryPipeline::kVertexCapacity;
    EXPECT_EQ(pipe->InterpolateVertex(0x800000, a, b), -1);
}

TEST_F(PipelineTest, LinesAreShortenedOrDropped) {
    struct Case {
        const char* what;
        ClipVertex a, b;
        bool kept;
        double ax, bx, by;  // clip coordinates of the kept ends
    };
    const Case cases[] = {
        {"inside", At(-0.5, 0, 0, 1), At(0.5, 0, 0, 1), true, -0.5, 0.5, 0},
        {"inside to outside", At(0, 0, 0, 1), At(2, 0, 0, 1), true, 0, 1.0, 0},
        {"both beyond one plane", At(2, 0, 0, 1), At(3, 0.5, 0, 1), false, 0, 0, 0},
        {"past the corner", At(3, 0, 0, 1), At(0, 3, 0, 1), false, 0, 0, 0},
        {"through the corner exactly", At(2, 0, 0, 1), At(0, 2, 0, 1), false, 0, 0, 0},
        {"across the corner", At(1.5, 0, 0, 1), At(0, 1.5, 0, 1), true, 1.0, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        pipe->primitiveMode = GeometryPipeline::ModeLines;
        pipe->vertexBuffer[0] = c.a;
        pipe->vertexBuffer[1] = c.b;
        pipe->vertexCount = 2;
        QueueIndices({0, 1});
        pipe->ClipLines();
        if (!c.kept) {
            EXPECT_EQ(Indices(), (Ints{-1, -1})) << c.what;
        } else {
            ASSERT_GE(pipe->indexBuffer[0], 0) << c.what;
            const ClipVertex& a = pipe->vertexBuffer[pipe->indexBuffer[0]];
            const ClipVertex& b = pipe->vertexBuffer[pipe->indexBuffer[1]];
            EXPECT_NEAR(a.x, Fx(c.ax), 2) << c.what;
            EXPECT_NEAR(b.x, Fx(c.bx), 2) << c.what;
            EXPECT_NEAR(b.y, Fx(c.by), 2) << c.what;
        }
        pipe->vertexCount = 0;
        pipe->indexCount = 0;
    }
}

TEST_F(PipelineTest, PointsOutsideAreDroppedAndPointsOnAPlaneDrawn) {
    const std::int32_t inside = AddClipVertex(0, 0, 0);
    const std::int32_t onPlane = AddClipVertex(1, -1, 0);
    const std::int32_t outside = AddClipVertex(0, 0, -1.5);
    QueueIndices({inside, onPlane, outside});
    pipe->primitiveMode = GeometryPipeline::ModePoints;
    pipe->FlushPoints();
    ASSERT_EQ(raster.points.size(), 2u);
    EXPECT_EQ(raster.points[0].x, 160 * 16);
    EXPECT_EQ(raster.points[1].x, 320 * 16);
    EXPECT_EQ(raster.points[1].y, 240 * 16);
}

TEST_F(PipelineTest, ProjectionMapsClipSpaceToThe28Point4Viewport) {
    struct Case {
        std::int32_t vx, vy, vw, vh;
        double x, y, w;
        std::int32_t sx, sy;
    };
    const Case cases[] = {
        {0, 0, 320, 240, -1, 1, 1, 0, 0},
        {0, 0, 320, 240, 1, -1, 1, 5120, 3840},
        {0, 0, 320, 240, 0, 0, 1, 2560, 1920},
        {0, 0, 320, 240, 2, -2, 2, 5120, 3840},  // divided by w
        {0, 0, 5, 5, -1, 1, 1, 0, 0},             // odd size: half 2, centre 2.0
        {0, 0, 5, 5, 1, -1, 1, 64, 64},
        {-10, -20, 100, 50, -1, 1, 1, -160, -320},
        {0, 0, 320, 240, -0.0001, 0, 1, 2559, 1920},  // arithmetic shift: toward minus infinity
    };
    for (const Case& c : cases) {
        pipe->SetViewport(c.vx, c.vy, c.vw, c.vh);
        pipe->vertexCount = 0;
        pipe->indexCount = 0;
        QueueIndices({AddClipVertex(c.x, c.y, 0, c.w)});
        pipe->ProjectVertices();
        EXPECT_EQ(pipe->vertexBuffer[0].x, c.sx) << c.x << "," << c.y << " on " << c.vw << "x" << c.vh;
        EXPECT_EQ(pipe->vertexBuffer[0].y, c.sy) << c.x << "," << c.y << " on " << c.vw << "x" << c.vh;
        EXPECT_EQ(pipe->vertexBuffer[0].w, Fx(c.w));
    }
}

TEST_F(PipelineTest, ProjectionMapsDepthAndLeavesWAndVaryings) {
    struct Case {
        double z;
        std::int32_t depth;
    };
    const Case defaults[] = {{-1, 0}, {1, 0x3FFFFFFE}, {0, 0x1FFFFFFF}};
    for (const Case& c : defaults) {
        pipe->vertexCount = 0;
        pipe->indexCount = 0;
        const std::int32_t v = AddClipVertex(0, 0, c.z);
        pipe->vertexBuffer[v].varyings[0] = 0x12345;
        QueueIndices({v});
        pipe->ProjectVertices();
        EXPECT_EQ(pipe->vertexBuffer[v].z, c.depth) << c.z;
        EXPECT_EQ(pipe->vertexBuffer[v].varyings[0], 0x12345);
        EXPECT_EQ(pipe->vertexBuffer[v].z >> 16, c.depth >> 16);
    }
    pipe->SetDepthRange(0, 0x10000);
    EXPECT_EQ(pipe->depthCentre, 0x8000);
    EXPECT_EQ(pipe->depthHalfRange, 0x8000);

    // w = 0 (a vertex at the eye) uses the reciprocal's 0x7FFFFFFF without fault.
    pipe->vertexCount = 0;
    pipe->indexCount = 0;
    QueueIndices({AddClipVertex(0, 0, 0, 0)});
    pipe->ProjectVertices();
    EXPECT_EQ(pipe->vertexBuffer[0].x, 2560);
}

TEST_F(PipelineTest, SharedVertexIsProjectedOnce) {
    vertices = {Vertex(-1, 1), Vertex(-1, -1), Vertex(1, -1), Vertex(1, 1)};
    Use<0>();
    const std::int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    pipe->DrawTriangles(6, idx);
    ASSERT_EQ(raster.triangles.size(), 2u);
    for (const auto& t : raster.triangles) {
        for (const ClipVertex& v : t.vertices) {
            EXPECT_TRUE(v.x == 0 || v.x == 5120) << v.x;
            EXPECT_TRUE(v.y == 0 || v.y == 3840) << v.y;
        }
    }
}

TEST_F(PipelineTest, CullModeSelectsTheWindingAndTheOrderIsCounterClockwise) {
    // Counter-clockwise in clip space (y up) is counter-clockwise on the screen too.
    vertices = {Vertex(-0.5, -0.5), Vertex(0.5, -0.5), Vertex(0, 0.5)};
    Use<0>();
    const std::int32_t ccw[3] = {0, 1, 2};
    const std::int32_t cw[3] = {0, 2, 1};
    struct Case {
        std::int32_t cullMode;
        const std::int32_t* indices;
        bool drawn;
        std::int32_t order[3];  // stream indices in the order handed over
    };
    const Case cases[] = {
        {0, ccw, true, {0, 1, 2}}, {1, ccw, false, {}}, {2, ccw, true, {0, 1, 2}},
        {0, cw, true, {1, 2, 0}},  {1, cw, true, {1, 2, 0}}, {2, cw, false, {}},
    };
    for (const Case& c : cases) {
        raster.triangles.clear();
        pipe->SetCullMode(c.cullMode);
        pipe->DrawTriangles(3, c.indices);
        ASSERT_EQ(raster.triangles.size(), c.drawn ? 1u : 0u) << c.cullMode;
        if (!c.drawn) continue;
        const auto& t = raster.triangles[0];
        for (int i = 0; i < 3; ++i) {
            const BatchVertex& src = vertices[c.order[i]];
            EXPECT_EQ(t.vertices[i].x, (Fx(1.0) + src.x) * 160 >> 12) << c.cullMode << " vertex " << i;
        }
        // The rasterizer's doubled area of the order handed over is positive.
        const ClipVertex &a = t.vertices[0], &b = t.vertices[1], &d = t.vertices[2];
        EXPECT_GT((b.y - a.y) * (d.x - a.x) - (b.x - a.x) * (d.y - a.y), 0);
    }
}

TEST_F(PipelineTest, ZeroAreaTrianglesAreClassTwo) {
    vertices = {Vertex(-0.5, 0), Vertex(0, 0), Vertex(0.5, 0)};
    Use<0>();
    const std::int32_t idx[3] = {0, 1, 2};
    const std::pair<std::int32_t, std::size_t> cases[] = {{0, 1}, {1, 1}, {2, 0}};
    for (const auto& [mode, drawn] : cases) {
        raster.triangles.clear();
        pipe->SetCullMode(mode);
        pipe->DrawTriangles(3, idx);
        EXPECT_EQ(raster.triangles.size(), drawn) << mode;
    }
}

TEST_F(PipelineTest, ClippedTrianglesReachTheRasterizerInQueueOrderThenTheirFans) {
    // Two triangles, each with one corner beyond x = w: each becomes a
    // quadrilateral (made vertices 6, 7 and 8, 9).
    vertices = {Vertex(2, 0), Vertex(0, 0.5), Vertex(0, -0.5), Vertex(2, 0.5), Vertex(0, 0.9), Vertex(0, 0.1)};
    Use<0>();
    const std::int32_t idx[6] = {0, 1, 2, 3, 4, 5};
    pipe->DrawTriangles(6, idx);
    ASSERT_EQ(raster.triangles.size(), 4u);
    // First the two queued triangles in their own places, then the appended fan pieces.
    const std::set<std::int32_t> expected[4] = {{6, 1, 2}, {8, 4, 5}, {6, 2, 7}, {8, 5, 9}};
    for (int i = 0; i < 4; ++i) {
        std::set<std::int32_t> slots;
        for (const ClipVertex* p : raster.triangles[i].pointers) slots.insert(SlotOf(p));
        EXPECT_EQ(slots, expected[i]) << i;
    }
}

}  // namespace
}  // namespace corvane
