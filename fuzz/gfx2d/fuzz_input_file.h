// The file a reader fuzz target hands its input through: made in $TMPDIR and unlinked
// at once, then reached by its descriptor's /proc path, so that nothing is left
// behind however the fuzzer stops (out of memory included).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz_support {

class InputFile {
public:
    InputFile() {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/glintmaze-fuzz-XXXXXX";
        fd_ = mkstemp(pattern.data());
        if (fd_ < 0) std::abort();
        unlink(pattern.c_str());
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    // Makes the file hold exactly these bytes.
    void Set(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
    }
    const char* Path() const { return path_.c_str(); }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace fuzz_support
