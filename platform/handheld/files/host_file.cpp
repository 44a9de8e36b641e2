// The runtime's file calls over the console's stdio. A handle is the index of
// its stream in a table + 1, since a stream pointer does not fit 32 bits.
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/convert.h"
#include "core/load_path.h"

#include "platform/handheld/files/no_case_name.h"

namespace corvane::host {

namespace {

// Slot i holds the stream of handle i + 1. A closed handle leaves a null slot for reuse, and the
// table never shrinks.
std::vector<std::FILE*>& Streams() {
    static std::vector<std::FILE*> streams;
    return streams;
}

FileHandle Register(std::FILE* f) {
    if (f == nullptr) return kNoFile;
    std::vector<std::FILE*>& s = Streams();
    // The lowest free slot is reused first: after handles 1, 2 and 3 are opened and 2 is closed,
    // the next open gets 2 again.
    auto free = std::find(s.begin(), s.end(), nullptr);
    if (free == s.end()) {
        s.push_back(f);
        return static_cast<FileHandle>(s.size());
    }
    *free = f;
    return static_cast<FileHandle>(free - s.begin()) + 1u;
}

std::FILE* StreamOf(FileHandle file) {
    const std::vector<std::FILE*>& s = Streams();
    // kNoFile and handles past the table give null, and so does a closed handle through its null
    // slot.
    if (file == kNoFile || file > s.size()) return nullptr;
    return s[file - 1u];
}

}  // namespace

CORVANE_LOAD_PATH FileHandle OpenFileForReading(const char* name, std::int64_t* size) {
    if (name == nullptr || *name == '\0') return kNoFile;
    char path[kNoCasePathSize];
    // The native name is looked up ignoring case, and only a regular file is opened and
    // registered.
    if (!GetNoCaseName4Input(NativeFileName(name).c_str(), path, sizeof path)) return kNoFile;
    return Register(OpenRegularFileForReading(path, size));
}

FileHandle CreateFileAlways(const char* name) {
    if (name == nullptr || *name == '\0') return kNoFile;
    // "w+b" creates or empties the file; an existing file whose name differs only in case is the
    // one emptied.
    return Register(OpenForWritingNoCase(NativeFileName(name).c_str(), "w+b"));
}

FileHandle OpenFileAlways(const char* name) {
    if (name == nullptr || *name == '\0') return kNoFile;
    const std::string path = NativeFileName(name);
    // Without O_TRUNC an existing file keeps its contents and writing starts over them at offset
    // 0; no case lookup is made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return kNoFile;
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) ::close(fd);
    return Register(f);
}

FileHandle CreateFileExclusive(const char* name) {
    if (name == nullptr || *name == '\0') return kNoFile;
    const std::string path = NativeFileName(name);
    // Fails when the name exists or is a symbolic link, and a new file is readable only by its
    // owner.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return kNoFile;
    std::FILE* f = fdopen(fd, "w+b");
    if (f == nullptr) ::close(fd);
    return Register(f);
}

CORVANE_LOAD_PATH bool ReadFile(FileHandle file, void* dst, std::uint32_t count, std::uint32_t* got) {
    if (got) *got = 0;
    std::FILE* f = StreamOf(file);
    if (f == nullptr || (dst == nullptr && count > 0)) return false;
    const std::size_t n = count > 0 ? std::fread(dst, 1, count, f) : 0;
    if (got) *got = static_cast<std::uint32_t>(n);
    // A short read at end of file still returns true; only a stream error gives false, while *got
    // tells how many bytes arrived.
    return !std::ferror(f);
}

bool WriteFile(FileHandle file, const void* src, std::uint32_t count, std::uint32_t* written) {
    if (written) *written = 0;
    std::FILE* f = StreamOf(file);
    if (f == nullptr || (src == nullptr && count > 0)) return false;
    const std::size_t n = count > 0 ? std::fwrite(src, 1, count, f) : 0;
    if (written) *written = static_cast<std::uint32_t>(n);
    // Unlike ReadFile, a short write counts as a failure.
    return n == count;
}

std::int64_t SeekFile(FileHandle file, std::int64_t offset, FileOrigin origin) {
    std::FILE* f = StreamOf(file);
    if (f == nullptr) return -1;
    const int whence = origin == FileOrigin::Begin ? SEEK_SET : origin == FileOrigin::Current ? SEEK_CUR : SEEK_END;
    if (fseeko(f, static_cast<off_t>(offset), whence) != 0) return -1;
    return static_cast<std::int64_t>(ftello(f));
}

std::int64_t FileSize(FileHandle file) {
    std::FILE* f = StreamOf(file);
    struct stat st {};
    // Buffered writes count: the size is what the stream holds.
    if (f == nullptr || std::fflush(f) != 0 || fstat(fileno(f), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

CORVANE_LOAD_PATH bool CloseFile(FileHandle file) {
    std::FILE* f = StreamOf(file);
    if (f == nullptr) return false;
    // The slot is freed before fclose, so the handle is gone even when fclose reports an error.
    Streams()[file - 1u] = nullptr;
    return std::fclose(f) == 0;
}

bool DeleteFile(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    return ::unlink(NativeFileName(name).c_str()) == 0;
}

// The console's conversion to an unsigned integer saturates: below 0 (and NaN) gives
// 0, 2^32 and above all ones.
std::uint32_t ChannelFieldBits(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(TruncToInt64(value));
}

// True for every count below 1, including fractions such as 0.5, negative values and NaN.
bool ChannelCountReadsNothing(double count) { return !(count >= 1.0); }

}  // namespace corvane::host
