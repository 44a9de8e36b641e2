// The desktop's steps of start-up: the window and its title, input and sound for
// the main window, the program's folder from its own file name, the pointer mode.
#include <cstdio>
#include <cstdlib>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/text_file_io.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/sound_device.h"
#include "platform/program_life.h"
#include "platform/runtime_devices.inc"
#include "program/program_end.h"
#include "program/runtime_start.h"

namespace corvane::platform {

namespace {

// The runtime is released as at any end, but a start without a window has failed and
// the exit status says so: EndProgram's 0 would tell a caller the game had run.
[[noreturn]] void EndFailedStart() {
    ShutdownRuntime();
    std::fflush(nullptr);
    std::exit(1);
}

}  // namespace

void PrepareStartUp() {
    // The old diagnostics go before the display is made, so that what the display
    // reports in this run (a software renderer) stays in the log.
    std::remove((host::TempPath() + "ErrorLog.txt").c_str());
}

bool AcceptDisplay(bool created, const char* title) {
    // Without a window nothing can run: end at once instead of running the game blind.
    if (!created || runtime.renderer->backend->window == host::kNoWindow) EndFailedStart();
    runtime.mainWindow = runtime.renderer->backend->window;
    host::SetWindowText(runtime.mainWindow, title ? title : "");
    return true;
}

// The raw clock, taken modulo 2^32 (never a saturated value).
std::uint32_t StartUpSeed() { return static_cast<std::uint32_t>(WrapToInt32(FrameClockNow())); }

void OpenDevices() {
    // A full-screen switch creates a new window: the main window follows it.
    runtime.mainWindow = runtime.renderer->backend->window;
    runtime.input->Open(runtime.mainWindow, runtime.exclusiveMouse != 0);
    runtime.soundDevice->Open(runtime.mainWindow);
    runtime.input->window = runtime.renderer->backend->window;
    runtime.soundDevice->SetWindow(runtime.renderer->backend->window);
}

RuntimeString EnterProgramFolder() {
    RuntimeString folder = ProgramFolderOf(RuntimeString(host::ModuleFileName().c_str()));
    host::SetCurrentDirectory(folder.CStr());
    // Write-backs killed before their rename left their temporary files here.
    RemoveStaleWriteBackFiles(folder.CStr());
    return folder;
}

void FinishStartUp(std::int32_t showFlag) {
    // The program carries no cursor of its own: the cursor is cleared until the
    // pointer mode below sets it.
    host::SetCursor(host::CursorImage::None);
    if (showFlag == 0) {
        runtime.renderer->HideWindow();
        host::ShowWindow(runtime.mainWindow, host::ShowCommand::Hide);
    }
    runtime.input->SetPointerVisible(runtime.exclusiveMouse == 0);
}

}  // namespace corvane::platform
