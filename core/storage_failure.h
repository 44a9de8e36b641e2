// Storage that the runtime cannot go on without and cannot have.
#pragma once

namespace corvane {

// Ends the program abnormally, as an allocation failure that nobody catches ends it:
// a message naming `what` on standard error, then an abnormal end (SIGABRT). Not
// through EndProgram: no shutdown, no end record, and never the status of a normal
// end.
[[noreturn]] void EndOnStorageFailure(const char* what);

}  // namespace corvane
