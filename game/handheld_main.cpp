// The handheld program's entry: every argument, its own path first, each followed
// by a blank, is the command line; the console's screen is always full.
#include <string>

#include "game/game_main.h"
#include "game/project_settings.h"
#include "program/runtime_start.h"

#ifndef GLINTMAZE_DEBUG_RUN
#define GLINTMAZE_DEBUG_RUN 0
#endif

namespace {

// The game's project settings on a screen that is always full; a debug build of the
// game marks a debug run.
const corvane::ProjectSettings kProjectSettings = [] {
    corvane::ProjectSettings settings = corvane::kGameProjectSettings;
    settings.fullScreenMode = 1;
    settings.debugRun = GLINTMAZE_DEBUG_RUN;
    return settings;
}();

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        commandLine += argv[i];
        commandLine += ' ';
    }
    corvane::ProgramEntry(commandLine.c_str(), 1, kProjectSettings, corvane::RunGameMainProgram);
}
