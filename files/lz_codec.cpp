#include "files/lz_codec.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace corvane {

namespace {

constexpr std::int32_t kWindow = 2047;
constexpr std::int32_t kMaxMatch = 17;
constexpr std::int32_t kMinMatch = 3;
constexpr std::int32_t kChainLength = 16;

// lzo_init checks that the library was built for this ABI; it must succeed once
// before any other LZO call.
bool LzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// The one work area of the LZO1X-1 compressor (main thread only).
lzo_align_t lzoWork[(LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t)];

// LZO1X spends at least one input byte per 255 output bytes (its longest length
// code adds 255 per zero byte), so a stored length above this cannot be real.
// Checked before allocating, so a damaged header cannot ask for gigabytes.
constexpr std::uint64_t MaxLzoOutput(std::uint64_t streamBytes) { return streamBytes * 256u + 64u; }

std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

LzCodec::~LzCodec() { ClearOutput(); }

void LzCodec::ClearOutput() {
    delete[] output;
    output = nullptr;
    outputLength = 0;
    outputCapacity = 0;
    ringPosition = 0;
}

void LzCodec::AppendByte(std::uint8_t value) {
    // Grows in 1024-byte steps; the capacity check also covers an output that
    // mode 1 allocated at its exact size.
    if (outputLength % 1024 == 0 || outputLength >= outputCapacity) {
        const std::int32_t capacity = outputLength + 1032;
        auto* grown = new std::uint8_t[static_cast<std::size_t>(capacity)];
        if (outputLength > 0) std::memcpy(grown, output, static_cast<std::size_t>(outputLength));
        delete[] output;
        output = grown;
        outputCapacity = capacity;
    }
    output[outputLength++] = value;
    ring[ringPosition] = value;
    ringPosition = static_cast<std::int16_t>((ringPosition + 1) & 2047);
}

void LzCodec::InsertChain(std::uint8_t a, std::uint8_t b, std::int32_t position) {
    std::int32_t* chain = chainHeads[a & 63][b & 63];
    std::memmove(chain + 1, chain, (kChainLength - 1) * sizeof(std::int32_t));
    chain[0] = position;
}

std::int32_t LzCodec::Compress(const std::uint8_t* data, std::int32_t length) {
    ClearOutput();
    return mode == 1 ? CompressLzo(data, length) : CompressOwn(data, length);
}

std::uint32_t LzCodec::Decompress(const std::uint8_t* data, std::int32_t storedSize) {
    ClearOutput();
    decodeFailed = 0;
    return mode == 1 ? DecompressLzo(data, storedSize) : DecompressOwn(data, storedSize);
}

std::int32_t LzCodec::CompressLzo(const std::uint8_t* data, std::int32_t length) {
    if (length < 0 || (!data && length > 0) || !LzoReady()) return 0;
    // liblzo2's documented worst case for LZO1X, behind the 4-byte header.
    const std::int64_t worst = 4 + static_cast<std::int64_t>(length) + length / 16 + 64 + 3;
    if (worst > std::numeric_limits<std::int32_t>::max()) return 0;
    output = new std::uint8_t[static_cast<std::size_t>(worst)];
    outputCapacity = static_cast<std::int32_t>(worst);
    static const std::uint8_t kNothing = 0;
    lzo_uint packed = 0;
    lzo1x_1_compress(length > 0 ? data : &kNothing, static_cast<lzo_uint>(length), output + 4, &packed, lzoWork);
    StoreU32(output, static_cast<std::uint32_t>(length));
    outputLength = 4 + static_cast<std::int32_t>(packed);
    return outputLength;
}

std::uint32_t LzCodec::DecompressLzo(const std::uint8_t* data, std::int32_t storedSize) {
    if (!data || storedSize < 4 || !LzoReady()) {
        decodeFailed = 1;
        return 0;
    }
    const std::uint32_t expected = LoadU32(data);
    const auto streamBytes = static_cast<std::uint32_t>(storedSize - 4);
    if (expected > MaxLzoOutput(streamBytes) || expected > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        decodeFailed = 1;
        return 0;
    }
    // At least one byte, so the decompressor always gets a real buffer.
    output = new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(expected, 1)];
    if (!output) {
        decodeFailed = 1;
        return 0;
    }
    outputCapacity = static_cast<std::int32_t>(std::max<std::uint32_t>(expected, 1));
    lzo_uint produced = expected;
    const int status = lzo1x_decompress_safe(data + 4, streamBytes, output, &produced, nullptr);
    outputLength = static_cast<std::int32_t>(std::min<lzo_uint>(produced, expected));
    if (status != LZO_E_OK) {
        decodeFailed = 1;
        return 0;
    }
    return static_cast<std::uint32_t>(outputLength);
}

std::int32_t LzCodec::CompressOwn(const std::uint8_t* data, std::int32_t length) {
    if (!data || length < 2) return 0;
    const std::int32_t n = length;
    std::fill_n(&chainHeads[0][0][0], 64 * 64 * kChainLength, -1);

    // The group being collected: its flag bits and up to 8 items of 1 or 2 bytes.
    std::uint8_t flags = 0;
    std::int32_t items = 0;
    std::uint8_t itemBytes[16];
    std::int32_t itemLength = 0;
    auto flush = [&] {
        AppendByte(flags);
        for (std::int32_t i = 0; i < itemLength; ++i) AppendByte(itemBytes[i]);
        flags = 0;
        items = 0;
        itemLength = 0;
    };
    // A full group is written only when the next item comes, so a stream whose last
    // item fills a group ends with the flag byte 0xFF and the end item.
    auto literal = [&](std::uint8_t v) {
        if (items == 8) flush();
        itemBytes[itemLength++] = v;
        ++items;
    };
    auto reference = [&](std::uint8_t b0, std::uint8_t b1) {
        if (items == 8) flush();
        flags = static_cast<std::uint8_t>(flags | (0x80 >> items));
        itemBytes[itemLength++] = b0;
        itemBytes[itemLength++] = b1;
        ++items;
    };

    literal(data[0]);
    InsertChain(data[0], data[1], 0);
    std::int32_t p = 1;
    while (p < n) {
        if (p == n - 1) {
            // The last byte has no pair to search with.
            literal(data[p]);
            ++p;
            break;
        }
        const std::int32_t windowStart = std::max(0, p - kWindow);
        const std::int32_t limit = std::min(kMaxMatch, n - p);
        std::int32_t best = 0;
        std::int32_t bestAt = -1;
        auto consider = [&](std::int32_t c) {
            std::int32_t m = 0;
            while (m < limit && data[c + m] == data[p + m]) ++m;
            if (m > best) {
                best = m;
                bestAt = c;
            }
        };
        const std::int32_t* chain = chainHeads[data[p] & 63][data[p + 1] & 63];
        std::int32_t tried = 0;
        while (tried < kChainLength && best < kMaxMatch && chain[tried] >= windowStart) {
            consider(chain[tried]);
            ++tried;
        }
        // The chain is full: every older position of the window is tried as well.
        if (tried == kChainLength) {
            for (std::int32_t c = chain[kChainLength - 1]; c >= windowStart && best < kMaxMatch; --c) consider(c);
        }

        if (best < kMinMatch) {
            literal(data[p]);
            InsertChain(data[p], data[p + 1], p);
            ++p;
            continue;
        }
        const std::int32_t distance = p - bestAt;
        reference(static_cast<std::uint8_t>((((distance >> 7) & 0x0F) << 4) + best - 2),
                  static_cast<std::uint8_t>(distance & 0x7F));
        // The last input byte starts no pair: nothing is read beyond the input.
        for (std::int32_t q = p; q < p + best; ++q)
            if (q + 1 < n) InsertChain(data[q], data[q + 1], q);
        p += best;
    }

    if (items < 8) {
        flags = static_cast<std::uint8_t>(flags | (0x80 >> items));
        flush();
    } else {
        flush();
        AppendByte(0xFF);
    }
    AppendByte(0);
    return outputLength;
}

std::uint32_t LzCodec::DecompressOwn(const std::uint8_t* data, std::int32_t storedSize) {
    const std::int32_t size = data ? std::max(storedSize, 0) : 0;
    std::int32_t at = 0;
    // Every read is bounded by the stored size; a stream that runs out before its
    // end item, or refers to bytes before the first output byte, is damaged.
    auto decode = [&]() -> bool {
        while (at < size) {
            const std::uint8_t flags = data[at++];
            for (int bit = 0; bit < 8; ++bit) {
                if (outputLength > std::numeric_limits<std::int32_t>::max() - kMaxMatch) return false;
                if (at >= size) return false;
                if ((flags & (0x80 >> bit)) == 0) {
                    AppendByte(data[at++]);
                    continue;
                }
                const std::uint8_t b0 = data[at++];
                if (b0 == 0) return true;
                if (at >= size) return false;
                const std::uint8_t b1 = data[at++];
                const std::int32_t count = (b0 & 0x0F) + 2;
                const std::int32_t distance = ((b0 & 0xF0) << 3) + b1;
                if (distance == 0 || distance > outputLength) return false;
                for (std::int32_t i = 0; i < count; ++i) AppendByte(ring[(ringPosition - distance) & 2047]);
            }
        }
        return false;
    };
    if (decode()) return static_cast<std::uint32_t>(outputLength);
    decodeFailed = 1;
    return 0;
}

}  // namespace corvane
