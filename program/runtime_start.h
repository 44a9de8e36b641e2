// The program entry and the runtime's start-up.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

// The project settings a program starts with; its main hands them to ProgramEntry.
struct ProjectSettings {
    std::int32_t screenWidth;
    std::int32_t screenHeight;
    std::int32_t fullScreenMode;
    std::int32_t multisampleSamples;
    std::int32_t frameRate;
    std::int32_t debugRun;
    std::int32_t exclusiveMouse;
    const char* title;
};

// The program's main program, run once start-up is done; it does not return.
using MainProgram = void (*)();

// The program's life from start to EndProgram, with the project settings and the main
// program its main hands it; does not return.
[[noreturn]] std::int32_t ProgramEntry(const char* commandLineText, std::int32_t showFlag,
                                       const ProjectSettings& settings, MainProgram mainProgram);
// Creates and starts the runtime: renderer and window first, then every global
// object in its fixed order; shows "Loading..." for one frame. Always answers 0.
std::int32_t InitRuntime(const char* commandLine, std::int32_t showFlag, const char* title);
RuntimeString GetCommandLineText();
// The main window (a desktop window id; 0 where the program has none).
std::uint32_t GetMainWindow();
// Binds standard input and output to a console; on this platform the program's own
// terminal already is one, so nothing needs to change.
void OpenDebugConsole();

// Cuts a program path at its last '/' or '\' (searched from index length down to 1);
// the whole text when there is none.
RuntimeString ProgramFolderOf(const RuntimeString& programPath);

}  // namespace corvane
