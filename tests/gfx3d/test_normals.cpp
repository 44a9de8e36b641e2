#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "gfx3d/halcyon3d.h"
#include "gfx3d/normal_table.h"
#include "tests/gfx3d/engine_fixture.h"

using namespace corvane;
using gfx3d_test::EngineTest;

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Neg(const Vec& a) { return {-a[0], -a[1], -a[2]}; }

// The face normal by the pass's rule: (p2 - p1) x (p1 - p0).
Vec Face(const Vec& p0, const Vec& p1, const Vec& p2) { return Cross(Sub(p2, p1), Sub(p1, p0)); }

// The table entry pointing most nearly along d (double precision, later entries win ties).
int Nearest(const Vec& d) {
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len == 0) return 0;
    int best = 0;
    double bestCos = -2;
    for (int e = 0; e < kNormalTableSize; ++e) {
        const double c = (d[0] * NormalTable[e][0] + d[1] * NormalTable[e][1] + d[2] * NormalTable[e][2]) / len;
        if (c >= bestCos) bestCos = c, best = e;
    }
    return best;
}

// Points with integer coordinates whose axes each span 0..255 unpack exactly.
const std::vector<Vec> kStrip = {{0, 0, 0}, {0, 100, 30}, {100, 0, 0}, {120, 140, 255}, {255, 20, 60}, {200, 255, 10}};

}  // namespace

class Normals : public EngineTest {
protected:
    void Build(int kind, const std::vector<Vec>& points, int normalMode, const std::vector<std::array<float, 2>>& uv = {}) {
        engine->normalMode = normalMode;
        engine->BeginObject(0, kind);
        for (size_t i = 0; i < points.size(); ++i)
            engine->AddVertex(float(points[i][0]), float(points[i][1]), float(points[i][2]),
                              uv.empty() ? 0 : uv[i][0], uv.empty() ? 0 : uv[i][1], 0x00FFFFFF);
        engine->EndObject();
    }
    const MeshFrame& Frame() { return Surface(0).frames[0]; }
};

TEST_F(Normals, FlatPassOverAStripSumsTheTrianglesOfEachVertex) {
    Build(1, kStrip, 1);
    // Triangles held by the window: (0,1,2), (1,2,3) negated, (2,3,4), (3,4,5) negated.
    std::vector<Vec> sum(6, Vec{0, 0, 0});
    for (int t = 0; t < 4; ++t) {
        Vec n = Face(kStrip[t], kStrip[t + 1], kStrip[t + 2]);
        if (t % 2 == 1) n = Neg(n);
        for (int j = 0; j < 3; ++j) sum[t + j] = Plus(sum[t + j], n);
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Frame().packed[i + 1].normalIndex, Nearest(sum[i])) << i;
    // The strip start takes the first vertex's result.
    EXPECT_EQ(Frame().packed[0].normalIndex, Nearest(sum[0]));
    EXPECT_EQ(Surface(0).normalsComputed, 1u);
    // The triangle lists carry the table directions.
    const RenderVertex& r = Frame().triangles[0];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.normal[k], NormalTable[Nearest(sum[0])][k]);
}

TEST_F(Normals, AFlatQuadStripGivesBothTrianglesOneNormal) {
    Build(1, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}}, 1);
    const int n = Frame().packed[1].normalIndex;
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(Frame().packed[i].normalIndex, n);
    // (p2 - p1) x (p1 - p0) of the first triangle points down z.
    EXPECT_EQ(n, Nearest({0, 0, -1}));
}

TEST_F(Normals, FlatListGivesEachVertexItsOwnTriangle) {
    const std::vector<Vec> points = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    Build(0, points, 1);
    const int first = Nearest(Face(points[0], points[1], points[2]));
    const int second = Nearest(Face(points[3], points[4], points[5]));
    ASSERT_NE(first, second);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Frame().packed[i].normalIndex, first) << i;
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(Frame().packed[i].normalIndex, second) << i;
}

TEST_F(Normals, SmoothPassJoinsEveryVertexOnOnePositionAcrossGroups) {
    // Two list triangles sharing the corner (0, 0, 0) with different faces.
    const std::vector<Vec> points = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    Build(0, points, 2);
    const Vec shared = Plus(Face(points[0], points[1], points[2]), Face(points[3], points[4], points[5]));
    EXPECT_EQ(Frame().packed[1].normalIndex, Nearest(shared));
    EXPECT_EQ(Frame().packed[4].normalIndex, Nearest(shared));
    // (0, 255, 0) is shared too; (255, 0, 0) only has the first face.
    EXPECT_EQ(Frame().packed[3].normalIndex, Frame().packed[6].normalIndex);
    EXPECT_EQ(Frame().packed[2].normalIndex, Nearest(Face(points[0], points[1], points[2])));
}

TEST_F(Normals, ADegenerateTriangleAddsNothing) {
    // A smooth pass over a real triangle and a degenerate one that shares its corner
    // (0, 0, 0): the shared corner gets the real triangle's normal alone, and the
    // degenerate triangle's own corners, whose sums stay zero, get entry 0.
    const std::vector<Vec> points = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {100, 100, 100}, {255, 255, 255}};
    Build(0, points, 2);
    const int face = Nearest(Face(points[0], points[1], points[2]));
    ASSERT_NE(face, 0);
    EXPECT_EQ(Surface(0).normalsComputed, 1u);
    for (int i : {1, 2, 3, 4}) EXPECT_EQ(Frame().packed[i].normalIndex, face) << i;
    for (int i : {5, 6}) EXPECT_EQ(Frame().packed[i].normalIndex, 0) << i;
}

TEST_F(Normals, TextureDirectionsOfAFlatQuadFollowUAndMinusV) {
    // u grows along x, v along y; v is negated when unpacked.
    Build(1, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}}, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    Surface(0).ComputeNormals(true, false, true);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Frame().packed[i].tangentIndex, Nearest({1, 0, 0})) << i;
        EXPECT_EQ(Frame().packed[i].bitangentIndex, Nearest({0, -1, 0})) << i;
    }
    const RenderVertex& r = Frame().triangles[0];
    EXPECT_EQ(r.tangent[0], NormalTable[Nearest({1, 0, 0})][0]);
}

TEST_F(Normals, APassSkipsWhatIsAlreadyThere) {
    Build(1, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}}, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    MeshObjectX& s = Surface(0);
    // Directions only: normalsComputed is set, so a later normal request is skipped.
    s.ComputeNormals(false, false, true);
    EXPECT_EQ(s.normalsComputed, 1u);
    const int before = Frame().packed[1].normalIndex;
    s.ComputeNormals(true, false, false);
    EXPECT_EQ(Frame().packed[1].normalIndex, before);
    // Both present: the pass returns without compiling (the lists stay as they are).
    s.frames[0].triangles[0].position[0] = 1234;
    s.ComputeNormals(true, true, true);
    EXPECT_EQ(s.frames[0].triangles[0].position[0], 1234);
    // With the first vertex's directions at 0 again, the next request computes them.
    s.frames[0].packed[0].tangentIndex = 0;
    s.frames[0].packed[0].bitangentIndex = 0;
    s.ComputeNormals(false, false, true);
    EXPECT_NE(s.frames[0].triangles[0].position[0], 1234);
    EXPECT_EQ(Frame().packed[0].tangentIndex, Nearest({1, 0, 0}));
}

TEST_F(Normals, AMeshWithoutVerticesIsLeftAlone) {
    MeshObjectX empty;
    empty.ComputeNormals(true, true, true);
    EXPECT_EQ(empty.normalsComputed, 0u);
    EXPECT_EQ(empty.drawBuffer.count, 0);
}
