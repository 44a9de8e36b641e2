// Fuzz target: the container codec's own LZ77 format. Any input is decoded with
// every read bounded by its size; the input is also compressed and must decode
// back to itself exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/lz_codec.h"

namespace {

// One codec for every input, as a program would use it: a new one would clear its
// 256 KB of chain heads each time, which compression resets itself anyway.
corvane::LzCodec* TheCodec() {
    static corvane::LzCodec* codec = [] {
        auto* c = new corvane::LzCodec;
        c->mode = 0;
        return c;
    }();
    return codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    // An exact-size copy, so reading one byte too far is caught.
    std::vector<std::uint8_t> input(data, data + size);
    corvane::LzCodec* codec = TheCodec();
    const std::uint32_t produced = codec->Decompress(input.data(), static_cast<std::int32_t>(input.size()));
    if (codec->decodeFailed ? produced != 0 : produced != static_cast<std::uint32_t>(codec->outputLength)) std::abort();

    // The compressor compares up to the whole window per position: keep it short.
    if (size < 2 || size > 4096) return 0;
    const std::int32_t stored = codec->Compress(input.data(), static_cast<std::int32_t>(input.size()));
    std::vector<std::uint8_t> packed(codec->output, codec->output + stored);
    const std::uint32_t back = codec->Decompress(packed.data(), stored);
    if (codec->decodeFailed || back != size || std::memcmp(codec->output, input.data(), size) != 0) std::abort();
    return 0;
}
