// The handheld program's entry: every argument, its own path first, each followed
// by a blank, is the command line; the console's screen is always full.
#include <string>

#include "core/runtime_start.h"

#ifndef GLINTMAZE_DEBUG_RUN
#define GLINTMAZE_DEBUG_RUN 0
#endif

const corvane::ProjectSettings corvane::kProjectSettings{
    .screenWidth = 320,
    .screenHeight = 240,
    .fullScreenMode = 1,
    .multisampleSamples = 0,
    .frameRate = 60,
    .debugRun = GLINTMAZE_DEBUG_RUN,
    .exclusiveMouse = 1,
    .title = "Glintmaze",
};

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        commandLine += argv[i];
        commandLine += ' ';
    }
    corvane::ProgramEntry(commandLine.c_str(), 1);
}
