// Whole files and folders on the console: copy, exists and the current directory.
#include "files/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/file_channels.h"
#include "files/text_file_io.h"
#include "platform/handheld/files/no_case_name.h"

namespace corvane {

namespace {

constexpr std::size_t kCopyBlock = 4096;
constexpr std::size_t kDirectorySize = 1024;

std::FILE* OpenForReadingNoCase(const char* name) {
    char path[kNoCasePathSize];
    if (!GetNoCaseName4Input(name, path, sizeof path)) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    // A folder opens on this system but is no file.
    struct stat st {};
    if (f != nullptr && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool SameFile(std::FILE* a, const char* b) {
    struct stat sa {}, sb {};
    return fstat(fileno(a), &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies the whole stream; false on a short read or write.
bool CopyStream(std::FILE* from, FileReplacement& to) {
    std::vector<char> block(kCopyBlock);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), from);
        if (n > 0 && !to.Write(block.data(), n)) return false;
        if (n < block.size()) return !std::ferror(from);
    }
}

}  // namespace

void CopyFileContents(const RuntimeString& source, const RuntimeString& target) {
    std::FILE* from = OpenForReadingNoCase(source.CStr());
    if (from == nullptr) return;
    if (SameFile(from, target.CStr())) {
        std::fclose(from);
        return;
    }
    // The copy replaces the target (or its name in another case) only when whole, so
    // a failed copy leaves the old target as it was.
    FileReplacement to(target.CStr(), WriteNotice::Reported);
    if (to.Opened() && CopyStream(from, to)) to.Commit();
    std::fclose(from);
}

std::int32_t IsDirectory(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && (st.st_mode & 0xF000) == 0x4000 ? 1 : 0;
}

double FileExists(const RuntimeString& name) {
    std::FILE* f = OpenForReadingNoCase(name.CStr());
    if (f == nullptr) return 0.0;
    std::fclose(f);
    return 1.0;
}

RuntimeString QueryCurrentDirectory() {
    char buffer[kDirectorySize];
    std::string dir = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
    std::replace(dir.begin(), dir.end(), '\\', '/');
    if (dir.empty() || dir.back() != '/') dir += '/';
    return RuntimeString(dir.c_str());
}

double ChangeCurrentDirectory(const RuntimeString& folder) {
    const bool ok = chdir(folder.CStr()) == 0;
    std::printf("chdir(\"%s\") = %d\n", folder.CStr(), ok ? 1 : 0);
    return ok ? 1.0 : 0.0;
}

// As given: no case lookup, and the C library's remove (an empty folder goes too).
void RemoveFile(const RuntimeString& fileName) { std::remove(fileName.CStr()); }

}  // namespace corvane
