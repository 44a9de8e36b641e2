// An open file as the runtime's loaders use it: handle, size and read position.
// The eight file channels are records of the same shape.
#pragma once

#include <cstdint>

#include "platform/host_file.h"

namespace corvane {

struct FileRecord {
    host::FileHandle handle = host::kNoFile;  // 0 = not open
    std::uint32_t size = 0;                   // size at the open for reading; 0 for a created file
    std::uint32_t position = 0;               // bytes consumed by reads since the open

    // Opens an existing file for reading; size from the file. False (handle 0) when
    // it does not open.
    bool OpenForReading(const char* name);
    // Creates the file new for reading and writing, replacing an existing one.
    bool Create(const char* name);
    // position += count first; true only when the file is open and all count bytes arrive.
    bool Read(void* dst, std::uint32_t count);
    // A little-endian i32; position += 4.
    bool ReadInt32(std::int32_t* dst);
    // position := offset, or size + offset from the end; false when the file is not
    // open or the place lies before the start (position then unchanged).
    bool SeekFromStart(std::uint32_t offset);
    bool SeekFromEnd(std::int32_t offset);
    // Closes an open handle; handle, size and position := 0.
    void Close();
};

}  // namespace corvane
