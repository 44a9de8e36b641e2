// The shutdown and the end record: the parts of the program end that both programs
// take alike (each platform's program end calls them).
#pragma once

namespace corvane {

// Releases every runtime object in the fixed order; safe after a partial start-up.
void ShutdownRuntime();
// The end record of a debug run: "-End On Line", then the error code, the error line
// minus 1 (a compiled program counts lines from 1), the current line and the position
// number, each a line of its own through AppendErrorLog.
void WriteEndRecord();

}  // namespace corvane
