// Lights and stencil shadows, judged from the picture read back.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/screen_projection.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;
using render3d_test::SceneTest;

namespace {

constexpr double kPi = 3.14159265358979;

// A sphere of radius 1 about the origin as latitude strips.
void BuildSphere(int object, double colour) {
    StartObjectBuild(object);
    const int rings = 16, segments = 24;
    for (int r = 0; r < rings; ++r) {
        if (r > 0) StartObjectStrip();
        for (int s = 0; s <= segments; ++s)
            for (int k = 1; k >= 0; --k) {
                const double lat = kPi * (r + k) / rings - kPi / 2, lon = 2 * kPi * s / segments;
                AddObjectVertex(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon), 0, 0,
                                colour);
            }
    }
    FinishObjectBuild();
}

// A square in the plane z, from (x0, y0) to (x1, y1), its strip wound so that its
// face normal (as the shadow volume reads it) points up +z.
void BuildSquare(int object, double x0, double y0, double x1, double y1, double z, double colour) {
    StartObjectBuild(object);
    AddObjectVertex(x0, y0, z, 0, 0, colour);
    AddObjectVertex(x0, y1, z, 0, 0, colour);
    AddObjectVertex(x1, y0, z, 0, 0, colour);
    AddObjectVertex(x1, y1, z, 0, 0, colour);
    FinishObjectBuild();
}

class LightTest : public SceneTest {
protected:
    void TearDown() override {
        runtime.debugRun = 0;
        SceneTest::TearDown();
    }
};

TEST_F(LightTest, LitSphereIsBrighterTowardTheLight) {
    BuildSphere(1, 0xFFFFFF);
    BeginScene3D(1, 100, 60);
    SetCamera3D(0, 0, 6, 0, 0, 0);
    SetLight3D(0, 0xFFFFFF, 10, 0, 3, 0, 0, 0, 120);  // a point light off to the right
    PutObjectFrame(1, 0);
    ReadPicture();
    float lx = 0, ly = 0, rx = 0, ry = 0, sz = 0;
    ASSERT_EQ(ProjectToScreen(0.6f, 0, 0.8f, &rx, &ry, &sz), 1);
    ASSERT_EQ(ProjectToScreen(-0.6f, 0, 0.8f, &lx, &ly, &sz), 1);
    const std::uint32_t right = Pixel(int(rx), int(ry)), left = Pixel(int(lx), int(ly));
    EXPECT_GT(right & 0xFF, (left & 0xFF) + 60) << std::hex << right << " " << left;
    EXPECT_GT(left & 0xFF, 0u);  // the ambient part still shows the dark side
}

TEST_F(LightTest, LightNumbersAndTheLightsMask) {
    BeginScene3D(1, 100, 60);
    GLint depth = 0, after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    SetLight3D(9, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);  // light 1, fixed
    SetLight3D(3, 0xFFFFFF, 1, 2, 3, 0, 0, -1, 30);  // a spot
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, depth);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(engine->lightsMask, 0x0A);
    float cutoff = 0;
    glGetLightfv(GL_LIGHT3, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_EQ(cutoff, 30);
    SetLight3D(1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));  // light 3 is still on
    SetLight3D(3, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(engine->lightsMask, 0);
    // The effect light: on from a cutoff of 1e-5 either side, off below.
    SetLight3D(-2, 0xFFFFFF, 0, 0, 0, 0, 0, 0, -0.5);
    EXPECT_EQ(engine->effectLightOn, 1);
    EXPECT_EQ(engine->effectMode, 2);
    SetLight3D(-1, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0.000001);
    EXPECT_EQ(engine->effectLightOn, 0);
}

TEST_F(LightTest, RampShadingDrawsPutsCullingBackAndLeavesLightingOff) {
    BuildSphere(1, 0x0000FF);
    BeginScene3D(1, 100, 60);
    SetCamera3D(0, 0, 6, 0, 0, 0);
    SetCullMode3D(1);
    SetLight3D(0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);
    SetLight3D(-2, 0xFFFFFF, 5, 5, 5, 0, 0, 0, 1);
    PutObjectFrame(1, 0);
    EXPECT_NE(engine->Slot(1)->surfaces[0].rampTexture, 0u);
    EXPECT_EQ(engine->cullMode, 1);
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    // The outline pass turned lighting off and leaves it so, though a light is on.
    EXPECT_EQ(engine->lightsMask, 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    ReadPicture();
    float sx = 0, sy = 0, sz = 0;
    ASSERT_EQ(ProjectToScreen(0, 0, 1, &sx, &sy, &sz), 1);
    EXPECT_GT(Pixel(int(sx), int(sy)) & 0xFF, 0x20u);  // red, shaded
    EXPECT_EQ(Pixel(int(sx), int(sy)) & 0xFF00, 0u);
}

// How far the outline pass pushed the draw buffer out along the normals.
float OutlineWidth(const MeshObjectX& s) {
    float widest = 0;
    for (std::int32_t i = 0; i < s.drawBuffer.count; ++i) {
        const float* moved = s.drawBuffer[i].position;
        const float* at = s.frames[0].triangles[i].position;
        const float* n = s.frames[0].triangles[i].normal;
        const double along = (moved[0] - at[0]) * n[0] + (moved[1] - at[1]) * n[1] + (moved[2] - at[2]) * n[2];
        const double length = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (length > 0.5) widest = std::fmax(widest, static_cast<float>(along / length));
    }
    return widest;
}

TEST_F(LightTest, OutlineWidthIsDividedByTheSquaredScaleOncePerStackLevel) {
    BuildSphere(1, 0x0000FF);
    float widths[3] = {};
    for (int depth = 0; depth < 3; ++depth) {
        BeginScene3D(1, 100, 60);
        SetCamera3D(0, 0, 6, 0, 0, 0);
        SetCullMode3D(1);
        SetLight3D(-2, 0xFFFFFF, 5, 5, 5, 0, 0, 0, 1);
        SetScale3D(2, 2, 2);
        for (int i = 0; i < depth; ++i) PushTransform3D();  // each level starts from the scaled matrix
        PutObjectFrame(1, 0);
        widths[depth] = OutlineWidth(engine->Slot(1)->surfaces[0]);
    }
    // The camera 6 away, carried into the scaled space (12), k = 12 tan(65 deg) 0.003,
    // then divided by 2^2 once at the top level and once more per level below.
    const double k = 12 * std::tan(65 * kPi / 180) * 0.003;
    EXPECT_NEAR(widths[0], k / 4, k * 1e-3);
    EXPECT_NEAR(widths[1], k / 16, k * 1e-3);
    EXPECT_NEAR(widths[2], k / 64, k * 1e-3);
}

TEST_F(LightTest, BumpModeColoursByTheTangentSpaceLightVector) {
    if (!Gl3d().multitexture) GTEST_SKIP() << "no multitexture";
    BuildSphere(1, 0xFFFFFF);
    BeginScene3D(1, 100, 60);
    SetCamera3D(0, 0, 6, 0, 0, 0);
    SetLight3D(-1, 0xFFFFFF, 10, 0, 3, 0, 0, 0, 1);
    PutObjectFrame(1, 0);  // untextured: the light vector itself is the colour
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    ReadPicture();
    float lx = 0, ly = 0, rx = 0, ry = 0, sz = 0;
    ASSERT_EQ(ProjectToScreen(0.6f, 0, 0.8f, &rx, &ry, &sz), 1);
    ASSERT_EQ(ProjectToScreen(-0.6f, 0, 0.8f, &lx, &ly, &sz), 1);
    // Blue carries N . l mapped to 0..1: high facing the light, low facing away.
    const std::uint32_t right = Pixel(int(rx), int(ry)), left = Pixel(int(lx), int(ly));
    EXPECT_GT((right >> 16) & 0xFF, ((left >> 16) & 0xFF) + 60) << std::hex << right << " " << left;
}

// The shadow of a small square 2 above a large grey floor, from a point light.
class ShadowTest : public SceneTest {
protected:
    static constexpr double kLight[3] = {0.6, 0.4, 7};
    // Whether the floor point (x, y, 0) sees the light past the caster (-1..1 at z = 2).
    static bool Shadowed(double x, double y) {
        const double t = (2 - 0) / (kLight[2] - 0);  // where the segment to the light crosses z = 2
        const double cx = x + (kLight[0] - x) * t, cy = y + (kLight[1] - y) * t;
        return cx > -1 && cx < 1 && cy > -1 && cy < 1;
    }
    void DrawScene() {
        BeginScene3D(1, 100, 60);
        SetCamera3D(0, -4, 12, 0, 0, 0);
        PutObjectFrame(1, 0);
        PutObjectFrame(2, 0);
    }
};

TEST_F(ShadowTest, CasterHalvesExactlyTheShadowedFloorPixels) {
    BuildSquare(1, -6, -6, 6, 6, 0, 0xC8C8C8);
    BuildSquare(2, -1, -1, 1, 1, 2, 0xFF0000);
    DrawScene();
    ReadPicture();
    const std::vector<std::uint8_t> before = picture;
    // The floor point under each pixel centre, found by unprojecting two depths.
    auto floorPoint = [&](double px, double py, double out[2]) {
        float a[3], b[3];
        ASSERT_EQ(UnprojectFromScreen(float(px), float(240 - py), 0, &a[0], &a[1], &a[2]), 1);
        ASSERT_EQ(UnprojectFromScreen(float(px), float(240 - py), 1, &b[0], &b[1], &b[2]), 1);
        const double t = a[2] / (a[2] - b[2]);
        out[0] = a[0] + (b[0] - a[0]) * t;
        out[1] = a[1] + (b[1] - a[1]) * t;
    };
    // Classify every floor pixel first (the matrices are the scene's).
    std::vector<int> expect(320 * 240, -1);  // -1 skip, 0 lit, 1 shadowed
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            if (Pixel(x, y) != 0xC8C8C8) continue;
            int votes = 0;
            for (double dy : {-0.6, 0.5, 1.6})
                for (double dx : {-0.6, 0.5, 1.6}) {
                    double p[2] = {0, 0};
                    floorPoint(x + dx, y + dy, p);
                    votes += Shadowed(p[0], p[1]);
                }
            if (votes == 0) expect[y * 320 + x] = 0;
            if (votes == 9) expect[y * 320 + x] = 1;
        }

    // No culling in force: the volume still counts the right way round.
    SetLight3D(-3, 0, kLight[0], kLight[1], kLight[2], 0, 0, 0, 1);
    EXPECT_EQ(engine->shadowPassOn, 1);
    PutObjectFrame(2, 0);
    EndScene3D();
    EXPECT_EQ(engine->shadowPassOn, 0);
    EXPECT_EQ(engine->effectLightOn, 0);
    ReadPicture();
    int shadowed = 0, lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int e = expect[y * 320 + x];
            if (e < 0) continue;
            const std::uint32_t p = Pixel(x, y);
            if (e == 1) {
                ++shadowed;
                EXPECT_EQ(p, 0x646464u) << x << ", " << y;
            } else {
                ++lit;
                EXPECT_EQ(p, 0xC8C8C8u) << x << ", " << y;
            }
        }
    EXPECT_GT(shadowed, 200);
    EXPECT_GT(lit, 5000);
    // Pixels off the floor are left alone.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* b = &before[(static_cast<size_t>(239 - y) * 320 + x) * 3];
            if (b[0] == 0 && b[1] == 0 && b[2] == 0) {
                EXPECT_EQ(Pixel(x, y), 0u);
            }
        }
    // The stencil buffer is clear again, and culling is as it was.
    std::vector<std::uint8_t> stencil(320 * 240, 7);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    int marked = 0;
    for (std::uint8_t s : stencil) marked += s != 0;
    EXPECT_EQ(marked, 0);
}

TEST_F(ShadowTest, EndingThePassLeavesTheWholeScreenViewportWhateverTheColourKey) {
    renderer->SetViewport2D(20, 10, 200, 150);
    renderer->SetColourKey(0);  // black would be the key colour
    BuildSquare(1, -6, -6, 6, 6, 0, 0xC8C8C8);
    BuildSquare(2, -1, -1, 1, 1, 2, 0xFF0000);
    DrawScene();
    GLint before[4] = {};
    glGetIntegerv(GL_VIEWPORT, before);
    ASSERT_EQ(before[2], 200);
    SetCullMode3D(1);
    SetLight3D(-3, 0, kLight[0], kLight[1], kLight[2], 0, 0, 0, 1);
    PutObjectFrame(2, 0);
    SetLight3D(-3, 0, 0, 0, 0, 0, 0, 0, 0);  // ends the pass
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    // The darkening set the 2D state over the whole screen, and that is where it stays.
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    const GLint whole[4] = {0, 0, 320, 240};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], whole[i]) << i;
    EXPECT_EQ(renderer->viewportX, 0);
    EXPECT_EQ(renderer->viewportY, 0);
    EXPECT_EQ(renderer->viewportWidth, 320);
    EXPECT_EQ(renderer->viewportHeight, 240);
    ReadPicture();
    int dark = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) dark += Pixel(x, y) == 0x646464u;
    EXPECT_GT(dark, 100);
}

// A shadowed pixel becomes exactly what the renderer's rectangle fill in black at draw
// alpha 0.5 makes of it (alpha 127 of 255: white turns 808080), whatever the colour key;
// under a key of 0 the fill itself would draw nothing, and the darkening still does.
TEST_F(ShadowTest, DarkeningGivesThePixelsOfTheHalfAlphaBlackFill) {
    struct Case {
        std::uint32_t floor;
        std::uint32_t key;
    };
    const Case cases[] = {
        {0xFFFFFF, kDefaultColourKey}, {0xFFFFFF, 0}, {0xE1963C, kDefaultColourKey}, {0x030201, 0},
    };
    for (const Case& c : cases) {
        // What the fill gives over the floor colour, with a key it does not meet.
        ClearScreen();
        renderer->SetColourKey(kDefaultColourKey);
        renderer->SetViewport2D(0, 0, 0, 0);
        renderer->FillRectangle(0, 0, 320, 240, c.floor);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        renderer->drawAlpha = 0.5f;
        renderer->FillRectangle(0, 0, 3000, 2000, 0);
        glDisable(GL_BLEND);
        renderer->drawAlpha = 1.0f;
        ReadPicture();
        const std::uint32_t expected = Pixel(160, 120);
        if (c.floor == 0xFFFFFF) {
            EXPECT_EQ(expected, 0x808080u);
        }

        ClearScreen();
        renderer->SetColourKey(c.key);
        BuildSquare(1, -6, -6, 6, 6, 0, c.floor);
        BuildSquare(2, -1, -1, 1, 1, 2, 0xFF0000);
        DrawScene();
        // In the caster's shadow, and not behind the caster as the camera sees it.
        ASSERT_TRUE(Shadowed(-0.24, -1.2));
        float sx = 0, sy = 0, sz = 0;
        ASSERT_EQ(ProjectToScreen(-0.24f, -1.2f, 0, &sx, &sy, &sz), 1);
        ReadPicture();
        ASSERT_EQ(Pixel(int(sx), int(sy)), c.floor) << std::hex << c.floor;
        SetLight3D(-3, 0, kLight[0], kLight[1], kLight[2], 0, 0, 0, 1);
        PutObjectFrame(2, 0);
        EndScene3D();
        ReadPicture();
        EXPECT_EQ(Pixel(int(sx), int(sy)), expected) << std::hex << c.floor << " key " << c.key;
    }
}

// The volume drawing turns lighting off, and the pass does not turn it back on, even
// with a GL light on: the next SetLight that turns a light on does.
TEST_F(ShadowTest, LightingStaysOffAfterAShadowDrawUntilALightIsSet) {
    BuildSquare(1, -6, -6, 6, 6, 0, 0xC8C8C8);
    BuildSquare(2, -1, -1, 1, 1, 2, 0xFF0000);
    DrawScene();
    SetLight3D(9, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);  // light 1 on
    ASSERT_TRUE(glIsEnabled(GL_LIGHTING));
    SetLight3D(-3, 0, kLight[0], kLight[1], kLight[2], 0, 0, 0, 1);
    PutObjectFrame(2, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    PutObjectFrame(2, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    SetLight3D(-3, 0, 0, 0, 0, 0, 0, 0, 0);  // ends the pass
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    SetLight3D(9, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

}  // namespace
