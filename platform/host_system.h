// System services that shared code needs from the program it runs in; each
// program's platform layer provides them.
#pragma once

#include <string>

namespace corvane::host {

// The folder for temporary files, with a trailing '/'.
std::string TempPath();

// Makes what was written to files durable where the program asks for it: the
// handheld runs the system's "sync" (after closing a file channel and after saving a
// changed INI file before another is opened); the desktop leaves it to the system.
void FlushFileSystem();

}  // namespace corvane::host
