// The 3D commands that set up a scene and draw; the engine operations they call are
// each program's own.
#include "core/convert.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/commands_3d.h"
#include "gfx3d/halcyon3d.h"

namespace corvane {

// This is set even without an engine, so a later billboard still restores the mode the program
// chose.
std::int32_t lastCullMode3D = 0;
std::int32_t objectTextureA = -1;
std::int32_t objectTextureB = -1;

namespace {

// Each call hands the renderer the current texture pair and the mipmapping flag. It runs on every
// change of the pair and before every draw.
void BindObjectTextures() {
    if (runtime.renderer)
        runtime.renderer->BindTextures(objectTextureA, objectTextureB,
                                       static_cast<std::uint32_t>(useMipmappedTextures3D), nullptr);
}

}  // namespace

void BeginScene3D(double nearPlane, double farPlane, double fov) {
    Halcyon3D* engine = runtime.engine3D;
    if (!engine) return;
    // The depth buffer is cleared before BeginScene starts the frame.
    engine->ClearDepthBuffer();
    engine->BeginScene(AsFloat(nearPlane), AsFloat(farPlane), AsFloat(fov));
    // Every scene starts with culling 0, no lights, the effect light off and no object textures.
    // The binding below then applies that empty pair, so nothing from the last scene carries over.
    lastCullMode3D = 0;
    engine->SetCullMode(0);
    engine->lightsMask = 0;
    engine->effectLightOn = 0;
    objectTextureA = -1;
    objectTextureB = -1;
    BindObjectTextures();
}

void EndScene3D() {
    // The shadow pass is switched off when the scene ends.
    if (runtime.engine3D) runtime.engine3D->SetShadowPass(0);
    if (runtime.renderer) runtime.renderer->SetViewport2D(0, 0, 0, 0);
}

void SetCamera3D(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ) {
    if (runtime.engine3D)
        runtime.engine3D->SetCamera(AsFloat(eyeX), AsFloat(eyeY), AsFloat(eyeZ), AsFloat(targetX), AsFloat(targetY), AsFloat(targetZ));
}

void SetCullMode3D(double value) {
    const std::int32_t mode = value == 0 ? 0 : (value > 0 ? 1 : -1);
    lastCullMode3D = mode;
    if (runtime.engine3D) runtime.engine3D->SetCullMode(mode);
}

void SetFog3D(double colour, double exponential, double startOrDensity, double end) {
    if (runtime.engine3D)
        runtime.engine3D->SetFog(TruncToUint32Low(colour), TruncToInt32(exponential), AsFloat(startOrDensity), AsFloat(end));
}

void ClearDepth3D() {
    if (runtime.engine3D) runtime.engine3D->ClearDepthBuffer();
}

void SetObjectTextures(double a, double b) {
    // The pair is kept even without an engine and is bound again before every object draw.
    objectTextureA = TruncToInt32(a);
    objectTextureB = TruncToInt32(b);
    BindObjectTextures();
}

void PutObjectAnimated(double object, double frameA, double frameB, double fraction, double range) {
    // Binding comes before the draw so the object uses the current pair.
    BindObjectTextures();
    if (runtime.engine3D)
        runtime.engine3D->DrawObject(TruncToInt32(object), TruncToInt32(frameA), TruncToInt32(frameB), AsFloat(fraction),
                                     range != 0);
}

void PutObjectFrame(double object, double frame) {
    BindObjectTextures();
    const std::int32_t f = TruncToInt32(frame);
    // Giving the same frame at both ends with fraction 0 draws that single frame.
    if (runtime.engine3D) runtime.engine3D->DrawObject(TruncToInt32(object), f, f, 0.0f, false);
}

void UseShader3D(double slot) {
    if (runtime.engine3D) runtime.engine3D->UseShader(TruncToInt32(slot));
}

}  // namespace corvane
