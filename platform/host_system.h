// System services that shared code needs from the program it runs in; each
// program's platform layer provides them.
#pragma once

#include <string>

namespace corvane::host {

// The folder for temporary files, with a trailing '/'.
std::string TempPath();

}  // namespace corvane::host
