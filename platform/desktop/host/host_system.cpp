/*
 * Supplies the host's clock, sleep, folder, debugger, debug-text, message-box and beep services
 * from POSIX calls, Linux /proc files and SDL. PerformanceCounter and TickCount read the same
 * monotonic clock, so they share an origin. Sleep records each request in a file-level variable
 * that LastSleepRequest reads back. OutputDebugString and MessageBox add the caller's bytes
 * unchanged to static logs and show only a UTF-8 conversion, and Unattended decides whether boxes
 * and beeps reach the user.
 */
#include "platform/desktop/host/host_system.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/text_encoding.h"
#include "platform/desktop/host/host_faults.h"

namespace corvane::host {

namespace {

timespec MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

bool TracerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // This is a line-start match on the prefix. atol skips the whitespace after the
        // 10-character label, and any non-zero tracer id counts as traced. A missing file or
        // missing line gives false.
        if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
    }
    return false;
}

}  // namespace

std::int64_t PerformanceCounter() {
    const timespec ts = MonotonicNow();
    // The result is in nanoseconds, matching PerformanceFrequency: 2 s and 500 ns give 2000000500.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() { return 1000000000LL; }

std::uint32_t TickCount() {
    const timespec ts = MonotonicNow();
    // For example, 5 s and 250000000 ns give 5250 ms.
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so 2^32 + 5 ms reads as 5.
    return static_cast<std::uint32_t>(ms);
}

namespace {
std::uint32_t lastSleepRequest = 0;
}  // namespace

std::uint32_t LastSleepRequest() { return lastSleepRequest; }

void Sleep(std::uint32_t ms) {
    // The request is recorded before the zero branch, so a yield is recorded as 0 too.
    lastSleepRequest = ms;
    if (ms == 0) {
        sched_yield();
        return;
    }
    // For example, 1500 ms splits into 1 s and 500000000 ns.
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep leaves the remaining time in req, so an interrupted sleep resumes for only what is
    // left. Any other error ends the wait.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

std::string TempPath() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so dir is never empty and back() is valid.
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Windows has no flush of its own after a file is closed.
void FlushFileSystem() {}

std::string ModuleFileName() {
    std::vector<char> buf(PATH_MAX + 1, '\0');
    // readlink does not terminate the text, so its return value gives the length. A failure gives
    // an empty string.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), PATH_MAX);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

bool SetCurrentDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string GetCurrentDirectory() {
    std::vector<char> buf(PATH_MAX + 1, '\0');
    if (!getcwd(buf.data(), buf.size())) return {};
    return buf.data();
}

bool IsDebuggerPresent() { return Faults().fakeDebugger || TracerAttached(); }

std::string& DebugTextLog() {
    static std::string log;
    return log;
}

void OutputDebugString(const std::string& text) {
    DebugTextLog() += text;
    std::fputs(Utf8FromWindows1252(text).c_str(), stderr);
    std::fflush(stderr);
}

bool Unattended() {
    const char* v = std::getenv("GLINTMAZE_UNATTENDED");
    return v && std::strcmp(v, "1") == 0;
}

std::string& MessageBoxLog() {
    static std::string log;
    return log;
}

void MessageBox(const std::string& caption, const std::string& text) {
    MessageBoxLog() += caption + "\n" + text + "\n";
    // The program's texts are Windows-1252; the box and the terminal read UTF-8.
    const std::string shownCaption = Utf8FromWindows1252(caption);
    const std::string shownText = Utf8FromWindows1252(text);
    // The box is skipped when unattended, and a non-zero result from SDL, meaning the box could
    // not be shown, also falls back to standard error.
    if (Unattended() ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, shownCaption.c_str(), shownText.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "[%s] %s\n", shownCaption.c_str(), shownText.c_str());
        std::fflush(stderr);
    }
}

void Beep() {
    if (!Unattended()) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

}  // namespace corvane::host
