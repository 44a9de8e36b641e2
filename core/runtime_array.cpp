/*
 * Ends the program through RaiseRuntimeError with the bad-array-operation code.
 */
#include "core/runtime_array.h"

#include "core/runtime_error.h"

namespace corvane {

void RaiseArrayOperationError() { RaiseRuntimeError(RuntimeError::BadArrayOperation); }

}  // namespace corvane
