// Fuzz target: the object-set parser. The input follows ";DDW" and a line end as the
// description; the folder holds a binary object "a.ddd" and a text object "b.ddd"
// for it to name. Loading always builds a set whose counts stay within what the
// description holds and whose texture numbers select a texture or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/runtime_state.h"
#include "fuzz/fuzz_work_dir.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/object_file_binary.h"

namespace {

std::unique_ptr<corvane::Halcyon3D> engine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_work::MakeWorkDir();
    engine = std::make_unique<corvane::Halcyon3D>(nullptr);
    engine->BeginObject(1, 1);
    for (int i = 0; i < 6; ++i) engine->AddVertex(static_cast<float>(i % 2), static_cast<float>(i / 2), 0, 0, 0, 0xFFFFFF);
    engine->EndObject();
    if (!engine->SaveObject((fuzz_work::WorkDir() + "a.ddd").c_str(), 1)) std::abort();
    const std::string text = "DDDA 1.1 1 0 0 1 9 9 9 3 0 0 1 0 2 0 1 3 0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1\n";
    fuzz_work::WriteWhole("b.ddd", text.data(), text.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_work::TrimErrorLog();
    std::string file = ";DDW\n";
    file.append(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz_work::WriteWhole("set.ddw", file.data(), file.size());
    if (!engine->LoadObject(path.c_str(), 2)) std::abort();
    const corvane::ObjectSlot& slot = *engine->Slot(2);
    if (slot.built != 1 || slot.objectSet != 1) std::abort();
    // Every member needs an entry of its own, every entry a line of the file.
    if (static_cast<std::size_t>(slot.surfaces.count) > file.size() ||
        static_cast<std::size_t>(slot.setTextures.count) > file.size())
        std::abort();
    for (std::int32_t t = 0; t < slot.setTextures.count; ++t)
        if (slot.setTextures[t] != 0) std::abort();  // no GL here: no texture is made
    for (std::int32_t s = 0; s < slot.surfaces.count; ++s) {
        const corvane::MeshObjectX& surface = slot.surfaces[s];
        if (surface.textureA >= slot.setTextures.count || surface.textureB >= slot.setTextures.count) std::abort();
    }
    return 0;
}
