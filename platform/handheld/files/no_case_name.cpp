#include "platform/handheld/files/no_case_name.h"

#include <dirent.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "platform/host_file.h"

namespace corvane {

namespace {

bool Copy(const std::string& path, char* out, std::size_t outCapacity) {
    if (out == nullptr || path.size() >= outCapacity) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

int GetNoCaseName4Input(const char* name, char* out, std::size_t outCapacity) {
    if (name == nullptr || out == nullptr || outCapacity == 0) return 0;
    const std::size_t length = strnlen(name, kNoCasePathSize);
    // Longer names would not fit the path buffers of the callers.
    if (length >= kNoCasePathSize) {
        std::printf("GetNoCaseName4Input - name too long\n");
        return 0;
    }
    if (length == 0) return 0;
    if (std::FILE* f = std::fopen(name, "rb")) {
        std::fclose(f);
        return Copy(name, out, outCapacity) ? 1 : 0;
    }
    std::printf("fopen(\"%s\", \"rb\") failed.\n", name);

    const std::string text(name, length);
    const std::string::size_type slash = text.rfind('/');
    std::string folder;
    std::string leaf;
    if (slash != std::string::npos) {
        std::printf("internal error: relative pathname and non-matching case sensitivity\n");
        folder = slash == 0 ? "/" : text.substr(0, slash);
        leaf = text.substr(slash + 1);
    } else {
        folder = ".";
        leaf = text;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        std::printf("cannot read directory %s - watch case sensitivity for directory names!\n", folder.c_str());
        std::printf("GetNoCaseName4Input - bailing out\n");
        return 0;
    }
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (!leaf.empty() && strcasecmp(entry->d_name, leaf.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    if (found.empty()) {
        std::printf("GetNoCaseName4Input - bailing out\n");
        return 0;
    }
    const std::string path = slash == std::string::npos ? found : text.substr(0, slash) + "/" + found;
    std::printf("can open(\"%s\") luckily\n", path.c_str());
    return Copy(path, out, outCapacity) ? 1 : 0;
}

std::FILE* OpenForWritingNoCase(const char* name, const char* mode) {
    if (name == nullptr || *name == '\0') return nullptr;
    bool otherCase = false;
    const std::string target = host::WriteTargetName(name, &otherCase);
    if (otherCase) return std::fopen(target.c_str(), mode);
    std::FILE* f = std::fopen(target.c_str(), mode);
    host::ReportNewFileCreation(f != nullptr);
    if (f == nullptr) {
        f = std::fopen(target.c_str(), mode);
        if (f == nullptr) host::ReportFileNotWritable(name);
    }
    return f;
}

}  // namespace corvane

namespace corvane::host {

std::string WriteTargetName(const char* name, bool* otherCase) {
    if (otherCase) *otherCase = false;
    const std::string native = NativeFileName(name);
    char found[kNoCasePathSize];
    if (native.empty() || !GetNoCaseName4Input(native.c_str(), found, sizeof found) || native == found) return native;
    if (otherCase) *otherCase = true;
    return found;
}

void ReportNewFileCreation(bool created) { std::printf("ok, write mode - simply fopen now (%d)\n", created ? 1 : 0); }

void ReportFileNotWritable(const char* name) { std::printf("can't write to file: %s\n", name != nullptr ? name : ""); }

}  // namespace corvane::host
