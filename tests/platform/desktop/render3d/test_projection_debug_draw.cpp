// Screen projection against an independent double-precision computation and the
// picture read back; debug shapes found where they were computed to land.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <random>
#include <string>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/screen_projection.h"
#include "platform/desktop/render/renderer_backend.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"

using namespace corvane;
using render3d_test::SceneTest;

namespace projection_debug_draw_test {

constexpr double kPi = 3.14159265358979;

// The camera of these tests: 60 degrees, near 1, far 100, at (3, 4, 10) looking at the
// origin with y up, over the renderer's viewport (x, y, w, h top-left based).
struct Camera {
    double eye[3] = {3, 4, 10};
    int vx = 0, vy = 0, vw = 320, vh = 240;

    // Window position (y down from the window's top) of a scene point, from first
    // principles.
    void Project(const double p[3], double out[3]) const {
        double f[3] = {eye[0], eye[1], eye[2]};
        const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (double& v : f) v /= fl;
        const double up[3] = {0, 1, 0};
        double s[3] = {up[1] * f[2] - up[2] * f[1], up[2] * f[0] - up[0] * f[2], up[0] * f[1] - up[1] * f[0]};
        const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (double& v : s) v /= sl;
        const double u[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0]};
        const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        const double ex = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
        const double ey = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
        const double ez = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];  // negative in front
        const double t = std::tan(30 * kPi / 180), aspect = double(vw) / vh;
        const double nx = ex / (-ez * t * aspect), ny = ey / (-ez * t);
        const double n = 1, fa = 100;
        const double nz = ((fa + n) / (fa - n) * ez + 2 * fa * n / (fa - n)) / ez;
        out[0] = vx + (nx + 1) * vw / 2;
        out[1] = vy + vh - (ny + 1) * vh / 2;
        out[2] = (nz + 1) / 2;
    }
    // What ProjectToScreen answers for y: the viewport height less GL's window y, so
    // the window row less the rows of the window above the viewport's height.
    double AnsweredY(double windowY) const { return windowY - (240 - vh); }
};

class ProjectionTest : public SceneTest {
protected:
    void Begin(const Camera& c) {
        renderer->SetViewport2D(c.vx, c.vy, c.vw, c.vh);
        BeginScene3D(1, 100, 60);
        engine->SetCamera(float(c.eye[0]), float(c.eye[1]), float(c.eye[2]), 0, 0, 0);
    }
    // Whether the pixel is lit (not black).
    bool Lit(double x, double y) const {
        return Pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))) != 0;
    }
    std::uint32_t At(const double w[3]) const {
        return Pixel(static_cast<int>(std::floor(w[0])), static_cast<int>(std::floor(w[1])));
    }
};

TEST_F(ProjectionTest, ProjectionMatchesFirstPrinciplesAndRoundTrips) {
    for (const Camera& c : {Camera{}, Camera{{3, 4, 10}, 40, 30, 200, 150}}) {
        Begin(c);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> d(-3, 3);
        for (int n = 0; n < 50; ++n) {
            const double p[3] = {d(rng), d(rng), d(rng)};
            double expected[3];
            c.Project(p, expected);
            float sx = 0, sy = 0, sz = 0;
            ASSERT_EQ(ProjectToScreen(float(p[0]), float(p[1]), float(p[2]), &sx, &sy, &sz), 1);
            EXPECT_NEAR(sx, expected[0], 0.02);
            EXPECT_NEAR(sy, c.AnsweredY(expected[1]), 0.02);
            EXPECT_NEAR(sz, expected[2], 1e-4);
            // Back through the routine, which takes GL's y: vh - sy.
            float ux = 0, uy = 0, uz = 0;
            ASSERT_EQ(UnprojectFromScreen(sx, float(c.vh) - sy, sz, &ux, &uy, &uz), 1);
            EXPECT_NEAR(ux, p[0], 2e-3);
            EXPECT_NEAR(uy, p[1], 2e-3);
            EXPECT_NEAR(uz, p[2], 2e-3);
            // And through the command, which mirrors the window row y as
            // (window height - 1) - y: the row of the point itself comes back to it.
            double x = 0, y = 0, z = 0;
            UnprojectPoint3D(sx, expected[1] - 1, sz, &x, &y, &z);
            EXPECT_NEAR(x, p[0], 2e-3);
            EXPECT_NEAR(y, p[1], 2e-3);
            EXPECT_NEAR(z, p[2], 2e-3);
            double cx = -1, cy = -1, cz = -1;
            ProjectPoint3D(p[0], p[1], p[2], &cx, &cy, &cz);
            EXPECT_EQ(cx, sx);
            EXPECT_EQ(cy, sy);
        }
    }
}

TEST_F(ProjectionTest, PointDrawnAtAPointIsFoundAtItsProjection) {
    for (const Camera& c : {Camera{}, Camera{{3, 4, 10}, 40, 30, 200, 150}}) {
        ClearScreen();
        Begin(c);
        const double points[3][3] = {{0, 0, 0}, {1.3, -0.7, 0.4}, {-2.1, 1.2, -1.5}};
        for (const auto& p : points) PutPoint3D(p[0], p[1], p[2], 3, 0xFFFFFF);
        ReadPicture();
        for (const auto& p : points) {
            double sx = 0, sy = 0, sz = 0;
            ProjectPoint3D(p[0], p[1], p[2], &sx, &sy, &sz);
            const double row = sy + (240 - c.vh);  // the answer counts from the viewport's height
            EXPECT_TRUE(Lit(sx, row)) << sx << ", " << row;
            EXPECT_FALSE(Lit(sx + 5, row + 5));
        }
    }
}

TEST_F(ProjectionTest, FailedProjectionKeepsTheCommandOutputs) {
    Begin(Camera{});
    // The eye plane: w = 0.
    double x = 11, y = 12, z = 13;
    ProjectPoint3D(3, 4, 10, &x, &y, &z);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(z, 13);
}

TEST_F(ProjectionTest, ASingularSceneUnprojectsToTheNormalisedDevicePoint) {
    Begin(Camera{});
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(std::array<float, 16>{}.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(std::array<float, 16>{}.data());
    // The command mirrors the row it is given as 239 - y: the window centre is row 119.
    double x = 7, y = 8, z = 9;
    UnprojectPoint3D(160, 119, 0.5, &x, &y, &z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
    UnprojectPoint3D(320, -1, 1, &x, &y, &z);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(z, 1.0);
}

TEST_F(ProjectionTest, DebugLinesAndBoxesLandWhereComputed) {
    const Camera c;
    Begin(c);
    // A red line along x at y = 1 and a green box about (0, -1, 0).
    PutLine3D(-2, 1, 0, 2, 1, 0, 3, 0x0000FF);
    const float centre[3] = {0, -1, 0}, a[3] = {1, 0, 0}, b[3] = {0, 0.5f, 0}, cc[3] = {0, 0, 0.5f};
    engine->DrawDebugBox(centre, a, b, cc, 0x00FF00, 3);
    ReadPicture();
    const double mid[3] = {0.5, 1, 0};
    double w[3];
    c.Project(mid, w);
    EXPECT_GT(At(w) & 0xFF, 0x80u) << std::hex << At(w);
    EXPECT_EQ(At(w) & 0xFF00, 0u);
    // The middle of the box's front bottom edge, and a point in front of the box.
    const double edge[3] = {0, -1.5, 0.5}, face[3] = {0, -1, 2};
    c.Project(edge, w);
    EXPECT_GT((At(w) >> 8) & 0xFF, 0x80u);
    c.Project(face, w);
    EXPECT_EQ(At(w), 0u);
}

// What each debug drawing leaves: sizes back to 1, colour material off, lighting on
// when a GL light is on and else as it was, the colour white at the draw alpha;
// texturing off through the renderer (the axes put it back); blending off after the
// sphere and the box, as it was after the point, the line and the axes.
TEST_F(ProjectionTest, DebugDrawingLeavesTheStateAsDocumented) {
    const float centre[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, cc[3] = {0, 0, 1};
    const struct {
        const char* name;
        void (*draw)(Halcyon3D&, const float*, const float*, const float*, const float*);
        bool blendOff, texturingOff;
    } draws[] = {
        {"point", [](Halcyon3D& e, const float*, const float* a, const float*, const float*) {
             e.DrawDebugPoint(a, 0xFF, 9);
         }, false, true},
        {"line", [](Halcyon3D& e, const float*, const float* a, const float* b, const float*) {
             e.DrawDebugLine(a, b, 0xFF, 7);
         }, false, true},
        {"sphere", [](Halcyon3D& e, const float* c, const float*, const float*, const float*) {
             e.DrawDebugSphere(c, 1, 0xFF, 3);
         }, true, true},
        {"box", [](Halcyon3D& e, const float* c, const float* a, const float* b, const float* d) {
             e.DrawDebugBox(c, a, b, d, 0xFF, 3);
         }, true, true},
        {"axes", [](Halcyon3D& e, const float*, const float*, const float*, const float*) { e.DrawAxes(0, 0, 0); },
         false, false},
    };
    for (const auto& d : draws) {
        for (std::uint8_t mask : {0, 1}) {
            Begin(Camera{});
            renderer->drawAlpha = 0.75f;
            renderer->BindTextures(5, -1, 0, nullptr);
            ASSERT_TRUE(glIsEnabled(GL_TEXTURE_2D));
            glEnable(GL_BLEND);
            glEnable(GL_LIGHTING);  // with the mask clear, lighting is left as it was
            glEnable(GL_COLOR_MATERIAL);
            glLineWidth(2);
            glPointSize(3);
            engine->lightsMask = mask;
            d.draw(*engine, centre, a, b, cc);
            const std::string what = std::string(d.name) + (mask ? " with a light" : "");
            EXPECT_EQ(glIsEnabled(GL_BLEND), d.blendOff ? GL_FALSE : GL_TRUE) << what;
            EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << what;
            EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL)) << what;
            EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH)) << what;
            EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH)) << what;
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), d.texturingOff ? GL_FALSE : GL_TRUE) << what;
            EXPECT_EQ(renderer->backend->boundSpriteA, d.texturingOff ? -1 : 5) << what;
            float width = 0, size = 0, colour[4] = {};
            glGetFloatv(GL_LINE_WIDTH, &width);
            glGetFloatv(GL_POINT_SIZE, &size);
            // The size a drawing sets goes back to 1; the axes set none.
            const std::string name = d.name;
            if (name == "point") {
                EXPECT_EQ(size, 1) << what;
            } else if (name != "axes") {
                EXPECT_EQ(width, 1) << what;
            }
            glGetFloatv(GL_CURRENT_COLOR, colour);
            EXPECT_EQ(colour[0], 1) << what;
            EXPECT_EQ(colour[3], 0.75f) << what;
            GLint depth = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, 1) << what;
        }
    }
    engine->lightsMask = 0;
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    glPointSize(1);
}

TEST_F(ProjectionTest, DebugDrawingWithoutALightLeavesLightingOff) {
    Begin(Camera{});
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    engine->DrawDebugLine(a, b, 0xFF, 2);
    engine->DrawDebugPoint(a, 0xFF, 2);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    engine->lightsMask = 4;  // a light is on: lighting is switched on afterwards
    engine->DrawDebugPoint(a, 0xFF, 2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    engine->lightsMask = 0;
    glDisable(GL_LIGHTING);
}

TEST_F(ProjectionTest, AxesAndSpheresDrawTheirColours) {
    const Camera c;
    Begin(c);
    engine->DrawAxes(0, 0, 0);  // arrows of length 20: x red, y green, z blue
    ReadPicture();
    double w[3];
    const double onX[3] = {1.5, 0, 0}, onY[3] = {0, 1.5, 0};
    c.Project(onX, w);
    EXPECT_GT(At(w) & 0xFF, 0x60u);
    c.Project(onY, w);
    EXPECT_GT((At(w) >> 8) & 0xFF, 0x60u);

    ClearScreen();
    Begin(c);
    const float centre[3] = {0, 0, 0};
    engine->DrawDebugSphere(centre, 2, 0xFF0000, 3);
    ReadPicture();
    // A vertex of the icosahedron lies on the sphere and on its lines.
    const double vertex[3] = {2 * 0.8506508, 2 * 0.5257311, 0};
    c.Project(vertex, w);
    EXPECT_GT((At(w) >> 16) & 0xFF, 0x60u);
    const double outside[3] = {3, 0, 0};
    c.Project(outside, w);
    EXPECT_EQ(At(w), 0u);
}

TEST_F(ProjectionTest, CollisionCommandsDrawWhatTheyTestedInADebugRun) {
    const Camera c;
    Begin(c);
    // A square facing z at z = -5, from -1 to 1.
    StartObjectBuild(1);
    for (const auto& v : {std::array<double, 2>{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
        AddObjectVertex(v[0], v[1], -5, 0, 0, 0xFFFFFF);
    FinishObjectBuild();
    runtime.debugRun = 1;
    EXPECT_EQ(MeasureRayCollision3D(1, 0, 0, 0, 0, 0, 0, -10), 5.0);
    EXPECT_EQ(TestSphereCollision3D(1, 0, 0.5, 3, 0, 0), 0.0);
    EXPECT_EQ(TestBoxCollision3D(1, 0, 1, 0, -5, 1, 1, 1), 1.0);
    runtime.debugRun = 0;
    ReadPicture();
    double w[3];
    const double onRay[3] = {0, 0, -1.5};  // green: the ray hit at 5
    c.Project(onRay, w);
    EXPECT_GT((At(w) >> 8) & 0xFF, 0x80u);
    EXPECT_EQ(At(w) & 0xFF, 0u);
    const double beyond[3] = {0, 0, -12};  // the line stops at the hit
    c.Project(beyond, w);
    EXPECT_EQ(At(w), 0u);
    const double sphereVertex[3] = {3 + 0.5 * 0.8506508, 0.5 * 0.5257311, 0};  // green: no hit
    c.Project(sphereVertex, w);
    EXPECT_GT((At(w) >> 8) & 0xFF, 0x60u);
    const double boxEdge[3] = {1, -0.5, -4.5};  // red: a hit
    c.Project(boxEdge, w);
    EXPECT_GT(At(w) & 0xFF, 0x80u);
}

}  // namespace projection_debug_draw_test

namespace projection_debug_draw_test {

std::vector<float>& Widths() {
    static std::vector<float> w;
    return w;
}
decltype(&::glLineWidth) realLineWidth = nullptr;
decltype(&::glPointSize) realPointSize = nullptr;
void APIENTRY RecordLineWidth(GLfloat w) {
    Widths().push_back(w);
    realLineWidth(w);
}
void APIENTRY RecordPointSize(GLfloat s) {
    Widths().push_back(s);
    realPointSize(s);
}

TEST_F(ProjectionTest, LineWidthAndPointSizeAreLimitedTo1Through512) {
    Begin(Camera{});
    recorder = Gl3d();
    realLineWidth = recorder.LineWidth;
    realPointSize = recorder.PointSize;
    recorder.LineWidth = &RecordLineWidth;
    recorder.PointSize = &RecordPointSize;
    InstallGl3dEntryPoints(&recorder);
    glLineWidth(1);
    glPointSize(1);
    const struct {
        double given;
        float drawn;
    } cases[] = {{0, 1}, {-5, 1}, {1000, 512}, {3.5, 3.5f}};
    for (const auto& c : cases) {
        Widths().clear();
        PutLine3D(0, 0, 0, 1, 1, 1, c.given, 0xFF);
        ASSERT_EQ(Widths().size(), 2u);  // the width, then back to 1
        EXPECT_EQ(Widths()[0], c.drawn);
        EXPECT_EQ(Widths()[1], 1);
        Widths().clear();
        PutPoint3D(0, 0, 0, c.given, 0xFF);
        ASSERT_EQ(Widths().size(), 2u);
        EXPECT_EQ(Widths()[0], c.drawn);
        EXPECT_EQ(Widths()[1], 1);
    }
    // The collision commands draw with width 5 on a hit (sphere and box) and 1 without.
    runtime.debugRun = 1;
    Widths().clear();
    TestSphereCollision3D(9, 0, 1, 0, 0, 0);  // an empty slot: no hit
    ASSERT_FALSE(Widths().empty());
    EXPECT_EQ(Widths()[0], 1);
    Widths().clear();
    MeasureRayCollision3D(9, 0, 0, 0, 0, 0, 0, -1);  // no hit: red, width 1
    ASSERT_FALSE(Widths().empty());
    EXPECT_EQ(Widths()[0], 1);
    runtime.debugRun = 0;
    Widths().clear();
    TestSphereCollision3D(9, 0, 1, 0, 0, 0);  // not a debug run: nothing drawn
    EXPECT_TRUE(Widths().empty());
}

}  // namespace projection_debug_draw_test
