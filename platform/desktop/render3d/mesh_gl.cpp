// The GL names that meshes and object slots own, given back on the desktop.
#include "gfx3d/halcyon3d.h"
#include "gfx3d/mesh_object.h"
#include "platform/desktop/render3d/gl3d_entry_points.h"

namespace corvane {

void MeshObjectX::ReleaseGlNames() {
    const Gl3dEntryPoints& gl = Gl3d();
    if (gl.vertexBuffers) {
        if (staticBuffer != 0) gl.DeleteBuffersARB(1, &staticBuffer);
        if (streamBuffer != 0) gl.DeleteBuffersARB(1, &streamBuffer);
    }
    if (rampTexture != 0 && gl.core) gl.DeleteTextures(1, &rampTexture);
    staticBuffer = 0;
    streamBuffer = 0;
    rampTexture = 0;
}

// The static buffer keeps frame 0 as it was uploaded at its first draw until Clear: the
// GL holds its own copy of the vertices, and every path that changes how many vertices
// frame 0 has (building, loading) clears the surface first.
void MeshObjectX::TrianglesRebuilt() {}

void ReleaseTextureNames(const std::uint32_t* names, std::int32_t count) {
    const Gl3dEntryPoints& gl = Gl3d();
    if (gl.core && names != nullptr && count > 0) gl.DeleteTextures(count, names);
}

}  // namespace corvane
