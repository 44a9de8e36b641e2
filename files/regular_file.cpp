#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane {

int OpenRegularFileDescriptor(const char* path, std::int64_t* size) {
    if (path == nullptr || *path == '\0') return -1;
    // Opened without waiting; once it is known to be a plain file, reads wait again.
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    // The status flags are those of the open above, so clearing them all clears
    // O_NONBLOCK alone (the access mode and O_CLOEXEC are not status flags): no
    // F_GETFL is needed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    if (size != nullptr) *size = static_cast<std::int64_t>(st.st_size);
    return fd;
}

}  // namespace corvane
