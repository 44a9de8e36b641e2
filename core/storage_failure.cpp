/*
 * Prints which storage failed to standard error, then aborts with no shutdown.
 */
#include "core/storage_failure.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

void EndOnStorageFailure(const char* what) {
    std::fprintf(stderr, "Corvane: out of memory for %s\n", what);
    // Flushed first, because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

}  // namespace corvane
