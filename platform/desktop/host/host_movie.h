// Movies of the desktop host layer, decoded with FFmpeg.
//
// The movie code was written against an MCI media window laid over the main
// window: created for one file, asked for its start, length, picture size and
// position (milliseconds here), given a destination rectangle, told to play, seek
// to the start and stop. Here a worker thread decodes the file ahead of time; the
// pictures are shown in the main window's OpenGL context by Update, which the
// caller runs on the main thread, and the movie's sound goes to an audio stream of
// its own, so music started elsewhere goes on underneath.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/desktop/host/host_types.h"
#include "platform/desktop/host/host_window.h"

namespace corvane::host {

struct MovieState;

class MoviePlayer {
public:
    // Null when `parent` is not a window or the file holds neither picture nor sound
    // that can be decoded.
    static std::unique_ptr<MoviePlayer> Open(WindowHandle parent, const char* fileName);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    std::int32_t StartMs() const { return 0; }
    // 0 when the file does not say how long it is.
    std::int32_t LengthMs() const;
    // The picture's size; 0 x 0 for a movie without a picture.
    void SourceSize(std::int32_t& width, std::int32_t& height) const;
    // Where the picture goes, in the parent's client pixels.
    void PutDestination(const Rect& destination);
    // Plays from the current position; 0 on success, as MCI answers.
    std::int32_t Play();
    // Stops and moves to the start.
    void SeekToStart();
    // Stops where it is.
    void Stop();
    // Where the playback stands: grows while playing, at most the length.
    std::int32_t PositionMs() const;
    // Shows the picture that is due now; true when a new one was presented.
    bool Update();
    // Pictures presented so far (tests).
    std::int32_t FramesShown() const;

private:
    MoviePlayer() = default;
    std::unique_ptr<MovieState> state_;
};

}  // namespace corvane::host
