/*
 * Binds functions that a program declares from outside libraries. BindExternalFunction lower-cases
 * the library name, looks it up in the process-wide cache by exact bytes, loads the library on a
 * miss and caches only successful loads, then asks the library for the function's address.
 * ReleaseLibraryCache frees every cached handle and empties both arrays together.
 */
#include "platform/desktop/library_binding.h"

#include <cstring>

#include "core/runtime_error.h"
#include "core/runtime_state.h"

namespace corvane {

namespace {

// Only ASCII A-Z change; every other byte, including those above 127, stays as it is.
void LowerCaseInPlace(RuntimeString& text) {
    const auto n = static_cast<std::int32_t>(text.Length());
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t c = text.CharAt(i);
        if (c >= 'A' && c <= 'Z') text.SetCharAt(i, static_cast<std::uint8_t>(c + 0x20));
    }
}

// A linear search that is case-sensitive: a match needs equal length and equal bytes, so callers
// pass the already lower-cased name. An empty cache answers -1.
std::int32_t FindLibrary(const LibraryCache& cache, const RuntimeString& name) {
    for (std::int32_t i = 0; i < cache.names.count; ++i) {
        const RuntimeString& cached = cache.names[i];
        if (cached.Length() == name.Length() && std::memcmp(cached.CStr(), name.CStr(), name.Length()) == 0) return i;
    }
    return -1;
}

}  // namespace

LibraryCache& GlobalLibraryCache() {
    static LibraryCache cache;
    return cache;
}

void BindExternalFunction(RuntimeString& libraryName, const RuntimeString& functionName, ExternalFunction* out) {
    *out = nullptr;
    // Copied before lowering so that the first load attempt can use the caller's own spelling.
    const RuntimeString asGiven(libraryName);
    LowerCaseInPlace(libraryName);

    LibraryCache& cache = GlobalLibraryCache();
    host::LibraryHandle library = host::kNoLibrary;
    const std::int32_t found = FindLibrary(cache, libraryName);
    if (found >= 0) {
        library = cache.handles[found];
    } else {
        library = host::LoadLibrary(asGiven.CStr());
        // The second attempt runs only when lowering changed the name; for an all-lower-case name
        // one failed load is enough.
        if (library == host::kNoLibrary && std::strcmp(asGiven.CStr(), libraryName.CStr()) != 0)
            library = host::LoadLibrary(libraryName.CStr());
        if (library == host::kNoLibrary) {
            if (runtime.debugRun != 0) {
                RuntimeString message("Failed to load: ");
                message += libraryName;
                DebugOutput(message);
            }
            return;
        }
        // Both arrays grow together, so index i of names belongs to index i of handles, which
        // FindLibrary's result relies on.
        cache.handles.Append(library);
        cache.names.Append(libraryName);
    }
    // A cached library skips loading entirely; only the function lookup runs again.
    void* address = host::GetProcAddress(library, functionName.CStr());
    // The platform's loader answers plain addresses; function and object pointers share
    // one representation here.
    *out = reinterpret_cast<ExternalFunction>(address);
}

void ReleaseLibraryCache() {
    LibraryCache& cache = GlobalLibraryCache();
    for (std::int32_t i = 0; i < cache.handles.count; ++i) host::FreeLibrary(cache.handles[i]);
    cache.handles.Clear();
    cache.names.Clear();
}

}  // namespace corvane
