// Message pump, frame pacing and the main window's procedure.
#include <SDL_opengl.h>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/gl_renderer.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"

namespace corvane {

// The flag is cleared before the test, so a frequency that is not positive leaves FrameClockNow on
// the tick count.
void InitPerformanceClock() {
    runtime.hasPerformanceCounter = 0;
    const std::int64_t frequency = host::PerformanceFrequency();
    if (frequency > 0) {
        runtime.counterFrequency = static_cast<double>(frequency);
        runtime.hasPerformanceCounter = 1;
    }
}

// Counter ticks are scaled to milliseconds: at a frequency of 10,000,000, a count of 50,000,000
// gives 5000.
double FrameClockNow() {
    if (runtime.hasPerformanceCounter)
        return static_cast<double>(host::PerformanceCounter()) * 1000.0 / runtime.counterFrequency;
    return static_cast<double>(host::TickCount());
}

// Dispatches every pending message for the main window and always answers 1.
std::int32_t OpenGLHalcyon::PumpMessages() {
    host::Message msg;
    while (host::PeekMessage(backend->window, msg, true)) host::DispatchMessage(msg);
    return 1;
}

// Presents and clears, then waits until nextFrameTime and moves the deadline on by whole periods.
// The result is the wait in milliseconds plus one: starting at 990 and leaving at 1000.5 gives
// 11.5.
double OpenGLHalcyon::PresentAndPace() {
    EndOffscreen();  // the screen's back buffer is the one presented
    host::SwapBuffers(backend->window);
    if (host::CurrentContext() != host::kNoContext) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const double start = FrameClockNow();
    double now = start;
    // Busy wait that keeps the window responsive; the clock is read only when the
    // queue is empty.
    for (;;) {
        host::Message msg;
        if (host::PeekMessage(backend->window, msg, true)) {
            host::DispatchMessage(msg);
            continue;
        }
        now = FrameClockNow();
        if (now > nextFrameTime) break;
    }
    // With a period of 16.667, a deadline of 1000 and now at 1040, the deadline moves to 1016.667,
    // then 1033.333, then 1050.
    nextFrameTime += framePeriod;
    // A late frame skips the missed frame times instead of catching up.
    if (framePeriod > 0) {
        while (now > nextFrameTime) nextFrameTime += framePeriod;
    }
    return (now - start) + 1.0;
}

std::intptr_t MainWindowProc(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    switch (message) {
        case host::kMsgClose:
            EndProgram();
        // Answers the erase as done without painting, leaving the window's OpenGL content as it
        // was drawn.
        case host::kMsgEraseBackground:
            return 1;
        case host::kMsgSysCommand: {
            // The low four bits are masked off; screen-saver and monitor-power requests are
            // refused by returning 0.
            const std::uintptr_t command = wParam & 0xFFF0;
            if (command == host::kSysCommandScreenSave || command == host::kSysCommandMonitorPower) return 0;
            if (command == host::kSysCommandClose) EndProgram();
            return host::DefWindowProc(window, message, wParam, lParam);
        }
        case host::kMsgActivate: {
            const std::uintptr_t state = wParam & 0xFFFF;
            // In a debug run, or while the program is not running, activation changes neither the
            // title nor the pause. Losing focus appends " <pause>" to the title and sets
            // runtime.paused, which WaitWhilePaused loops on until activation clears it.
            if (runtime.debugRun != 0 || !runtime.running) return 0;
            if (state == host::kActivateInactive) {
                RuntimeString paused(runtime.title);
                paused += " <pause>";
                host::SetWindowText(runtime.mainWindow, paused.CStr());
                runtime.paused = 1;
            } else if (state == host::kActivateActive || state == host::kActivateClick) {
                host::SetWindowText(runtime.mainWindow, runtime.title.CStr());
                runtime.paused = 0;
            }
            return 0;
        }
        default:
            return host::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace corvane
