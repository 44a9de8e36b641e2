// The project settings a benchmark program starts the runtime with: the game's own.
#include "core/runtime_start.h"

const corvane::ProjectSettings corvane::kProjectSettings{
    .screenWidth = 320,
    .screenHeight = 240,
    .fullScreenMode = 0,
    .multisampleSamples = 0,
    .frameRate = 60,
    .debugRun = 0,
    .exclusiveMouse = 1,
    .title = "Glintmaze",
};
