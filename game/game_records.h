// The game's records: the board items, their beam paths, the score pop-ups and the
// one game state that the main loop owns. Every number is a double, as everywhere in
// the language; flags are 1.0 or 0.0.
#pragma once

#include "core/runtime_array.h"

namespace corvane {

// What a board item is (its `kind`).
namespace ItemKind {
inline constexpr double Mirror = 1;
inline constexpr double Flower = 2;
inline constexpr double Bomb = 3;
inline constexpr double Blocker = 4;
inline constexpr double Laser = 5;  // the emitter
}  // namespace ItemKind

// One point of a beam path, in screen pixels.
struct PathPoint {
    double x = 0;
    double y = 0;
};

struct BoardItem;
// Element assignment: the six numbers, and the path copied point by point (never shared).
void AssignBoardItem(BoardItem& destination, const BoardItem& source);

// One object on the board, drawn with its picture's top-left corner at (x - 16, y - 16).
struct BoardItem {
    double kind = ItemKind::Mirror;
    double x = 0;
    double y = 0;
    double angle = 0;     // mirrors and the laser: degrees, direction (cos, -sin); flowers: points
    double selected = 0;  // also a mirror's sprite number (0 normal, 1 selected)
    double removed = 0;   // collected by the beam; deleted at the end of the trace
    RuntimeArray<PathPoint> path;  // the laser's beam, rebuilt every frame

    BoardItem() = default;
    BoardItem(const BoardItem& other) { AssignBoardItem(*this, other); }
    BoardItem& operator=(const BoardItem& other) {
        AssignBoardItem(*this, other);
        return *this;
    }
};

// A score number rising from where the beam met a flower (or a bomb).
struct ScorePopup {
    double x = 0;
    double y = 0;
    double duration = 0;   // milliseconds
    double startTime = 0;  // ElapsedMilliseconds when it was made
    double points = 0;
};

void AssignScorePopup(ScorePopup& destination, const ScorePopup& source);

struct GameState {
    double score = 0;
    double best = 0;        // highest score reached; a bomb does not clear it
    double rotating = 0;    // an item is selected and follows the pointer
    double buttonHeld = 0;  // decides what the beam does at flowers and bombs
    double bombHit = 0;
    double levelClear = 0;  // no flower left; set while the board is drawn
    RuntimeArray<BoardItem> items;  // in build order: the selection and the beam's ties depend on it
    RuntimeArray<ScorePopup> popups;
};

// The project settings of the program entry: 320 x 240, windowed, no multisampling,
// 60 frames per second, no debug run, exclusive mouse. Compiled with the game; the
// program entry stores the settings itself, so nothing calls it.
void SetProjectSettings();
// A subroutine of the game with an empty body.
double EmptyGameSubroutine();

}  // namespace corvane
