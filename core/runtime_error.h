// Run-time errors and the program end.
//
// The language has no exceptions: a command that cannot go on records a
// RuntimeError code with the current source line and ends the program through
// EndProgram, and the process exits with status 0. Storage that cannot be had is
// no run-time error: it ends the program abnormally (core/storage_failure.h); a
// start-up that finds no display ends with status 1 (the platform's AcceptDisplay).
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

// The run-time error codes.
namespace RuntimeError {
inline constexpr double NormalEnd = 0;      // end statement, Escape, Alt+F4, window closed
inline constexpr double FileAccess = 3;     // a file cannot be read, written, found or opened
inline constexpr double BadArgument = 7;    // bad channel, line index above 255, no storage for an array
inline constexpr double BadArrayOperation = 8;
inline constexpr double IndexOutOfRange = 9;
inline constexpr double NoMoreData = 20;    // inline data exhausted
}  // namespace RuntimeError

// errorCode := code; errorLine := currentLine. Answers the code.
double SetRuntimeError(double code);
// The statement being run, reported by compiled programs.
void SetSourcePosition(double positionNumber, double line);
// The end statement: SetRuntimeError(0), then EndProgram.
[[noreturn]] void QuitProgram();
// Takes the program end the program installed (core/program_steps.h): the programs
// shut the runtime down, write the end record in a debug run and exit with 0.
[[noreturn]] void EndProgram();
// Records `code` and ends the program: what every failing command does.
[[noreturn]] void RaiseRuntimeError(double code);
// Breakpoint notice and debug text for an attached debugger.
void NotifyDebuggerBreakpoint(std::int32_t line);
void DebugOutput(const RuntimeString& text);

// Appends one line (CR LF added) to "ErrorLog.txt" in the temporary folder; each line
// is its own open, tried 5 times 100 ms apart, and dropped silently when all fail.
// A null line is written as "NULL".
void AppendErrorLog(const char* line);

}  // namespace corvane
