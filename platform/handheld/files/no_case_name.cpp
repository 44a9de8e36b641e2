/*
 * Resolves names written for a file system that ignores case. The name is first tried as given;
 * failing that, its folder is scanned for an entry equal to the last component ignoring case. A
 * RemovedFile, known by device and inode, lets the write-side lookup act as though one file were
 * already gone. Reads open only regular files, and writes reuse a differently cased existing file.
 */
#include "platform/handheld/files/no_case_name.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "files/regular_file.h"
#include "platform/host_file.h"

namespace corvane {

namespace {

bool Copy(const std::string& path, char* out, std::size_t outCapacity) {
    // Refused when the terminating zero would not fit: a capacity of 5 takes "abcd" but not
    // "abcde".
    if (out == nullptr || path.size() >= outCapacity) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool OpensAsRegularFile(const char* path) {
    std::FILE* f = OpenRegularFileForReading(path);
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::FILE* OpenRegularFileForReading(const char* path, std::int64_t* size) {
    const int fd = OpenRegularFileDescriptor(path, size);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
}

namespace {

// The file a remove of a name takes away, told apart by its device and inode so that
// a folder that ignores case itself finds none of its other names either.
struct RemovedFile {
    bool any = false;
    dev_t device = 0;
    ino_t inode = 0;

    static RemovedFile Of(const char* name) {
        struct stat st {};
        RemovedFile removed;
        // lstat records a symbolic link itself, not its target; a name that does not exist leaves
        // any false, and Is then matches nothing.
        if (::lstat(name, &st) == 0) removed = RemovedFile{true, st.st_dev, st.st_ino};
        return removed;
    }
    bool Is(const std::string& path) const {
        struct stat st {};
        return any && ::lstat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }
};

// The lookup, as it runs once `removed` is gone: that file neither opens nor is found.
int LookUp(const char* name, char* out, std::size_t outCapacity, const RemovedFile& removed) {
    if (name == nullptr || out == nullptr || outCapacity == 0) return 0;
    const std::size_t length = strnlen(name, kNoCasePathSize);
    // Longer names would not fit the path buffers of the callers.
    if (length >= kNoCasePathSize) {
        std::printf("GetNoCaseName4Input - name too long\n");
        return 0;
    }
    if (length == 0) return 0;
    // With a removed file given, the name as written is not tried directly, since it may be that
    // file, so the folder scan decides.
    if (!removed.any && OpensAsRegularFile(name)) return Copy(name, out, outCapacity) ? 1 : 0;
    std::printf("fopen(\"%s\", \"rb\") failed.\n", name);

    const std::string text(name, length);
    const std::string::size_type slash = text.rfind('/');
    std::string folder;
    std::string leaf;
    if (slash != std::string::npos) {
        std::printf("internal error: relative pathname and non-matching case sensitivity\n");
        // "save/Game.INI" gives folder "save", leaf "Game.INI" and prefix "save/", so an entry
        // "game.ini" yields "save/game.ini"; "/Data" gives folder "/".
        folder = slash == 0 ? "/" : text.substr(0, slash);
        leaf = text.substr(slash + 1);
    } else {
        folder = ".";
        leaf = text;
    }
    const std::string prefix = slash == std::string::npos ? std::string() : text.substr(0, slash) + "/";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        std::printf("cannot read directory %s - watch case sensitivity for directory names!\n", folder.c_str());
        std::printf("GetNoCaseName4Input - bailing out\n");
        return 0;
    }
    std::string found;
    // The first match in readdir order wins, so when two entries differ only in case, directory
    // order picks one; an empty leaf matches nothing.
    while (const dirent* entry = readdir(dir)) {
        if (!leaf.empty() && strcasecmp(entry->d_name, leaf.c_str()) == 0 && !removed.Is(prefix + entry->d_name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    if (found.empty()) {
        std::printf("GetNoCaseName4Input - bailing out\n");
        return 0;
    }
    const std::string path = prefix + found;
    // A named pipe or a device is no file to read (and would keep its reader waiting).
    struct stat st {};
    // stat follows links, so a link to a regular file passes.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::printf("GetNoCaseName4Input - bailing out\n");
        return 0;
    }
    std::printf("can open(\"%s\") luckily\n", path.c_str());
    return Copy(path, out, outCapacity) ? 1 : 0;
}

}  // namespace

int GetNoCaseName4Input(const char* name, char* out, std::size_t outCapacity) {
    return LookUp(name, out, outCapacity, RemovedFile{});
}

std::FILE* OpenForWritingNoCase(const char* name, const char* mode) {
    if (name == nullptr || *name == '\0') return nullptr;
    bool otherCase = false;
    const std::string target = host::WriteTargetName(name, &otherCase);
    // An existing file in another case is opened without the report or the retry.
    if (otherCase) return std::fopen(target.c_str(), mode);
    std::FILE* f = std::fopen(target.c_str(), mode);
    host::ReportNewFileCreation(f != nullptr);
    if (f == nullptr) {
        // One retry with the same name and mode; only its failure is reported.
        f = std::fopen(target.c_str(), mode);
        if (f == nullptr) host::ReportFileNotWritable(name);
    }
    return f;
}

}  // namespace corvane

namespace corvane::host {

// With afterRemoval, the name's own file is treated as gone, so only another-case entry is found.
// The native name comes back when the lookup fails or finds the name itself; "Save.dat" beside
// "save.dat" gives "save.dat" and sets otherCase.
std::string WriteTargetName(const char* name, bool* otherCase, bool afterRemoval) {
    if (otherCase) *otherCase = false;
    const std::string native = NativeFileName(name);
    if (native.empty()) return native;
    const RemovedFile removed = afterRemoval ? RemovedFile::Of(native.c_str()) : RemovedFile{};
    char found[kNoCasePathSize];
    if (!LookUp(native.c_str(), found, sizeof found, removed) || native == found) return native;
    if (otherCase) *otherCase = true;
    return found;
}

// The C library's remove needs a folder that may be changed, not a writable file.
bool RemovesReadOnlyFiles() { return true; }

void ReportNewFileCreation(bool created) { std::printf("ok, write mode - simply fopen now (%d)\n", created ? 1 : 0); }

void ReportFileNotWritable(const char* name) { std::printf("can't write to file: %s\n", name != nullptr ? name : ""); }

}  // namespace corvane::host
