#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "tests/gfx3d/engine_fixture.h"
#include "tests/support/test_support.h"

using namespace corvane;
using gfx3d_test::EngineTest;

namespace {

struct Point {
    float x, y, z;
};

// Positions whose axes each span 0..255 unpack exactly (scale 1, offset 0).
const std::vector<Point> kExactPoints = {{0, 0, 0}, {255, 10, 20}, {30, 255, 40}, {50, 60, 255},
                                         {70, 80, 90}, {100, 110, 120}, {130, 140, 150}};

void ExpectPosition(const RenderVertex& r, const Point& p) {
    EXPECT_EQ(r.position[0], p.x);
    EXPECT_EQ(r.position[1], p.y);
    EXPECT_EQ(r.position[2], p.z);
}

// The byte the quantisation rule gives, worked in single precision as the rule says.
std::uint8_t ExpectedQ(float p, float lo, float hi) {
    float scale = (hi - lo) / 255.0f;
    if (scale == 0.0f) scale = 1.0f;
    const float offset = -lo / scale;
    const float q = p / scale + offset;
    if (q >= 255.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(q));
}

}  // namespace

class ObjectBuilding : public EngineTest {
protected:
    void Build(int object, const std::vector<Point>& points, std::uint32_t colour = 0x00FFFFFF, int kind = 1) {
        engine->BeginObject(object, kind);
        for (const Point& p : points) engine->AddVertex(p.x, p.y, p.z, 0, 0, colour);
        engine->EndObject();
    }
};

TEST_F(ObjectBuilding, GroupsExpandIntoTrianglesWithTheirWinding) {
    const std::vector<Point>& P = kExactPoints;
    struct Case {
        int kind;
        std::vector<std::vector<int>> triangles;
    };
    const Case cases[] = {
        // strip: (A,B,C), (C,B,D), (C,D,E), (E,D,F), (E,F,G)
        {1, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}, {4, 5, 6}}},
        // list of 7: two triangles, the seventh vertex left over
        {0, {{0, 1, 2}, {3, 4, 5}}},
        // fan: (A,B,C), (A,C,D), ...
        {2, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}}},
    };
    for (const Case& c : cases) {
        engine->normalMode = 0;
        Build(3, P, 0x00FFFFFF, c.kind);
        const MeshFrame& frame = Surface(3).frames[0];
        ASSERT_EQ(frame.triangles.count, static_cast<int>(c.triangles.size() * 3)) << "kind " << c.kind;
        for (size_t t = 0; t < c.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) ExpectPosition(frame.triangles[t * 3 + k], P[c.triangles[t][k]]);
        EXPECT_EQ(Surface(3).drawBuffer.count, frame.triangles.count);
        EXPECT_EQ(CountObjectTriangles(3), static_cast<double>(c.triangles.size()));
    }
}

TEST_F(ObjectBuilding, PackingQuantisesEachAxisByTheRule) {
    const std::vector<Point> points = {{-1.5f, 2.0f, 7.0f}, {3.25f, -4.0f, 7.0f}, {0.1f, 9.5f, 7.0f},
                                       {2.2f, 0.3f, 7.0f}, {-0.7f, 5.5f, 7.0f}};
    Build(0, points);
    const MeshObjectX& s = Surface(0);
    const MeshFrame& frame = s.frames[0];
    ASSERT_EQ(frame.packed.count, 6);  // the strip start and five vertices
    const float lo[3] = {-1.5f, -4.0f, 7.0f}, hi[3] = {3.25f, 9.5f, 7.0f};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(frame.scale[k], (hi[k] - lo[k]) / 255.0f);
        EXPECT_EQ(frame.offset[k], -lo[k] / frame.scale[k]);
    }
    // All z equal: scale 1 and offset -z, every qz 0, and z unpacks exactly.
    EXPECT_EQ(frame.scale[2], 1.0f);
    EXPECT_EQ(frame.offset[2], -7.0f);
    for (int i = 0; i < 5; ++i) {
        const PackedVertex& p = frame.packed[i + 1];
        EXPECT_EQ(p.qx, ExpectedQ(points[i].x, lo[0], hi[0])) << i;
        EXPECT_EQ(p.qy, ExpectedQ(points[i].y, lo[1], hi[1])) << i;
        EXPECT_EQ(p.qz, 0) << i;
        EXPECT_EQ(p.tangentIndex, 0);
        EXPECT_EQ(p.bitangentIndex, 0);
    }
    EXPECT_EQ(frame.triangles[0].position[2], 7.0f);
    EXPECT_EQ(frame.build.count, 0);
}

TEST_F(ObjectBuilding, ValuesTruncateSoTheTopOfAUnitAxisPacksTo254) {
    Build(0, {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}});
    const MeshFrame& frame = Surface(0).frames[0];
    EXPECT_EQ(frame.packed[2].qx, 254);
    EXPECT_EQ(frame.packed[3].qx, 127);
    // The unpacked value is the lower step, below the added 1.
    const float unpacked = (254.0f - frame.offset[0]) * frame.scale[0];
    EXPECT_LT(unpacked, 1.0f);
    EXPECT_EQ(frame.triangles[1].position[0], unpacked);
}

TEST_F(ObjectBuilding, PositionsThatAreNotNumbersInfiniteOrNegativePackAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    engine->BeginObject(0, 1);
    engine->AddVertex(0, 0, nan, 0, 0, 0x00FFFFFF);
    engine->AddVertex(1, 1, nan, 0, 0, 0x00FFFFFF);
    engine->AddVertex(inf, 2, nan, 0, 0, 0x00FFFFFF);
    // Outside the bounds (no colour counts in them): below the minimum.
    engine->AddVertex(-50, -50, 0, 0, 0, NoColour);
    engine->EndObject();
    const MeshFrame& frame = Surface(0).frames[0];
    ASSERT_EQ(frame.packed.count, 5);
    EXPECT_EQ(frame.packed[3].qx, 0);  // infinite
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(frame.packed[i].qz, 0) << i;  // not a number, negative
    EXPECT_EQ(frame.packed[4].qx, 0);
    EXPECT_EQ(frame.packed[4].qy, 0);
}

TEST_F(ObjectBuilding, FewBuildRecordsEndWithoutFrames) {
    Build(0, {{0, 0, 0}, {1, 1, 1}});  // the start and two vertices: three records
    EXPECT_EQ(Surface(0).frames.count, 1);
    EXPECT_EQ(Surface(0).frames[0].packed.count, 3);
    EXPECT_EQ(Surface(0).frames[0].triangles.count, 0);
    Build(1, {{0, 0, 0}});
    EXPECT_EQ(engine->Slot(1)->built, 1);
    EXPECT_EQ(engine->Slot(1)->surfaces.count, 1);
    EXPECT_EQ(Surface(1).frames.count, 0);
    EXPECT_EQ(objectBeingBuilt, -1);
}

TEST_F(ObjectBuilding, OperationsWithoutAnObjectOrOutsideTheTableChangeNothing) {
    engine->StartGroup(1);
    engine->AddVertex(1, 2, 3, 0, 0, 0);
    engine->EndObject();
    for (int object : {-1, 4096, 100000}) {
        engine->BeginObject(object, 1);
        EXPECT_EQ(objectBeingBuilt, -1);
        engine->AddVertex(1, 2, 3, 0, 0, 0);
        engine->EndObject();
        EXPECT_EQ(CountObjectTriangles(object), 0.0);
    }
    for (int object = 0; object < kObjectCount; ++object) ASSERT_EQ(engine->Slot(object)->surfaces.count, 0);
    EXPECT_EQ(engine->Slot(4096), nullptr);
}

TEST_F(ObjectBuilding, Slot4095BuildsLikeSlot0) {
    Build(4095, kExactPoints);
    Build(0, kExactPoints);
    EXPECT_EQ(CountObjectTriangles(4095), 5.0);
    EXPECT_EQ(CountObjectTriangles(0), 5.0);
}

TEST_F(ObjectBuilding, BeginningAnotherObjectAbandonsTheFirstUnpacked) {
    engine->BeginObject(1, 1);
    engine->AddVertex(0, 0, 0, 0, 0, 0);
    engine->BeginObject(2, 1);
    engine->AddVertex(0, 0, 0, 0, 0, 0);
    engine->AddVertex(1, 0, 0, 0, 0, 0);
    engine->AddVertex(0, 1, 0, 0, 0, 0);
    engine->EndObject();
    EXPECT_EQ(engine->Slot(1)->built, 0);
    EXPECT_EQ(Surface(1).frames[0].build.count, 2);
    EXPECT_EQ(Surface(1).frames[0].packed.count, 0);
    EXPECT_EQ(CountObjectTriangles(2), 1.0);
}

TEST_F(ObjectBuilding, ColourTableMarkersAndVertexColourFlag) {
    Build(0, kExactPoints, 0x00FFFFFF);
    EXPECT_EQ(Surface(0).hasVertexColours, 0u);
    ASSERT_EQ(Surface(0).colours.count, 2);
    EXPECT_EQ(Surface(0).colours[0], GroupStrip);
    EXPECT_EQ(Surface(0).colours[1], 0x00FFFFFFu);

    // A vertex coloured GroupList starts a group of separate triangles.
    engine->BeginObject(1, 1);
    for (int i = 0; i < 4; ++i) engine->AddVertex(kExactPoints[i].x, kExactPoints[i].y, kExactPoints[i].z, 0, 0, 0x0000FF);
    engine->AddVertex(0, 0, 0, 0, 0, GroupList);
    for (int i = 0; i < 3; ++i) engine->AddVertex(kExactPoints[i].x, kExactPoints[i].y, kExactPoints[i].z, 0, 0, 0x00FF00);
    engine->EndObject();
    const MeshObjectX& s = Surface(1);
    EXPECT_EQ(s.hasVertexColours, 1u);
    ASSERT_EQ(s.frames[0].triangles.count, 9);  // two strip triangles, one list triangle
    const RenderVertex& red = s.frames[0].triangles[0];
    EXPECT_EQ(red.colour, 0x0000FFu);
    EXPECT_EQ(red.red, 1.0f);
    EXPECT_EQ(red.green, 0.0f);
    const RenderVertex& green = s.frames[0].triangles[6];
    EXPECT_EQ(green.colour, 0x00FF00u);
    EXPECT_EQ(green.green, 1.0f);
}

TEST_F(ObjectBuilding, ColourTableKeepsTheOrderInWhichEntriesFirstAppear) {
    // Group markers take their place where they first appear, like colours.
    engine->normalMode = 0;
    engine->BeginObject(0, 1);
    engine->AddVertex(0, 0, 0, 0, 0, 0x0000FF);
    engine->AddVertex(1, 0, 0, 0, 0, 0x0000FF);
    engine->AddVertex(0, 0, 0, 0, 0, GroupList);
    engine->AddVertex(0, 1, 0, 0, 0, 0x00FF00);
    engine->AddVertex(1, 1, 0, 0, 0, 0x0000FF);
    engine->AddVertex(2, 1, 0, 0, 0, 0x00FF00);
    engine->EndObject();
    const MeshObjectX& s = Surface(0);
    ASSERT_EQ(s.colours.count, 4);
    const std::uint32_t table[4] = {GroupStrip, 0x0000FFu, GroupList, 0x00FF00u};
    for (int e = 0; e < 4; ++e) EXPECT_EQ(s.colours[e], table[e]) << e;
    const int indices[7] = {0, 1, 1, 2, 3, 1, 3};
    ASSERT_EQ(s.frames[0].packed.count, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.frames[0].packed[i].colourIndex, indices[i]) << i;
    EXPECT_EQ(s.frames[0].triangles.count, 3);  // the list's triangle; the strip has two vertices
}

TEST_F(ObjectBuilding, EntriesPastTheByteWrapButNeverOntoAGroupMarker) {
    // Entry e of the table: 0 the list start, 101 a strip start, the others colour 4e
    // (red and green), except 256 and 357: one step of red from entries 7 and 200.
    auto Colour = [](int e) -> std::uint32_t {
        if (e == 256) return 4 * 7 + 1;
        if (e == 357) return 4 * 200 + 1;
        return static_cast<std::uint32_t>(4 * e);
    };
    engine->normalMode = 0;
    engine->BeginObject(0, 0);
    for (int e = 1; e < 400; ++e) {
        const float x = float(e % 3), y = float(e % 5), z = float(e % 7);
        engine->AddVertex(x, y, z, 0, 0, e == 101 ? GroupStrip : Colour(e));
    }
    engine->EndObject();
    const MeshObjectX& s = Surface(0);
    const MeshFrame& frame = s.frames[0];
    ASSERT_EQ(s.colours.count, 400);
    ASSERT_EQ(frame.packed.count, 400);
    EXPECT_EQ(s.colours[0], GroupList);
    EXPECT_EQ(s.colours[101], GroupStrip);
    for (int e = 0; e < 400; ++e) {
        // Build record e brought entry e; from the 257th entry on the index is the
        // position modulo 256, unless that is a marker: then the nearest colour.
        int expected = e & 0xFF;
        if (e == 256) expected = 7;
        if (e == 357) expected = 200;
        EXPECT_EQ(frame.packed[e].colourIndex, expected) << e;
    }
    // Every vertex stays a vertex: 33 triangles of the list of 100, 296 of the strip of 298.
    EXPECT_EQ(frame.triangles.count, (33 + 296) * 3);
}

TEST_F(ObjectBuilding, TextureCoordinatesComeFromFrameZeroAndVIsNegatedWhenUnpacked) {
    engine->BeginObject(0, 1);
    engine->AddVertex(0, 0, 0, 0.25f, 0.5f, 0x00FFFFFF);
    engine->AddVertex(1, 0, 0, 0.75f, 0.125f, 0x00FFFFFF);
    engine->AddVertex(0, 1, 0, 1.5f, -2.0f, 0x00FFFFFF);
    engine->EndObject();
    const MeshObjectX& s = Surface(0);
    ASSERT_EQ(s.u.count, 4);
    EXPECT_EQ(s.u[1], 0.25f);
    EXPECT_EQ(s.v[1], 0.5f);
    const RenderVertex* t = s.frames[0].triangles.data;
    EXPECT_EQ(t[0].u, 0.25f);
    EXPECT_EQ(t[0].v, -0.5f);
    EXPECT_EQ(t[1].v, -0.125f);
    EXPECT_EQ(t[2].u, 1.5f);
    EXPECT_EQ(t[2].v, 2.0f);
}

TEST_F(ObjectBuilding, BoundsAreTheMeanAndTheLargestDistance) {
    engine->normalMode = 0;
    Build(0, kExactPoints);
    const MeshFrame& frame = Surface(0).frames[0];
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < frame.triangles.count; ++i)
        for (int k = 0; k < 3; ++k) sum[k] += frame.triangles[i].position[k];
    double centre[3], radius = 0;
    for (int k = 0; k < 3; ++k) centre[k] = sum[k] / frame.triangles.count;
    for (int i = 0; i < frame.triangles.count; ++i) {
        double d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += std::pow(frame.triangles[i].position[k] - centre[k], 2);
        radius = std::max(radius, std::sqrt(d2));
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame.centre[k], centre[k], 1e-3);
    EXPECT_NEAR(frame.radius, radius, 1e-3);
}

TEST_F(ObjectBuilding, RebuildingKeepsTheBlocksOfTheSurface) {
    Build(0, kExactPoints);
    const MeshObjectX& s = Surface(0);
    const void* frames = s.frames.data;
    const void* packed = s.frames[0].packed.data;
    const void* triangles = s.frames[0].triangles.data;
    const void* drawBuffer = s.drawBuffer.data;
    const void* colours = s.colours.data;
    Build(0, kExactPoints);
    EXPECT_EQ(s.frames.data, frames);
    EXPECT_EQ(s.frames[0].packed.data, packed);
    EXPECT_EQ(s.frames[0].triangles.data, triangles);
    EXPECT_EQ(s.drawBuffer.data, drawBuffer);
    EXPECT_EQ(s.colours.data, colours);
    EXPECT_EQ(CountObjectTriangles(0), 5.0);
}

TEST_F(ObjectBuilding, BuildCommandsConvertTheirArguments) {
    SetNormalMode3D(0);
    StartObjectBuild(7.9);
    AddObjectVertex(0, 0, 0, 0, 0, -1);  // colour -1 is GroupList: a list starts
    AddObjectVertex(0, 0, 0, 0, 0, 255);
    AddObjectVertex(1, 0, 0, 0, 0, 255);
    AddObjectVertex(0, 1, 0, 0, 0, 255);
    StartObjectStrip();
    FinishObjectBuild();
    ASSERT_EQ(engine->Slot(7)->built, 1);
    EXPECT_EQ(Surface(7).frames[0].packed.count, 6);
    EXPECT_EQ(Surface(7).colours[Surface(7).frames[0].packed[1].colourIndex], GroupList);
    EXPECT_EQ(Surface(7).colours[Surface(7).frames[0].packed[5].colourIndex], GroupStrip);
    EXPECT_EQ(CountObjectTriangles(7), 1.0);
}

TEST_F(ObjectBuilding, NormalModeCommandKeepsTheSignOfTheRemainder) {
    const struct {
        double in;
        int stored;
    } cases[] = {{4, 1}, {-1, -1}, {2.9, 2}, {-4, -1}, {3, 0}};
    for (const auto& c : cases) {
        SetNormalMode3D(c.in);
        EXPECT_EQ(engine->normalMode, c.stored) << c.in;
    }
}

TEST_F(ObjectBuilding, TriangleQueryWalksTheSurfaces) {
    engine->normalMode = 0;
    Build(0, kExactPoints);  // 5 strip triangles
    NumberArray result;
    GetObjectTriangle(0, 0, 1, result);
    ASSERT_EQ(result.size0, 3);
    ASSERT_EQ(result.size1, 9);
    // Triangle 1 of the strip is (C, B, D).
    const int order[3] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.At(i, 0), kExactPoints[order[i]].x);
        EXPECT_EQ(result.At(i, 1), kExactPoints[order[i]].y);
        EXPECT_EQ(result.At(i, 2), kExactPoints[order[i]].z);
        EXPECT_EQ(result.At(i, 5), double(0x00FFFFFF));
    }
    for (double index : {5.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        GetObjectTriangle(0, 0, index, result);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 9; ++k) EXPECT_EQ(result.At(i, k), 0.0) << index;
    }
    GetObjectTriangle(0, 3, 1, result);  // a frame the surface does not have
    EXPECT_EQ(result.At(0, 0), 0.0);
}

namespace {

// A strip of 65536 vertices is built without normals, then the address space may grow
// by 4 MB at most: ending the build packs the vertices (under 1 MB) and compiles them
// into a triangle list of some 16 MB, which cannot be had.
[[noreturn]] void CompileAnObjectTooLargeForTheAddressSpaceLeft() {
    constexpr int kVertices = 1 << 16;
    SetNormalMode3D(0);
    StartObjectBuild(1);
    for (int i = 0; i < kVertices; ++i) AddObjectVertex(i % 2, i / 2 % 256, i / 512 % 256, 0, 0, 0xFFFFFF);
    if (!glintmaze_test::LimitAddressSpaceGrowth(4u << 20)) std::exit(2);
    FinishObjectBuild();
    std::exit(3);  // not reached: the object cannot be compiled
}

// The allocation failure is not caught: the program ends abnormally with a message,
// not through the program end with status 0.
TEST_F(EngineTest, AnObjectTooLargeToCompileEndsTheProgramAbnormallyWithAMessage) {
    if (!glintmaze_test::kAddressLimitUsable) GTEST_SKIP() << "an address-space limit needs a build without ASan";
    EXPECT_EXIT(CompileAnObjectTooLargeForTheAddressSpaceLeft(), testing::KilledBySignal(SIGABRT), "out of memory");
}

}  // namespace
