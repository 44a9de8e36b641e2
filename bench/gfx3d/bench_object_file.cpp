// Loading a binary object file of about 1 MB through the reader, against a plain
// reader of the same file: one fread of the whole file into a buffer it keeps, then
// one loop that unpacks the colour table, the texture pairs and the vertex records
// into tables it keeps too (sized once, overwritten at every load). Each side runs
// alone in fresh processes: the first load, then reloads; the ratio is reader / plain
// reader.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_binary.h"

namespace {

// A strip with a texture pair per vertex: 24 + 8 + 13 bytes a vertex + 28, about 1 MB.
constexpr int kVertices = 80000;

// Made by the first process (bench_ratios::InputFolder).
const std::string& ObjectFile() {
    static const std::string path = [] {
        const std::string file = bench_ratios::InputFolder() + "/strip.ddd";
        if (std::FILE* made = std::fopen(file.c_str(), "rb")) {
            std::fclose(made);
            return file;
        }
        corvane::MeshObject mesh;
        mesh.colours.Append(corvane::GroupStrip);
        mesh.colours.Append(0x00FFFFFFu);
        mesh.frames.Reserve(1);
        mesh.frames.count = 1;
        corvane::MeshFrame& frame = mesh.frames[0];
        for (int k = 0; k < 3; ++k) {
            frame.offset[k] = 1.5f;
            frame.scale[k] = 0.01f;
        }
        for (int i = 0; i < kVertices; ++i) {
            corvane::PackedVertex p;
            p.qx = static_cast<std::uint8_t>(i);
            p.qy = static_cast<std::uint8_t>(i >> 8);
            p.qz = static_cast<std::uint8_t>(i * 7);
            p.normalIndex = static_cast<std::uint8_t>(i % 162);
            p.colourIndex = i == 0 ? 0 : 1;
            frame.packed.Append(p);
            mesh.u.Append(static_cast<float>(i) / kVertices);
            mesh.v.Append(1.0f - static_cast<float>(i) / kVertices);
        }
        if (!corvane::WriteDddFile(mesh, file.c_str())) std::abort();
        return file;
    }();
    return path;
}

void Ours(benchmark::State& state) {
    const std::string& path = ObjectFile();
    corvane::MeshObject mesh;
    for (auto _ : state) {
        if (!corvane::ReadDddFile(mesh, path.c_str(), false)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh.frames[0].packed.data);
    }
}

std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The plain reader's storage, kept from one load to the next.
struct PlainMesh {
    std::vector<unsigned char> bytes;
    std::vector<std::uint32_t> colours;
    std::vector<float> u, v;
    float offsetScale[6] = {};
    std::vector<corvane::PackedVertex> packed;
};

bool PlainRead(const std::string& path, PlainMesh& m) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    m.bytes.resize(static_cast<std::size_t>(size));
    const bool whole = std::fread(m.bytes.data(), 1, m.bytes.size(), f) == m.bytes.size();
    std::fclose(f);
    if (!whole) return false;
    const unsigned char* p = m.bytes.data() + 16;
    const std::uint32_t c = U32(p), t = U32(p + 4);
    p += 8;
    m.colours.resize(c);
    for (std::uint32_t i = 0; i < c; ++i, p += 4) m.colours[i] = U32(p);
    m.u.resize(t);
    m.v.resize(t);
    for (std::uint32_t i = 0; i < t; ++i, p += 8) {
        std::memcpy(&m.u[i], p, 4);
        std::memcpy(&m.v[i], p + 4, 4);
    }
    const std::uint32_t n = U32(p);
    std::memcpy(m.offsetScale, p + 4, 24);
    p += 28;
    m.packed.resize(n);
    for (std::uint32_t i = 0; i < n; ++i, p += 5) {
        corvane::PackedVertex& q = m.packed[i];
        q.qx = p[0];
        q.qy = p[1];
        q.qz = p[2];
        q.normalIndex = p[3];
        q.tangentIndex = 0;
        q.bitangentIndex = 0;
        q.colourIndex = p[4];
    }
    return true;
}

void Base(benchmark::State& state) {
    const std::string& path = ObjectFile();
    PlainMesh mesh;
    for (auto _ : state) {
        if (!PlainRead(path, mesh)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh.packed.data());
        benchmark::DoNotOptimize(mesh.u.data());
        benchmark::DoNotOptimize(mesh.offsetScale);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool first = !bench_ratios::IsSideProcess(argc, argv);
    if (first) ObjectFile();
    bench_ratios::RegisterPair("read_object_file_1mb", Ours, Base, {kVertices});
    const int status = bench_ratios::Main(argc, argv, "bench_object_file", {{"read_object_file_1mb", 1.5, 1.5}});
    if (first) {
        std::remove(ObjectFile().c_str());
        std::remove(bench_ratios::InputFolder().c_str());  // now empty
    }
    return status;
}
