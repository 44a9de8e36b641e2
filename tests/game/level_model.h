// An independent model of how a level is laid out from the random words, written from
// the game's rules (placement counts in whole numbers, the grid as a plain table), so
// that the game's own level building can be checked against it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/isaac.h"
#include "game/game_records.h"

namespace glintmaze_test {

struct ExpectedItem {
    double kind, x, y, angle;
};

// The random words as the game's draws see them: every draw spends one refill and
// uses its first word.
class WordStream {
public:
    explicit WordStream(std::uint32_t seed) { corvane::IsaacSeed(seed); }
    std::uint32_t Next() { return corvane::IsaacRefill(); }
    // A draw from 0 to n inclusive.
    int Draw(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n + 1)); }
    void Skip(int draws) {
        for (int i = 0; i < draws; ++i) Next();
    }
};

// What the model saw while placing, for tests that look for a particular layout.
struct LevelNotes {
    bool flowerOverBlocker = false;    // a flower placement landed on a blocker
    bool mirrorAfterValue3 = false;    // a grid mirror follows a flower of value 3 in the scan
};

inline std::vector<ExpectedItem> ExpectedLevel(int level, WordStream& w, LevelNotes* notes = nullptr) {
    std::vector<ExpectedItem> items;
    const double bottomX = w.Draw(240) + 60;
    items.push_back({1, bottomX, 224, 45});
    const double freeX = w.Draw(288) + 16;
    const double freeY = w.Draw(176) + 16;
    items.push_back({1, freeX, freeY, 45});

    int grid[8][6] = {};
    auto place = [&](int kind) {
        const int c = w.Draw(7);
        const int r = w.Draw(5);
        if (notes && kind == 2 && grid[c][r] == 4) notes->flowerOverBlocker = true;
        grid[c][r] = kind;
    };
    const int bombs = std::max(0, level / 3 - 2);
    const int blockers = 2 * level / 3 + 3;
    const int mirrors = level / 5;
    const int flowers = level / 2 + 1;
    for (int k = 0; k < bombs; ++k) place(3);
    for (int k = 0; k < blockers; ++k) place(4);
    for (int k = 0; k < mirrors; ++k) place(1);
    for (int k = 0; k < flowers; ++k) place(2);

    double angle = 45;  // carried from item to item
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 6; ++r) {
            if (grid[c][r] == 0) continue;
            if (grid[c][r] == 2) angle = w.Draw(2) + 1;
            if (notes && grid[c][r] == 1 && angle == 3) notes->mirrorAfterValue3 = true;
            items.push_back({static_cast<double>(grid[c][r]), 24.0 + 34 * c, 16 + 208.0 * r / 6, angle});
        }
    }
    items.push_back({5, 16, 224, 0});
    return items;
}

// The draws of a level's intro: 501 blades of grass, three draws each.
inline constexpr int kIntroDraws = 501 * 3;
// The draws of the red flash after a bomb.
inline constexpr int kFlashDraws = 101;

// The game's items against the model: kind, place and angle, in order; no item selected,
// removed or carrying a path.
inline ::testing::AssertionResult ItemsMatch(const corvane::GameState& state,
                                             const std::vector<ExpectedItem>& expected) {
    if (state.items.size0 != static_cast<std::int32_t>(expected.size()))
        return ::testing::AssertionFailure() << state.items.size0 << " items, expected " << expected.size();
    for (std::int32_t i = 0; i < state.items.size0; ++i) {
        const corvane::BoardItem& a = state.items.At(i);
        const ExpectedItem& e = expected[static_cast<size_t>(i)];
        const bool same = a.kind == e.kind && a.x == e.x && std::abs(a.y - e.y) < 1e-9 && a.angle == e.angle &&
                          a.selected == 0 && a.removed == 0 && a.path.size0 == 0;
        if (!same)
            return ::testing::AssertionFailure()
                   << "item " << i << ": kind " << a.kind << " at (" << a.x << ", " << a.y << ") angle " << a.angle
                   << "; expected kind " << e.kind << " at (" << e.x << ", " << e.y << ") angle " << e.angle;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace glintmaze_test
