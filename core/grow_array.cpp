#include "core/grow_array.h"

#include "core/runtime_error.h"

namespace corvane {

// Reported like the language's own arrays: no storage is error 7, and the program ends.
void GrowArrayStorageFailed() { RaiseRuntimeError(RuntimeError::BadArgument); }

}  // namespace corvane
