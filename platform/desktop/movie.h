// Movies played over the main window's client area. Playback blocks the program
// until the movie ends or the player types a key or presses a mouse button;
// looping music goes on underneath.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"
#include "platform/desktop/host/host_window.h"

namespace corvane {

// Resolves the name in place through the movie container and plays the movie
// (again and again when `loop` is set). 0.0 after playing, 3.0 when the file or the
// player is missing.
double PlayMovieInWindow(RuntimeString& fileName, std::int32_t loop);
void PLAYMOVIE(const RuntimeString& fileName);
void LOOPMOVIE(const RuntimeString& fileName);

// The centred destination of a picture scaled to fit the client area, keeping its
// proportions. False for a movie without a picture.
bool MovieDestination(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t clientWidth,
                      std::int32_t clientHeight, host::Rect& destination);

}  // namespace corvane
