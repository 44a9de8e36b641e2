// Building an object vertex by vertex into its slot's first surface.
#include "gfx3d/halcyon3d.h"

namespace corvane {

namespace {

// Kind 0 gives a list and kind 2 a fan; every other value, 1 included, gives a strip.
std::uint32_t GroupMarker(std::int32_t kind) {
    if (kind == 0) return GroupList;
    if (kind == 2) return GroupFan;
    return GroupStrip;
}

// A group start is a build-list entry whose colour is a marker rather than a colour.
RenderVertex GroupStart(std::int32_t kind) {
    RenderVertex r;
    r.colour = GroupMarker(kind);
    r.red = r.green = r.blue = 1.0f;
    return r;
}

}  // namespace

// The frame that the object being built gathers into, or null when none is.
static MeshFrame* BuildFrame(Halcyon3D& engine) {
    ObjectSlot* slot = engine.Slot(objectBeingBuilt);
    // Only frame 0 of surface 0 gathers vertices. When the slot, that surface or that frame is
    // missing, this returns null, and StartGroup and AddVertex do nothing.
    if (slot == nullptr || slot->surfaces.count == 0 || slot->surfaces[0].frames.count == 0) return nullptr;
    return &slot->surfaces[0].frames[0];
}

void Halcyon3D::BeginObject(std::int32_t object, std::int32_t kind) {
    ObjectSlot* slot = Slot(object);
    if (slot == nullptr) return;
    // Clear(false) keeps each surface's blocks so the rebuild can reuse them.
    for (std::int32_t i = 0; i < slot->surfaces.count; ++i) slot->surfaces[i].Clear(false);
    slot->surfaces.count = 0;
    slot->built = 0;
    slot->objectSet = 0;
    if (slot->setTextures.count > 0) {
        ReleaseTextureNames(slot->setTextures.data, slot->setTextures.count);
        slot->setTextures.count = 0;
    }
    objectBeingBuilt = object;
    slot->surfaces.Reserve(1);
    slot->surfaces.count = 1;
    MeshObjectX& surface = slot->surfaces[0];
    surface.frames.Append(MeshFrame());
    // The build list opens with a group start, so every vertex added afterwards belongs to a
    // group.
    surface.frames[0].build.Append(GroupStart(kind));
}

void Halcyon3D::StartGroup(std::int32_t kind) {
    if (MeshFrame* frame = BuildFrame(*this)) frame->build.Append(GroupStart(kind));
}

void Halcyon3D::AddVertex(float x, float y, float z, float u, float v, std::uint32_t colour) {
    MeshFrame* frame = BuildFrame(*this);
    if (frame == nullptr) return;
    RenderVertex r;
    r.position[0] = x;
    r.position[1] = y;
    r.position[2] = z;
    r.u = u;
    r.v = v;
    r.colour = colour;
    SetVertexColour(r, colour);
    frame->build.Append(r);
}

void Halcyon3D::EndObject() {
    ObjectSlot* slot = Slot(objectBeingBuilt);
    if (slot == nullptr || slot->surfaces.count == 0) {
        objectBeingBuilt = -1;
        return;
    }
    slot->built = 1;
    slot->objectSet = 0;
    MeshObjectX& s = slot->surfaces[0];
    // A build list of three or fewer entries (the opening marker plus at most two) is cleared
    // rather than compiled.
    if (s.frames.count > 0 && s.frames[0].build.count > 2) {
        s.PackBuildVertices();
        // Normals need the packed vertices made just above. Mode 1 computes them with smooth
        // false, mode 2 with smooth true, and any other mode computes none.
        if (normalMode == 1) s.ComputeNormals(true, false, false);
        else if (normalMode == 2) s.ComputeNormals(true, true, false);
        s.Compile();
        // Bounds come from the triangle lists, so they are computed only after Compile has filled
        // those lists.
        s.ComputeBounds();
    } else {
        s.Clear(false);
    }
    objectBeingBuilt = -1;
}

}  // namespace corvane
