/*
 * Keeps the Escape switch as 0 or 1 and derives the frame duration from the runtime's frame times.
 */
#include "core/frame_end.h"

#include "core/runtime_state.h"

namespace corvane {

void SetEscapeEndsProgram(double flag) { runtime.escapeEndsProgram = flag != 0 ? 1 : 0; }

double FrameDuration() {
    const double d = runtime.frameTime - runtime.previousFrameTime;
    // A difference of zero or less, such as before any frame end, reads as 1.0.
    return d > 0 ? d : 1.0;
}

}  // namespace corvane
