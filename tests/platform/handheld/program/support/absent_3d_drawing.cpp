// Test builds only, and only while the handheld's 3D drawing path is not part of
// the tree: these are the engine's drawing methods that the handheld runtime
// needs to link. They draw nothing; CMake drops this file as soon as the real
// handheld 3D drawing library exists.
#include "gfx3d/halcyon3d.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_sets.h"
#include "gfx3d/screen_projection.h"

namespace corvane {

void Halcyon3D::SetShadowPass(std::uint8_t) {}
void Halcyon3D::UseShader(std::int32_t) {}
void Halcyon3D::DeleteShaderSlot(std::uint32_t) {}
void Halcyon3D::BeginScene(float, float, float) {}
void Halcyon3D::SetCamera(float, float, float, float, float, float) {}
void Halcyon3D::SetCullMode(std::int32_t) {}
void Halcyon3D::SetFog(std::uint32_t, std::int32_t, float, float) {}
void Halcyon3D::ClearDepthBuffer() {}
void Halcyon3D::DrawObject(std::int32_t, std::int32_t, std::int32_t, float, bool) {}
void MeshObjectX::ReleaseGlNames() {}
void MeshObjectX::ReleaseStaticBuffer() {}
void ReleaseTextureNames(const std::uint32_t*, std::int32_t) {}
void Halcyon3D::SetLight(std::int32_t, std::uint32_t, float, float, float, float, float, float, float, bool) {}
void Halcyon3D::SetLightFromCamera(std::int32_t, std::uint32_t) {}
std::uint8_t Halcyon3D::LoadShader(std::uint32_t, const char*, const char*, void (*)(const char*)) { return 0; }
void Halcyon3D::SetShaderFloat(const char*, float) {}
void Halcyon3D::DrawDebugPoint(const float*, std::uint32_t, float) {}
void Halcyon3D::DrawDebugLine(const float*, const float*, std::uint32_t, float) {}
void Halcyon3D::DrawDebugSphere(const float*, float, std::uint32_t, std::int16_t) {}
void Halcyon3D::DrawDebugBox(const float*, const float*, const float*, const float*, std::uint32_t, std::int16_t) {}
void Halcyon3D::DrawAxes(float, float, float) {}
void OpenGLHalcyon::DrawBillboard(std::int32_t, float, float, float, float) {}
void OpenGLHalcyon::PrintText3D(std::int32_t, const char*, float, float, float, float) {}
std::uint32_t UploadSetTexture(const RgbaImage&) { return 0; }
std::uint8_t ProjectToScreen(float, float, float, float*, float*, float*) { return 0; }
std::uint8_t UnprojectFromScreen(float, float, float, float*, float*, float*) { return 0; }

}  // namespace corvane
