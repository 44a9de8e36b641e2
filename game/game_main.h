// The game's main program: start-up, then one pass of the frame loop after another.
#pragma once

#include "game/game_records.h"

namespace corvane {

// What the main program owns: the game state, the level number and the pointer
// values last read (kept from frame to frame).
struct GameSession {
    GameState state;
    double level = 1;
    double pointerX = 0;
    double pointerY = 0;
    double leftButton = 0;
    double rightButton = 0;
};

// The game: never returns.
[[noreturn]] void GameMain();
// The game as the program's main program (ProgramEntry); does not return.
void RunGameMainProgram();

// Loads the font (font 0) and the game's seven pictures (sprites 0 to 6) from the
// current folder.
void LoadGamePictures();
// Shows the pointer, loads the font and the pictures, builds level 1.
void StartGame(GameSession& session);
// One pass of the loop: board, trace, pop-ups, pointer, Return, level change, frame end.
void RunGameFrame(GameSession& session);

// The steps of a pass that act on what was read.
// Draws the pop-ups, rising and fading in over their second; deletes the older ones.
void ShowScorePopups(GameState& state, double now);
// Picks a mirror or the emitter under the pressed button, or turns the picked one
// toward the pointer; a released button lets go.
void HandlePointer(GameState& state, double pointerX, double pointerY, double leftButton);
// Once no pop-up is left: the next level when the board is clear; after a bomb, the
// score cleared, a red flash and the same level again.
void AdvanceLevel(GameSession& session);

}  // namespace corvane
