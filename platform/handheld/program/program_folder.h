// The handheld program's life: its folder, found through the process's own link.
#pragma once

#include <string>

namespace corvane {

// Finds the program's folder (from "/proc/<pid>/exe", else the "_" variable, else
// "./"), prints the traces, makes it the current directory and answers it.
std::string EnterProgramFolder();

// Sets the running flag from a number (the console reads it nowhere).
void SetRunningFlag(double flag);
// Spins on ElapsedMilliseconds until `ms` have passed.
void BusyWaitMilliseconds(double ms);
// Whether EndProgram has begun; the exit handler then leaves it alone.
bool ProgramEndStarted();
// Prints the string with "%s".
void WriteStringToStdout(const char* text);

}  // namespace corvane
