/*
 * Sets the shared runtime's fields to the game's project settings before start-up; only the
 * pointer mode comes from the caller.
 */
#include "tests/support/runtime_fixture.h"

#include "core/runtime_state.h"

namespace glintmaze_test {

void UseGameProjectSettings(int exclusiveMouse) {
    using corvane::runtime;
    runtime.screenWidth = 320;
    runtime.screenHeight = 240;
    runtime.frameRate = 60;
    runtime.fullScreenMode = 0;
    runtime.multisampleSamples = 0;
    runtime.debugRun = 0;
    runtime.exclusiveMouse = exclusiveMouse;
    runtime.escapeEndsProgram = 1;
}

}  // namespace glintmaze_test
