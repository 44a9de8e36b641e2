// Loading a binary object of 100,000 vertices through the reader, against reading
// the same bytes with one fread and unpacking them with a plain loop. Besides the
// usual table it prints the reader's time as a ratio to that baseline.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gfx3d/mesh_object.h"
#include "gfx3d/object_file_binary.h"

namespace {

constexpr int kVertices = 100000;

// A strip of 100,000 vertices with a texture pair each, written once by the engine.
const std::string& ObjectFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/glintmaze-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        const std::string file = std::string(pattern) + "/strip.ddd";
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

void BM_ReadDddFile(benchmark::State& state) {
    const std::string& path = ObjectFile();
    corvane::MeshObject mesh;
    for (auto _ : state) {
        if (!corvane::ReadDddFile(mesh, path.c_str(), false)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh.frames[0].packed.data);
    }
}
BENCHMARK(BM_ReadDddFile)->Unit(benchmark::kMicrosecond);

std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The baseline: the file in one fread, then its fields copied out in one pass.
void BM_FreadAndUnpack(benchmark::State& state) {
    const std::string& path = ObjectFile();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("short");
        std::fclose(f);
        const unsigned char* p = bytes.data() + 16;
        const std::uint32_t c = U32(p), t = U32(p + 4);
        p += 8;
        std::vector<std::uint32_t> colours(c);
        for (std::uint32_t i = 0; i < c; ++i, p += 4) colours[i] = U32(p);
        std::vector<float> u(t), v(t);
        for (std::uint32_t i = 0; i < t; ++i, p += 8) {
            std::memcpy(&u[i], p, 4);
            std::memcpy(&v[i], p + 4, 4);
        }
        const std::uint32_t n = U32(p);
        float offsetScale[6];
        std::memcpy(offsetScale, p + 4, 24);
        p += 28;
        std::vector<corvane::PackedVertex> packed(n);
        for (std::uint32_t i = 0; i < n; ++i, p += 5) {
            packed[i].qx = p[0];
            packed[i].qy = p[1];
            packed[i].qz = p[2];
            packed[i].normalIndex = p[3];
            packed[i].colourIndex = p[4];
        }
        benchmark::DoNotOptimize(packed.data());
        benchmark::DoNotOptimize(u.data());
        benchmark::DoNotOptimize(offsetScale);
    }
}
BENCHMARK(BM_FreadAndUnpack)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double reader = times_["BM_ReadDddFile"], baseline = times_["BM_FreadAndUnpack"];
        if (reader > 0 && baseline > 0)
            std::printf("ratio ReadDddFile / fread + plain unpacking: %.2f (goal: at most 2)\n", reader / baseline);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::string& file = ObjectFile();
    std::remove(file.c_str());
    std::remove(file.substr(0, file.rfind('/')).c_str());  // the folder, now empty
    return 0;
}
