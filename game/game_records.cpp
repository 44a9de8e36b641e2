/*
 * Copy helpers for the game records, plus the program's fixed settings. AssignBoardItem copies the
 * scalar fields and then deep-copies the path: it re-dimensions the destination to the source's
 * sizes and copies element by element. AssignScorePopup is a plain assignment. SetProjectSettings
 * writes a 320×240 windowed, 60-frame runtime. EmptyGameSubroutine only answers 0.
 */
#include "game/game_records.h"

#include "core/runtime_state.h"

namespace corvane {

void AssignBoardItem(BoardItem& destination, const BoardItem& source) {
    // Re-dimensioning the destination's path first would wipe the source's points.
    if (&destination == &source) return;
    destination.kind = source.kind;
    destination.x = source.x;
    destination.y = source.y;
    destination.angle = source.angle;
    destination.selected = source.selected;
    destination.removed = source.removed;
    const RuntimeArray<PathPoint>& from = source.path;
    // Re-dimensioning to all four of the source's sizes gives the destination room for exactly the
    // elements copied below.
    destination.path.Dimension(from.size0, from.size1, from.size2, from.size3);
    const std::int64_t count = ArrayElementCount(from.size0, from.size1, from.size2, from.size3);
    for (std::int64_t e = 0; e < count; ++e) destination.path.data[e] = from.data[e];
}

void AssignScorePopup(ScorePopup& destination, const ScorePopup& source) { destination = source; }

void SetProjectSettings() {
    // This 320×240 screen is the same size that PrintCentred's 160 and the bomb flash's 320×240
    // rectangle assume.
    runtime.screenWidth = 320;
    runtime.screenHeight = 240;
    runtime.fullScreenMode = 0;
    runtime.multisampleSamples = 0;
    runtime.frameRate = 60;
    runtime.debugRun = 0;
    runtime.exclusiveMouse = 1;
}

double EmptyGameSubroutine() { return 0; }

}  // namespace corvane
