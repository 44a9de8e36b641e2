// Levels laid out from fixed seeds, against the independent model of the rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "core/isaac.h"
#include "game/game_records.h"
#include "game/level_building.h"
#include "tests/game/level_model.h"

namespace {

using corvane::GameState;
using corvane::PlaceLevelItems;
using glintmaze_test::ExpectedLevel;
using glintmaze_test::ItemsMatch;
using glintmaze_test::LevelNotes;
using glintmaze_test::WordStream;

// The game's items for a level built right after seeding.
GameState Built(std::uint32_t seed, int level) {
    // Builds each level in a fresh GameState and seeds the generator just before PlaceLevelItems.
    // Every draw the builder makes therefore starts at the seed's first word, which is where a
    // WordStream made from the same seed starts.
    GameState state;
    corvane::IsaacSeed(seed);
    PlaceLevelItems(state, level);
    return state;
}

// std::map's operator[] adds a zero count for a kind that is missing, so a caller can read
// counts[3] on a level with no bombs and get 0.
std::map<double, int> CountKinds(const GameState& state) {
    std::map<double, int> counts;
    for (std::int32_t i = 0; i < state.items.size0; ++i) ++counts[state.items.At(i).kind];
    return counts;
}

TEST(LevelBuilding, FixedMirrorsComeFromTheFirstDraws) {
    // After seeding with 1 the first three words are 0x353A3F30, 0xBA4D0E64 and 0xE4414D4E.
    const GameState state = Built(1, 1);
    ASSERT_GE(state.items.size0, 3);
    // The modulo and offset keep x from 60 to 300 for the mirror on the beam's row; the second
    // mirror's x lies from 16 to 304 and its y from 16 to 192.
    EXPECT_EQ(state.items.At(0).x, 0x353A3F30u % 241 + 60);  // 178
    EXPECT_EQ(state.items.At(0).y, 224);
    EXPECT_EQ(state.items.At(1).x, 0xBA4D0E64u % 289 + 16);  // 274
    EXPECT_EQ(state.items.At(1).y, 0xE4414D4Eu % 177 + 16);  // 155
    for (int i : {0, 1}) {
        EXPECT_EQ(state.items.At(i).kind, 1);
        EXPECT_EQ(state.items.At(i).angle, 45);
    }
}

// Each seed and level pair is first run through the model on its own WordStream, and then built by
// the game from the same seed.
TEST(LevelBuilding, ItemsFollowTheRulesForManySeedsAndLevels) {
    const std::uint32_t seeds[] = {1, 2, 77, 12345, 0xDEADBEEF};
    const int levels[] = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 20, 33, 60};
    for (std::uint32_t seed : seeds) {
        for (int level : levels) {
            WordStream words(seed);
            const auto expected = ExpectedLevel(level, words);
            // This is read after ExpectedLevel has finished, so it is the first word the model did
            // not use.
            const std::uint32_t wordAfter = words.Next();
            const GameState state = Built(seed, level);
            EXPECT_TRUE(ItemsMatch(state, expected)) << "seed " << seed << ", level " << level;
            // The game has spent exactly the draws of the model.
            EXPECT_EQ(corvane::IsaacRefill(), wordAfter) << "seed " << seed << ", level " << level;
        }
    }
}

TEST(LevelBuilding, KindsPerLevel) {
    // Level 1: no bombs, no grid mirrors, one flower, up to three blockers. Level 5 is
    // the first that can have a grid mirror, level 9 the first with a bomb.
    bool gridMirrorAt5 = false, bombAt9 = false;
    // Every one of the 40 seeds must stay within the limits. The two flags only require at least
    // one seed to show a grid mirror at level 5 and a bomb at level 9.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        auto one = CountKinds(Built(seed, 1));
        EXPECT_EQ(one[1], 2) << seed;
        EXPECT_EQ(one[2], 1) << seed;
        EXPECT_EQ(one[3], 0) << seed;
        EXPECT_GE(one[4], 1) << seed;
        EXPECT_LE(one[4], 3) << seed;
        EXPECT_EQ(one[5], 1) << seed;
        // Level 4 still has only the two fixed mirrors: no grid mirror yet.
        EXPECT_EQ(CountKinds(Built(seed, 4))[1], 2) << seed;
        const int mirrorsAt5 = CountKinds(Built(seed, 5))[1];
        EXPECT_LE(mirrorsAt5, 3) << seed;
        gridMirrorAt5 |= mirrorsAt5 == 3;
        EXPECT_EQ(CountKinds(Built(seed, 8))[3], 0) << seed;
        const int bombsAt9 = CountKinds(Built(seed, 9))[3];
        EXPECT_LE(bombsAt9, 1) << seed;
        bombAt9 |= bombsAt9 == 1;
        EXPECT_LE(CountKinds(Built(seed, 10))[3], 1) << seed;  // still one bomb placement
    }
    EXPECT_TRUE(gridMirrorAt5);
    EXPECT_TRUE(bombAt9);
}

// The laser is always the last item. The loop compares items 2 through n-2 in pairs, skipping the
// fixed mirrors at 0 and 1 and the laser. Each must come strictly after the one before it, by x
// and then by y, so no two grid items share a cell.
TEST(LevelBuilding, OrderIsFixedMirrorsGridColumnByColumnThenLaser) {
    const GameState state = Built(99, 30);
    const std::int32_t n = state.items.size0;
    ASSERT_GT(n, 4);
    EXPECT_EQ(state.items.At(n - 1).kind, 5);
    EXPECT_EQ(state.items.At(n - 1).x, 16);
    EXPECT_EQ(state.items.At(n - 1).y, 224);
    EXPECT_EQ(state.items.At(n - 1).angle, 0);
    for (std::int32_t i = 3; i < n - 1; ++i) {
        const auto& before = state.items.At(i - 1);
        const auto& item = state.items.At(i);
        EXPECT_TRUE(item.x > before.x || (item.x == before.x && item.y > before.y)) << i;
    }
}

// Level 1 is built over a level 7 state. Matching a fresh model of level 1 shows that nothing from
// level 7 survives. Pop-ups and both flags are cleared, while score and best are kept.
TEST(LevelBuilding, ReplacesTheOldLevelAndItsPopups) {
    GameState state;
    state.score = 12;
    state.best = 20;
    state.bombHit = 1;
    state.levelClear = 1;
    state.popups.Append(corvane::ScorePopup{1, 2, 1000, 0, 3});
    corvane::IsaacSeed(5);
    PlaceLevelItems(state, 7);
    corvane::IsaacSeed(5);
    PlaceLevelItems(state, 1);
    WordStream words(5);
    EXPECT_TRUE(ItemsMatch(state, ExpectedLevel(1, words)));
    EXPECT_EQ(state.popups.size0, 0);
    EXPECT_EQ(state.bombHit, 0);
    EXPECT_EQ(state.levelClear, 0);
    EXPECT_EQ(state.score, 12);
    EXPECT_EQ(state.best, 20);
}

// Layouts that only some seeds give: found through the model, then checked in the game.
TEST(LevelBuilding, AFlowerPlacedOnABlockerReplacesIt) {
    // Only the model is run for each seed. The game is built once, for the first seed whose notes
    // report the layout, and the test then returns; it fails only if no seed below 2000 gives that
    // layout.
    for (std::uint32_t seed = 1; seed < 2000; ++seed) {
        LevelNotes notes;
        WordStream words(seed);
        const auto expected = ExpectedLevel(6, words, &notes);
        if (!notes.flowerOverBlocker) continue;
        EXPECT_TRUE(ItemsMatch(Built(seed, 6), expected)) << seed;
        return;
    }
    FAIL() << "no seed puts a flower on a blocker";
}

TEST(LevelBuilding, AGridMirrorAfterAFlowerOfValue3StartsAtAngle3) {
    for (std::uint32_t seed = 1; seed < 2000; ++seed) {
        LevelNotes notes;
        WordStream words(seed);
        const auto expected = ExpectedLevel(10, words, &notes);
        if (!notes.mirrorAfterValue3) continue;
        const GameState state = Built(seed, 10);
        ASSERT_TRUE(ItemsMatch(state, expected)) << seed;
        bool seen = false;
        // The search starts at index 2, past the fixed mirrors, which always have angle 45.
        for (std::int32_t i = 2; i < state.items.size0; ++i) {
            const auto& item = state.items.At(i);
            if (item.kind == 1 && item.angle == 3) seen = true;
        }
        EXPECT_TRUE(seen) << seed;
        return;
    }
    FAIL() << "no seed puts a grid mirror after a flower of value 3";
}

}  // namespace
