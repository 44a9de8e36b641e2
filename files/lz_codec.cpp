#include "files/lz_codec.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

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
    std::free(output);
    output = nullptr;
    outputLength = 0;
    outputCapacity = 0;
    ringPosition = 0;
}

void LzCodec::ReserveOutput(std::int64_t bytes) {
    if (bytes <= outputCapacity) return;
    // Doubling keeps appending linear: each byte is moved a bounded number of times.
    std::int64_t capacity = std::max<std::int64_t>({bytes, 2 * static_cast<std::int64_t>(outputCapacity), 4096});
    capacity = std::min<std::int64_t>(capacity, std::numeric_limits<std::int32_t>::max());
    if (capacity < bytes) throw std::bad_alloc();
    // realloc moves large blocks by remapping their pages, not by copying them.
    auto* grown = static_cast<std::uint8_t*>(std::realloc(output, static_cast<std::size_t>(capacity)));
    if (!grown) throw std::bad_alloc();
    output = grown;
    outputCapacity = static_cast<std::int32_t>(capacity);
}

void LzCodec::AppendByte(std::uint8_t value) {
    ReserveOutput(static_cast<std::int64_t>(outputLength) + 1);
    output[outputLength++] = value;
    ring[ringPosition] = value;
    ringPosition = static_cast<std::int16_t>((ringPosition + 1) & 2047);
}

void LzCodec::SyncRingWithOutput() {
    // Every output byte goes through the ring, which keeps the last 2048 of them at
    // their position modulo 2048; earlier contents stay where nothing overwrote them.
    const std::int32_t from = std::max(0, outputLength - 2048);
    for (std::int32_t k = from; k < outputLength; ++k) ring[k & 2047] = output[k];
    ringPosition = static_cast<std::int16_t>(outputLength & 2047);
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
    output = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(worst)));
    if (!output) throw std::bad_alloc();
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
    output = static_cast<std::uint8_t*>(std::malloc(std::max<std::uint32_t>(expected, 1)));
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
    // Every position is a literal or a reference item, so a group of 8 items takes at
    // most 17 bytes and the stream at most this much.
    ReserveOutput(static_cast<std::int64_t>(n) * 9 / 8 + 24);

    // The best match at p is the longest (up to 17 bytes) among the earlier positions
    // of the window, the newest of equally long ones: the pair chains find exactly that,
    // since after their 16 newest entries they try every older position. Only matches
    // of 3 or more bytes are used, so candidates are found through the chain of
    // positions with the same first three bytes instead (newest first).
    constexpr std::int32_t kHashBits = 12;  // the window holds only 2047 positions
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::int32_t previous[2048];
    auto hash3 = [&](std::int32_t q) {
        const std::uint32_t v = static_cast<std::uint32_t>(data[q]) | static_cast<std::uint32_t>(data[q + 1]) << 8 |
                                static_cast<std::uint32_t>(data[q + 2]) << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](std::int32_t q) {
        if (q + 2 >= n) return;  // no three bytes start here: never part of a match
        const std::uint32_t h = hash3(q);
        previous[q & 2047] = head[h];
        head[h] = q;
    };

    std::uint8_t* out = output;
    std::int32_t outLength = 0;
    // The group being collected: its flag bits and up to 8 items of 1 or 2 bytes.
    std::uint8_t flags = 0;
    std::int32_t items = 0;
    std::uint8_t itemBytes[16];
    std::int32_t itemLength = 0;
    auto flush = [&] {
        out[outLength++] = flags;
        std::memcpy(out + outLength, itemBytes, static_cast<std::size_t>(itemLength));
        outLength += itemLength;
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
    insert(0);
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
        if (limit >= kMinMatch) {
            for (std::int32_t c = head[hash3(p)]; c >= windowStart; c = previous[c & 2047]) {
                std::int32_t m = 0;
                while (m < limit && data[c + m] == data[p + m]) ++m;
                if (m > best) {
                    best = m;
                    bestAt = c;
                    if (best == limit) break;
                }
            }
        }

        if (best < kMinMatch) {
            literal(data[p]);
            insert(p);
            ++p;
            continue;
        }
        const std::int32_t distance = p - bestAt;
        reference(static_cast<std::uint8_t>((((distance >> 7) & 0x0F) << 4) + best - 2),
                  static_cast<std::uint8_t>(distance & 0x7F));
        for (std::int32_t q = p; q < p + best; ++q) insert(q);
        p += best;
    }

    if (items < 8) {
        flags = static_cast<std::uint8_t>(flags | (0x80 >> items));
        flush();
    } else {
        flush();
        out[outLength++] = 0xFF;
    }
    out[outLength++] = 0;
    outputLength = outLength;
    SyncRingWithOutput();
    FillChainHeads(data, n);
    return outputLength;
}

void LzCodec::FillChainHeads(const std::uint8_t* data, std::int32_t n) {
    // Every position but the last starts a pair and was entered in order, so each chain
    // ends up holding the 16 newest positions of its pair, newest first.
    std::fill_n(&chainHeads[0][0][0], 64 * 64 * kChainLength, -1);
    static_assert(kChainLength == 16);
    std::vector<std::uint8_t> filled(64 * 64, 0);
    std::int32_t open = 64 * 64;
    for (std::int32_t q = n - 2; q >= 0 && open > 0; --q) {
        const std::int32_t a = data[q] & 63;
        const std::int32_t b = data[q + 1] & 63;
        std::uint8_t& used = filled[static_cast<std::size_t>(a * 64 + b)];
        if (used == kChainLength) continue;
        chainHeads[a][b][used++] = q;
        if (used == kChainLength) --open;
    }
}

std::uint32_t LzCodec::DecompressOwn(const std::uint8_t* data, std::int32_t storedSize) {
    const std::int32_t size = data ? std::max(storedSize, 0) : 0;
    std::int32_t at = 0;
    // One pass over the items gives the output's size, so the output is allocated once,
    // as for mode 1 (the decoding below still checks its room group by group).
    std::int64_t produced = 0;
    for (std::int32_t q = 0; q < size && produced < std::numeric_limits<std::int32_t>::max();) {
        const std::uint8_t flags = data[q++];
        for (int bit = 0; bit < 8 && q < size; ++bit) {
            if ((flags & (0x80 >> bit)) == 0) {
                ++q;
                ++produced;
                continue;
            }
            const std::uint8_t b0 = data[q++];
            if (b0 == 0) {
                q = size;
                break;
            }
            ++q;
            produced += (b0 & 0x0F) + 2;
        }
    }
    ReserveOutput(std::min<std::int64_t>(produced + 8 * kMaxMatch, std::numeric_limits<std::int32_t>::max()));
    // Every read is bounded by the stored size; a stream that runs out before its
    // end item, or refers to bytes before the first output byte, is damaged.
    auto decode = [&]() -> bool {
        while (at < size) {
            const std::uint8_t flags = data[at++];
            // A group adds at most 8 references of 17 bytes (and the output stops short
            // of the largest length).
            ReserveOutput(std::min<std::int64_t>(static_cast<std::int64_t>(outputLength) + 8 * kMaxMatch,
                                                 std::numeric_limits<std::int32_t>::max()));
            for (int bit = 0; bit < 8; ++bit) {
                if (outputLength > std::numeric_limits<std::int32_t>::max() - kMaxMatch) return false;
                if (at >= size) return false;
                if ((flags & (0x80 >> bit)) == 0) {
                    output[outputLength++] = data[at++];
                    continue;
                }
                const std::uint8_t b0 = data[at++];
                if (b0 == 0) return true;
                if (at >= size) return false;
                const std::uint8_t b1 = data[at++];
                const std::int32_t count = (b0 & 0x0F) + 2;
                const std::int32_t distance = ((b0 & 0xF0) << 3) + b1;
                if (distance == 0 || distance > outputLength) return false;
                // The ring holds the last 2048 bytes: a distance past that (b1 with its
                // top bit set) reaches the byte 2048 places nearer.
                const std::int32_t back = ((distance - 1) & 2047) + 1;
                std::uint8_t* to = output + outputLength;
                const std::uint8_t* from = to - back;
                if (back >= kMaxMatch) {
                    // No overlap: one fixed-size copy (the group's room covers the spare bytes).
                    std::memcpy(to, from, kMaxMatch);
                } else {
                    for (std::int32_t i = 0; i < count; ++i) to[i] = from[i];
                }
                outputLength += count;
            }
        }
        return false;
    };
    const bool ok = decode();
    SyncRingWithOutput();
    if (ok) return static_cast<std::uint32_t>(outputLength);
    decodeFailed = 1;
    return 0;
}

}  // namespace corvane
