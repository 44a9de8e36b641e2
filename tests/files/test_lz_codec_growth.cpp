// The own format over inputs large enough to cross many output growths: the stored
// bytes, the chain heads and the ring match the format's rules applied literally.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "files/lz_codec.h"

using corvane::LzCodec;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The own-mode compressor written straight from its rules: pair chains of the 16
// newest positions, then every older position of the window; longest match up to 17,
// the first found (newest) of equal ones.
struct LiteralCompressor {
    // Per pair of byte values, low 6 bits each, the 16 newest positions, newest first, with -1 for
    // an empty slot; the test compares this table byte for byte with the codec's chainHeads.
    std::int32_t chains[64][64][16];
    Bytes out;

    // Shifts the list down one slot, dropping the oldest entry, and puts p in slot 0.
    void Insert(std::uint8_t a, std::uint8_t b, std::int32_t p) {
        std::int32_t* c = chains[a & 63][b & 63];
        for (int i = 15; i > 0; --i) c[i] = c[i - 1];
        c[0] = p;
    }

    Bytes Compress(const Bytes& in) {
        const auto n = static_cast<std::int32_t>(in.size());
        for (auto& x : chains)
            for (auto& y : x)
                for (auto& z : y) z = -1;
        std::vector<std::pair<bool, std::vector<std::uint8_t>>> items;  // (reference, bytes)
        // The first byte is always a literal and its pair is entered at position 0, so the input
        // needs at least two bytes.
        items.push_back({false, {in[0]}});
        Insert(in[0], in[1], 0);
        std::int32_t p = 1;
        while (p < n) {
            // The last byte has no successor to form a pair, so it goes out as a literal without a
            // search.
            if (p == n - 1) {
                items.push_back({false, {in[p]}});
                break;
            }
            // Keeping candidates at most 2047 back keeps every distance within the 11 bits a
            // reference holds.
            const std::int32_t start = std::max(0, p - 2047);
            std::int32_t best = 0, bestAt = -1;
            // The source may overlap the bytes being matched; only a strictly longer match
            // replaces the best, which keeps the newest of equal lengths.
            auto consider = [&](std::int32_t c) {
                std::int32_t m = 0;
                while (m < 17 && p + m < n && in[c + m] == in[p + m]) ++m;
                if (m > best) best = m, bestAt = c;
            };
            const std::int32_t* chain = chains[in[p] & 63][in[p + 1] & 63];
            // The walk ends at an empty slot, at a position older than the window, or at a 17-byte
            // match.
            int tried = 0;
            while (tried < 16 && best < 17 && chain[tried] >= start) consider(chain[tried++]);
            // Only after the whole list was tried are the older positions scanned one by one, from
            // its oldest entry down to the window start, whatever their pair.
            if (tried == 16)
                for (std::int32_t c = chain[15]; c >= start && best < 17; --c) consider(c);
            if (best < 3) {
                items.push_back({false, {in[p]}});
                Insert(in[p], in[p + 1], p);
                ++p;
                continue;
            }
            const std::int32_t d = p - bestAt;
            // Distance bits 7 to 10 go in the high nibble and length minus 2 in the low one, then
            // the low 7 distance bits follow: distance 300 with length 5 gives 0x23, 0x2C.
            items.push_back({true, {static_cast<std::uint8_t>((((d >> 7) & 15) << 4) + best - 2),
                                    static_cast<std::uint8_t>(d & 0x7F)}});
            for (std::int32_t q = p; q < p + best; ++q)
                if (q + 1 < n) Insert(in[q], in[q + 1], q);
            p += best;
        }
        out.clear();
        std::size_t i = 0;
        for (;;) {
            // Groups of up to 8 items follow a flag byte whose bits, from 0x80 down, mark
            // references.
            const std::size_t inGroup = std::min<std::size_t>(8, items.size() - i);
            std::uint8_t flags = 0;
            for (std::size_t k = 0; k < inGroup; ++k)
                if (items[i + k].first) flags |= static_cast<std::uint8_t>(0x80 >> k);
            // A short group also flags the slot after its last item as the end; 3 literals alone
            // give flags 0x10.
            if (inGroup < 8) flags |= static_cast<std::uint8_t>(0x80 >> inGroup);
            out.push_back(flags);
            for (std::size_t k = 0; k < inGroup; ++k)
                out.insert(out.end(), items[i + k].second.begin(), items[i + k].second.end());
            i += inGroup;
            if (inGroup < 8) break;
            // When the last group is full, the end needs a flag byte 0xFF of its own.
            if (i == items.size()) {
                out.push_back(0xFF);
                break;
            }
        }
        out.push_back(0);
        return out;
    }
};

// Fixed seeds give the same input on every run: random bytes, three letters, or repeated words
// with the last one cut at n.
Bytes Sample(int kind, std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    const char* words[] = {"laser ", "mirror ", "flower ", "[Level]\r\n", "score=1250 ", "bomb "};
    while (b.size() < n) {
        switch (kind) {
            case 0: b.push_back(static_cast<std::uint8_t>(rng())); break;           // no matches
            case 1: b.push_back(static_cast<std::uint8_t>('a' + rng() % 3)); break;  // dense, long chains
            default: {
                const std::string w = words[rng() % 6];
                b.insert(b.end(), w.begin(), w.end());
            }
        }
    }
    b.resize(n);
    return b;
}

}  // namespace

TEST(LzCodecOwnFormatGrowth, StoredBytesChainHeadsAndRingFollowTheRules) {
    for (int kind = 0; kind < 3; ++kind) {
        // Sizes of 9000, 10000 and 11000 bytes each run far past the 2048-byte window.
        const Bytes input = Sample(kind, 9000 + 1000 * kind, 7u + kind);
        auto reference = std::make_unique<LiteralCompressor>();
        const Bytes expected = reference->Compress(input);

        auto codec = std::make_unique<LzCodec>();
        codec->mode = 0;
        const std::int32_t n = codec->Compress(input.data(), static_cast<std::int32_t>(input.size()));
        ASSERT_EQ(n, static_cast<std::int32_t>(expected.size())) << "kind " << kind;
        ASSERT_EQ(Bytes(codec->output, codec->output + n), expected) << "kind " << kind;
        EXPECT_EQ(std::memcmp(codec->chainHeads, reference->chains, sizeof reference->chains), 0);
        // The ring holds the last 2048 bytes appended, at their position modulo 2048.
        EXPECT_EQ(codec->ringPosition, n & 2047);
        // The last 2048 output bytes, or all of them if there are fewer, each sit at index k mod
        // 2048.
        for (std::int32_t k = std::max(0, n - 2048); k < n; ++k) ASSERT_EQ(codec->ring[k & 2047], expected[k]);

        const std::uint32_t back = codec->Decompress(expected.data(), static_cast<std::int32_t>(expected.size()));
        ASSERT_EQ(back, input.size());
        EXPECT_EQ(Bytes(codec->output, codec->output + back), input);
        // After decompressing, the ring position follows the input length, not the stored length.
        EXPECT_EQ(codec->ringPosition, static_cast<std::int32_t>(input.size() & 2047));
    }
}

TEST(LzCodecOwnFormatGrowth, MegabytesRoundTripThroughGeometricOutput) {
    const Bytes input = Sample(2, 1 << 20, 11);
    auto codec = std::make_unique<LzCodec>();
    codec->mode = 0;
    const std::int32_t n = codec->Compress(input.data(), static_cast<std::int32_t>(input.size()));
    ASSERT_GT(n, 0);
    // Copied first, because Decompress puts its result in codec->output.
    const Bytes stored(codec->output, codec->output + n);
    ASSERT_EQ(codec->Decompress(stored.data(), n), input.size());
    EXPECT_EQ(Bytes(codec->output, codec->output + codec->outputLength), input);
}

TEST(LzCodecOwnFormatGrowth, ADistanceBeyondTheRingReachesTheByte2048PlacesNearer) {
    // 3000 literals 0, 1, 2, ... (mod 251), then a reference of length 3 whose b1 has its
    // top bit set: distance 1920 + 0x85 = 2053, which the 2048-byte ring reads 5 back.
    Bytes stored;
    std::vector<std::uint8_t> produced;
    // 375 groups of a zero flag byte and 8 literals make 3000 literals.
    for (int g = 0; g < 375; ++g) {
        stored.push_back(0);
        for (int k = 0; k < 8; ++k) {
            const auto v = static_cast<std::uint8_t>((g * 8 + k) % 251);
            stored.push_back(v);
            produced.push_back(v);
        }
    }
    // 0xC0 flags two references: F1 85, whose low nibble 1 means length 3, then the end marker 00.
    stored.insert(stored.end(), {0xC0, 0xF1, 0x85, 0x00});
    // Copied one byte at a time, each read 5 back from the current end.
    for (int i = 0; i < 3; ++i) produced.push_back(produced[produced.size() - 5]);
    auto codec = std::make_unique<LzCodec>();
    codec->mode = 0;
    ASSERT_EQ(codec->Decompress(stored.data(), static_cast<std::int32_t>(stored.size())), produced.size());
    EXPECT_EQ(Bytes(codec->output, codec->output + codec->outputLength), produced);
}
