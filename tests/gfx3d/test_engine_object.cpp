/*
 * Checks the 3D engine's object state and helper routines against values worked out by hand or by
 * an independent reference. The EngineTest fixture supplies a constructed `engine`, whose
 * defaults, stored settings, frustum planes and sphere culling are inspected directly through its
 * fields. The rest call free routines and mesh types on their own: plane extraction, look-at
 * rotation, surface array growth, frame copying, clearing and vertex unpacking.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/normal_table.h"
#include "gfx3d/surface_array.h"
#include "tests/gfx3d/engine_fixture.h"

using namespace corvane;
using gfx3d_test::EngineTest;

TEST_F(EngineTest, ConstructionSetsTheTableAndTheDocumentedFields) {
    EXPECT_EQ(engine->objectTable.count, 4096);
    EXPECT_EQ(engine->objectTable.capacity, 4224);
    EXPECT_EQ(engine->normalMode, 2);
    EXPECT_EQ(engine->currentShader, 255u);
    EXPECT_EQ(engine->shadowPassOn, 0);
    EXPECT_EQ(engine->lightsMask, 0);
    EXPECT_EQ(engine->transformIndex, 0);
    // Every shader slot must start with program 0, not only a sample.
    for (int s = 0; s < kShaderSlotCount; ++s) EXPECT_EQ(engine->shaderSlots[s].program, 0u);
    // Samples the first, second, middle and last slot of the 4096 counted ones; each must exist,
    // be unbuilt, hold no surfaces and report 0 triangles.
    for (int n : {0, 1, 2048, 4095}) {
        const ObjectSlot* slot = engine->Slot(n);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->built, 0);
        EXPECT_EQ(slot->surfaces.count, 0);
        EXPECT_EQ(CountObjectTriangles(n), 0.0);
    }
}

TEST_F(EngineTest, CameraUpAndTextureOffsetAreOnlyStored) {
    SetCameraUp3D(0, 0, 1);
    SetTextureOffset3D(0.25, -0.5);
    // A NaN argument is expected to switch sphere mapping on (flag 1), while 0 switches it off.
    SetSphereMapping3D(std::nan(""));
    EXPECT_EQ(engine->cameraUp[2], 1.0f);
    EXPECT_EQ(engine->textureOffset[0], 0.25f);
    EXPECT_EQ(engine->textureOffset[1], -0.5f);
    EXPECT_EQ(engine->sphereMapping, 1);
    SetSphereMapping3D(0);
    EXPECT_EQ(engine->sphereMapping, 0);
}

namespace {

// Column-major double product and the plane rows, worked independently.
void ReferencePlanes(const double p[16], const double m[16], double planes[6][4]) {
    // c = p · m in column-major order: c[col*4+row] sums p[row][k] · m[k][col].
    double c[16] = {};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) c[col * 4 + row] += p[k * 4 + row] * m[col * 4 + k];
    // row(i, k) reads row i, column k of the column-major product.
    auto row = [&](int i, int k) { return c[i + 4 * k]; };
    const int which[6] = {0, 0, 1, 1, 2, 2};
    const double sign[6] = {-1, 1, 1, -1, -1, 1};
    for (int n = 0; n < 6; ++n) {
        double v[4];
        // Each plane is row 3 plus or minus row 0, 1 or 2, giving in turn row3−row0, row3+row0,
        // row3+row1, row3−row1, row3−row2 and row3+row2.
        for (int k = 0; k < 4; ++k) v[k] = row(3, k) + sign[n] * row(which[n], k);
        // Dividing by the length of (a, b, c) makes the normal unit length, so d becomes a signed
        // distance.
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 4; ++k) planes[n][k] = v[k] / len;
    }
}

}  // namespace

TEST(FrustumPlanes, ComeFromTheProductOfProjectionAndView) {
    // A glFrustum(-1.2, 1.2, -0.9, 0.9, 1, 100) projection and a view turned and moved.
    const double l = -1.2, r = 1.2, b = -0.9, t = 0.9, n = 1, f = 100;
    // Column-major: element 11 holds the −1 that copies −z into w.
    const double p[16] = {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0,
                          (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    const double a = 0.3;
    // Rotates by 0.3 radians about y, then translates by (2, −1, −5) in the last column.
    const double m[16] = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 2, -1, -5, 1};
    float pf[16], mf[16];
    // The engine works in float, so the 1e-5 tolerances absorb the rounding of these inputs.
    for (int i = 0; i < 16; ++i) pf[i] = float(p[i]), mf[i] = float(m[i]);
    FrustumPlane planes[6];
    ExtractFrustumPlanes(pf, mf, planes);
    double want[6][4];
    ReferencePlanes(p, m, want);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(planes[i].a, want[i][0], 1e-5) << i;
        EXPECT_NEAR(planes[i].b, want[i][1], 1e-5) << i;
        EXPECT_NEAR(planes[i].c, want[i][2], 1e-5) << i;
        // The tolerance on d grows with |d|, since larger offsets carry more absolute float error.
        EXPECT_NEAR(planes[i].d, want[i][3], 1e-5 * (1 + std::fabs(want[i][3]))) << i;
    }
}

TEST_F(EngineTest, ASphereTouchingAPlaneFromOutsideIsOutside) {
    // Planes 0 to 4 become z = 0; a centre with z = 0 sits at distance 0 from them, within any
    // positive radius.
    for (FrustumPlane& p : engine->frustumPlanes) p = {0, 0, 1, 0};
    engine->frustumPlanes[5] = {1, 0, 0, 0};  // inside where x > 0
    // Centre x = −2, radius 2: distance −2 is not greater than −2, so touching from outside counts
    // as outside.
    EXPECT_FALSE(engine->SphereInFrustum(-2, 0, 0, 2));   // surface exactly on the plane
    EXPECT_TRUE(engine->SphereInFrustum(-1.5f, 0, 0, 2));  // reaches inside
    EXPECT_FALSE(engine->SphereInFrustum(-3, 0, 0, 2));
}

TEST(LookAt, RowsAreSideUpAndBack) {
    const float eye[3] = {1, 2, 3}, target[3] = {1, 2, -7}, up[3] = {0, 1, 0};
    float m[16];
    LookAtRotation(eye, target, up, m);
    // Looking down -z with y up: the identity rotation.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6) << i;
    const float same[3] = {1, 2, 3};
    // Eye equal to target gives a zero view direction; only the absence of NaN is required.
    LookAtRotation(eye, same, up, m);  // degenerate: no failure, no NaN from a division by 0
    for (float v : m) EXPECT_FALSE(std::isnan(v));
}

TEST(SurfaceArray, GrowingMovesSurfacesWithTheirContentsAndNames) {
    SurfaceArray surfaces;
    surfaces.Reserve(2);
    // Reserving 2 is expected to give 512 slots, and reserving 600 to give 640.
    EXPECT_EQ(surfaces.capacity, 512);
    // Reserve only changes capacity, so the count is set by hand to make slots 0 and 1 usable.
    surfaces.count = 2;
    surfaces[1].frames.Append(MeshFrame());
    surfaces[1].frames[0].packed.Append(PackedVertex{1, 2, 3, 4, 5, 6, 7});
    surfaces[1].u.Append(0.5f);
    MeshObjectX* before = surfaces.data;
    surfaces.Reserve(600);
    // Growing past 512 must move the buffer, and the checks below show nested lists survive the
    // move.
    EXPECT_NE(surfaces.data, before);
    EXPECT_EQ(surfaces.capacity, 640);
    ASSERT_EQ(surfaces[1].frames.count, 1);
    EXPECT_EQ(surfaces[1].frames[0].packed[0].qz, 3);
    EXPECT_EQ(surfaces[1].u[0], 0.5f);
}

TEST(MeshFrameCopy, CopiesEveryListAndTheBounds) {
    MeshFrame a, b;
    for (int i = 0; i < 700; ++i) a.packed.Append(PackedVertex{std::uint8_t(i), 0, 0, 0, 0, 0, 0});
    RenderVertex r;
    r.position[1] = 9;
    a.triangles.Append(r);
    a.radius = 4;
    a.centre[2] = -1;
    b.build.Append(r);
    // Assignment replaces b's build list with a's empty one, so b's earlier entry is dropped.
    b = a;
    EXPECT_EQ(b.build.count, 0);
    ASSERT_EQ(b.packed.count, 700);
    // qx holds the index cut to 8 bits: 699 is stored as 699 mod 256 = 187.
    EXPECT_EQ(b.packed[699].qx, std::uint8_t(699));
    EXPECT_EQ(b.triangles[0].position[1], 9.0f);
    EXPECT_EQ(b.radius, 4.0f);
    EXPECT_EQ(b.centre[2], -1.0f);
}

TEST(MeshClear, KeepsOrFreesTheBlocks) {
    MeshObjectX s;
    s.frames.Append(MeshFrame());
    s.frames[0].packed.Append(PackedVertex{});
    s.u.Append(1);
    s.colours.Append(5);
    s.normalsComputed = 1;
    s.hasVertexColours = 1;
    // Clear(false) resets counts but keeps every allocation, including the nested packed list of
    // frame 0.
    s.Clear(false);
    EXPECT_EQ(s.frames.count, 0);
    EXPECT_NE(s.frames.data, nullptr);
    EXPECT_EQ(s.frames[0].packed.count, 0);
    EXPECT_NE(s.frames[0].packed.data, nullptr);
    EXPECT_NE(s.u.data, nullptr);
    EXPECT_EQ(s.normalsComputed, 0u);
    EXPECT_EQ(s.hasVertexColours, 1u);  // left as it is
    // Clear(true) frees the blocks, leaving null data and zero capacity.
    s.Clear(true);
    EXPECT_EQ(s.frames.data, nullptr);
    EXPECT_EQ(s.u.data, nullptr);
    EXPECT_EQ(s.colours.capacity, 0);
}

TEST(MeshUnpack, WhatAFileLeavesOutReadsAsZeroOrWhite) {
    MeshObjectX s;
    s.frames.Append(MeshFrame());
    MeshFrame& f = s.frames[0];
    // Scale 1 and offset 0 make each unpacked position equal its quantised value, so qz 3 reads as
    // 3.0.
    for (int k = 0; k < 3; ++k) f.scale[k] = 1, f.offset[k] = 0;
    f.packed.Append(PackedVertex{1, 2, 3, 200, 161, 255, 9});  // past the tables
    s.colours.Append(GroupStrip);
    RenderVertex r;
    // With no u values stored, u and v read as 0, and the colour reads as opaque-less white
    // 0x00FFFFFF with red 1.0.
    s.UnpackVertex(f, 0, r);
    EXPECT_EQ(r.position[2], 3.0f);
    EXPECT_EQ(r.colour, 0x00FFFFFFu);
    EXPECT_EQ(r.red, 1.0f);
    EXPECT_EQ(r.u, 0.0f);
    EXPECT_EQ(r.v, 0.0f);
    for (int k = 0; k < 3; ++k) {
        // The normal and bitangent fall back to table entry 0, while the tangent uses entry 161.
        EXPECT_EQ(r.normal[k], NormalTable[0][k]);
        EXPECT_EQ(r.tangent[k], NormalTable[161][k]);
        EXPECT_EQ(r.bitangent[k], NormalTable[0][k]);
    }
    // A frame without triangles gets a point sphere at the origin, not a NaN.
    s.ComputeBounds();
    EXPECT_EQ(f.radius, 0.0f);
    EXPECT_EQ(f.centre[0], 0.0f);
}
