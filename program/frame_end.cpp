// The frame end and the timers, one sequence for both programs; the steps in which
// the programs differ are the platform's (platform/program_life.h).
#include "program/frame_end.h"

#include "core/convert.h"
#include "core/program_steps.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/renderer_lifetime.h"
#include "gfx3d/engine_lifetime.h"
#include "platform/program_life.h"

namespace corvane {

namespace {

[[noreturn]] void EndNormally() {
    SetRuntimeError(RuntimeError::NormalEnd);
    EndProgram();
}

// Installed before main: core's commands end frames from the first one on.
const bool kProgramFrameEndInstalled = (InstallFrameEnd(&EndProgramFrame), true);

}  // namespace

void EndProgramFrame() {
    platform::ShowWindowInDebugRun();
    runtime.previousFrameTime = runtime.frameTime;
    runtime.frameTime = FrameClockNow();
    platform::WaitWhilePaused();
    if (runtime.input && platform::PollFrameInput()) EndNormally();
    EndShadowPass();
    platform::KeepMusicLooping();
    if (!runtime.renderer) return;  // nothing to present before the renderer exists
    if (!PresentFrame()) EndNormally();
    platform::ResetDrawingState();
}

double ElapsedMilliseconds() { return FrameClockNow() - runtime.timerBase; }

void SleepMilliseconds(double milliseconds) {
    // A negative time (or not a number) would be an endless wait: it sleeps 0 ms.
    const std::int32_t ms = SaturateToInt32(milliseconds);
    platform::SleepFor(ms > 0 ? static_cast<std::uint32_t>(ms) : 0u);
}

}  // namespace corvane
