// Prints the items of levels 1 to 12 as the game builds them from one seed, for
// the test that compares what the desktop and the handheld program build. Built
// once per program, each with its own runtime.
#include <cstdio>
#include <cstdlib>

#include "core/isaac.h"
#include "game/game_records.h"
#include "game/level_building.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    corvane::IsaacSeed(seed);
    corvane::GameState state;
    for (int level = 1; level <= 12; ++level) {
        corvane::PlaceLevelItems(state, level);
        std::printf("level %d\n", level);
        for (std::int32_t i = 0; i < state.items.size0; ++i) {
            const corvane::BoardItem& item = state.items.At(i);
            std::printf("%.17g %.17g %.17g %.17g\n", item.kind, item.x, item.y, item.angle);
        }
    }
    std::fflush(stdout);
    std::_Exit(0);
}
