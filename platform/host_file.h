// Files as the runtime's shared code reaches them: the few Windows file calls the
// runtime was written against (CreateFileA, ReadFile, WriteFile, SetFilePointer,
// GetFileSize, CloseHandle, DeleteFileA). Each program's platform layer provides
// them (the desktop over POSIX descriptors).
//
// Names may use "\" as well as "/". Windows names ignore letter case, so when a
// file does not open for reading under its own name, its last path component is
// looked up case-insensitively in its folder.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::host {

// An open file. 0 means no file, so a handle is the descriptor + 1 (descriptor 0
// can be a real file when standard input is closed).
using FileHandle = std::uint32_t;
inline constexpr FileHandle kNoFile = 0;

enum class FileOrigin { Begin, Current, End };

// The name with every "\" turned into "/".
std::string NativeFileName(const char* name);

// An existing file, for reading (OPEN_EXISTING). Only a regular file opens: a folder,
// a device or a named pipe does not, and the open never waits for a pipe's writer.
// `size` (optional) receives the size at the open, as FileSize would answer it then.
FileHandle OpenFileForReading(const char* name, std::int64_t* size = nullptr);
// A file for reading and writing, created new or emptied (CREATE_ALWAYS).
FileHandle CreateFileAlways(const char* name);
// A file for writing, opened or created, keeping its contents (OPEN_ALWAYS).
FileHandle OpenFileAlways(const char* name);
// A new private file (mode 0600) for reading and writing; fails when the name
// exists in any form, a symbolic link included, so nobody can point it elsewhere.
FileHandle CreateFileExclusive(const char* name);

// Reads up to `count` bytes; fewer arrive only at the end of the file. `*got`
// (optional) receives the number read, also on failure.
bool ReadFile(FileHandle file, void* dst, std::uint32_t count, std::uint32_t* got);
// Writes all `count` bytes or fails; `*written` (optional) receives the number written.
bool WriteFile(FileHandle file, const void* src, std::uint32_t count, std::uint32_t* written);
// Moves the file pointer; answers the new position from the start, or -1 (pointer
// unchanged) for a bad handle or a position before the start.
std::int64_t SeekFile(FileHandle file, std::int64_t offset, FileOrigin origin);
// Size in bytes, or -1 for a bad handle.
std::int64_t FileSize(FileHandle file);
bool CloseFile(FileHandle file);
// Deletes a file (never a folder).
bool DeleteFile(const char* name);

// Where a file written under `name` goes ("\" counts as "/"). The handheld reuses
// an existing file whose name differs only in letter case (found by its
// case-insensitive lookup), so that a save keeps one file; the desktop writes the
// name as given. `otherCase` (optional) tells whether such a file was taken.
// `afterRemoval`: the writer removes the file of that very name before it looks the
// name up (the picture, object, copy and download writers do), so the handheld's
// lookup runs as it runs then: that file is not found, and the lookup prints what it
// prints for a name it cannot open.
std::string WriteTargetName(const char* name, bool* otherCase, bool afterRemoval = false);
// Whether a write that removes a file and makes it anew takes a file that nobody may
// write: the desktop's delete refuses such a file, as Windows does; the handheld's
// remove takes any file of a folder it may change.
bool RemovesReadOnlyFiles();
// What a write that creates a file under a name no file of another case has says on
// the program's diagnostics output: how its creation went (the handheld prints "ok,
// write mode - simply fopen now (%d)\n" with 1 or 0), and a creation that failed
// again on its second try (the handheld prints "can't write to file: %s\n"). The
// desktop says nothing.
void ReportNewFileCreation(bool created);
void ReportFileNotWritable(const char* name);

// The file channels' own rules (files/file_channels.h), where the programs differ:
// the 32 bits an integer field is written from (the desktop truncates toward zero
// modulo 2^32; the handheld converts to an unsigned integer, below 0 and NaN giving
// 0, 2^32 and above all ones), and the byte counts for which a read answers the empty
// string without looking at the channel (the desktop's 0 or less, the handheld's
// below 1; NaN on both).
std::uint32_t ChannelFieldBits(double value);
bool ChannelCountReadsNothing(double count);

}  // namespace corvane::host
