#include "gfx3d/object_file_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/host_file.h"

namespace corvane {

namespace {

// The read-ahead buffer of the last file read on this thread, kept for the next one
// (so that loading one file after another does not map and fault a new block each
// time); one reader at a time borrows it.
struct KeptBuffer {
    std::unique_ptr<std::uint8_t[]> block;
    std::uint32_t size = 0;
};
thread_local KeptBuffer kept;

}  // namespace

ObjectFileBytes::ObjectFileBytes(FileRecord& file) : file_(file) {
    buffer_ = std::move(kept.block);
    bufferSize_ = buffer_ ? kept.size : 0;
    kept.size = 0;
}

ObjectFileBytes::~ObjectFileBytes() {
    if (buffer_ && bufferSize_ <= kReadAhead && !kept.block) {
        kept.block = std::move(buffer_);
        kept.size = bufferSize_;
    }
}

bool ObjectFileBytes::Fill(std::uint32_t want) {
    const std::uint32_t have = filled_ - at_;
    if (have >= want) return true;
    if (file_.handle == host::kNoFile || Remaining() < want) return false;
    // Never past the size the file had when it was opened: a device that never ends
    // (or a file that grows meanwhile) reads as the file it was.
    const std::uint64_t unread = Remaining() - have;
    if (bufferSize_ - at_ < want) {
        if (bufferSize_ < want) {
            // Room for what is wanted, and for reading ahead when the file has more.
            const std::uint64_t size =
                std::max<std::uint64_t>(want, std::min<std::uint64_t>(have + unread, kReadAhead));
            std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[size]);
            if (!grown) {
                outOfMemory_ = true;
                return false;
            }
            if (have > 0) std::memcpy(grown.get(), buffer_.get() + at_, have);
            buffer_ = std::move(grown);
            bufferSize_ = static_cast<std::uint32_t>(size);
        } else if (have > 0) {
            std::memmove(buffer_.get(), buffer_.get() + at_, have);
        }
        at_ = 0;
        filled_ = have;
    }
    while (filled_ - at_ < want) {
        const std::uint64_t room = std::min<std::uint64_t>(bufferSize_ - filled_, Remaining() - (filled_ - at_));
        if (room == 0) return false;
        std::uint32_t got = 0;
        host::ReadFile(file_.handle, buffer_.get() + filled_, static_cast<std::uint32_t>(room), &got);
        if (got == 0) return false;
        file_.position += got;
        filled_ += got;
    }
    return true;
}

std::uint32_t ObjectFileBytes::Take(void* dst, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(dst);
    std::uint32_t taken = 0;
    while (taken < count) {
        if (at_ == filled_ && !Fill(1)) break;
        const std::uint32_t n = std::min(filled_ - at_, count - taken);
        std::memcpy(out + taken, buffer_.get() + at_, n);
        at_ += n;
        consumed_ += n;
        taken += n;
    }
    return taken;
}

const std::uint8_t* ObjectFileBytes::View(std::uint32_t count) {
    if (!Fill(count)) return nullptr;
    const std::uint8_t* p = buffer_.get() + at_;
    at_ += count;
    consumed_ += count;
    return p;
}

}  // namespace corvane
