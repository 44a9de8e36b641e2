// Packed resource containers and the path resolution every file loader applies.
//
// A container is one file holding LZO1X-packed members and, at its end, the marker
// "sbX" and the offset of its directory. A name that opens as an ordinary file is
// used as it is; otherwise its last path component is looked up (ignoring case) in
// the container, and a member that is found is unpacked into a temporary file that
// lives until the next lookup through the same container.
//
// Container file layout (little-endian):
//   file size - 7: "sbX"; file size - 4: i32 D, the directory offset (from the end
//   when negative). Directory entries: u8 name length n (0 ends the directory),
//   n name bytes, i32 data offset (counted from the end when D < 0), i32 stored
//   size S. Member data: u32 length L, then S - 4 bytes of LZO1X stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include <memory>
#include <string>

#include "core/runtime_string.h"
#include "files/file_record.h"
#include "files/lz_codec.h"

namespace corvane {

inline constexpr std::size_t kResourcePathSize = 1024;

struct ResourceContainer {
    std::uint8_t enabled = 1;                       // 0: failed once, skipped until set again
    char containerPath[kResourcePathSize] = {};     // empty = no container
    char extractedPath[kResourcePathSize] = {};     // temporary file of the last extraction

    ResourceContainer() = default;
    ResourceContainer(const ResourceContainer&) = delete;
    ResourceContainer& operator=(const ResourceContainer&) = delete;
    // Deletes the last extracted temporary file.
    ~ResourceContainer();
    void ForgetExtraction();
};

// One member of a container's directory.
struct ContainerMember {
    std::string name;          // as stored in the directory
    std::int32_t offset = 0;   // as stored
    std::int32_t stored = 0;   // S
};

enum class ContainerLookup { Found, NotFound, Disable };

// Reads the trailer of the open container `file` and scans its directory for `leaf`
// (ignoring case); Disable when the trailer is not "sbX". The file stays open.
ContainerLookup FindContainerMember(FileRecord& file, const std::string& leaf, bool& fromEnd, ContainerMember& member);
// The member's data, unpacked into `codec`; false when it does not lie inside the
// file or does not unpack to the length it declares. Closes the file.
bool UnpackContainerMember(FileRecord& file, bool fromEnd, const ContainerMember& member,
                           std::unique_ptr<LzCodec>& codec);
// The temporary file a member is unpacked into: the temporary folder, "sbx", two
// letters from the low bytes of the stored offset and size, the entry name.
std::string ContainerTemporaryName(const ContainerMember& member);
// The characters after the last "/" or "\" (the whole name when there is none).
std::string LastComponent(const char* name);

// The lookup: answers 1 when `outPath` now names a file that can be opened, else 0 (then judge
// by the result alone: `outPath` is emptied or left as it was). `outPath` may be the
// buffer that holds `name`; `outCapacity` is its size in bytes, and a path that does
// not fit answers 0. Every call first deletes the container's previous extraction.
// A null container only finds ordinary files. With `opened`, a name that opens as an
// ordinary file is left open in it for reading, as opening `outPath` would open it, so
// that a loader does not open it twice; otherwise (a member was unpacked, or the
// answer is 0) `opened` is not open.
int ResolveResourcePath(ResourceContainer* container, const char* name, char* outPath, std::size_t outCapacity,
                        FileRecord* opened = nullptr);

// What each program's file layer does for the lookup.
// Whether `name` opens for reading as an ordinary file (the handheld finds it in any
// letter case). With `file`, the file is left open in it as FileRecord::OpenForReading
// of `name` opens it (and says what that says), or not open when that open fails.
bool OpenResourceFile(const char* name, FileRecord* file);
// Creates `path` anew with the `length` bytes of `data`; a file that cannot be
// created or written whole is removed and answers false.
bool WriteExtractedFile(const std::string& path, const void* data, std::size_t length);
// Why a lookup found no file; the handheld prints each with its number.
enum class ResourceMiss {
    ContainerDisabled = 0,  // the container failed before and is skipped
    ContainerUnreadable = 1,
    NoContainerPath = 2,
    NoMember = 3,           // not in the directory, or does not unpack
};
void ReportResourceMiss(ResourceMiss reason, const char* name);

// Room for a resolved path.
inline constexpr std::size_t kResolvedPathSize = 4096;

// Points the runtime's general and movie containers (in that order) at new files:
// enabled again, previous extraction deleted. A path too long for the record counts
// as no container. The same in both programs.
void SetResourceContainers(const RuntimeString& generalFile, const RuntimeString& movieFile);

// Shutdown: deletes the record (and with it its last extracted file); null afterwards.
void ReleaseResourceContainer(ResourceContainer*& container);

// Start-up: the movie container, then the general container, both pointed at `folder`.
void OpenResourceContainers(const RuntimeString& folder);
// Shutdown: releases both containers.
void ReleaseResourceContainers();

}  // namespace corvane
