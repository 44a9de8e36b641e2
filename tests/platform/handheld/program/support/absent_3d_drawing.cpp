// Test builds only, and only while the handheld's 3D drawing path is not part of
// the tree: these are the engine's drawing methods that the handheld runtime
// needs to link. They draw nothing; CMake drops this file as soon as the real
// handheld 3D drawing library exists.
#include "gfx3d/halcyon3d.h"
#include "gfx3d/mesh_object.h"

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

}  // namespace corvane
