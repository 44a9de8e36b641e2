// Edge neighbours and silhouettes of surfaces built through the engine.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "tests/gfx3d/engine_fixture.h"

using namespace corvane;
using gfx3d_test::EngineTest;

namespace {

class ShadowEdgesTest : public EngineTest {
protected:
    // Separate triangles (a list) in the plane z = 2, each vertex with its own u so that shared
    // positions are separate vertices.
    MeshObjectX& BuildList(const std::vector<std::array<float, 2>>& corners) {
        StartObjectBuild(1);
        AddObjectVertex(0, 0, 0, 0, 0, 0xFFFFFFFF);  // starts a list
        float u = 0;
        for (const auto& c : corners) AddObjectVertex(c[0], c[1], 2, u += 0.1f, 0, 0xFFFFFF);
        FinishObjectBuild();
        return Surface(1);
    }
};

TEST_F(ShadowEdgesTest, TrianglesSharingPositionsAreNeighbours) {
    // Two triangles over the square's diagonal (0,0)-(1,1), and one apart.
    MeshObjectX& s = BuildList({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}, {5, 5}, {6, 5}, {5, 6}});
    ASSERT_EQ(s.frames[0].triangles.count, 9);
    s.BuildEdgeNeighbours();
    ASSERT_EQ(s.edges.count, 9);
    // Triangle 0's edge 2 (corner 2 -> 0) is triangle 1's edge 0 (corner 0 -> 1).
    EXPECT_EQ(s.edges[2].neighbour, 1);
    EXPECT_EQ(s.edges[3].neighbour, 0);
    for (int e : {0, 1, 4, 5, 6, 7, 8}) EXPECT_EQ(s.edges[e].neighbour, -1) << "edge " << e;
}

TEST_F(ShadowEdgesTest, SilhouetteIsTheLitEdgesWithoutALitNeighbour) {
    MeshObjectX& s = BuildList({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}});
    s.BuildEdgeNeighbours();
    const RenderVertex* v = s.frames[0].triangles.data;
    // Which side a triangle faces: (P0 - P1) x (P2 - P1) for the first one.
    const float* p0 = v[0].position;
    const float* p1 = v[1].position;
    const float* p2 = v[2].position;
    const float nz = (p0[0] - p1[0]) * (p2[1] - p1[1]) - (p0[1] - p1[1]) * (p2[0] - p1[0]);
    const float side = nz > 0 ? 1.0f : -1.0f;
    const float above[3] = {0.5f, 0.5f, 2 + 3 * side}, below[3] = {0.5f, 0.5f, 2 - 3 * side};
    s.MarkSilhouette(v, above);
    EXPECT_EQ(s.litFlags[0], 1);
    EXPECT_EQ(s.litFlags[1], 1);
    // Two lit neighbours: the shared edge is not silhouette; the four outer edges are.
    EXPECT_EQ(s.edges[2].silhouette, 0);
    EXPECT_EQ(s.edges[3].silhouette, 0);
    for (int e : {0, 1, 4, 5}) EXPECT_EQ(s.edges[e].silhouette, 1) << "edge " << e;
    s.MarkSilhouette(v, below);
    EXPECT_EQ(s.litFlags[0], 0);
    for (int e = 0; e < 6; ++e) EXPECT_EQ(s.edges[e].silhouette, 0);
    // Between the origin and the plane: the light's own position vector and the
    // direction from the triangles to the light point opposite ways along z. The lit
    // test reads the position vector itself.
    const float between[3] = {0.5f, 0.5f, 1};
    s.MarkSilhouette(v, between);
    EXPECT_EQ(s.litFlags[0], side > 0 ? 1 : 0);
    EXPECT_EQ(s.litFlags[1], side > 0 ? 1 : 0);
    for (int e : {0, 1, 4, 5}) EXPECT_EQ(s.edges[e].silhouette, side > 0 ? 1 : 0) << "edge " << e;
}

}  // namespace
