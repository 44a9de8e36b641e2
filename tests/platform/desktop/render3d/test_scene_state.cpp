/*
 * Checks the GL state that the 3D engine leaves behind: projection, view, viewport, enables,
 * frustum planes, fog, culling and depth clears on a 320 x 240 window. Expected matrices are
 * rebuilt in double precision with small column-major helpers and compared element by element
 * against what glGetFloatv reads back. Each test starts with BeginScene, which sets the projection
 * and resets the camera; later calls such as SetCamera, SetFog or SetCullMode change state on top
 * of that.
 */
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render/renderer_backend.h"
#include "tests/platform/desktop/render3d/scene_fixture.h"
#include "tests/support/scene_start_state.h"

using namespace corvane;
using render3d_test::SceneTest;

namespace {

using D16 = std::array<double, 16>;

D16 GlMatrix(GLenum which) {
    float m[16];
    // GL returns floats; widening them to double lets the comparisons run against expected values
    // worked in double.
    glGetFloatv(which, m);
    D16 r;
    for (int i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

D16 Mul(const D16& a, const D16& b) {
    D16 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

D16 Identity() {
    D16 r{};
    r[0] = r[5] = r[10] = r[15] = 1;
    return r;
}

// The look-at view in double precision: rows s, u, f, then the eye moved to the origin.
D16 LookAt(const double eye[3], const double target[3], const double up[3]) {
    // f points from the target back to the eye, so the camera looks down -f; eye and target must
    // differ and up must not lie along f, or a length is zero.
    double f[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    auto norm = [](double* v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) v[k] /= l;
    };
    auto cross = [](const double* a, const double* b, double* o) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    norm(f);
    double s[3], u[3];
    cross(up, f, s);
    norm(s);
    cross(f, s, u);
    D16 r = Identity();
    // r[k * 4 + j] is column k, row j, so s, u and f become the rows of the rotation.
    for (int k = 0; k < 3; ++k) r[k * 4] = s[k], r[k * 4 + 1] = u[k], r[k * 4 + 2] = f[k];
    D16 t = Identity();
    t[12] = -eye[0], t[13] = -eye[1], t[14] = -eye[2];
    // Rotation after translation: the eye moves to the origin first, then the axes turn.
    return Mul(r, t);
}

void ExpectNear(const D16& got, const D16& want, double tolerance) {
    // Tolerance grows with the expected size: 1e-5 on a value of 1000 allows about 0.01. A
    // tolerance of 0 asks for exact equality.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance * (1 + std::fabs(want[i]))) << "element " << i;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST_F(SceneTest, PerspectiveSceneOnTheWholeWindow) {
    engine->BeginScene(1, 1000, 60);
    const D16 p = GlMatrix(GL_PROJECTION_MATRIX);
    // h is tan of half of 60 degrees; the aspect comes from the whole 320 x 240 window.
    const double h = std::tan(60 * kPi / 360), aspect = 320.0 / 240.0, n = 1, f = 1000;
    D16 want{};
    want[0] = n / (aspect * h);
    want[5] = n / h;
    want[10] = -(f + n) / (f - n);
    want[11] = -1;
    // The standard perspective terms: with n = 1 and f = 1000, want[10] is about -1.002 and
    // want[14] about -2.002.
    want[14] = -2 * f * n / (f - n);
    ExpectNear(p, want, 1e-5);
    EXPECT_NEAR(engine->viewTangent, std::tan(65 * kPi / 180), 1e-5);
    ExpectNear(GlMatrix(GL_MODELVIEW_MATRIX), Identity(), 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(engine->cullMode, 0);
    EXPECT_EQ(engine->cameraTarget[2], -1.0f);
    // The frustum planes of the camera at the origin: near plane z = -1 facing -z.
    EXPECT_NEAR(engine->frustumPlanes[5].c, -1.0, 1e-6);
    EXPECT_NEAR(engine->frustumPlanes[5].d, -1.0, 1e-5);
    EXPECT_TRUE(engine->SphereInFrustum(0, 0, -10, 0.1f));
    // z = 10 lies behind the camera, on the outer side of the near plane.
    EXPECT_FALSE(engine->SphereInFrustum(0, 0, 10, 0.1f));
}

TEST_F(SceneTest, ViewportMeasuredFromTheTopBecomesGlsBottomLeft) {
    renderer->SetViewport2D(20, 10, 200, 100);
    engine->BeginScene(1, 100, 45);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 20);
    // GL counts rows from the bottom: 240 - 10 - 100 = 130.
    EXPECT_EQ(viewport[1], 130);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    const D16 p = GlMatrix(GL_PROJECTION_MATRIX);
    // p[5] / p[0] equals the aspect for both the perspective and the orthographic forms.
    EXPECT_NEAR(p[5] / p[0], 2.0, 1e-5);  // aspect 200 / 100
}

TEST_F(SceneTest, OrthographicAndWideScenesUseTheEightyNineDegreeTangent) {
    engine->BeginScene(1, 1000, -45);
    const D16 p = GlMatrix(GL_PROJECTION_MATRIX);
    // A negative angle selects an orthographic projection whose half height is tan of half the
    // angle times 100.
    const double h = std::tan(45 * kPi / 360) * 100;
    EXPECT_NEAR(p[5], 1 / h, 1e-5 / h);
    EXPECT_NEAR(p[0], 1 / (h * 320.0 / 240.0), 1e-5 / h);
    // p[15] of 1 marks an orthographic matrix; a perspective one has 0 there.
    EXPECT_EQ(p[15], 1.0);
    EXPECT_NEAR(engine->viewTangent, std::tan(89 * kPi / 180), 1e-3);
    engine->BeginScene(1, 1000, 90);
    EXPECT_NEAR(engine->viewTangent, std::tan(89 * kPi / 180), 1e-3);
}

TEST_F(SceneTest, CameraLoadsTheLookAtViewAndItsPlanes) {
    engine->BeginScene(0.5f, 200, 50);
    SetPosition3D(4, 4, 4);
    SetCameraUp3D(0, 0, 1);
    // SetPosition3D and SetCameraUp3D alone leave the model-view untouched.
    ExpectNear(GlMatrix(GL_MODELVIEW_MATRIX), Identity(), 0);  // the up vector waits for SetCamera
    engine->SetCamera(3, 4, 5, 0, 1, -2);
    const double eye[3] = {3, 4, 5}, target[3] = {0, 1, -2}, up[3] = {0, 0, 1};
    const D16 view = LookAt(eye, target, up);
    ExpectNear(GlMatrix(GL_MODELVIEW_MATRIX), view, 1e-5);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(engine->viewMatrix[i], view[i], 1e-5 * (1 + std::fabs(view[i])));
    EXPECT_EQ(engine->transformIndex, 0);
    // The position given before SetCamera does not remain in the current transform.
    EXPECT_EQ(engine->CurrentTransform().translation[0], 0.0f);

    // Planes from P x V, worked in double: the target is inside, the eye's back is not.
    const D16 c = Mul(GlMatrix(GL_PROJECTION_MATRIX), view);
    // Clip-space plane extraction: each plane is row 3 plus or minus row 0, 1 or 2 of P x V. Here
    // c[r + 4 * k] reads row r, column k. Index 5 is row 3 plus row 2, the near plane, matching
    // the check in the first test.
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    const double signs[6] = {-1, 1, 1, -1, -1, 1};
    for (int n = 0; n < 6; ++n) {
        double v[4];
        for (int k = 0; k < 4; ++k) v[k] = c[3 + 4 * k] + signs[n] * c[rows[n] + 4 * k];
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        EXPECT_NEAR(engine->frustumPlanes[n].a, v[0] / l, 1e-5) << n;
        EXPECT_NEAR(engine->frustumPlanes[n].b, v[1] / l, 1e-5) << n;
        EXPECT_NEAR(engine->frustumPlanes[n].c, v[2] / l, 1e-5) << n;
        EXPECT_NEAR(engine->frustumPlanes[n].d, v[3] / l, 1e-4 * (1 + std::fabs(v[3] / l))) << n;
    }
    EXPECT_TRUE(engine->SphereInFrustum(0, 1, -2, 0.01f));
    // (6, 7, 12) is the eye pushed further back by (eye - target), so it lies behind the camera.
    EXPECT_FALSE(engine->SphereInFrustum(6, 7, 12, 0.01f));

    engine->BeginScene(0.5f, 200, 50);
    // BeginScene puts the up vector back to +y.
    EXPECT_EQ(engine->cameraUp[1], 1.0f);
    EXPECT_EQ(engine->cameraUp[2], 0.0f);
}

TEST_F(SceneTest, SceneStartPutsBackWhatTheLastSceneChanged) {
    engine->BeginScene(1, 100, 60);
    engine->SetCamera(3, 4, 5, 0, 1, -2);
    scene_start::ChangeSceneSettings(*engine);
    renderer->BindTextures(0, -1, 0, nullptr);
    // (1.5, 2.5, 1.5) is midway between eye and target, inside this view but behind a camera at
    // the origin.
    EXPECT_TRUE(engine->SphereInFrustum(1.5f, 2.5f, 1.5f, 0.1f));  // before the camera, behind the origin

    engine->BeginScene(1, 100, 60);
    scene_start::ExpectSceneStartState(*engine);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // The sprite bound just before is released when the next scene starts.
    EXPECT_EQ(renderer->backend->boundSpriteA, -1);
    // The camera at the origin: the view, the kept view matrix and the planes of it.
    ExpectNear(GlMatrix(GL_MODELVIEW_MATRIX), Identity(), 0);
    // The kept view matrix must be exactly the identity, not just near it.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(engine->viewMatrix[i], Identity()[i]) << i;
    EXPECT_FALSE(engine->SphereInFrustum(1.5f, 2.5f, 1.5f, 0.1f));
}

TEST_F(SceneTest, ApplyTransformMultipliesTheEntryOntoTheView) {
    engine->BeginScene(1, 100, 60);
    engine->SetCamera(0, 0, 10, 0, 0, 0);
    engine->SetPosition(1, 2, 3);
    engine->AddRotation(30, 0, 1, 0);
    engine->ApplyTransform();
    D16 t = Identity();
    t[12] = 1, t[13] = 2, t[14] = 3;
    D16 r = Identity();
    const double a = 30 * kPi / 180;
    // Rotation about y, column-major: r[8] is row 0 of column 2 and r[2] is row 2 of column 0.
    r[0] = std::cos(a), r[8] = std::sin(a), r[2] = -std::sin(a), r[10] = std::cos(a);
    D16 view = Identity();
    // A camera at (0, 0, 10) looking at the origin with the default up only moves z by -10.
    view[14] = -10;
    // The entry's translation comes before its rotation: view x T x R.
    ExpectNear(GlMatrix(GL_MODELVIEW_MATRIX), Mul(view, Mul(t, r)), 1e-5);
}

TEST_F(SceneTest, FogModesReadBackFromGl) {
    engine->BeginScene(2, 300, 60);
    engine->SetFog(0x0000FF, 0, 0, 0);  // red linear fog over the scene's depth
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLint mode = 0;
    GLfloat value = 0, colour[4];
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);
    glGetFloatv(GL_FOG_START, &value);
    EXPECT_EQ(value, 2.0f);
    glGetFloatv(GL_FOG_END, &value);
    EXPECT_EQ(value, 300.0f);
    glGetFloatv(GL_FOG_COLOR, colour);
    // Colours are packed with red in the low byte: 0x0000FF gives red 1, and alpha reads back as
    // 0.
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[3], 0.0f);
    engine->SetFog(0x00FF8000, 1, 0.02f, 500);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP);
    glGetFloatv(GL_FOG_DENSITY, &value);
    EXPECT_FLOAT_EQ(value, 0.02f);
    glGetFloatv(GL_FOG_COLOR, colour);
    // 0x00FF8000 holds green 0x80, so 128 / 255, and blue 0xFF.
    EXPECT_FLOAT_EQ(colour[1], 128.0f / 255.0f);
    EXPECT_EQ(colour[2], 1.0f);
    engine->SetFog(0xFFFFFFFF, 0, 5, 6);
    // 0xFFFFFFFF turns fog off whatever the other arguments are.
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP);  // only disabled, nothing else changed
}

TEST_F(SceneTest, CullModesSetGlCulling) {
    engine->BeginScene(1, 100, 60);
    GLint front = 0;
    engine->SetCullMode(1);
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    engine->SetCullMode(2);  // stored, GL unchanged
    EXPECT_EQ(engine->cullMode, 2);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    engine->SetCullMode(-1);
    glGetIntegerv(GL_FRONT_FACE, &front);
    // A negative mode winds front faces counter-clockwise.
    EXPECT_EQ(front, GL_CCW);
    engine->SetCullMode(0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(SceneTest, ClearDepthBufferClearsOnlyDepth) {
    // Depth 0.25, a green picture and stencil 5; the clear values in force name other
    // colours and stencil values, which a clear of those buffers would write.
    glClearDepth(0.25);
    glClearColor(0, 1, 0, 1);
    glClearStencil(5);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);
    glClearColor(1, 0, 0, 1);
    glClearStencil(0);
    engine->ClearDepthBuffer();
    float depth = 0;
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // Only depth moves back to 1.0; colour and stencil keep the first clear's values.
    EXPECT_EQ(depth, 1.0f);
    ReadPicture();
    EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
    EXPECT_EQ(Pixel(300, 200), 0x00FF00u);
    GLubyte stencil = 0;
    glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 5);
    // Leaves a black clear colour in place for the clears that follow.
    glClearColor(0, 0, 0, 1);
}
