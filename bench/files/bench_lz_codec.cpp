// The container codec against liblzo2 on the same data, interleaved in one run:
//  - own-format decoding against liblzo2's safe LZO1X decompressor (output buffer
//    allocated per call on both sides, as the codec does);
//  - mode-1 decoding (the codec's wrapper) against the same liblzo2 call;
//  - own-format compression against mode-1 compression (LZO1X-1).
// Sizes 64 KB, 1 MB and 16 MB; a flat ratio across sizes shows linear growth. The
// 1 MB and 16 MB outputs are mmap-sized for glibc by default: `make bench` runs this
// program a second time with glibc's mmap and trim thresholds raised.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "files/lz_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Game-like data: text of a small vocabulary mixed with blocks of pixel-like bytes.
const Bytes& Sample(std::size_t size) {
    static std::map<std::size_t, Bytes> samples;
    Bytes& b = samples[size];
    if (b.empty()) {
        static const char* words[] = {"mirror ", "laser ", "flower ", "bomb ", "STUFE ", "beam\r\n", "PUNKTE: "};
        std::mt19937 rng(42);
        while (b.size() < size) {
            if (rng() % 8 == 0) {
                const auto base = static_cast<std::uint8_t>(rng());
                for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(base + rng() % 4));
            } else {
                for (const char* w = words[rng() % 7]; *w; ++w) b.push_back(static_cast<std::uint8_t>(*w));
            }
        }
        b.resize(size);
    }
    return b;
}

const Bytes& Packed(std::int32_t mode, std::size_t size) {
    static std::map<std::pair<std::int32_t, std::size_t>, Bytes> packed;
    Bytes& b = packed[{mode, size}];
    if (b.empty()) {
        auto codec = std::make_unique<corvane::LzCodec>();
        codec->mode = mode;
        const Bytes& in = Sample(size);
        const std::int32_t n = codec->Compress(in.data(), static_cast<std::int32_t>(in.size()));
        b.assign(codec->output, codec->output + n);
    }
    return b;
}

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void Liblzo2Decode(benchmark::State& state) {
    if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
    const Bytes& stored = Packed(1, Size(state));
    for (auto _ : state) {
        lzo_uint n = Size(state);
        auto* out = static_cast<std::uint8_t*>(std::malloc(n));
        lzo1x_decompress_safe(stored.data() + 4, stored.size() - 4, out, &n, nullptr);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Size(state)));
}

void CodecDecode(benchmark::State& state, std::int32_t mode) {
    const Bytes& stored = Packed(mode, Size(state));
    auto codec = std::make_unique<corvane::LzCodec>();
    codec->mode = mode;
    for (auto _ : state)
        benchmark::DoNotOptimize(codec->Decompress(stored.data(), static_cast<std::int32_t>(stored.size())));
    if (Bytes(codec->output, codec->output + codec->outputLength) != Sample(Size(state)))
        state.SkipWithError("decoded bytes differ from the input");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Size(state)));
}

void CodecCompress(benchmark::State& state, std::int32_t mode) {
    const Bytes& in = Sample(Size(state));
    auto codec = std::make_unique<corvane::LzCodec>();
    codec->mode = mode;
    for (auto _ : state)
        benchmark::DoNotOptimize(codec->Compress(in.data(), static_cast<std::int32_t>(in.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Size(state)));
}

}  // namespace

int main(int argc, char** argv) {
    using bench_ratios::RegisterPair;
    const std::vector<long> sizes = {64 << 10, 1 << 20, 16 << 20};
    RegisterPair("own_decode_vs_liblzo2", [](benchmark::State& s) { CodecDecode(s, 0); }, Liblzo2Decode, sizes);
    RegisterPair("mode1_decode_vs_liblzo2", [](benchmark::State& s) { CodecDecode(s, 1); }, Liblzo2Decode, sizes);
    // The compression goal is set for large inputs: small ones are dominated by the
    // codec's fixed set-up per call.
    RegisterPair("own_compress_vs_mode1", [](benchmark::State& s) { CodecCompress(s, 0); },
                 [](benchmark::State& s) { CodecCompress(s, 1); }, sizes, benchmark::kMillisecond);
    return bench_ratios::Main(argc, argv, "bench_files_codec",
                              {{"own_decode_vs_liblzo2", 2.0}, {"own_compress_vs_mode1/16777216", 5.0}});
}
