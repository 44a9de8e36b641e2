// The desktop program's entry: keeps the command line the way Windows hands it to a
// program (its arguments after the program's own name, one text) and runs the game.
#include <string>

#include "game/game_main.h"
#include "game/project_settings.h"
#include "program/runtime_start.h"

#ifndef GLINTMAZE_DEBUG_RUN
#define GLINTMAZE_DEBUG_RUN 0
#endif

namespace {

// The game's project settings; a debug build of the game marks a debug run.
const corvane::ProjectSettings kProjectSettings = [] {
    corvane::ProjectSettings settings = corvane::kGameProjectSettings;
    settings.debugRun = GLINTMAZE_DEBUG_RUN;
    return settings;
}();

// Quotes an argument that Windows-style splitting would otherwise cut.
std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') out.append(backslashes * 2 + 1, '\\');
        else out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += QuoteArgument(argv[i]);
    }
    corvane::ProgramEntry(commandLine.c_str(), 1, kProjectSettings, corvane::RunGameMainProgram);
}
