/*
 * ProgramEntry copies the project settings into the shared runtime state, starts the runtime,
 * clears the error record, runs the main program and ends through EndProgram, never returning.
 * ProgramFolderOf cuts a path at its last separator.
 */
#include "core/runtime_start.h"

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"

namespace corvane {

RuntimeState runtime;

RuntimeString ProgramFolderOf(const RuntimeString& programPath) {
    RuntimeString folder(programPath);
    // Index 0 is never checked, and with no separator the path comes back whole; "games/run.exe"
    // becomes "games".
    for (std::int32_t i = static_cast<std::int32_t>(folder.Length()); i >= 1; --i) {
        const int c = folder.CharAt(i);
        if (c == '/' || c == '\\') {
            folder.TruncateAt(i);
            break;
        }
    }
    return folder;
}

std::int32_t ProgramEntry(const char* commandLineText, std::int32_t showFlag) {
    runtime.commandLine = commandLineText;
    const ProjectSettings& p = kProjectSettings;
    runtime.screenWidth = p.screenWidth;
    runtime.screenHeight = p.screenHeight;
    runtime.fullScreenMode = p.fullScreenMode;
    runtime.multisampleSamples = p.multisampleSamples;
    runtime.frameRate = p.frameRate;
    runtime.debugRun = p.debugRun;
    runtime.exclusiveMouse = p.exclusiveMouse;

    runtime.commandLine.Reserve(256);
    InitRuntime(runtime.commandLine.CStr(), showFlag, p.title);

    // Cleared after InitRuntime, so start-up leaves no error record for the main program.
    runtime.errorLine = 0;
    runtime.errorCode = 0;
    runtime.currentLine = 0;
    RunGameMainProgram();
    EndProgram();
}

RuntimeString GetCommandLineText() { return RuntimeString(runtime.commandLine); }

}  // namespace corvane
