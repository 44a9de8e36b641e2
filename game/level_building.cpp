#include "game/level_building.h"

#include "core/convert.h"
#include "core/maths.h"
#include "core/number_array.h"

namespace corvane {

namespace {

// One placement: the column, then the row, overwriting what the cell held.
void PlaceInGrid(NumberArray& grid, double kind) {
    const double column = RandomInteger(grid.DimensionSize(0) - 1);
    const double row = RandomInteger(grid.DimensionSize(1) - 1);
    grid.At(TruncToInt32(column), TruncToInt32(row)) = kind;
}

}  // namespace

void PlaceLevelItems(GameState& state, double level) {
    state.items.Dimension(0);
    state.popups.Dimension(0);
    state.levelClear = 0;
    state.bombHit = 0;

    // Every item is a copy of this template; what a step leaves alone keeps its last value.
    BoardItem t;
    t.x = RandomInteger(240) + 60;  // a mirror on the bottom row
    t.y = 224;
    t.angle = 45;
    state.items.Append(t);
    t.x = RandomInteger(288) + 16;  // and one anywhere
    t.y = RandomInteger(176) + 16;
    state.items.Append(t);

    NumberArray grid;
    grid.Dimension(8, 6);
    // Later placements overwrite earlier ones, so flowers, placed last, always stay.
    const double bombs = level / 3 - 2;
    if (bombs >= 1) {
        for (double k = 1; k <= bombs; k += 1) PlaceInGrid(grid, ItemKind::Bomb);
    }
    for (double k = 1; k <= level / 1.5 + 3; k += 1) PlaceInGrid(grid, ItemKind::Blocker);
    for (double k = 1; k <= level / 5; k += 1) PlaceInGrid(grid, ItemKind::Mirror);
    for (double k = 1; k <= level * 0.5 + 1; k += 1) PlaceInGrid(grid, ItemKind::Flower);

    const double columns = grid.DimensionSize(0);
    const double rows = grid.DimensionSize(1);
    for (double c = 0; c <= columns - 1; c += 1) {
        for (double r = 0; r <= rows - 1; r += 1) {
            const double cell = grid.At(TruncToInt32(c), TruncToInt32(r));
            if (!(cell > 0)) continue;
            t.x = c / columns * 272 + 24;
            t.y = r / rows * 208 + 16;
            t.kind = cell;
            // A flower's angle is its value; the other kinds keep the template's angle.
            if (t.kind == ItemKind::Flower) t.angle = RandomInteger(2) + 1;
            state.items.Append(t);
        }
    }

    t.kind = ItemKind::Laser;
    t.x = 16;
    t.y = 224;
    t.angle = 0;  // the beam starts towards the right
    state.items.Append(t);
}

double BuildLevel(GameState& state, double level) {
    PlaceLevelItems(state, level);
    PlayLevelIntro(state, level);
    return 0;
}

}  // namespace corvane
