#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/load_path.h"

namespace corvane {

CORVANE_LOAD_PATH int OpenRegularFileDescriptor(const char* path, std::int64_t* size) {
    if (path == nullptr || *path == '\0') return -1;
    // Opened without waiting, which only a pipe or a device would do. The flag stays: it
    // changes nothing on a regular file (open(2)), and clearing it would cost a system
    // call on every load.
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size != nullptr) *size = static_cast<std::int64_t>(st.st_size);
    return fd;
}

}  // namespace corvane
