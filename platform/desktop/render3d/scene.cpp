// Viewport, projection, camera, frustum planes, culling, fog and depth clearing of a
// 3D scene, on the renderer's GL context.
#include <cmath>

#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

namespace {

// The tangent as the scene set-up has always computed it (close to tan in the last digits).
float TangentApproximation(float x) {
    // An odd series in x that tracks tan for the half-field-of-view angle. For fov 90 the input is
    // about 0.785, giving about 1.
    const float q = x * x;
    return x * (1.0f + q * (0.3333314f + q * (0.1333924f + q * (0.05337406f +
                q * (0.02456509f + q * (0.002900525f + q * 0.009516809f))))));
}

// 89 degrees in radians: 89 × 0.0174533 ≈ 1.55334.
constexpr float kEightyNineDegrees = 1.553343f;

}  // namespace

// Replaces the current matrix of whichever matrix mode is active with the rotation followed by a
// translation by -eye, which brings the eye to the origin.
void ApplyLookAt(const float eye[3], const float target[3], const float up[3]) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    float rotation[16];
    LookAtRotation(eye, target, up, rotation);
    gl.LoadIdentity();
    gl.MultMatrixf(rotation);
    gl.Translatef(-eye[0], -eye[1], -eye[2]);
}

// Ends any shadow pass first. viewTangent uses fov + 5 degrees, capped at 89; for example fov 60
// gives tan 65° ≈ 2.14.
void Halcyon3D::BeginScene(float nearValue, float farValue, float fov) {
    SetShadowPass(0);
    const float widened = fov + 5.0f;
    viewTangent = std::tan(widened <= 89.0f ? widened * 0.017453292f : kEightyNineDegrees);
    cameraUp[0] = 0, cameraUp[1] = 1, cameraUp[2] = 0;
    farPlane = farValue;
    nearPlane = nearValue;
    const Gl3dEntryPoints& gl = Gl3d();
    if (gl.core && renderer != nullptr) {
        const float aspect = static_cast<float>(renderer->viewportWidth) / static_cast<float>(renderer->viewportHeight);
        // The GL measures y from the bottom. For example, height 600, viewport height 400 and
        // viewport y 50 give a GL y of 150.
        gl.Viewport(renderer->viewportX, renderer->height - renderer->viewportHeight - renderer->viewportY,
                    renderer->viewportWidth, renderer->viewportHeight);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        // A positive fov gives a perspective frustum with half height tan(fov/2) × near; fov 90,
        // near 1 and aspect 4/3 give about ±1.33 by ±1. Otherwise -fov is used as the angle for an
        // orthographic box whose half height is scaled by 100.
        if (fov > 0) {
            const float h = TangentApproximation(fov * 3.1415927f / 360.0f) * nearValue;
            gl.Frustum(-aspect * h, aspect * h, -h, h, nearValue, farValue);
        } else {
            const float h = TangentApproximation(-fov * 3.1415927f / 360.0f) * nearValue * 100.0f;
            gl.Ortho(-aspect * h, aspect * h, -h, h, nearValue, farValue);
        }
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
        gl.Enable(GL_ALPHA_TEST);
        gl.AlphaFunc(GL_GREATER, 0.05f);
        gl.Color4f(1, 1, 1, renderer->drawAlpha);
        gl.ClearColor(0, 0, 0, 1);
        for (GLenum cap : {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
                           GL_POLYGON_OFFSET_POINT, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING})
            gl.Disable(cap);
        gl.ShadeModel(GL_SMOOTH);
        gl.Enable(GL_COLOR_MATERIAL);
        gl.Enable(GL_DITHER);
        gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        gl.Hint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        // Taken right after LoadIdentity, so the stored view matrix is the identity here.
        gl.GetFloatv(GL_MODELVIEW_MATRIX, viewMatrix);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0);
    }
    // Orthographic and NaN fields of view use tan 89° ≈ 57.3. A NaN already reaches 89 above; fov
    // ≤ 0 would otherwise give at most tan 5°.
    if (fov <= 0 || fov != fov) viewTangent = std::tan(kEightyNineDegrees);
    ResetSceneState();
}

// Copies whatever the modelview holds at the call into viewMatrix.
void Halcyon3D::KeepViewMatrix() {
    const Gl3dEntryPoints& gl = Gl3d();
    if (gl.core) gl.GetFloatv(GL_MODELVIEW_MATRIX, viewMatrix);
}

// The planes reflect the projection and modelview current at the call.
void Halcyon3D::UpdateFrustumPlanes() {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    float projection[16], modelview[16];
    gl.GetFloatv(GL_PROJECTION_MATRIX, projection);
    gl.GetFloatv(GL_MODELVIEW_MATRIX, modelview);
    ExtractFrustumPlanes(projection, modelview, frustumPlanes);
}

// The mode is stored even without GL. Values other than -1, 0 and 1 are stored but change no GL
// state.
void Halcyon3D::SetCullMode(std::int32_t mode) {
    cullMode = static_cast<std::int8_t>(mode);
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    if (mode == 0) {
        gl.Disable(GL_CULL_FACE);
    } else if (mode == 1) {
        gl.FrontFace(GL_CW);
        gl.Enable(GL_CULL_FACE);
    } else if (mode == -1) {
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
    }
}

void Halcyon3D::SetFog(std::uint32_t colour, std::int32_t exponential, float startOrDensity, float end) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (!gl.core) return;
    // All bits set means no fog.
    if (colour == 0xFFFFFFFFu) {
        gl.Disable(GL_FOG);
        return;
    }
    gl.Enable(GL_FOG);
    if (exponential != 0) {
        gl.Fogi(GL_FOG_MODE, GL_EXP);
        gl.Fogf(GL_FOG_DENSITY, startOrDensity);
    } else {
        gl.Fogi(GL_FOG_MODE, GL_LINEAR);
        // Linear fog with both distances at 0 spans the scene's near and far planes, for example 1
        // to 1000.
        if (startOrDensity == 0 && end == 0) {
            startOrDensity = nearPlane;
            end = farPlane;
        }
        gl.Fogf(GL_FOG_START, startOrDensity);
        gl.Fogf(GL_FOG_END, end);
    }
    // Same byte order as the light colours; the alpha is 0.
    const float fogColour[4] = {static_cast<float>(colour & 255u) / 255.0f,
                                static_cast<float>((colour >> 8) & 255u) / 255.0f,
                                static_cast<float>((colour >> 16) & 255u) / 255.0f, 0.0f};
    gl.Fogfv(GL_FOG_COLOR, fogColour);
}

void Halcyon3D::ClearDepthBuffer() {
    const Gl3dEntryPoints& gl = Gl3d();
    if (gl.core) gl.Clear(GL_DEPTH_BUFFER_BIT);
}

// Refreshes the current transform, then multiplies it onto the GL's current matrix.
void Halcyon3D::ApplyTransform() {
    UpdateTransform();
    const Gl3dEntryPoints& gl = Gl3d();
    if (gl.core) gl.MultMatrixf(CurrentTransform().matrix);
}

}  // namespace corvane
