#include "gfx3d/object_file_bytes.h"

#include <cstring>

#include "platform/host_file.h"

namespace corvane {

bool ObjectFileBytes::Fill() {
    at_ = 0;
    filled_ = 0;
    if (file_.handle == host::kNoFile) return false;
    // Never past the size the file had when it was opened: a device that never ends
    // (or a file that grows meanwhile) reads as the file it was.
    const std::uint64_t left = Remaining();
    if (left == 0) return false;
    std::uint32_t got = 0;
    host::ReadFile(file_.handle, buffer_, left < kChunk ? static_cast<std::uint32_t>(left) : kChunk, &got);
    file_.position += got;
    filled_ = got;
    return got > 0;
}

bool ObjectFileBytes::Read(void* dst, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(dst);
    while (count > 0) {
        if (at_ == filled_ && !Fill()) return false;
        std::uint32_t n = filled_ - at_;
        if (n > count) n = count;
        std::memcpy(out, buffer_ + at_, n);
        at_ += n;
        consumed_ += n;
        out += n;
        count -= n;
    }
    return true;
}

}  // namespace corvane
