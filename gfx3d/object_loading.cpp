// Object files into slots and slots into object files.
#include <cstring>

#include "files/file_record.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/object_file_binary.h"
#include "gfx3d/object_sets.h"

namespace corvane {

bool Halcyon3D::LoadObject(const char* fileName, std::int32_t object) {
    ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return false;
    // A build going on in this slot ends here: its vertices would land in the file's mesh.
    if (objectBeingBuilt == object) objectBeingBuilt = -1;
    FreeSlot(*slot);
    const bool nameFits = fileName != nullptr && std::strlen(fileName) < kObjectFileNameSize;

    // The first four bytes tell a set description from an object file.
    char head[4] = {};
    FileRecord file;
    const bool headRead = nameFits && file.OpenForReading(fileName) && file.Read(head, 4);
    file.Close();
    if (headRead && std::memcmp(head, ";DDW", 4) == 0)
        return LoadObjectSet(fileName, *slot, renderer != nullptr ? renderer->spriteColourKey : kDefaultColourKey);

    slot->surfaces.Reserve(1);
    slot->surfaces.count = 1;
    MeshObjectX& surface = slot->surfaces[0];
    if (nameFits && ReadDddFile(surface, fileName, false) && surface.frames.count > 0 &&
        surface.frames[0].packed.count > 0) {
        slot->built = 1;
        slot->objectSet = 0;
        surface.Compile();
        surface.ComputeBounds();
        return true;
    }
    // Frames after an empty frame 0 are not an object either: the surface stays empty.
    surface.Clear(true);
    return false;
}

bool Halcyon3D::SaveObject(const char* fileName, std::int32_t object) {
    ObjectSlot* slot = Slot(object);
    if (slot == nullptr || slot->surfaces.count == 0) return false;
    return WriteDddFile(slot->surfaces[0], fileName);
}

}  // namespace corvane
