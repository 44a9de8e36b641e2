// The object readers' view of an open file: bytes taken in order through a buffer
// of its own, so that a reader asking for one field at a time costs no system call
// per field, and the count of bytes still to come, against which a count read from
// the file is checked before anything is allocated for it. Reading ends at the size
// the file had when it was opened, so a device that never ends reads as empty.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace corvane {

class ObjectFileBytes {
public:
    explicit ObjectFileBytes(FileRecord& file) : file_(file) {}
    ObjectFileBytes(const ObjectFileBytes&) = delete;
    ObjectFileBytes& operator=(const ObjectFileBytes&) = delete;

    // All `count` bytes, or false when the file ends first (what did arrive is consumed).
    bool Read(void* dst, std::uint32_t count);
    // The next byte, or -1 at the end of the file.
    int Next() {
        if (at_ == filled_ && !Fill()) return -1;
        ++consumed_;
        return buffer_[at_++];
    }
    // Bytes of the file not yet taken (by the size the file had when it was opened).
    std::uint64_t Remaining() const { return consumed_ < file_.size ? file_.size - consumed_ : 0; }

private:
    bool Fill();

    static constexpr std::uint32_t kChunk = 64 * 1024;
    FileRecord& file_;
    std::uint8_t buffer_[kChunk];
    std::uint32_t at_ = 0;
    std::uint32_t filled_ = 0;
    std::uint64_t consumed_ = 0;
};

// Little-endian fields of the binary object format.
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace corvane
