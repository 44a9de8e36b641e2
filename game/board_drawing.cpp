/*
 * Draws one frame of the board. DrawBoard walks the items twice: first every item that is not a
 * laser through DrawItem, clearing `levelClear` while any flower remains, then each laser through
 * DrawLaser so beams lie on top, and finally the two score lines. DrawLaser joins consecutive path
 * points with coloured lines before placing the emitter sprite. PrintCentred centres text from the
 * font width, and DeselectAllItems clears every selection flag. Each function answers 0 as a
 * double.
 */
#include "game/board_drawing.h"

#include "core/maths.h"
#include "core/string_functions.h"
#include "core/string_operators.h"
#include "game/game_colour.h"
#include "gfx2d/commands_2d.h"
#include "program/frame_end.h"

namespace corvane {

namespace {

// Sprite numbers, as the main program loads them.
constexpr double kSpriteFlower = 2;
constexpr double kSpriteLaser = 3;
constexpr double kSpriteBomb = 4;
constexpr double kSpriteBlocker = 5;
constexpr double kSpriteLaserSelected = 6;

}  // namespace

double DrawBoard(GameState& state) {
    // Set before the loop and cleared only by a flower, so a board with no items at all counts as
    // clear.
    state.levelClear = 1;
    for (std::int32_t i = 0; i < state.items.size0; ++i) {
        const BoardItem& item = state.items.At(i);
        if (item.kind == ItemKind::Laser) continue;
        DrawItem(item);
        if (item.kind == ItemKind::Flower) state.levelClear = 0;
    }
    // The lasers last, so that their beams lie over the items.
    for (std::int32_t i = 0; i < state.items.size0; ++i) {
        const BoardItem& item = state.items.At(i);
        if (item.kind == ItemKind::Laser) DrawLaser(item, state.buttonHeld);
    }
    PrintTextAt(StringConcat("PUNKTE: ", state.score), 8, 1);
    PrintCentred(StringConcat("BESTE: ", state.best), 1);
    return 0;
}

double DrawItem(const BoardItem& item) {
    // Zoom is 0.75 plus the elapsed seconds modulo 0.5, so it climbs from 0.75 toward 1.25 and
    // restarts every half second; at 1.3 s it is 0.3 + 0.75 = 1.05.
    const double zoom = FloatModulo(ElapsedMilliseconds() / 1000, 0.5) + 0.75;
    // Items are stored by their centre, and each sprite is placed 16 pixels left of and above it.
    const double left = item.x - 16;
    const double top = item.y - 16;
    if (item.kind == ItemKind::Mirror) {
        PutSpriteRotated(item.selected, left, top, item.angle);  // sprite 0, or 1 when selected
    } else if (item.kind == ItemKind::Flower) {
        PutSprite(kSpriteFlower, left, top);
    } else if (item.kind == ItemKind::Bomb) {
        PutSpriteZoomed(kSpriteBomb, left, top, zoom, zoom);
    } else if (item.kind == ItemKind::Blocker) {
        PutSprite(kSpriteBlocker, left, top);
    }
    return 0;
}

double DrawLaser(const BoardItem& laser, double buttonHeld) {
    double c = 0;
    const double points = laser.path.DimensionSize(0);
    // A path of n points gives n - 1 segments, from point k - 1 to point k. A path with 0 or 1
    // points draws no beam.
    for (double k = 1; k <= points - 1; k += 1) {
        c = IntegerModulo(c + 9, 8);  // 1, 2, ..., 7, 0, 1, ...: each segment its own colour
        const double next = IntegerModulo(c + 1, 8);
        // On the first segment c = 1 and next = 2, which gives components (0, 16, 143) while the
        // button is up and (16, 143, 255) while it is held.
        const double colour = buttonHeld == 0 ? ColourFromComponents(0, c * 16, next * 8 + 127)
                                              : ColourFromComponents(c * 16, next * 8 + 127, 255);
        const PathPoint& from = laser.path.At(TruncToInt32(k - 1));
        const PathPoint& to = laser.path.At(TruncToInt32(k));
        PutLine(from.x, from.y, to.x, to.y, colour);
    }
    // The emitter is drawn after its beam, so the sprite covers the beam's start.
    PutSpriteRotated(laser.selected == 0 ? kSpriteLaser : kSpriteLaserSelected, laser.x - 16, laser.y - 16,
                     laser.angle);
    return 0;
}

double PrintCentred(const RuntimeString& text, double y) {
    double width = 0, height = 0;
    QueryFontSize(width, height);
    // Half the text's pixel width is taken from 160; 10 characters of width 8 start at x = 120.
    PrintTextAt(text, 160 - StringLength(text) * width * 0.5, y);
    return 0;
}

double DeselectAllItems(RuntimeArray<BoardItem>& items) {
    // After this call nothing is selected, which is the state HandlePointer relies on when the
    // button is released.
    for (std::int32_t i = 0; i < items.size0; ++i) items.At(i).selected = 0;
    return 0;
}

}  // namespace corvane
