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

// Both names are one file (a hard link, or the same name spelled another way).
bool SameFile(const char* a, const char* b) {
    struct stat sa {}, sb {};
    return ::stat(host::NativeFileName(a).c_str(), &sa) == 0 && ::stat(host::NativeFileName(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

// An entry with the directory type is a folder; links count as what they point at, as
// a folder link does on Windows.
bool ListsAsFolder(const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat st {};
    return ::stat(entry.d_name, &st) == 0 && S_ISDIR(st.st_mode);
}

double FileListAnswer(std::size_t folders, std::size_t files) {
    return static_cast<double>(folders) * 65536.0 + static_cast<double>(files);
}

void RemoveFile(const RuntimeString& fileName) { host::DeleteFile(fileName.CStr()); }

}  // namespace corvane
