#include "core/grow_array.h"

#include "core/storage_failure.h"

namespace corvane {

// No user of a growable array raises a run-time error about its storage: a block that
// cannot be had is an allocation failure, which ends the program abnormally.
void GrowArrayStorageFailed() { EndOnStorageFailure("a growable array"); }

}  // namespace corvane
