/*
 * Starts other programs from a command line. RunProgram either waits for the child's exit code or
 * detaches the child. ShutdownAndRunProgram shuts the runtime down first, starts the child without
 * checking the result, and ends this process with code 0.
 */
#include "files/program_launch.h"

#include <cstdio>
#include <cstdlib>

#include "core/runtime_error.h"
#include "platform/desktop/host/host_process.h"
#include "program/program_end.h"

namespace corvane {

// Returns 1 once the process has started and 0 when it could not start, with exitCode left at 0;
// the show argument is ignored.
double RunProgram(RuntimeString& commandLine, double wait, double /*show*/, double& exitCode) {
    exitCode = 0.0;
    host::ProcessId pid = -1;
    if (!host::StartProcess(host::SplitCommandLine(commandLine.CStr()), &pid)) return 0.0;
    if (wait != 0.0)
        exitCode = static_cast<double>(host::WaitForProcess(pid));
    else
        host::DetachProcess(pid);
    return 1.0;
}

void ShutdownAndRunProgram(const RuntimeString& commandLine) {
    ShutdownRuntime();
    host::ProcessId pid = -1;
    host::StartProcess(host::SplitCommandLine(commandLine.CStr()), &pid);
    std::fflush(nullptr);
    std::exit(0);
}

}  // namespace corvane
