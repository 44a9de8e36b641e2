// Construction and exit clean-up of the file and library commands' globals.
#pragma once

namespace corvane {

// true: construct (before the program's entry); false: clean up (at process exit).
void ConstructOrDestroyRuntimeGlobals(bool construct);

}  // namespace corvane
