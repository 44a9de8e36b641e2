// The container codec against plain implementations of the same formats, each side
// alone in fresh processes (bench/support/bench_ratios.h):
//  - own-format decoding and compression against a plain decoder and a plain
//    compressor of the own format written here (the compressor finds the same matches:
//    the longest, up to 17 bytes, and newest one within 2,047 bytes back, through hash
//    chains of three-byte prefixes; both produce the same bytes, checked first);
//  - mode-1 decoding and compression (the codec's wrappers) against the same liblzo2
//    calls (LZO1X safe decompression, LZO1X-1 compression) with the length header.
// Output is allocated per call on every side, as the codec does. Sizes 64 KB, 1 MB
// and 16 MB; a flat ratio across sizes shows linear growth. The 16 MB outputs are
// blocks the heap maps on their own (core/allocation_policy.cpp) on every side.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// ---- The own format, written plainly ------------------------------------------------

constexpr std::size_t kWindow = 2047;
constexpr std::size_t kLongest = 17;
constexpr int kHashBits = 15;

std::uint32_t Hash3(const std::uint8_t* p) {
    const std::uint32_t v = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Greedy: at each position the longest match of 3 to 17 bytes within the window, the
// newest of equally long ones, else a literal. Groups of a flag byte (bit 7 first, set
// for a reference) and 8 items; the end item is a reference byte of 0.
Bytes PlainOwnCompress(const std::uint8_t* in, std::size_t n) {
    Bytes out;
    if (n < 2) return out;
    out.reserve(n + n / 8 + 4);
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::int32_t prev[2048];  // the next older position of the same hash, by position & 2047
    auto insert = [&](std::size_t q) {
        if (q + 3 > n) return;
        std::int32_t& h = head[Hash3(in + q)];
        prev[q & 2047] = h;
        h = static_cast<std::int32_t>(q);
    };
    std::size_t flagAt = 0;
    std::uint8_t flags = 0;
    int items = 0;
    out.push_back(0);
    auto item = [&](bool reference) {
        if (items == 8) {
            out[flagAt] = flags;
            flagAt = out.size();
            out.push_back(0);
            flags = 0;
            items = 0;
        }
        if (reference) flags |= static_cast<std::uint8_t>(0x80 >> items);
        ++items;
    };
    std::size_t p = 0;
    while (p < n) {
        std::size_t best = 2, bestAt = 0;
        if (p + 3 <= n) {
            const std::size_t limit = std::min(kLongest, n - p);
            const std::int64_t windowStart = static_cast<std::int64_t>(p) - static_cast<std::int64_t>(kWindow);
            for (std::int32_t c = head[Hash3(in + p)]; c >= 0 && c >= windowStart; c = prev[c & 2047]) {
                const std::uint8_t* a = in + c;
                const std::uint8_t* b = in + p;
                std::size_t m = 0;
                while (m < limit && a[m] == b[m]) ++m;
                if (m > best) {
                    best = m;
                    bestAt = static_cast<std::size_t>(c);
                    if (m == kLongest) break;
                }
            }
        }
        if (best < 3) {
            item(false);
            out.push_back(in[p]);
            insert(p);
            ++p;
            continue;
        }
        const std::size_t distance = p - bestAt;
        item(true);
        out.push_back(static_cast<std::uint8_t>((((distance >> 7) & 0x0F) << 4) + best - 2));
        out.push_back(static_cast<std::uint8_t>(distance & 0x7F));
        for (const std::size_t end = p + best; p < end; ++p) insert(p);
    }
    if (items == 8) {
        out[flagAt] = flags;
        out.push_back(0xFF);
    } else {
        out[flagAt] = static_cast<std::uint8_t>(flags | (0x80 >> items));
    }
    out.push_back(0);
    return out;
}

// Decodes until the end item or the end of the stored bytes; a reference before the
// first byte ends it too.
Bytes PlainOwnDecode(const std::uint8_t* in, std::size_t size) {
    Bytes out(size * 2 + kLongest);
    std::size_t length = 0;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t flags = in[i++];
        for (int bit = 7; bit >= 0; --bit) {
            if (out.size() - length < kLongest) out.resize(out.size() * 2);
            if (i >= size) break;
            if ((flags >> bit & 1) == 0) {
                out[length++] = in[i++];
                continue;
            }
            const std::uint8_t b0 = in[i++];
            if (b0 == 0 || i >= size) {
                out.resize(length);
                return out;
            }
            const std::uint8_t b1 = in[i++];
            const std::size_t distance = (std::size_t{b0 & 0xF0u} << 3) + b1;
            const std::size_t count = (b0 & 0x0Fu) + 2;
            if (distance > length) {
                out.resize(length);
                return out;
            }
            std::uint8_t* to = out.data() + length;
            const std::uint8_t* from = to - distance;
            for (std::size_t k = 0; k < count; ++k) to[k] = from[k];
            length += count;
        }
    }
    out.resize(length);
    return out;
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

void Liblzo2Compress(benchmark::State& state) {
    if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
    const Bytes& in = Sample(Size(state));
    static std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    for (auto _ : state) {
        const std::size_t n = in.size();
        auto* out = static_cast<std::uint8_t*>(std::malloc(n + n / 64 + 23));
        const auto length = static_cast<std::uint32_t>(n);
        std::memcpy(out, &length, 4);
        lzo_uint stored = 0;
        lzo1x_1_compress(in.data(), n, out + 4, &stored, work.data());
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Size(state)));
}

void PlainDecode(benchmark::State& state) {
    const Bytes& stored = Packed(0, Size(state));
    if (PlainOwnDecode(stored.data(), stored.size()) != Sample(Size(state)))
        state.SkipWithError("the plain decoder's bytes differ from the input");
    for (auto _ : state) {
        Bytes out = PlainOwnDecode(stored.data(), stored.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Size(state)));
}

void PlainCompress(benchmark::State& state) {
    const Bytes& in = Sample(Size(state));
    if (PlainOwnCompress(in.data(), in.size()) != Packed(0, Size(state)))
        state.SkipWithError("the plain compressor's bytes differ from the codec's");
    for (auto _ : state) {
        Bytes out = PlainOwnCompress(in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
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
    RegisterPair("own_decode_vs_plain", [](benchmark::State& s) { CodecDecode(s, 0); }, PlainDecode, sizes);
    RegisterPair("own_compress_vs_plain", [](benchmark::State& s) { CodecCompress(s, 0); }, PlainCompress, sizes,
                 benchmark::kMillisecond);
    RegisterPair("mode1_decode_vs_liblzo2", [](benchmark::State& s) { CodecDecode(s, 1); }, Liblzo2Decode, sizes);
    RegisterPair("mode1_compress_vs_liblzo2", [](benchmark::State& s) { CodecCompress(s, 1); }, Liblzo2Compress,
                 sizes);
    return bench_ratios::Main(argc, argv, "bench_files_codec",
                              {{"own_decode_vs_plain", 2.0, -1}, {"own_compress_vs_plain", 2.0, -1}});
}
