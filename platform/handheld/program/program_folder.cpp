/*
 * Finds the folder of the running program, makes it the current directory and answers it, printing
 * a trace line at each step. WriteStringToStdout prints a string and takes a null text as empty.
 */
#include "platform/handheld/program/program_folder.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

constexpr std::size_t kLinkBytes = 512;

}  // namespace

std::string EnterProgramFolder() {
    std::printf("get pid\n");
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(getpid()));
    std::printf("read link\n");
    char path[kLinkBytes + 1] = {};
    std::string folder;
    // readlink writes no terminator; the buffer's spare byte takes it at position n.
    const ssize_t n = readlink(link, path, kLinkBytes);
    if (n > 0) {
        path[n] = '\0';
        std::printf("exepath via /proc/ = %s\n", path);
        folder = path;
    } else {
        std::printf("exepath via /proc/ failed\n");
        const char* underscore = std::getenv("_");
        char resolved[PATH_MAX] = {};
        if (underscore != nullptr && *underscore != '\0' && realpath(underscore, resolved) != nullptr) {
            std::printf("getenv(\"_\") returns: %s\n", resolved);
            folder = resolved;
        } else {
            std::printf("exepath totally failed\n");
            folder = "./";
        }
    }
    // Cut at the last separator, looking from the end down to position 1.
    for (std::size_t i = folder.size(); i >= 1; --i) {
        // Position 0 is never a cut point. Example: "./" is cut at 1 and gives ".", and
        // "/mnt/sd/game.gpe" gives "/mnt/sd".
        if (i < folder.size() && (folder[i] == '/' || folder[i] == '\\')) {
            folder.resize(i);
            break;
        }
    }
    const bool ok = chdir(folder.c_str()) == 0;
    std::printf("chdir(\"%s\") = %d\n", folder.c_str(), ok ? 1 : 0);
    return folder;
}

void WriteStringToStdout(const char* text) { std::printf("%s", text != nullptr ? text : ""); }

}  // namespace corvane
