#include "core/frame_end.h"
#include "core/maths.h"
#include "core/string_operators.h"
#include "game/board_drawing.h"
#include "game/game_colour.h"
#include "game/level_building.h"
#include "gfx2d/commands_2d.h"

namespace corvane {

void PlayLevelIntro(GameState& state, double level) {
    // A lawn: green ground with 501 blades of grass, kept as the background that
    // every frame end draws first.
    PutFilledRect(0, 0, 320, 240, 0x008000);
    for (double k = 0; k <= 500; k += 1) {
        const double green = RandomInteger(32) + 130;
        const double y = RandomInteger(240);
        const double x = RandomInteger(320);
        PutFilledRect(x, y, 3, 16, ColourFromComponents(0, green, 0));
    }
    UseScreenAsBackground();

    // The board under black scan lines, while the level's name scrolls up and out.
    const RuntimeString title = StringConcat("STUFE ", level);
    for (double ty = 240; ty >= -16; ty -= 2) {
        DrawBoard(state);
        for (double ly = 0; ly <= 240; ly += 4) PutFilledRect(0, ly, 320, 1, 0);
        PrintCentred(title, ty);
        EndFrame();
    }
}

}  // namespace corvane
