// The frame end and the timers, one sequence for both programs; the steps in which
// the programs differ are the platform's (platform/program_life.h).
#include "core/frame_end.h"

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_parts.h"
#include "core/runtime_state.h"
#include "platform/program_life.h"

namespace corvane {

namespace {

[[noreturn]] void EndNormally() {
    SetRuntimeError(RuntimeError::NormalEnd);
    EndProgram();
}

}  // namespace

void EndFrame() {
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

void SetEscapeEndsProgram(double flag) { runtime.escapeEndsProgram = flag != 0 ? 1 : 0; }

double FrameDuration() {
    const double d = runtime.frameTime - runtime.previousFrameTime;
    return d > 0 ? d : 1.0;
}

double ElapsedMilliseconds() { return FrameClockNow() - runtime.timerBase; }

void SleepMilliseconds(double milliseconds) {
    // A negative time (or not a number) would be an endless wait: it sleeps 0 ms.
    const std::int32_t ms = SaturateToInt32(milliseconds);
    platform::SleepFor(ms > 0 ? static_cast<std::uint32_t>(ms) : 0u);
}

}  // namespace corvane
