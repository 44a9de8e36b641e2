// The one audio output of the process, shared by sound buffers, music and movies.
//
// Some audio drivers offer a single open output at a time, so everything that
// sounds goes through one. SDL opens it with a callback that mixes the sources; the
// first music hands it to SDL2_mixer (loaded then, not at start-up), which plays the
// music itself and adds the sources by a post-mix step. Signed 16-bit stereo at
// kAudioOutputRate.
#pragma once

#include <cstdint>

namespace corvane::host {

inline constexpr int kAudioOutputRate = 44100;

// Something that adds sound to the output. Runs on the audio thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` stereo frames, values in [-1, 1), into `accumulator` (left,
    // right, left, ...) at `rate` frames per second.
    virtual void MixInto(double* accumulator, std::uint32_t frames, std::uint32_t rate) = 0;
};

// Opens the output on first use; false when there is none (or the fault switch
// makes it absent). Each successful acquire is paired with a release.
bool AcquireAudioOutput();
// The same for music: the output then belongs to SDL2_mixer, which is loaded and
// given the output on the first call. Paired with ReleaseAudioOutput.
bool AcquireMusicOutput();
void ReleaseAudioOutput();
// The output's rate while it is open, else 0.
int AudioOutputRate();
// A detached source is no longer called once Detach returns.
void AttachAudioSource(AudioSource* source);
void DetachAudioSource(AudioSource* source);

}  // namespace corvane::host
