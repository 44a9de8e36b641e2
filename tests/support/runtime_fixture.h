// The start of a runtime as the game's program body makes it, for tests that run the
// runtime inside the test process.
#pragma once

namespace glintmaze_test {

// The game's project settings (320 x 240 at 60 frames per second, windowed, no
// multisampling, no debug run) with the given pointer mode, and Escape ending the
// program, as they stand before start-up.
void UseGameProjectSettings(int exclusiveMouse = 1);

}  // namespace glintmaze_test
