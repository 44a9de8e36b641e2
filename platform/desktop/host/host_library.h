// Dynamic libraries of the desktop host layer: LoadLibraryA, GetProcAddress and
// FreeLibrary over dlopen, dlsym and dlclose.
#pragma once

namespace corvane::host {

using LibraryHandle = void*;
inline constexpr LibraryHandle kNoLibrary = nullptr;

// Loads a library by the name as given ("\" counts as "/"; a name without "/" is
// searched on the system's library path), its symbols bound at once. kNoLibrary when
// it does not load or the name is empty.
LibraryHandle LoadLibrary(const char* name);
// The address of an exported symbol, matched exactly as written; null when missing.
void* GetProcAddress(LibraryHandle library, const char* name);
bool FreeLibrary(LibraryHandle library);

}  // namespace corvane::host
