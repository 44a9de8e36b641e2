// The wildcard match and the listing of the current directory. Which entries count as
// folders and what the list answers are each program's (files/directories.h).
#include <dirent.h>

#include <string>
#include <vector>

#include "files/directories.h"

namespace corvane {

namespace {

char WildcardFoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool WildcardCharMatches(char p, char n) {
    if (p == '?') return n != '.';
    return WildcardFoldCase(p) == WildcardFoldCase(n);
}

}  // namespace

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
        if (*p != '\0' && WildcardCharMatches(*p, *n)) {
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
            if (ListsAsFolder(*entry))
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
    return FileListAnswer(folders.size(), files.size());
}

}  // namespace corvane
