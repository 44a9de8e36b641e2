// The desktop program's start-up: the window and its OpenGL context first, then
// every global object in the runtime's fixed order.
#include <cstdio>

#include "core/convert.h"
#include "core/frame_end.h"
#include "core/isaac.h"
#include "core/runtime_error.h"
#include "core/runtime_start.h"
#include "core/runtime_state.h"
#include "core/string_functions.h"
#include "files/resource_container.h"
#include "files/text_file_io.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "net/net_session.h"
#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/sound_device.h"

namespace corvane {

std::int32_t InitRuntime(const char* /*commandLine*/, std::int32_t showFlag, const char* title) {
    runtime.running = 1;
    // The old diagnostics go before the display is made, so that what the display
    // reports in this run (a software renderer) stays in the log.
    std::remove((host::TempPath() + "ErrorLog.txt").c_str());
    runtime.renderer = new OpenGLHalcyon;
    // Without a window nothing can run: end at once instead of running the game blind.
    if (!runtime.renderer->CreateDisplay(runtime.screenWidth, runtime.screenHeight, 0, runtime.frameRate,
                                         runtime.multisampleSamples) ||
        runtime.renderer->window == host::kNoWindow)
        EndProgram();

    runtime.mainWindow = runtime.renderer->window;
    host::SetWindowText(runtime.mainWindow, title ? title : "");
    runtime.title = title;

    runtime.input = new InputSystem;
    runtime.soundDevice = new SoundDevice;
    runtime.soundSlots = new SoundSlot[kSoundSlotCount];
    runtime.network = CreateNetSession();
    // The engine is never deleted (it ends with the process): a second start-up in the
    // same process keeps it and binds it to the new renderer.
    if (runtime.engine3D)
        runtime.engine3D->renderer = runtime.renderer;
    else
        runtime.engine3D = new Halcyon3D(runtime.renderer);

    // The seed is the raw clock, taken modulo 2^32 (never a saturated value).
    IsaacSeed(static_cast<std::uint32_t>(WrapToInt32(FrameClockNow())));

    if (runtime.fullScreenMode != 0)
        runtime.renderer->SetFullScreenMode();
    else
        runtime.renderer->SetWindowedMode();
    // A full-screen switch creates a new window: the main window follows it.
    runtime.mainWindow = runtime.renderer->window;

    runtime.input->Open(runtime.mainWindow, runtime.exclusiveMouse != 0);
    runtime.soundDevice->Open(runtime.mainWindow);
    runtime.input->window = runtime.renderer->window;
    runtime.soundDevice->SetWindow(runtime.renderer->window);

    runtime.currentFont = 0;

    RuntimeString folder = ProgramFolderOf(RuntimeString(host::ModuleFileName().c_str()));
    host::SetCurrentDirectory(folder.CStr());
    // Write-backs killed before their rename left their temporary files here.
    RemoveStaleWriteBackFiles(folder.CStr());

    runtime.movieContainer = new ResourceContainer;
    runtime.generalContainer = new ResourceContainer;
    SetResourceContainers(folder, folder);

    ClearScreenBlack();
    runtime.frameTime = runtime.previousFrameTime = runtime.timerBase = FrameClockNow();
    runtime.renderer->PresentAndPace();
    runtime.renderer->SetViewport2D(0, 0, 0, 0);

    // "Loading..." in the default font, centred, for one frame. The built-in font
    // stands in when the font file is missing.
    double screenWidth = 0, screenHeight = 0;
    QueryScreenSize(screenWidth, screenHeight);
    LoadFontFile(RuntimeString(), 0);
    LoadFontFile(RuntimeString("smalfont.bmp"), 0);
    double cellWidth = 0, cellHeight = 0;
    QueryFontSize(cellWidth, cellHeight);
    const RuntimeString loading("Loading...");
    PrintTextAt(loading, (screenWidth - StringLength(loading) * cellWidth) * 0.5, (screenHeight - cellHeight) * 0.5);
    EndFrame();

    runtime.paused = 0;
    // The program carries no cursor of its own: the cursor is cleared until the
    // pointer mode below sets it.
    host::SetCursor(host::CursorImage::None);
    runtime.frameTime = runtime.previousFrameTime = runtime.timerBase = FrameClockNow();

    if (showFlag == 0) {
        runtime.renderer->HideWindow();
        host::ShowWindow(runtime.mainWindow, host::ShowCommand::Hide);
    }
    runtime.input->SetPointerVisible(runtime.exclusiveMouse == 0);

    std::puts("Init OK");
    std::fflush(stdout);
    return 0;
}

std::uint32_t GetMainWindow() { return runtime.mainWindow; }

void OpenDebugConsole() {}

}  // namespace corvane
