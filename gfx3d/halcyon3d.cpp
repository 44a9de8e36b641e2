#include "gfx3d/halcyon3d.h"

#include "core/convert.h"

namespace corvane {

std::int32_t useMipmappedTextures3D = 0;

Halcyon3D::Halcyon3D(OpenGLHalcyon* r) : renderer(r) {}

Halcyon3D::~Halcyon3D() = default;

void UseMipmappedTextures3D(double flag) { useMipmappedTextures3D = TruncToInt32(flag); }

}  // namespace corvane
