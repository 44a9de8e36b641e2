// The file list of the current directory on the console.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/directories.h"

namespace corvane {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool PatternCharMatches(char p, char n) {
    if (p == '?') return n != '.';
    return FoldCase(p) == FoldCase(n);
}

}  // namespace

bool MatchWildcard(const char* pattern, const char* name) {
    const char* p = pattern;
    const char* n = name;
    const char* resumePattern = nullptr;  // just after the last run of "*"
    const char* resumeName = nullptr;     // where that "*" began matching
    while (*n != '\0') {
        if (*p == '*') {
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
        if (resumePattern == nullptr) return false;
        n = ++resumeName;
        p = resumePattern;
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// The console's list answers the number of names.
double ListFiles(const RuntimeString& pattern, RuntimeArray<RuntimeString>& names) {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) {
            struct stat st {};
            if (::stat(entry->d_name, &st) == 0 && (st.st_mode & 0xF000) == 0x4000)
                folders.emplace_back(entry->d_name);
            else if (MatchWildcard(pattern.CStr(), entry->d_name))
                files.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    names.Dimension(static_cast<double>(folders.size() + files.size()));
    std::int32_t i = 0;
    for (const std::string& f : folders) names.At(i++) = f.c_str();
    for (const std::string& f : files) names.At(i++) = f.c_str();
    return static_cast<double>(folders.size() + files.size());
}

}  // namespace corvane
