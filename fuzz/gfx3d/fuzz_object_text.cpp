// Fuzz target: the text object reader. The input follows "DDDA " (so that the
// fuzzer starts inside the grammar). A file that loads is compiled and bounded; its
// mesh never takes more than its allowance.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_work_dir.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_binary.h"
#include "gfx3d/object_file_text.h"
#include "gfx3d/object_load_allowance.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_work::MakeWorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_work::TrimErrorLog();
    std::string file = "DDDA ";
    file.append(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz_work::WriteWhole("in.txt", file.data(), file.size());

    // A smaller allowance than an object's keeps every run quick; the ceiling works
    // the same at any size.
    constexpr std::uint64_t kAllowance = std::uint64_t{1} << 20;
    corvane::LoadAllowance allowance(kAllowance);
    corvane::MeshObjectX mesh;
    if (!corvane::ReadDddFile(mesh, path.c_str(), false, allowance)) {
        if (mesh.frames.count != 0 || mesh.colours.count != 0) std::abort();
        return 0;
    }
    std::uint64_t vertices = 0;
    for (std::int32_t f = 0; f < mesh.frames.count; ++f) vertices += static_cast<std::uint64_t>(mesh.frames[f].packed.count);
    if (vertices * corvane::kChargePerStoredVertex > kAllowance) std::abort();
    if (mesh.normalsComputed != 0) std::abort();
    mesh.Compile();
    mesh.ComputeBounds();
    mesh.ComputeNormals(true, false, false);
    return 0;
}
