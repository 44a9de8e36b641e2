// The handheld program's end: its steps of the shutdown, then the files saved and
// flushed to the memory card, and the console's menu program takes over.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/program_steps.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/files/file_flush.h"
#include "platform/handheld/program/program_folder.h"
#include "platform/handheld/sound/sound_device.h"
#include "platform/program_life.h"
#include "program/program_end.h"

namespace corvane {

namespace {

bool endingProgram = false;

bool StartMenu(const char* path, const char* argumentZero) { return console::ExecProgram(path, argumentZero) != -1; }

[[noreturn]] void EndHandheldProgram() {
    // Registered at exit as well: the exit that follows a failed menu start must
    // not run the end again.
    if (endingProgram) std::exit(0);
    endingProgram = true;
    ShutdownRuntime();
    // Diagnostics, and with them the end record, go to standard output.
    if (runtime.debugRun != 0) WriteEndRecord();
    // Starting the menu replaces the process: nothing the exit handlers would
    // save may be left for them.
    SaveAndCloseFiles();
    std::fflush(nullptr);
    EnterProgramFolder();
    console::RunShell("sync");
    std::fflush(nullptr);
    if (!StartMenu("gp2xmenu.pge", "gp2xmenu.gpe") && !StartMenu("gp2xmenu.pgu", "gp2xmenu.gpu") &&
        !StartMenu("gp2xmenu", "gp2xmenu")) {
        const bool ok = chdir("/usr/gp2x") == 0;
        std::printf("chdir(\"%s\") = %d\n", "/usr/gp2x", ok ? 1 : 0);
        StartMenu("gp2xmenu", "gp2xmenu");
    }
    std::printf("exit\n");
    std::fflush(stdout);
    std::exit(0);
}

// Installed before main: a failing command ends the program this way from the start.
const bool kHandheldProgramEndInstalled = (InstallProgramEnd(&EndHandheldProgram), true);

}  // namespace

bool ProgramEndStarted() { return endingProgram; }

// Diagnostics go to standard output on the console.
void AppendErrorLog(const char* line) {
    std::printf("%s\n", line != nullptr ? line : "NULL");
    std::fflush(stdout);
}

void NotifyDebuggerBreakpoint(std::int32_t) {}

void DebugOutput(const RuntimeString& text) {
    if (runtime.debugRun != 0) {
        RuntimeString line(text);
        line += "\n";
        WriteStringToStdout(line.CStr());
    } else {
        std::puts(text.CStr());
    }
    std::fflush(stdout);
}

}  // namespace corvane

namespace corvane::platform {

void BeginShutdown() {
    std::printf("shutdown\n");
    std::fflush(stdout);
    StopMusic();
}

void CloseMainWindow() {}

}  // namespace corvane::platform
