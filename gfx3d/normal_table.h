// The fixed table of 162 unit directions that meshes index with one byte.
#pragma once

#include <cstdint>

namespace corvane {

inline constexpr int kNormalTableSize = 162;
extern const float NormalTable[kNormalTableSize][3];

// The index of the table entry nearest to `direction` (normalised first when it is
// long enough); later entries win ties, a zero direction gives entry 0.
std::uint8_t NearestNormalIndex(const float direction[3]);

}  // namespace corvane
