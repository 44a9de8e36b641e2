// Drawing an object's surfaces on the handheld: one recorded batch list per frame,
// called under the current transform. No interpolation, culling test or effects.
#include <cstdint>

#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "platform/handheld/render3d/batch_recording.h"
#include "platform/handheld/swr/fixed_gl.h"

namespace corvane {

const std::uint32_t* Halcyon3D::BindSetSurfaceTextures(const ObjectSlot& slot, const MeshObjectX& surface) {
    if (renderer != nullptr) {
        // The console has no texture names of its own: a set's textures leave the
        // binding as it is, unless the surface names one the set lacks, which draws
        // untextured as on the desktop.
        const bool setTextures = slot.setTextures.count > 0;
        auto inside = [&](std::int32_t n) { return n >= 0 && n < slot.setTextures.count; };
        if (!setTextures || !inside(surface.textureA)) renderer->BindTextures(-1, -1, 0, nullptr);
    }
    return nullptr;
}

void Halcyon3D::DrawSurface(MeshObjectX& surface, std::int32_t frameA, std::int32_t, float, bool,
                            const std::uint32_t*) {
    if (surface.frames.count == 0 || surface.frames[0].packed.count == 0) return;
    if (surface.drawBuffer.count == 0) surface.Compile();
    const std::int32_t last = surface.frames.count - 1;
    const std::int32_t frame = frameA < 0 ? 0 : (frameA > last ? last : frameA);
    const std::int32_t list = SurfaceBatchList(surface, frame);
    if (list < 0) return;
    FixedGL::PushMatrix();
    UpdateTransform();
    FixedGL::MultMatrix(CurrentTransform().matrix);
    FixedGL::CallBatchLists(list, 1);
    FixedGL::PopMatrix();
}

}  // namespace corvane
