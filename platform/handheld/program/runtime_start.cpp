// The handheld program's start-up: the display first, then every global object in
// the runtime's fixed order, the program's folder and "Loading..." for one frame.
#include <cstdio>
#include <cstdlib>

#include "core/convert.h"
#include "core/frame_end.h"
#include "core/isaac.h"
#include "core/runtime_error.h"
#include "core/runtime_start.h"
#include "core/runtime_state.h"
#include "core/string_functions.h"
#include "files/resource_container.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx3d/halcyon3d.h"
#include "net/net_session.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/input/input_system.h"
#include "platform/handheld/program/program_folder.h"
#include "platform/handheld/sound/sound_device.h"

namespace corvane {

namespace {

// A process that leaves through exit passes through the program end once.
void EndProgramAtExit() {
    if (!ProgramEndStarted()) EndProgram();
}

// The time of day in milliseconds, folded to 32 bits: it differs from run to run.
std::uint32_t SeedFromClock() {
    timeval now{};
    console::GetTimeOfDay(&now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_usec) / 1000u;
    return static_cast<std::uint32_t>(ms ^ (ms >> 32));
}

}  // namespace

std::int32_t InitRuntime(const char* /*commandLine*/, std::int32_t /*showFlag*/, const char* title) {
    runtime.running = 1;
    std::atexit(EndProgramAtExit);
    runtime.renderer = new OpenGLHalcyon;
    if (!runtime.renderer->CreateDisplay(runtime.screenWidth, runtime.screenHeight, 0, runtime.frameRate,
                                         runtime.multisampleSamples))
        return 0;
    runtime.title = title;

    runtime.input = new InputSystem;
    runtime.soundDevice = new SoundDevice;
    runtime.soundSlots = new SoundSlot[kSoundSlotCount];
    runtime.network = CreateNetSession();
    runtime.engine3D = new Halcyon3D(runtime.renderer);

    IsaacSeed(SeedFromClock());

    if (runtime.fullScreenMode != 0)
        runtime.renderer->SetFullScreenMode();
    else
        runtime.renderer->SetWindowedMode();
    runtime.input->Open();
    runtime.currentFont = 0;

    const RuntimeString folder(EnterProgramFolder().c_str());
    runtime.movieContainer = new ResourceContainer;
    runtime.generalContainer = new ResourceContainer;
    SetResourceContainers(folder, folder);

    ClearScreenBlack();
    runtime.frameTime = runtime.previousFrameTime = runtime.timerBase = FrameClockNow();
    runtime.renderer->PresentAndPace();
    runtime.renderer->SetViewport2D(0, 0, 0, 0);

    // The built-in font stands in when "smalfont.bmp" is missing.
    LoadFontFile(RuntimeString(), 0);
    LoadFontFile(RuntimeString("smalfont.bmp"), 0);
    double screenWidth = 0, screenHeight = 0, cellWidth = 0, cellHeight = 0;
    QueryScreenSize(screenWidth, screenHeight);
    QueryFontSize(cellWidth, cellHeight);
    const RuntimeString loading("Loading...");
    PrintTextAt(loading, (screenWidth - StringLength(loading) * cellWidth) * 0.5, (screenHeight - cellHeight) * 0.5);
    EndFrame();

    runtime.paused = 0;
    runtime.frameTime = runtime.previousFrameTime = runtime.timerBase = FrameClockNow();
    runtime.input->pointerVisible = runtime.exclusiveMouse == 0 ? 1 : 0;
    std::puts("Init OK");
    std::fflush(stdout);
    return 0;
}

std::uint32_t GetMainWindow() { return 0; }

void OpenDebugConsole() {}

void SetRunningFlag(double flag) { runtime.running = flag != 0.0 ? 1 : 0; }

}  // namespace corvane
