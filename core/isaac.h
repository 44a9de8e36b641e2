// The runtime's one ISAAC random generator (Bob Jenkins' ISAAC, 256 words).
#pragma once

#include <cstdint>

namespace corvane {

struct IsaacState {
    std::uint32_t results[256] = {};  // output of the latest refill
    std::uint32_t memory[256] = {};   // internal state
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;              // counts refills
};

// The process-wide generator; all zero until seeded.
extern IsaacState isaacState;

// Re-initialises the generator from one 32-bit word and runs one refill whose words are
// never handed out.
void IsaacSeed(std::uint32_t seed);
// One full refill of 256 results; answers result word 0.
std::uint32_t IsaacRefill();

}  // namespace corvane
