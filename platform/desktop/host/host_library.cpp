#include "platform/desktop/host/host_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/host_file.h"

namespace corvane::host {

LibraryHandle LoadLibrary(const char* name) {
    // dlopen of a null or empty name would hand out the program itself.
    if (name == nullptr || *name == '\0') return kNoLibrary;
    return ::dlopen(NativeFileName(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(LibraryHandle library, const char* name) {
    if (library == kNoLibrary || name == nullptr) return nullptr;
    return ::dlsym(library, name);
}

bool FreeLibrary(LibraryHandle library) { return library != kNoLibrary && ::dlclose(library) == 0; }

}  // namespace corvane::host
