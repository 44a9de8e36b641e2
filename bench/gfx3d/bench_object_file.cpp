// Loading a binary object file through the reader, against a plain reader of the same
// file: one fread of the whole file into a buffer it keeps, then one loop that unpacks
// the colour table, the texture pairs and the vertex records into tables it keeps too
// (sized once, overwritten at every load). Each side runs alone in fresh processes:
// the first load, then reloads; the ratio is reader / plain reader. Two objects: one of
// about 1 MB, loaded once a call, and one of 16.8 MB whose texture tables pass the
// 4 MB from which the heap maps blocks on their own, loaded 20 times a call into one
// kept mesh.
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
// A strip with more texture pairs than vertices: 24 + 8 + 8 x 1,970,000 + 28 + 5 x
// 200,000 bytes, 16.8 MB, its u and v tables 7.9 MB each.
constexpr int kLargeVertices = 200000;
constexpr int kLargePairs = 1970000;
constexpr int kReloads = 20;

// A strip of `vertices` vertices and `pairs` texture pairs, made by the first process
// (bench_ratios::InputFolder).
std::string StripFile(const char* name, int vertices, int pairs) {
    const std::string file = bench_ratios::InputFolder() + "/" + name;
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
    for (int i = 0; i < vertices; ++i) {
        corvane::PackedVertex p;
        p.qx = static_cast<std::uint8_t>(i);
        p.qy = static_cast<std::uint8_t>(i >> 8);
        p.qz = static_cast<std::uint8_t>(i * 7);
        p.normalIndex = static_cast<std::uint8_t>(i % 162);
        p.colourIndex = i == 0 ? 0 : 1;
        frame.packed.Append(p);
    }
    for (int i = 0; i < pairs; ++i) {
        mesh.u.Append(static_cast<float>(i) / pairs);
        mesh.v.Append(1.0f - static_cast<float>(i) / pairs);
    }
    if (!corvane::WriteDddFile(mesh, file.c_str())) std::abort();
    return file;
}

const std::string& ObjectFile() {
    static const std::string path = StripFile("strip.ddd", kVertices, kVertices);
    return path;
}

const std::string& LargeObjectFile() {
    static const std::string path = StripFile("large.ddd", kLargeVertices, kLargePairs);
    return path;
}

// `Loads` loads a call of the file into one mesh that the side keeps.
template <const std::string& (*File)(), int Loads>
void Ours(benchmark::State& state) {
    const std::string& path = File();
    corvane::MeshObject mesh;
    for (auto _ : state) {
        for (int i = 0; i < Loads; ++i)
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

template <const std::string& (*File)(), int Loads>
void Base(benchmark::State& state) {
    const std::string& path = File();
    PlainMesh mesh;
    for (auto _ : state) {
        for (int i = 0; i < Loads; ++i)
            if (!PlainRead(path, mesh)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh.packed.data());
        benchmark::DoNotOptimize(mesh.u.data());
        benchmark::DoNotOptimize(mesh.offsetScale);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool first = !bench_ratios::IsSideProcess(argc, argv);
    if (first) {
        ObjectFile();
        LargeObjectFile();
    }
    bench_ratios::RegisterPair("read_object_file_1mb", Ours<ObjectFile, 1>, Base<ObjectFile, 1>, {kVertices});
    bench_ratios::RegisterPair("reload_object_file_17mb_20x", Ours<LargeObjectFile, kReloads>,
                               Base<LargeObjectFile, kReloads>, {kLargeVertices}, benchmark::kMillisecond);
    const int status =
        bench_ratios::Main(argc, argv, "bench_object_file",
                           {{"read_object_file_1mb", 1.5, 1.5}, {"reload_object_file_17mb_20x", 1.5, 1.5}});
    if (first) {
        std::remove(ObjectFile().c_str());
        std::remove(LargeObjectFile().c_str());
        std::remove(bench_ratios::InputFolder().c_str());  // now empty
    }
    return status;
}
