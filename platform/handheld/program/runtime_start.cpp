// The handheld's steps of start-up: the program end registered at exit, the
// buttons and touch screen, the program's folder through the process's own link.
#include <cstdlib>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/input/input_system.h"
#include "platform/handheld/program/program_folder.h"
#include "platform/handheld/sound/sound_device.h"
#include "platform/program_life.h"
#include "platform/runtime_devices.inc"
#include "program/runtime_start.h"

namespace corvane {

namespace {

// A process that leaves through exit passes through the program end once.
void EndProgramAtExit() {
    if (!ProgramEndStarted()) EndProgram();
}

}  // namespace

void SetRunningFlag(double flag) { runtime.running = flag != 0.0 ? 1 : 0; }

}  // namespace corvane

namespace corvane::platform {

void PrepareStartUp() { std::atexit(EndProgramAtExit); }

bool AcceptDisplay(bool created, const char* /*title*/) { return created; }

// The time of day in milliseconds, folded to 32 bits: it differs from run to run.
std::uint32_t StartUpSeed() {
    timeval now{};
    console::GetTimeOfDay(&now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_usec) / 1000u;
    return static_cast<std::uint32_t>(ms ^ (ms >> 32));
}

void OpenDevices() { runtime.input->Open(); }

RuntimeString EnterProgramFolder() { return RuntimeString(corvane::EnterProgramFolder().c_str()); }

void FinishStartUp(std::int32_t /*showFlag*/) { runtime.input->pointerVisible = runtime.exclusiveMouse == 0 ? 1 : 0; }

}  // namespace corvane::platform
