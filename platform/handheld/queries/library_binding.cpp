// External libraries on the console: the table stays empty, since nothing on the
// console opens a library, so every bind leaves the function null.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/runtime_state.h"
#include "platform/handheld/queries/platform_queries.h"

namespace corvane {

namespace {

// names[i] and handles[i] describe one library, so the two vectors must grow and shrink together.
// The lookup skips an entry whose handle is null. The destructor closes every handle when the
// static table is destroyed at exit.
struct LibraryTable {
    std::vector<RuntimeString> names;
    std::vector<void*> handles;
    ~LibraryTable() { UnloadExternalLibraries(); }
};

// The table is a function-local static, so it is built on first use rather than during static
// initialisation.
LibraryTable& Libraries() {
    static LibraryTable table;
    return table;
}

}  // namespace

// out is nulled first, so a miss always leaves it null. The caller's name is lower-cased in place
// before matching, so "LIB.SO" and "lib.so" find the same entry.
void BindExternalFunction(RuntimeString& libraryName, const RuntimeString& functionName, ExternalFunction* out) {
    if (out) *out = nullptr;
    const auto n = static_cast<std::int32_t>(libraryName.Length());
    for (std::int32_t i = 0; i < n; ++i) {
        const int c = libraryName.CharAt(i);
        if (c >= 'A' && c <= 'Z') libraryName.SetCharAt(i, static_cast<std::uint8_t>(c + 0x20));
    }
    LibraryTable& table = Libraries();
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        if (table.names[i].Length() != libraryName.Length() ||
            std::strcmp(table.names[i].CStr(), libraryName.CStr()) != 0 || table.handles[i] == nullptr)
            continue;
        // dlsym gives null for a symbol the library lacks, so out can still be null after a name
        // matches.
        if (out) *out = reinterpret_cast<ExternalFunction>(dlsym(table.handles[i], functionName.CStr()));
        return;
    }
    // Misses are reported only in a debug run, and the message has no newline.
    if (runtime.debugRun != 0) {
        std::printf("Failed to load: %s", libraryName.CStr());
        std::fflush(stdout);
    }
}

// Handles are closed before both vectors are emptied, so a later bind finds no entry.
void UnloadExternalLibraries() {
    LibraryTable& table = Libraries();
    for (void* h : table.handles)
        if (h != nullptr) dlclose(h);
    table.handles.clear();
    while (!table.names.empty()) table.names.pop_back();
}

}  // namespace corvane
