// Binding of functions that a program declares from outside dynamic libraries. Each
// library is loaded once and kept for the rest of the run; the process exit releases
// them all.
#pragma once

#include "core/grow_array.h"
#include "core/runtime_string.h"
#include "platform/desktop/host/host_library.h"

namespace corvane {

using ExternalFunction = void (*)();

// Two parallel arrays: the lower-cased name a library was loaded under and its handle.
// Only successful loads enter; nothing leaves before the process exit.
struct LibraryCache {
    GrowArray<RuntimeString> names;            // initial capacity 512, growth step 128
    GrowArray<host::LibraryHandle> handles;
};

// The runtime's cache, created by the runtime globals before the program's entry.
LibraryCache& GlobalLibraryCache();

// out := the address of `functionName` (as written) in the library, or null when the
// library does not load or does not export it. `libraryName` is lower-cased in place
// and the cache is keyed by that spelling; a library not yet cached is loaded under
// the caller's own spelling first (file names are case-sensitive here), then under
// the lower-cased one. A failed load is not cached and, in a debug run, reported to an
// attached debugger.
void BindExternalFunction(RuntimeString& libraryName, const RuntimeString& functionName, ExternalFunction* out);

// Process exit: releases every cached library in cache order and empties the cache.
void ReleaseLibraryCache();

}  // namespace corvane
