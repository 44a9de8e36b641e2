// Processes of the desktop host layer: what CreateProcessA, WaitForSingleObject and
// GetExitCodeProcess did for the runtime. A command line is split into arguments by
// the Windows rules and the program is executed directly: no shell ever sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::host {

using ProcessId = int;

// Splits a command line as a Windows program's start-up code does. The program name
// ends at the first blank or tab outside double quotes, quotes removed, backslashes
// literal. In the arguments after it: 2n backslashes before a double quote give n
// backslashes and the quote opens or closes a quoted part; 2n + 1 give n backslashes
// and a literal quote; "" inside a quoted part gives a literal quote; backslashes
// before anything else are literal.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The executable file `name` would start as: itself when it holds a "/", else the
// first match on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// Starts argv[0] (searched on PATH when it holds no "/") with the parent's environment
// and current directory. Only standard input, output and error are inherited. False
// when the program could not be started.
bool StartProcess(const std::vector<std::string>& argv, ProcessId* pid);
// Waits without a time limit until the process has ended: its exit status, or
// 128 + the signal number when a signal ended it.
std::uint32_t WaitForProcess(ProcessId pid);
// The caller will not wait: the process is reaped once it has ended, so it never
// lingers as a zombie.
void DetachProcess(ProcessId pid);

// Runs a program to its end, collecting its standard output. False when it could not
// be started.
bool RunAndCapture(const std::vector<std::string>& argv, std::string& output, std::uint32_t* exitStatus);

}  // namespace corvane::host
