// The object readers' view of an open file: its bytes read ahead in large pieces (a
// file of up to a megabyte in one read) and handed out from memory, field by field,
// byte by byte or as whole runs of records, with the count of bytes still to come.
// Reading ends at the size the file had when it was opened, so a device that never
// ends reads as empty.
#pragma once

#include <cstdint>
#include <memory>

#include "files/file_record.h"

namespace corvane {

class ObjectFileBytes {
public:
    explicit ObjectFileBytes(FileRecord& file);
    ~ObjectFileBytes();
    ObjectFileBytes(const ObjectFileBytes&) = delete;
    ObjectFileBytes& operator=(const ObjectFileBytes&) = delete;

    // Up to `count` bytes into dst, as many as the file still holds; answers how many
    // arrived (and were consumed).
    std::uint32_t Take(void* dst, std::uint32_t count);
    // All `count` bytes, or false when the file ends first (what did arrive is consumed).
    bool Read(void* dst, std::uint32_t count) { return Take(dst, count) == count; }
    // The next `count` bytes in one piece, consumed; valid until the next call. Null,
    // with nothing consumed, when the file ends first or no memory holds them (then
    // OutOfMemory() says so).
    const std::uint8_t* View(std::uint32_t count);
    // The next byte, or -1 at the end of the file.
    int Next() {
        if (at_ == filled_ && !Fill(1)) return -1;
        ++consumed_;
        return buffer_[at_++];
    }
    // Bytes of the file not yet taken (by the size the file had when it was opened).
    std::uint64_t Remaining() const { return consumed_ < file_.size ? file_.size - consumed_ : 0; }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    // At least `want` bytes (no more than Remaining()) ready from at_ on; false when the
    // file ends first or the buffer cannot grow.
    bool Fill(std::uint32_t want);

    // A file of up to this size is read in one go; larger ones in pieces of this size.
    // A buffer of up to this size is kept for the next file read on the same thread.
    static constexpr std::uint32_t kReadAhead = 1u << 20;
    FileRecord& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t bufferSize_ = 0;
    std::uint32_t at_ = 0;
    std::uint32_t filled_ = 0;
    std::uint64_t consumed_ = 0;
    bool outOfMemory_ = false;
};

// Little-endian fields of the binary object format.
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace corvane
