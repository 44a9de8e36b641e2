/*
 * Implements the host file calls over POSIX descriptors. Names go through NativeFileName, the
 * create and write opens retry on EINTR, and a descriptor travels to callers as a FileHandle one
 * above its value. Reading opens regular files only and, when the exact name fails, tries other
 * spellings of the last path component that differ only in ASCII case. Reads and writes loop until
 * the count is done, end of file comes or an error occurs, and report the bytes done through an
 * optional out-parameter.
 */
#include "platform/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "core/convert.h"
#include "core/load_path.h"
#include "files/regular_file.h"

namespace corvane::host {

namespace {

// Example: descriptor 3 becomes handle 4, and any negative descriptor becomes kNoFile.
FileHandle HandleOf(int fd) { return fd < 0 ? kNoFile : static_cast<FileHandle>(fd) + 1u; }

int DescriptorOf(FileHandle file) {
    // Handles above INT_MAX are refused with -1 so that the cast to int stays in range.
    if (file == kNoFile || file > static_cast<FileHandle>(INT_MAX)) return -1;
    return static_cast<int>(file - 1u);
}

// Compares two NUL-terminated names, folding only ASCII A-Z to lower case; every other byte, UTF-8
// ones included, must match exactly. Example: "Map.DAT" and "map.dat" match.
bool SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
        // Both names ended at the same place, since ca equals cb here.
        if (ca == 0) return true;
    }
}

// Only a regular file opens, as Windows opens no folder; a named pipe would keep the
// reader waiting for a writer.
int OpenRegularForReading(const std::string& path, std::int64_t* size) {
    return OpenRegularFileDescriptor(path.c_str(), size);
}

// The case-insensitive second try: other spellings of the last component in its
// folder, in name order so the choice does not depend on the directory's order.
int OpenOtherCase(const std::string& path, std::int64_t* size) {
    const std::string::size_type slash = path.rfind('/');
    // Example: "/a/Map.dat" gives folder "/a", prefix "/a/" and leaf "Map.dat"; "/Map.dat" gives
    // folder "/"; a bare "Map.dat" is searched in the current directory.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in '/' has no leaf to match.
    if (leaf.empty()) return -1;

    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return -1;
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        // The exact spelling is skipped because the first try already failed on it.
        if (leaf != entry->d_name && SameNameIgnoringCase(leaf.c_str(), entry->d_name))
            matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // Sorted byte-wise, so "MAP.DAT" is tried before "map.dat".
    std::sort(matches.begin(), matches.end());
    for (const std::string& m : matches) {
        // A match that is not a regular file or cannot be opened is passed over for the next one.
        const int fd = OpenRegularForReading(prefix + m, size);
        if (fd >= 0) return fd;
    }
    return -1;
}

int OpenWith(const char* name, int flags, mode_t mode) {
    // Null or empty names fail without touching the file system.
    if (!name || !*name) return -1;
    const std::string path = NativeFileName(name);
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

// Tries the exact name first, then the case-insensitive search, and answers kNoFile when both
// fail.
CORVANE_LOAD_PATH FileHandle OpenFileForReading(const char* name, std::int64_t* size) {
    if (!name || !*name) return kNoFile;
    const std::string path = NativeFileName(name);
    int fd = OpenRegularForReading(path, size);
    if (fd < 0) fd = OpenOtherCase(path, size);
    return HandleOf(fd);
}

// Opens read-write, creating the file or emptying an existing one; the 0666 mode is reduced by the
// umask.
FileHandle CreateFileAlways(const char* name) { return HandleOf(OpenWith(name, O_RDWR | O_CREAT | O_TRUNC, 0666)); }

// Opens write-only and creates the file when it is absent, but never truncates it, so existing
// contents stay until they are overwritten.
FileHandle OpenFileAlways(const char* name) { return HandleOf(OpenWith(name, O_WRONLY | O_CREAT, 0666)); }

FileHandle CreateFileExclusive(const char* name) {
    // O_EXCL fails when the name already exists and O_NOFOLLOW refuses a final symbolic link; mode
    // 0600 leaves the new file to its owner.
    return HandleOf(OpenWith(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
}

CORVANE_LOAD_PATH bool ReadFile(FileHandle file, void* dst, std::uint32_t count, std::uint32_t* got) {
    if (got) *got = 0;
    const int fd = DescriptorOf(file);
    // A null buffer is refused only when bytes are asked for, so a count of 0 with a null buffer
    // succeeds with *got set to 0.
    if (fd < 0 || (!dst && count > 0)) return false;
    std::uint32_t done = 0;
    // read may return fewer bytes than asked, so the call loops; a short total is still a success
    // when end of file came first.
    while (done < count) {
        const ssize_t n = ::read(fd, static_cast<char*>(dst) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // On an error the bytes already read are reported, even though the call fails.
            if (got) *got = done;
            return false;
        }
        if (n == 0) break;  // end of file
        done += static_cast<std::uint32_t>(n);
    }
    if (got) *got = done;
    return true;
}

bool WriteFile(FileHandle file, const void* src, std::uint32_t count, std::uint32_t* written) {
    if (written) *written = 0;
    const int fd = DescriptorOf(file);
    if (fd < 0 || (!src && count > 0)) return false;
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, static_cast<const char*>(src) + done, count - done);
        // A write that returns zero bytes counts as a failure, so the loop cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (written) *written = done;
            return false;
        }
        done += static_cast<std::uint32_t>(n);
    }
    if (written) *written = done;
    return true;
}

std::int64_t SeekFile(FileHandle file, std::int64_t offset, FileOrigin origin) {
    const int fd = DescriptorOf(file);
    if (fd < 0) return -1;
    // Any origin other than Begin or Current maps to SEEK_END.
    const int whence = origin == FileOrigin::Begin ? SEEK_SET : origin == FileOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    // Answers the new absolute offset, or -1 on failure.
    return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

std::int64_t FileSize(FileHandle file) {
    const int fd = DescriptorOf(file);
    struct stat st {};
    // Answers -1 for a bad handle or when fstat fails.
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

CORVANE_LOAD_PATH bool CloseFile(FileHandle file) {
    const int fd = DescriptorOf(file);
    return fd >= 0 && ::close(fd) == 0;
}

bool DeleteFile(const char* name) {
    if (!name || !*name) return false;
    // There is no case-insensitive fallback here as there is for reading: only the exact native
    // name is unlinked.
    return ::unlink(NativeFileName(name).c_str()) == 0;
}

// The desktop writes under the name as given.
std::string WriteTargetName(const char* name, bool* otherCase, bool) {
    // The name is never respelled, so otherCase always reads false.
    if (otherCase) *otherCase = false;
    return NativeFileName(name);
}

// DeleteFileA fails on a read-only file, and CreateFileA cannot empty one.
bool RemovesReadOnlyFiles() { return false; }

// These notification calls have empty bodies on the desktop.
void ReportNewFileCreation(bool) {}
void ReportFileNotWritable(const char*) {}

// Truncated toward zero, modulo 2^32: -1 writes all ones.
std::uint32_t ChannelFieldBits(double value) { return TruncToUint32Low(value); }

// Written as !(count > 0) so that NaN, like zero and negative counts, reads nothing.
bool ChannelCountReadsNothing(double count) { return !(count > 0.0); }

}  // namespace corvane::host
