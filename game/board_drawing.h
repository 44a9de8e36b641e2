// Drawing the board: the items, the beams and the two score lines.
#pragma once

#include "core/runtime_string.h"
#include "game/game_records.h"

namespace corvane {

// Draws every item, then every laser with its beam, then "PUNKTE: " with the score
// and, centred, "BESTE: " with the best score. Sets `levelClear` when no flower is
// left. Answers 0.
double DrawBoard(GameState& state);
// One item other than a laser; bombs pulse twice a second.
double DrawItem(const BoardItem& item);
// The laser's beam path, coloured per segment (other colours while the button is
// held), then the emitter.
double DrawLaser(const BoardItem& laser, double buttonHeld);
// The text centred on the 320-pixel screen at y.
double PrintCentred(const RuntimeString& text, double y);
double DeselectAllItems(RuntimeArray<BoardItem>& items);

}  // namespace corvane
