// An object set's pictures become GL textures of the slot's own table.
#include "gfx3d/object_sets.h"
#include "platform/desktop/render/texture_upload.h"

namespace corvane {

std::uint32_t UploadSetTexture(const RgbaImage& picture) {
    std::uint32_t name = 0;
    if (!UploadTexture(picture, 0, 0, 0, 0, name, nullptr, 0, 0)) return 0;
    return name;
}

}  // namespace corvane
