// A private temporary folder for a fuzz target: the files it writes and the error
// log land there, and it is removed at exit.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz_work {

inline std::string& WorkDir() {
    static std::string dir;
    return dir;
}

// Made in $TMPDIR (the run's scratch folder, in memory where it can be: the targets
// write, and sync, a file for every input), else in /tmp.
inline void MakeWorkDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/glintmaze-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    WorkDir() = pattern + "/";
    setenv("TMPDIR", WorkDir().c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(WorkDir(), ec);
    });
}

inline std::string WriteWhole(const std::string& name, const void* data, std::size_t size) {
    const std::string path = WorkDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// The error log grows with every refused file; it is emptied now and then.
inline void TrimErrorLog() {
    static int calls = 0;
    if (++calls % 256 == 0) std::remove((WorkDir() + "ErrorLog.txt").c_str());
}

}  // namespace fuzz_work
