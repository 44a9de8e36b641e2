/*
 * Plays a movie file over the main window and blocks until it ends. The name is resolved in place
 * through the movie container, the player opens and the picture is fitted, centred, into the
 * window. The loop then waits for any held input to be released, updates the player, keeps the
 * music looping and pumps window messages until the movie ends, input arrives or the window
 * closes. PLAYMOVIE and LOOPMOVIE pass a copy, because resolving rewrites the name.
 */
#include "platform/desktop/movie.h"

#include <algorithm>
#include <memory>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/host/host_movie.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/music.h"

namespace corvane {

namespace {

// A typed key or a held mouse button.
bool InputActive() {
    // Without an input object nothing counts as input, so playback runs to its end.
    InputSystem* input = runtime.input;
    return input && (input->PollTypedKey() || input->AnyMouseButton());
}

}  // namespace

bool MovieDestination(std::int32_t sw, std::int32_t sh, std::int32_t cw, std::int32_t ch, host::Rect& d) {
    if (sw <= 0 || sh <= 0) return false;  // nothing to scale
    // The smaller ratio makes both sides fit. For example, 640x480 into 1000x600 gives min(1.5625,
    // 1.25) = 1.25, a picture of 800x600, and the rectangle left 100, top 0, right 900, bottom
    // 600.
    const double scale = std::min(static_cast<double>(cw) / sw, static_cast<double>(ch) / sh);
    const std::int32_t pw = TruncToInt32(sw * scale);
    const std::int32_t ph = TruncToInt32(sh * scale);
    d.left = (cw - pw) / 2;
    d.top = (ch - ph) / 2;
    d.right = d.left + pw;
    d.bottom = d.top + ph;
    return true;
}

double PlayMovieInWindow(RuntimeString& fileName, std::int32_t loop) {
    // The buffer is opened to the full path size so the resolver can write the resolved path over
    // the name; RecountLength then brings the string's length in line with what was written.
    char* buffer = fileName.GetBuffer(kResourcePathSize);
    const int found = ResolveResourcePath(runtime.movieContainer, buffer, buffer, kResourcePathSize);
    fileName.RecountLength();
    if (!found) return 3.0;

    std::unique_ptr<host::MoviePlayer> movie = host::MoviePlayer::Open(runtime.mainWindow, fileName.CStr());
    if (!movie) return 3.0;
    // An end at or below 0 skips the playing loop, and the movie is only stopped.
    const std::int32_t end = movie->StartMs() + movie->LengthMs();

    std::int32_t sw = 0, sh = 0;
    movie->SourceSize(sw, sh);
    host::Rect client;
    host::Rect destination;
    if (host::GetWindowRect(runtime.mainWindow, client) &&
        MovieDestination(sw, sh, client.Width(), client.Height(), destination))
        movie->PutDestination(destination);

    // A key typed or a button held when the movie is asked for does not stop it.
    while (InputActive()) {
    }

    // Only an answer of 0 from Play leads into the loop; any other answer goes straight to Stop.
    if (movie->Play() == 0 && end > 0) {
        for (;;) {
            // The position is taken before Update, so the end test uses the position from before
            // this step.
            const std::int32_t position = movie->PositionMs();
            movie->Update();
            if (InputActive()) break;
            ServiceMusicLoop();
            if (runtime.renderer && runtime.renderer->PumpMessages() == 0) {
                movie.reset();  // the decoder thread ends before the program does
                EndProgram();
            }
            // A looping movie never ends here; only input or a closed window leaves the loop.
            if (position >= end) {
                if (!loop) break;
                movie->SeekToStart();
                movie->Play();
            }
            // The picture changes at most every few milliseconds: no need to spin.
            host::Sleep(1);
        }
    }
    movie->Stop();
    return 0.0;
}

// The copy leaves the caller's string unchanged; the result code is dropped.
void PLAYMOVIE(const RuntimeString& fileName) {
    RuntimeString name(fileName);
    PlayMovieInWindow(name, 0);
}

void LOOPMOVIE(const RuntimeString& fileName) {
    RuntimeString name(fileName);
    PlayMovieInWindow(name, 1);
}

}  // namespace corvane
