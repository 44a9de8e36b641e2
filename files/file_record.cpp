/*
 * Wraps the host file calls so that a FileRecord's size and position fields stay in step with its
 * handle. OpenForReading and Create set the fields afresh, Read and ReadInt32 advance the
 * position, the two seeks set it directly, and Close resets all three.
 */
#include "files/file_record.h"

#include <limits>

#include "core/load_path.h"

namespace corvane {

namespace {

// Turns the host's 64-bit size into the record's 32-bit field; a zero or negative size gives 0.
std::uint32_t SizeField(std::int64_t size) {
    if (size <= 0) return 0;
    // The field is 32 bits wide; a larger file reads as the largest size it can hold.
    if (size > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(size);
}

}  // namespace

CORVANE_LOAD_PATH bool FileRecord::OpenForReading(const char* name) {
    std::int64_t opened = 0;
    handle = host::OpenFileForReading(name, &opened);
    size = handle != host::kNoFile ? SizeField(opened) : 0;
    position = 0;
    return handle != host::kNoFile;
}

bool FileRecord::Create(const char* name) {
    handle = host::CreateFileAlways(name);
    size = 0;
    position = 0;
    return handle != host::kNoFile;
}

// The position counts requested bytes, so it advances by count even when the handle is not open or
// fewer bytes arrive.
bool FileRecord::Read(void* dst, std::uint32_t count) {
    position += count;
    if (handle == host::kNoFile) return false;
    std::uint32_t got = 0;
    return host::ReadFile(handle, dst, count, &got) && got == count;
}

bool FileRecord::ReadInt32(std::int32_t* dst) {
    std::uint8_t b[4];
    if (!Read(b, 4)) return false;
    // Bytes are assembled least significant first: 01 00 00 00 gives 1, and the signed cast makes
    // FF FF FF FF give -1.
    const std::uint32_t v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    *dst = static_cast<std::int32_t>(v);
    return true;
}

bool FileRecord::SeekFromStart(std::uint32_t offset) {
    if (host::SeekFile(handle, offset, host::FileOrigin::Begin) < 0) return false;
    position = offset;
    return true;
}

bool FileRecord::SeekFromEnd(std::int32_t offset) {
    if (host::SeekFile(handle, offset, host::FileOrigin::End) < 0) return false;
    // The offset's conversion to unsigned wraps, so a negative offset subtracts: size 100 and
    // offset -8 give position 92.
    position = size + static_cast<std::uint32_t>(offset);
    return true;
}

void FileRecord::Close() {
    if (handle != host::kNoFile) host::CloseFile(handle);
    handle = host::kNoFile;
    size = 0;
    position = 0;
}

}  // namespace corvane
