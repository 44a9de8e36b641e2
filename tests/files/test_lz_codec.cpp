#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/lz_codec.h"

using corvane::LzCodec;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Runs the codec; every input lives in a heap block of exactly its size, so the
// address sanitizer catches any read past it.
Bytes Compress(std::int32_t mode, const Bytes& input) {
    auto codec = std::make_unique<LzCodec>();
    codec->mode = mode;
    const std::int32_t n = codec->Compress(input.data(), static_cast<std::int32_t>(input.size()));
    EXPECT_EQ(n, codec->outputLength);
    return Bytes(codec->output, codec->output + codec->outputLength);
}

struct Decoded {
    std::uint32_t result;
    bool failed;
    Bytes output;
};

Decoded Decompress(std::int32_t mode, const Bytes& stored) {
    auto codec = std::make_unique<LzCodec>();
    codec->mode = mode;
    const std::uint32_t r = codec->Decompress(stored.data(), static_cast<std::int32_t>(stored.size()));
    return {r, codec->decodeFailed != 0, Bytes(codec->output, codec->output + codec->outputLength)};
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Random(std::size_t n, std::uint32_t seed, int alphabet) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng() % static_cast<std::uint32_t>(alphabet));
    return b;
}

// The items of an own-format stream, read independently of the codec.
struct Item {
    bool reference;
    std::uint8_t literal;
    int length;
    int distance;
    std::size_t at;  // output position where the item starts
};

std::vector<Item> ParseItems(const Bytes& s, bool* ended) {
    std::vector<Item> items;
    std::size_t i = 0;
    std::size_t out = 0;
    *ended = false;
    while (i < s.size()) {
        const std::uint8_t flags = s[i++];
        for (int bit = 0; bit < 8 && i < s.size(); ++bit) {
            if (flags & (0x80 >> bit)) {
                const std::uint8_t b0 = s[i++];
                if (b0 == 0) {
                    *ended = i == s.size();
                    return items;
                }
                const std::uint8_t b1 = s[i++];
                const int length = (b0 & 0x0F) + 2;
                items.push_back({true, 0, length, ((b0 & 0xF0) << 3) + b1, out});
                out += static_cast<std::size_t>(length);
            } else {
                items.push_back({false, s[i++], 1, 0, out});
                ++out;
            }
        }
    }
    return items;
}

}  // namespace

TEST(LzCodecOwnFormat, TwentyEqualBytesGiveTheDocumentedStream) {
    const Bytes stored = Compress(0, Bytes(20, 0x61));
    EXPECT_EQ(stored, (Bytes{0x48, 0x61, 0x0F, 0x01, 0x61, 0x61, 0x00}));
    const Decoded d = Decompress(0, stored);
    EXPECT_EQ(d.result, 20u);
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.output, Bytes(20, 0x61));
}

TEST(LzCodecOwnFormat, EndItemTakesTheNextSlotOrAGroupOfItsOwn) {
    struct Case {
        std::string input;
        Bytes stored;
    };
    const Case cases[] = {
        // 7 literals: the end item is the 8th slot of the same group.
        {"abcdefg", {0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x00}},
        // The last item fills the 8th slot: flag byte 0xFF and the end item follow.
        {"abcdefgh", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xFF, 0x00}},
        {"abcdefghi", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x40, 'i', 0x00}},
        // Two bytes, the smallest input that is stored at all.
        {"ab", {0x20, 'a', 'b', 0x00}},
    };
    for (const Case& c : cases) {
        const Bytes stored = Compress(0, FromText(c.input));
        EXPECT_EQ(stored, c.stored) << c.input;
        EXPECT_EQ(Decompress(0, stored).output, FromText(c.input)) << c.input;
    }
}

TEST(LzCodecOwnFormat, FewerThanTwoBytesStoreNothing) {
    EXPECT_TRUE(Compress(0, Bytes{}).empty());
    EXPECT_TRUE(Compress(0, Bytes{0x42}).empty());
}

TEST(LzCodecOwnFormat, NewestOfEquallyLongMatchesWins) {
    bool ended = false;
    const std::vector<Item> items = ParseItems(Compress(0, FromText("abcdXabcdYabcd")), &ended);
    ASSERT_TRUE(ended);
    ASSERT_FALSE(items.empty());
    // Both earlier "abcd" match 4 bytes; the one 5 back is the newer.
    EXPECT_TRUE(items.back().reference);
    EXPECT_EQ(items.back().length, 4);
    EXPECT_EQ(items.back().distance, 5);
}

TEST(LzCodecOwnFormat, SearchGoesPastTheSixteenNewestChainEntries) {
    // "abcdefghij", then 17 short "ab" runs that push position 0 out of the chain,
    // then "abcdefghij" again: only the scan of older positions finds the long match.
    Bytes input = FromText("abcdefghij");
    for (int i = 0; i < 17; ++i) {
        input.push_back('a');
        input.push_back('b');
        input.push_back(static_cast<std::uint8_t>(0x80 + i));
        input.push_back(static_cast<std::uint8_t>(0xA0 + i));
    }
    const std::size_t p = input.size();
    const Bytes tail = FromText("abcdefghij");
    input.insert(input.end(), tail.begin(), tail.end());

    const Bytes stored = Compress(0, input);
    bool ended = false;
    const std::vector<Item> items = ParseItems(stored, &ended);
    ASSERT_TRUE(ended);
    const Item& last = items.back();
    EXPECT_TRUE(last.reference);
    EXPECT_EQ(last.at, p);
    EXPECT_EQ(static_cast<std::size_t>(last.distance), p);
    EXPECT_EQ(last.length, 10);
    EXPECT_EQ(Decompress(0, stored).output, input);
}

TEST(LzCodecOwnFormat, ReferencesReachBackAtMost2047Bytes) {
    // "QRS", filler without Q, R or S, then "QRS" exactly 2047 bytes later.
    Bytes input = FromText("QRS");
    const Bytes filler = Random(2044, 7, 64);
    input.insert(input.end(), filler.begin(), filler.end());
    input.insert(input.end(), {'Q', 'R', 'S', 0xEE});
    bool ended = false;
    const std::vector<Item> items = ParseItems(Compress(0, input), &ended);
    ASSERT_TRUE(ended);
    bool found = false;
    for (const Item& it : items) {
        if (it.at == 2047) {
            found = true;
            EXPECT_TRUE(it.reference);
            EXPECT_EQ(it.distance, 2047);
            EXPECT_EQ(it.length, 3);
        }
        if (it.reference) {
            EXPECT_LE(it.distance, 2047);
        }
    }
    EXPECT_TRUE(found);

    // A byte 2048 back is out of the window: no reference to position 0.
    Bytes far = FromText("QRS");
    const Bytes filler2 = Random(2045, 8, 64);
    far.insert(far.end(), filler2.begin(), filler2.end());
    far.insert(far.end(), {'Q', 'R', 'S', 0xEE});
    bool seen = false;
    for (const Item& it : ParseItems(Compress(0, far), &ended)) {
        if (it.at == 2048) {
            seen = true;
            EXPECT_FALSE(it.reference);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(LzCodecOwnFormat, DecoderCopiesTheByteAReferencePointsTo) {
    // 2047 literals, then a reference of distance 2047 and length 4, hand-written.
    Bytes literals(2047);
    for (std::size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Bytes stored;
    std::size_t i = 0;
    while (literals.size() - i >= 8) {
        stored.push_back(0x00);
        stored.insert(stored.end(), literals.begin() + static_cast<long>(i), literals.begin() + static_cast<long>(i) + 8);
        i += 8;
    }
    // 7 literals left: then the reference in slot 8, and the end item in a new group.
    stored.push_back(0x01);
    stored.insert(stored.end(), literals.begin() + static_cast<long>(i), literals.end());
    stored.push_back(0xF0 | (4 - 2));
    stored.push_back(0x7F);
    stored.push_back(0x80);
    stored.push_back(0x00);
    const Decoded d = Decompress(0, stored);
    ASSERT_FALSE(d.failed);
    ASSERT_EQ(d.output.size(), 2051u);
    EXPECT_EQ(d.result, 2051u);
    // 2047 back from position 2047 is position 0; the copy walks forward from there.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.output[2047 + static_cast<std::size_t>(k)], literals[static_cast<std::size_t>(k)]);
}

TEST(LzCodecOwnFormat, DamagedStreamsAreRejectedWithoutReadingPastThem) {
    struct Case {
        const char* what;
        Bytes stored;
        std::size_t keptBytes;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"no end item", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 8},
        {"ends inside a group", {0x00, 'a', 'b'}, 2},
        {"reference without its second byte", {0x40, 'a', 0x01}, 1},
        {"reference before the first byte", {0x80, 0x01, 0x01}, 0},
        {"reference further back than the output", {0x40, 'a', 0x01, 0x02, 0x00}, 1},
        {"distance 0", {0x40, 'a', 0x01, 0x00, 0x00}, 1},
    };
    for (const Case& c : cases) {
        const Decoded d = Decompress(0, c.stored);
        EXPECT_EQ(d.result, 0u) << c.what;
        EXPECT_TRUE(d.failed) << c.what;
        EXPECT_EQ(d.output.size(), c.keptBytes) << c.what;
    }
    // Every cut of a real stream before its end item is damaged, never over-read.
    const Bytes stored = Compress(0, Random(3000, 3, 8));
    for (std::size_t cut = 0; cut + 1 < stored.size(); ++cut) {
        const Decoded d = Decompress(0, Bytes(stored.begin(), stored.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(d.failed) << "cut " << cut;
    }
}

TEST(LzCodecRoundTrip, BothModesGiveBackTheirInput) {
    const std::size_t sizes[] = {2, 3, 6, 17, 18, 19, 100, 1023, 1024, 1025, 2047, 2048, 2049, 5000, 40000};
    const int alphabets[] = {256, 4, 1};
    std::uint32_t seed = 1;
    for (const std::int32_t mode : {0, 1}) {
        for (const std::size_t n : sizes) {
            for (const int alphabet : alphabets) {
                const Bytes input = Random(n, seed++, alphabet);
                const Bytes stored = Compress(mode, input);
                const Decoded d = Decompress(mode, stored);
                EXPECT_FALSE(d.failed) << "mode " << mode << " n " << n << " alphabet " << alphabet;
                EXPECT_EQ(d.result, n);
                EXPECT_EQ(d.output, input) << "mode " << mode << " n " << n << " alphabet " << alphabet;
            }
        }
    }
    // Inputs that end inside a reference: the compressor must not look at the byte
    // after the last one.
    for (const char* text : {"abcabc", "aaaa", "abababababab", "xyzxyzxyzxyzxyzxyzxyzxyzxyz"}) {
        const Bytes input = FromText(text);
        EXPECT_EQ(Decompress(0, Compress(0, input)).output, input) << text;
    }
}

TEST(LzCodecRoundTrip, OneCodecServesManyCalls) {
    auto codec = std::make_unique<LzCodec>();
    for (const Bytes& input : {Random(5000, 11, 16), Random(300, 12, 3), Random(4000, 13, 256)}) {
        ASSERT_GT(codec->Compress(input.data(), static_cast<std::int32_t>(input.size())), 0);
        const Bytes stored(codec->output, codec->output + codec->outputLength);
        EXPECT_EQ(codec->Decompress(stored.data(), static_cast<std::int32_t>(stored.size())), input.size());
        EXPECT_EQ(Bytes(codec->output, codec->output + codec->outputLength), input);
    }
}

TEST(LzCodecMode1, EmptyInputIsTheLengthAndTheEndMarker) {
    const Bytes stored = Compress(1, Bytes{});
    EXPECT_EQ(stored, (Bytes{0, 0, 0, 0, 17, 0, 0}));
    const Decoded d = Decompress(1, stored);
    EXPECT_EQ(d.result, 0u);
    EXPECT_FALSE(d.failed);
    EXPECT_TRUE(d.output.empty());
}

TEST(LzCodecMode1, StoredBlocksAreLzoStreamsOfTheRealLibrary) {
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    const Bytes input = Random(70000, 21, 12);
    // Ours → liblzo2.
    const Bytes stored = Compress(1, input);
    ASSERT_GT(stored.size(), 4u);
    EXPECT_EQ(stored[0] | stored[1] << 8 | stored[2] << 16 | stored[3] << 24, 70000);
    Bytes plain(input.size());
    lzo_uint got = plain.size();
    ASSERT_EQ(lzo1x_decompress_safe(stored.data() + 4, stored.size() - 4, plain.data(), &got, nullptr), LZO_E_OK);
    EXPECT_EQ(got, input.size());
    EXPECT_EQ(plain, input);

    // liblzo2's best compressor → ours.
    std::vector<lzo_align_t> work((LZO1X_999_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t));
    Bytes packed(4 + input.size() + input.size() / 16 + 64 + 3);
    lzo_uint packedLength = 0;
    ASSERT_EQ(lzo1x_999_compress(input.data(), input.size(), packed.data() + 4, &packedLength, work.data()), LZO_E_OK);
    packed.resize(4 + packedLength);
    packed[0] = 0x70, packed[1] = 0x11, packed[2] = 0x01, packed[3] = 0x00;  // 70000
    const Decoded d = Decompress(1, packed);
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.output, input);
}

TEST(LzCodecMode1, IncompressibleInputFitsTheWorstCase) {
    for (const std::size_t n : {1u, 15u, 16u, 64u, 1000u, 65536u, 300000u}) {
        const Bytes input = Random(n, static_cast<std::uint32_t>(n), 256);
        const Bytes stored = Compress(1, input);
        EXPECT_LE(stored.size(), 4 + n + n / 16 + 64 + 3);
        EXPECT_EQ(Decompress(1, stored).output, input) << n;
    }
}

TEST(LzCodecMode1, DamagedBlocksAnswerZeroAndKeepWhatWasDecoded) {
    const Bytes input = Random(20000, 31, 4);
    const Bytes stored = Compress(1, input);

    // Cut short: the bytes decoded before the cut stay in the output.
    const Decoded cut = Decompress(1, Bytes(stored.begin(), stored.begin() + static_cast<long>(stored.size() / 2)));
    EXPECT_EQ(cut.result, 0u);
    EXPECT_TRUE(cut.failed);
    EXPECT_GT(cut.output.size(), 0u);
    EXPECT_TRUE(std::equal(cut.output.begin(), cut.output.end(), input.begin()));

    // A length smaller than the stream overruns the output: refused.
    Bytes small = stored;
    small[0] = 0x10, small[1] = 0x00, small[2] = 0, small[3] = 0;
    const Decoded overrun = Decompress(1, small);
    EXPECT_EQ(overrun.result, 0u);
    EXPECT_TRUE(overrun.failed);
    EXPECT_LE(overrun.output.size(), 0x10u);

    // A length no stream of this size can produce is refused before allocating.
    for (const std::uint32_t huge : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u}) {
        Bytes lie = stored;
        lie[0] = static_cast<std::uint8_t>(huge), lie[1] = static_cast<std::uint8_t>(huge >> 8);
        lie[2] = static_cast<std::uint8_t>(huge >> 16), lie[3] = static_cast<std::uint8_t>(huge >> 24);
        const Decoded d = Decompress(1, lie);
        EXPECT_EQ(d.result, 0u);
        EXPECT_TRUE(d.failed);
        EXPECT_TRUE(d.output.empty());
    }

    // Shorter than the length field.
    for (const Bytes& tiny : {Bytes{}, Bytes{1}, Bytes{1, 0, 0}}) {
        const Decoded d = Decompress(1, tiny);
        EXPECT_EQ(d.result, 0u);
        EXPECT_TRUE(d.failed);
    }
    // Garbage after the end marker is not a clean stream either.
    Bytes trailing = Compress(1, FromText("hello hello hello"));
    trailing.push_back(0x55);
    EXPECT_TRUE(Decompress(1, trailing).failed);
}
