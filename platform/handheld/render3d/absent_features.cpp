// What the desktop draws in 3D but the console cannot: fog, lights, shaders,
// effect passes, debug drawing, billboards, 3D text, set textures and screen
// projection. The operations exist for the shared commands and do nothing.
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_sets.h"
#include "gfx3d/screen_projection.h"

namespace corvane {

void Halcyon3D::SetFog(std::uint32_t, std::int32_t, float, float) {}
void Halcyon3D::SetLight(std::int32_t, std::uint32_t, float, float, float, float, float, float, float, bool) {}
void Halcyon3D::SetLightFromCamera(std::int32_t, std::uint32_t) {}
void Halcyon3D::UseShader(std::int32_t) {}
void Halcyon3D::DeleteShaderSlot(std::uint32_t) {}
std::uint8_t Halcyon3D::LoadShader(std::uint32_t, const char*, const char*, void (*)(const char*)) { return 0; }
void Halcyon3D::SetShaderFloat(const char*, float) {}
std::uint8_t CheckShaderObjectStatus(std::uint32_t, std::uint8_t, void (*)(const char*)) { return 0; }

void Halcyon3D::DrawOutline(MeshObjectX&, const MeshFrame&) {}
void MeshObjectX::BuildRampTexture() {}
void MeshObjectX::DrawShadowVolume(const RenderVertex*, const float*, bool) {}

void Halcyon3D::DrawDebugPoint(const float*, std::uint32_t, float) {}
void Halcyon3D::DrawDebugLine(const float*, const float*, std::uint32_t, float) {}
void Halcyon3D::DrawDebugSphere(const float*, float, std::uint32_t, std::int16_t) {}
void Halcyon3D::DrawDebugBox(const float*, const float*, const float*, const float*, std::uint32_t, std::int16_t) {}
void Halcyon3D::DrawAxes(float, float, float) {}
void DrawWireTriangle(const float*, float, const float*, const float*, const float*, std::int32_t) {}

void OpenGLHalcyon::DrawBillboard(std::int32_t, float, float, float, float) {}
void OpenGLHalcyon::PrintText3D(std::int32_t, const char*, float, float, float, float) {}

// No texture names on the console: a set's textures are all 0 and nothing is freed.
std::uint32_t UploadSetTexture(const RgbaImage&) { return 0; }
void ReleaseTextureNames(const std::uint32_t*, std::int32_t) {}

// Failure, outputs untouched.
std::uint8_t ProjectToScreen(float, float, float, float*, float*, float*) { return 0; }
std::uint8_t UnprojectFromScreen(float, float, float, float*, float*, float*) { return 0; }

}  // namespace corvane
