// The desktop program's end: its steps of the shutdown, the end record of a debug
// run, the diagnostics file and the debugger text.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/program_steps.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/music.h"
#include "platform/program_life.h"
#include "program/program_end.h"

namespace corvane {

void AppendErrorLog(const char* line) {
    const std::string path = host::TempPath() + "ErrorLog.txt";
    const std::string text = std::string(line != nullptr ? line : "NULL") + "\r\n";
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) host::Sleep(100);
        // The temporary folder may be shared: never follow a planted link.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        // One writer at a time, as the file is opened without sharing.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        return;
    }
}

namespace {

[[noreturn]] void EndDesktopProgram() {
    ShutdownRuntime();
    if (runtime.debugRun != 0) WriteEndRecord();
    std::fflush(nullptr);
    std::exit(0);
}

// Installed before main: a failing command ends the program this way from the start.
const bool kDesktopProgramEndInstalled = (InstallProgramEnd(&EndDesktopProgram), true);

}  // namespace

void NotifyDebuggerBreakpoint(std::int32_t line) {
    if (!host::IsDebuggerPresent()) return;
    char text[32] = {};
    std::snprintf(text, sizeof text, "BP%x", static_cast<unsigned>(line));
    host::ShowWindow(runtime.mainWindow, host::ShowCommand::Hide);
    host::OutputDebugString(text);
    runtime.paused = 0;
    if (runtime.input) runtime.input->ReadKeysAndMarkMouse();
}

void DebugOutput(const RuntimeString& text) {
    if (!host::IsDebuggerPresent()) return;
    RuntimeString message("TX");
    message += text;
    host::OutputDebugString(message.CStr());
}

}  // namespace corvane

namespace corvane::platform {

void BeginShutdown() { StopMusic(); }

void CloseMainWindow() {
    if (runtime.mainWindow != host::kNoWindow) {
        host::DestroyWindow(runtime.mainWindow);
        runtime.mainWindow = host::kNoWindow;
    }
}

}  // namespace corvane::platform
