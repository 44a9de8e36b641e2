/*
 * Holds the single shared generator state and fills it. IsaacSeed resets the state, spreads one
 * seed word through eight mixing words, writes them into memory in two passes, then refills once.
 * Each IsaacRefill rewrites all 256 memory words and results and returns result 0. Seed before
 * relying on a sequence, since the state starts all zero.
 */
#include "core/isaac.h"

namespace corvane {

IsaacState isaacState;

namespace {

constexpr std::uint32_t kGoldenRatio = 0x9E3779B9u;

void Mix(std::uint32_t (&w)[8]) {
    w[0] ^= w[1] << 11; w[3] += w[0]; w[1] += w[2];
    w[1] ^= w[2] >> 2;  w[4] += w[1]; w[2] += w[3];
    w[2] ^= w[3] << 8;  w[5] += w[2]; w[3] += w[4];
    w[3] ^= w[4] >> 16; w[6] += w[3]; w[4] += w[5];
    w[4] ^= w[5] << 10; w[7] += w[4]; w[5] += w[6];
    w[5] ^= w[6] >> 4;  w[0] += w[5]; w[6] += w[7];
    w[6] ^= w[7] << 8;  w[1] += w[6]; w[7] += w[0];
    w[7] ^= w[0] >> 9;  w[2] += w[7]; w[0] += w[1];
}

// Adds eight words of `source` to the mixing words, mixes, stores them into memory.
void MixPass(std::uint32_t (&w)[8], const std::uint32_t* source, std::uint32_t* memory) {
    for (int i = 0; i < 256; i += 8) {
        for (int k = 0; k < 8; ++k) w[k] += source[i + k];
        Mix(w);
        for (int k = 0; k < 8; ++k) memory[i + k] = w[k];
    }
}

}  // namespace

std::uint32_t IsaacRefill() {
    IsaacState& s = isaacState;
    std::uint32_t* m = s.memory;
    std::uint32_t a = s.a;
    // The counter goes up on every refill, so two refills with the same a, b and memory still
    // start from different b values.
    std::uint32_t b = s.b + ++s.c;
    for (int i = 0; i < 256; ++i) {
        switch (i & 3) {
            case 0: a ^= a << 13; break;
            case 1: a ^= a >> 6; break;
            case 2: a ^= a << 2; break;
            default: a ^= a >> 16; break;
        }
        const std::uint32_t x = m[i];
        a += m[(i + 128) & 255];
        const std::uint32_t y = m[(x >> 2) & 255] + a + b;
        m[i] = y;
        b = m[(y >> 10) & 255] + x;
        s.results[i] = b;
    }
    s.a = a;
    s.b = b;
    return s.results[0];
}

void IsaacSeed(std::uint32_t seed) {
    IsaacState& s = isaacState;
    // Start from a clean state so that one seed always gives one sequence, also when
    // the generator was used before.
    s = IsaacState{};
    std::uint32_t w[8];
    for (auto& word : w) word = kGoldenRatio;
    for (int i = 0; i < 32; ++i) {
        w[0] += seed;
        Mix(w);
    }
    for (int i = 0; i < 4; ++i) Mix(w);
    // The first pass adds the results, which the reset left all zero, so only the mixed seed words
    // reach memory; the second pass folds memory back into itself.
    MixPass(w, s.results, s.memory);
    MixPass(w, s.memory, s.memory);
    IsaacRefill();
}

}  // namespace corvane
