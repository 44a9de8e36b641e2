// Starting programs on the console: through its shell, or by replacing this
// process at the end.
#include "files/program_launch.h"

#include <cstdio>
#include <string>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/files/file_flush.h"
#include "program/program_end.h"

namespace corvane {

double RunProgram(RuntimeString& commandLine, double wait, double /*show*/, double& exitCode) {
    OpenGLHalcyon* r = runtime.renderer;
    const bool wasFullScreen = r != nullptr && r->fullScreen != 0;
    if (r) r->SetWindowedMode();
    // Without waiting the shell starts the program in the background; the ending is
    // the caller's to see too.
    if (wait == 0.0) commandLine += " &";
    exitCode = static_cast<double>(console::RunShell(commandLine.CStr()));
    if (r && wasFullScreen) r->SetFullScreenMode();
    return 1.0;
}

void ShutdownAndRunProgram(const RuntimeString& commandLine) {
    ShutdownRuntime();
    SaveAndCloseFiles();
    std::fflush(nullptr);
    console::RunShell("sync");
    const std::string path = commandLine.CStr();
    console::ExecProgram(path.c_str(), path.c_str());
    std::printf("failed to call: %s\n", path.c_str());
    QuitProgram();
}

}  // namespace corvane
