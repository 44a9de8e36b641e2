// The program entry and the runtime's start-up, one sequence for both programs; the
// steps in which they differ are the platform's (platform/program_life.h).
#include "program/runtime_start.h"

#include <cstdio>

#include "core/frame_end.h"
#include "core/isaac.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx2d/renderer_lifetime.h"
#include "gfx3d/engine_lifetime.h"
#include "net/session_lifetime.h"
#include "platform/program_life.h"

namespace corvane {

// The folder is the text before the separator: in "games\maze\run.exe" the last '\' is at index
// 10, and TruncateAt(10) leaves "games\maze". Index 0 is never examined, so "/run" comes back
// whole.
RuntimeString ProgramFolderOf(const RuntimeString& programPath) {
    RuntimeString folder(programPath);
    for (std::int32_t i = static_cast<std::int32_t>(folder.Length()); i >= 1; --i) {
        const int c = folder.CharAt(i);
        if (c == '/' || c == '\\') {
            folder.TruncateAt(i);
            break;
        }
    }
    return folder;
}

// The settings go into the shared runtime state before InitRuntime starts anything. EndProgram
// follows the main program, so if that program ever returns, the process still ends without
// reaching a return statement.
std::int32_t ProgramEntry(const char* commandLineText, std::int32_t showFlag, const ProjectSettings& settings,
                          MainProgram mainProgram) {
    runtime.commandLine = commandLineText;
    runtime.screenWidth = settings.screenWidth;
    runtime.screenHeight = settings.screenHeight;
    runtime.fullScreenMode = settings.fullScreenMode;
    runtime.multisampleSamples = settings.multisampleSamples;
    runtime.frameRate = settings.frameRate;
    runtime.debugRun = settings.debugRun;
    runtime.exclusiveMouse = settings.exclusiveMouse;

    runtime.commandLine.Reserve(256);
    InitRuntime(runtime.commandLine.CStr(), showFlag, settings.title);

    runtime.errorLine = 0;
    runtime.errorCode = 0;
    runtime.currentLine = 0;
    mainProgram();
    EndProgram();
}

std::int32_t InitRuntime(const char* /*commandLine*/, std::int32_t showFlag, const char* title) {
    runtime.running = 1;
    platform::PrepareStartUp();
    // If the platform refuses the display, start-up stops here with the same 0, leaving running
    // set and no devices, network or engine started.
    if (!platform::AcceptDisplay(CreateRendererAndDisplay(), title)) return 0;
    runtime.title = title;

    platform::CreateDevices();
    StartNetwork();
    Start3DEngine();

    IsaacSeed(platform::StartUpSeed());

    ApplyStartUpWindowMode();
    platform::OpenDevices();
    runtime.currentFont = 0;

    const RuntimeString folder = platform::EnterProgramFolder();
    OpenResourceContainers(folder);

    // Set before the loading frame, so the frame end that EndFrame runs reads both frame times as
    // now.
    runtime.frameTime = runtime.previousFrameTime = runtime.timerBase = FrameClockNow();
    ShowLoadingText();
    EndFrame();

    runtime.paused = 0;
    // ElapsedMilliseconds counts from here, after the "Loading..." frame.
    runtime.frameTime = runtime.previousFrameTime = runtime.timerBase = FrameClockNow();
    platform::FinishStartUp(showFlag);

    std::puts("Init OK");
    std::fflush(stdout);
    return 0;
}

RuntimeString GetCommandLineText() { return RuntimeString(runtime.commandLine); }

// Zero where the program has no window.
std::uint32_t GetMainWindow() { return runtime.mainWindow; }

void OpenDebugConsole() {}

}  // namespace corvane
