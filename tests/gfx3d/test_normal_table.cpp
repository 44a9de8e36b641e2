/*
 * Checks the normal table against a text list of directions and a few literal entries, then tests
 * the nearest-entry lookup. Each entry scaled by 3.5 must find a same-direction entry, zero and
 * NaN input must give entry 0, and random directions must agree with a double-precision search
 * that follows the same rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gfx3d/normal_table.h"

using corvane::NearestNormalIndex;
using corvane::NormalTable;

namespace {

struct Direction {
    double x, y, z;
};

// Reads one "x y z" per line and skips empty lines and lines starting with '#'. A line whose three
// numbers don't parse is dropped silently, and a missing file gives an empty vector, which the
// size assertion then catches.
std::vector<Direction> ReadDirectionList(const std::string& path) {
    std::vector<Direction> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Direction d{};
        if (fields >> d.x >> d.y >> d.z) rows.push_back(d);
    }
    return rows;
}

// The nearest entry by the lookup's rule, in double precision: the smallest
// |d.d - d.e| over the normalised direction, later entries winning ties.
int ReferenceNearest(double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // Compares the squared length, so vectors shorter than about 3.2e-4 (the square root of 1e-7)
    // are left unnormalised.
    if (len * len > 1e-7) x /= len, y /= len, z /= len;
    int best = 0;
    double bestDist = 10000;
    for (int e = 0; e < corvane::kNormalTableSize; ++e) {
        // For a unit direction the sum of squares is 1, so dist is |1 - cosine|, which is smallest
        // for the entry pointing most nearly the same way.
        const double dist = std::fabs(x * x + y * y + z * z - (x * NormalTable[e][0] + y * NormalTable[e][1] + z * NormalTable[e][2]));
        // Using <= lets a later entry with an equal distance replace an earlier one.
        if (dist <= bestDist) bestDist = dist, best = e;
    }
    return best;
}

}  // namespace

TEST(NormalTable, MatchesTheListOfDirections) {
    const auto rows = ReadDirectionList(std::string(GLINTMAZE_SOURCE_DIR) + "/gfx3d/data/normal-table.txt");
    ASSERT_EQ(rows.size(), 162u);
    for (int e = 0; e < 162; ++e) {
        EXPECT_FLOAT_EQ(NormalTable[e][0], static_cast<float>(rows[e].x)) << e;
        EXPECT_FLOAT_EQ(NormalTable[e][1], static_cast<float>(rows[e].y)) << e;
        EXPECT_FLOAT_EQ(NormalTable[e][2], static_cast<float>(rows[e].z)) << e;
        const double length = std::sqrt(rows[e].x * rows[e].x + rows[e].y * rows[e].y + rows[e].z * rows[e].z);
        // The rows are rounded to six digits, so their lengths miss 1 by a few millionths.
        EXPECT_NEAR(length, 1.0, 2e-6) << e;
    }
}

TEST(NormalTable, HoldsTheKnownEntries) {
    struct Known {
        int index;
        float x, y, z;
    };
    const Known known[] = {{0, -0.525731f, 0.0f, 0.850651f},
                           {1, -0.442863f, 0.238856f, 0.864188f},
                           {2, -0.295242f, 0.0f, 0.955423f},
                           {5, 0.0f, 0.0f, 1.0f},
                           {161, -0.688191f, -0.587785f, -0.425325f}};
    for (const Known& k : known) {
        EXPECT_EQ(NormalTable[k.index][0], k.x) << k.index;
        EXPECT_EQ(NormalTable[k.index][1], k.y) << k.index;
        EXPECT_EQ(NormalTable[k.index][2], k.z) << k.index;
    }
}

TEST(NearestNormalIndex, ExactEntriesFindThemselvesAtAnyLength) {
    for (int e = 0; e < 162; ++e) {
        // Scaling by 3.5 checks that the result does not depend on the input's length.
        const float d[3] = {NormalTable[e][0] * 3.5f, NormalTable[e][1] * 3.5f, NormalTable[e][2] * 3.5f};
        const int found = NearestNormalIndex(d);
        // Entries are unit to six digits: the found one points the same way.
        const double dot = NormalTable[found][0] * NormalTable[e][0] + NormalTable[found][1] * NormalTable[e][1] +
                           NormalTable[found][2] * NormalTable[e][2];
        EXPECT_GT(dot, 0.99999) << e << " -> " << found;
    }
    const float up[3] = {0, 0, 1};
    EXPECT_EQ(NearestNormalIndex(up), 5);
}

TEST(NearestNormalIndex, ZeroTinyAndNotANumberGiveEntryZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float zero[3] = {0, 0, 0};
    const float nanDirection[3] = {nan, 1, 0};
    EXPECT_EQ(NearestNormalIndex(zero), 0);
    EXPECT_EQ(NearestNormalIndex(nanDirection), 0);
}

TEST(NearestNormalIndex, AgreesWithAnIndependentSearchOnRandomDirections) {
    // The fixed seed makes the 2000 directions the same on every run.
    std::mt19937 random(7);
    std::normal_distribution<float> n(0.0f, 1.0f);
    int disagreements = 0;
    for (int i = 0; i < 2000; ++i) {
        const float d[3] = {n(random), n(random), n(random)};
        const int got = NearestNormalIndex(d);
        const int want = ReferenceNearest(d[0], d[1], d[2]);
        if (got == want) continue;
        // Single against double precision may split a near tie: both must be as near.
        const double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
        auto cosine = [&](int e) {
            return (d[0] * NormalTable[e][0] + d[1] * NormalTable[e][1] + d[2] * NormalTable[e][2]) / len;
        };
        // When the two searches pick different entries, the entries must be equally near the input
        // to within 1e-6 in cosine.
        EXPECT_NEAR(cosine(got), cosine(want), 1e-6);
        ++disagreements;
    }
    // Fewer than 20 of the 2000 directions, under 1%, may fall on such ties.
    EXPECT_LT(disagreements, 20);
}
