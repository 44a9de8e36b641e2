// Decompression throughput of the container codec, own format and mode 1, against
// liblzo2's safe decompressor on the same data in the same run. Besides the usual
// table it prints each codec benchmark's time as a ratio to the liblzo2 baseline.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "files/lz_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Game-like data: text of a small vocabulary mixed with blocks of pixel-like bytes.
const Bytes& Sample() {
    static const Bytes data = [] {
        static const char* words[] = {"mirror ", "laser ", "flower ", "bomb ", "STUFE ", "beam\r\n", "PUNKTE: "};
        std::mt19937 rng(42);
        Bytes b;
        while (b.size() < (256u << 10)) {
            if (rng() % 8 == 0) {
                const std::uint8_t base = static_cast<std::uint8_t>(rng());
                for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(base + rng() % 4));
            } else {
                for (const char* w = words[rng() % 7]; *w; ++w) b.push_back(static_cast<std::uint8_t>(*w));
            }
        }
        return b;
    }();
    return data;
}

Bytes Packed(std::int32_t mode) {
    auto codec = std::make_unique<corvane::LzCodec>();
    codec->mode = mode;
    const Bytes& in = Sample();
    const std::int32_t n = codec->Compress(in.data(), static_cast<std::int32_t>(in.size()));
    return Bytes(codec->output, codec->output + n);
}

const Bytes& PackedOwn() {
    static const Bytes b = Packed(0);
    return b;
}

const Bytes& PackedLzo() {
    static const Bytes b = Packed(1);
    return b;
}

void BM_Liblzo2SafeDecompress(benchmark::State& state) {
    if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
    const Bytes& stored = PackedLzo();
    Bytes out(Sample().size());
    for (auto _ : state) {
        lzo_uint n = out.size();
        lzo1x_decompress_safe(stored.data() + 4, stored.size() - 4, out.data(), &n, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_Liblzo2SafeDecompress);

void BM_CodecMode1Decompress(benchmark::State& state) {
    const Bytes& stored = PackedLzo();
    auto codec = std::make_unique<corvane::LzCodec>();
    codec->mode = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec->Decompress(stored.data(), static_cast<std::int32_t>(stored.size())));
    }
    if (Bytes(codec->output, codec->output + codec->outputLength) != Sample()) state.SkipWithError("mode 1 mismatch");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_CodecMode1Decompress);

void BM_CodecOwnDecompress(benchmark::State& state) {
    const Bytes& stored = PackedOwn();
    auto codec = std::make_unique<corvane::LzCodec>();
    codec->mode = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec->Decompress(stored.data(), static_cast<std::int32_t>(stored.size())));
    }
    if (Bytes(codec->output, codec->output + codec->outputLength) != Sample()) state.SkipWithError("own format mismatch");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_CodecOwnDecompress);

// Remembers each benchmark's time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.times.find("BM_Liblzo2SafeDecompress");
    if (base != reporter.times.end() && base->second > 0) {
        for (const auto& [name, t] : reporter.times)
            if (name != base->first) std::printf("%s: %.2fx the time of liblzo2\n", name.c_str(), t / base->second);
    }
    std::printf("sample %zu bytes; own format stores %zu, mode 1 stores %zu\n", Sample().size(), PackedOwn().size(),
                PackedLzo().size());
    benchmark::Shutdown();
    return 0;
}
