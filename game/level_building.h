// Building a level at random, and its intro.
#pragma once

#include "game/game_records.h"

namespace corvane {

// Replaces the items and pop-ups with level n, then plays the level's intro. Answers 0.
double BuildLevel(GameState& state, double level);

// The two halves of BuildLevel, in their order: the items (two fixed mirrors, the
// grid items column by column, the laser last), then the intro, which draws its
// grass from the same random generator and scrolls "STUFE n" up the screen.
void PlaceLevelItems(GameState& state, double level);
void PlayLevelIntro(GameState& state, double level);

}  // namespace corvane
