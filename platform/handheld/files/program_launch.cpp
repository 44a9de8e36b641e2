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

namespace corvane {

double RunProgram(const RuntimeString& commandLine, double wait, double /*show*/, double& exitCode) {
    OpenGLHalcyon* r = runtime.renderer;
    const bool wasFullScreen = r != nullptr && r->fullScreen != 0;
    if (r) r->SetWindowedMode();
    std::string command = commandLine.CStr();
    // Without waiting the shell starts the program in the background.
    if (wait == 0.0) command += " &";
    exitCode = static_cast<double>(console::RunShell(command.c_str()));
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
