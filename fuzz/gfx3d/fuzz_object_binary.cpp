// Fuzz target: the binary object reader. The input follows the magic and version
// (so that the fuzzer starts inside the format); its first byte chooses whether the
// build lists are rebuilt. A file that loads keeps within its allowance, compiles,
// takes its normals, and writes back into a file that loads again to the same frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_work_dir.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_binary.h"
#include "gfx3d/object_load_allowance.h"

namespace {

constexpr std::uint64_t kAllowance = std::uint64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_work::MakeWorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz_work::TrimErrorLog();
    const bool keepBuildLists = (data[0] & 1) != 0;
    std::string file("\x17\xB3\xC6\x00\x52\xB8\x1E\x85\xEB\x51\xF0\x3F", 12);
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = fuzz_work::WriteWhole("in.ddd", file.data(), file.size());

    // A smaller allowance than an object's keeps every run quick; the ceiling works
    // the same at any size.
    corvane::LoadAllowance allowance(kAllowance);
    corvane::MeshObjectX mesh;
    if (!corvane::ReadDddFile(mesh, path.c_str(), keepBuildLists, allowance)) {
        if (mesh.frames.count != 0 || mesh.colours.count != 0 || mesh.u.count != 0) std::abort();
        return 0;
    }
    // Every vertex record came out of the file (the tables and frame headers of a file
    // cut short need not), and the object keeps within its allowance.
    std::size_t records = 0;
    std::uint64_t charged = 4 * static_cast<std::uint64_t>(mesh.colours.count) + 8 * static_cast<std::uint64_t>(mesh.u.count) +
                            sizeof(corvane::MeshFrame) * static_cast<std::uint64_t>(mesh.frames.count);
    for (std::int32_t f = 0; f < mesh.frames.count; ++f) {
        records += 5 * static_cast<std::size_t>(mesh.frames[f].packed.count);
        charged += corvane::kChargePerStoredVertex * static_cast<std::uint64_t>(mesh.frames[f].packed.count);
    }
    if (records > file.size() || charged > kAllowance) std::abort();
    mesh.Compile();
    mesh.ComputeBounds();
    mesh.normalsComputed = 0;
    mesh.ComputeNormals(true, (data[0] & 2) != 0, true);

    const std::string out = fuzz_work::WorkDir() + "out.ddd";
    if (!corvane::WriteDddFile(mesh, out.c_str())) std::abort();
    corvane::MeshObjectX again;
    if (!corvane::ReadDddFile(again, out.c_str(), false)) std::abort();
    if (again.frames.count != mesh.frames.count || again.colours.count != mesh.colours.count) std::abort();
    for (std::int32_t f = 0; f < mesh.frames.count; ++f)
        if (again.frames[f].packed.count != mesh.frames[f].packed.count) std::abort();
    return 0;
}
