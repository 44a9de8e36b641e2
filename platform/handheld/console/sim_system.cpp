// Shell commands, the menu program start and the clock.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console/sim_state.h"

namespace corvane::console {

using detail::Log;
using detail::SimState;
using detail::State;

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

int RunShell(const char* command) {
    SimState& s = State();
    std::string text = command != nullptr ? command : "";
    Log(Access::Shell, 0, 0, text);
    s.shellCommands.push_back(text);
    // Kernel modules and the file system flush belong to the console: they
    // succeed without touching this machine.
    if (text == "sync" || StartsWith(text, "/sbin/modprobe ") || StartsWith(text, "/sbin/insmod ")) {
        if (StartsWith(text, "/sbin/")) s.config.mmuhackPresent = true;
        return 0;
    }
    return std::system(text.c_str());
}

int ExecProgram(const char* path, const char* argumentZero) {
    SimState& s = State();
    MenuStartRecord record{path != nullptr ? path : "", argumentZero != nullptr ? argumentZero : "",
                           CurrentFolder()};
    Log(Access::Exec, 0, 0, record.path);
    s.menuStarts.push_back(record);
    if (s.config.menuStart == MenuStart::Fail) return -1;
    if (!s.config.menuRecordFile.empty()) {
        if (std::FILE* f = std::fopen(s.config.menuRecordFile.c_str(), "ab")) {
            std::fprintf(f, "%s\t%s\t%s\r\n", record.path.c_str(), record.argumentZero.c_str(),
                         record.folder.c_str());
            std::fclose(f);
        }
    }
    std::printf("console: started \"%s\" in %s\n", record.path.c_str(), record.folder.c_str());
    std::fflush(stdout);
    // The process image is replaced on the console: no exit handler runs.
    _exit(0);
}

void GetTimeOfDay(timeval* out) {
    SimState& s = State();
    if (s.config.scriptedClock) s.clockMicros += s.config.timeReadStep;
    std::int64_t t = detail::Now(s);
    if (out != nullptr) {
        out->tv_sec = static_cast<time_t>(t / 1000000);
        out->tv_usec = static_cast<suseconds_t>(t % 1000000);
    }
}

void GetMonotonicTime(timespec* out) {
    SimState& s = State();
    if (out == nullptr) return;
    // One clock for both reads here: scripted time moves on as it is read, real
    // time follows the steady clock.
    if (s.config.scriptedClock) s.clockMicros += s.config.timeReadStep;
    const std::int64_t t = detail::Now(s);
    out->tv_sec = static_cast<time_t>(t / 1000000);
    out->tv_nsec = static_cast<long>(t % 1000000) * 1000;
}

void SleepFor(const timespec& duration) {
    SimState& s = State();
    std::int64_t micros = std::int64_t{duration.tv_sec} * 1000000 + duration.tv_nsec / 1000;
    if (micros < 0) return;
    if (s.config.scriptedClock) {
        s.clockMicros += micros;
        return;
    }
    nanosleep(&duration, nullptr);
}

std::uint32_t GetTicks() {
    SimState& s = State();
    // Milliseconds since the simulator started, as SDL counts them.
    static const std::int64_t start = detail::Now(s);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(detail::Now(s) - start) / 1000);
}

}  // namespace corvane::console
