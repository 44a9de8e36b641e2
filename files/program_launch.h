// Starting other programs: RunProgram starts one and can wait for its exit code;
// ShutdownAndRunProgram ends the runtime and hands over to another program.
//
// The command line is split into the program and its arguments by the Windows rules
// (platform/desktop/host/host_process.h) and the program is executed directly: no
// shell ever interprets it. A program name without "/" is searched on the PATH.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

// Answers 1.0 when the program was started, 0.0 when it could not be (exitCode then
// stays 0.0). Without `wait`, a program may keep a mark of its start in the command
// text itself (the handheld appends " &", the shell's start in the background). With `wait` set (any value but 0.0, a NaN too) it waits without a time
// limit for the program to end and stores its exit status in exitCode; without it the
// program runs on by itself and exitCode stays 0.0. `show` does not matter here: a
// started program opens its windows as it likes.
double RunProgram(RuntimeString& commandLine, double wait, double show, double& exitCode);

// Shuts the runtime down, starts the command line without looking at the outcome and
// ends the process with status 0 (no program-end record). The exit clean-up still
// writes back changed INI and line files.
[[noreturn]] void ShutdownAndRunProgram(const RuntimeString& commandLine);

}  // namespace corvane
