#include "files/directories.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/file_channels.h"
#include "files/file_record.h"
#include "platform/host_file.h"
#include "platform/desktop/host/host_system.h"

namespace corvane {

namespace {

constexpr std::uint32_t kCopyBlock = 4096;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool PatternCharMatches(char p, char n) {
    if (p == '?') return n != '.';
    return FoldCase(p) == FoldCase(n);
}

// Both names are one file (a hard link, or the same name spelled another way).
bool SameFile(const char* a, const char* b) {
    struct stat sa {}, sb {};
    return ::stat(host::NativeFileName(a).c_str(), &sa) == 0 && ::stat(host::NativeFileName(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsDirectory(const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    // Links count as what they point at, as a folder link does on Windows.
    struct stat st {};
    return ::stat(entry->d_name, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void CopyFileContents(const RuntimeString& source, const RuntimeString& target) {
    FileRecord from;
    if (!from.OpenForReading(source.CStr())) return;
    // Windows refuses to delete or re-create a file that is open for the copy, so a
    // file copied onto itself stays as it was; here that has to be checked.
    if (SameFile(source.CStr(), target.CStr())) {
        from.Close();
        return;
    }
    host::DeleteFile(target.CStr());
    FileRecord to;
    if (!to.Create(target.CStr())) {
        from.Close();
        return;
    }
    std::vector<char> block(kCopyBlock);
    bool ok = true;
    for (std::uint32_t done = 0; ok && done < from.size;) {
        const std::uint32_t n = std::min(kCopyBlock, from.size - done);
        std::uint32_t written = 0;
        ok = from.Read(block.data(), n) && host::WriteFile(to.handle, block.data(), n, &written) && written == n;
        done += n;
    }
    from.Close();
    to.Close();
    if (!ok) host::DeleteFile(target.CStr());
}

double FileExists(const RuntimeString& name) {
    FileRecord file;
    if (!file.OpenForReading(name.CStr())) return 0.0;
    file.Close();
    return 1.0;
}

RuntimeString QueryCurrentDirectory() {
    std::string dir = host::GetCurrentDirectory();
    if (dir.empty()) return RuntimeString();
    for (char& c : dir)
        if (c == '\\') c = '/';
    if (dir.back() != '/') dir += '/';
    return RuntimeString(dir.c_str());
}

double ChangeCurrentDirectory(const RuntimeString& folder) {
    return host::SetCurrentDirectory(host::NativeFileName(folder.CStr())) ? 1.0 : 0.0;
}

bool MatchWildcard(const char* pattern, const char* name) {
    const char* p = pattern;
    const char* n = name;
    bool starSeen = false;
    const char* resumePattern = nullptr;  // just after the last run of "*"
    const char* resumeName = nullptr;     // where that "*" began matching
    while (*n != '\0') {
        if (*p == '*') {
            starSeen = true;
            while (*p == '*') ++p;
            if (*p == '\0') return true;
            resumePattern = p;
            resumeName = n;
            continue;
        }
        if (*p != '\0' && PatternCharMatches(*p, *n)) {
            ++p;
            ++n;
            continue;
        }
        if (!starSeen) return false;
        // The star takes one more character; compare again from there.
        n = ++resumeName;
        p = resumePattern;
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

double ListFiles(const RuntimeString& pattern, RuntimeArray<RuntimeString>& names) {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(".")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (IsDirectory(entry))
                folders.emplace_back(entry->d_name);
            else if (MatchWildcard(pattern.CStr(), entry->d_name))
                files.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    names.Dimension(static_cast<double>(folders.size() + files.size()));
    std::int32_t i = 0;
    for (const std::string& f : folders) names.At(i++) = f.c_str();
    for (const std::string& f : files) names.At(i++) = f.c_str();
    return static_cast<double>(folders.size()) * 65536.0 + static_cast<double>(files.size());
}

void RemoveFile(const RuntimeString& fileName) { host::DeleteFile(fileName.CStr()); }

}  // namespace corvane
