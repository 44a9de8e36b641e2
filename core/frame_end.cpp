// The frame commands both programs share: the Escape switch and the last frame's
// duration. The frame end itself, the timers and the screen mode belong to each
// program's platform layer.
#include "core/frame_end.h"

#include "core/runtime_state.h"

namespace corvane {

void SetEscapeEndsProgram(double flag) { runtime.escapeEndsProgram = flag != 0 ? 1 : 0; }

double FrameDuration() {
    const double d = runtime.frameTime - runtime.previousFrameTime;
    return d > 0 ? d : 1.0;
}

}  // namespace corvane
