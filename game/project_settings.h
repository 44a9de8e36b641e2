// The game's project settings: 320 x 240 at 60 frames per second, windowed, no
// multisampling, no debug run. Each program's main hands `ProgramEntry` its settings
// made from them (the handheld's screen is always full; a debug build marks a debug
// run), and so do the tests that start the game as a program does.
#pragma once

#include "program/runtime_start.h"

namespace corvane {

inline constexpr ProjectSettings kGameProjectSettings{
    .screenWidth = 320,
    .screenHeight = 240,
    .fullScreenMode = 0,
    .multisampleSamples = 0,
    .frameRate = 60,
    .debugRun = 0,
    .exclusiveMouse = 1,
    .title = "Glintmaze",
};

}  // namespace corvane
