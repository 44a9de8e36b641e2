// Finding files on the console's case-sensitive file system under names written
// for one that ignores case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace corvane {

// Room every caller gives the found path; names of this length or longer are refused.
inline constexpr std::size_t kNoCasePathSize = 1024;

// An existing regular file opened for reading ("rb"); null for anything else. A
// folder, a device or a named pipe does not open, and the open never waits for a
// pipe's writer. `size` (optional) receives the file's size at the open.
std::FILE* OpenRegularFileForReading(const char* path, std::int64_t* size = nullptr);

// 1 with the path to open in `out` (at most `outCapacity` bytes with its zero):
// the name itself when it opens for reading, else the first entry of its folder
// whose name equals the last component ignoring case. 0 when nothing is found, or
// when the entry found is no regular file.
int GetNoCaseName4Input(const char* name, char* out, std::size_t outCapacity);

// 1 when `path` names a directory (stat succeeds and the file type bits, mode &
// 0xF000, are 0x4000), else 0. No command calls it.
std::int32_t IsDirectory(const char* path);

// Creates a file for writing (mode "wb" or "w+b"): an existing file whose name
// differs only in case is reused, else the name is opened, with one retry.
std::FILE* OpenForWritingNoCase(const char* name, const char* mode);

}  // namespace corvane
