#include "platform/desktop/host/host_audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/convert.h"
#include "platform/desktop/host/host_faults.h"

namespace corvane::host {

namespace {

struct Output {
    int users = 0;
    int rate = 0;
    std::mutex lock;  // guards the sources against the audio thread
    std::vector<AudioSource*> sources;
    std::vector<double> accumulator;
};

// Never destroyed: the audio thread may still be running while static objects end.
Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

void CloseOutput() {
    Output& o = TheOutput();
    // Closing the device waits for the audio thread to leave the callback.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    o.rate = 0;
    o.users = 0;
}

// However the process ends (exit() from the program end or anywhere else), the
// output is closed before anything the callback reads is torn down.
void CloseOutputAtExit() {
    if (TheOutput().users > 0) CloseOutput();
}

// After the mixer has mixed its music: every other source is added on top.
void SDLCALL PostMix(void*, Uint8* stream, int len) {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> hold(o.lock);
    if (o.sources.empty()) return;
    const auto frames = static_cast<std::uint32_t>(len / 4);
    o.accumulator.assign(static_cast<std::size_t>(frames) * 2, 0.0);
    for (AudioSource* s : o.sources) s->MixInto(o.accumulator.data(), frames, static_cast<std::uint32_t>(o.rate));
    for (std::size_t i = 0; i < o.accumulator.size(); ++i) {
        Uint8* p = stream + 2 * i;
        const auto mixed = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
        const std::int32_t sum = ClampToInt32(mixed + o.accumulator[i] * 32768.0, -32768, 32767, mixed);
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(sum));
        p[0] = static_cast<Uint8>(u & 0xFF);
        p[1] = static_cast<Uint8>(u >> 8);
    }
}

}  // namespace

bool AcquireAudioOutput() {
    // With the switch on, every new user finds no device.
    if (Faults().noAudioDevice) return false;
    Output& o = TheOutput();
    if (o.users > 0) {
        ++o.users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // No changes allowed: SDL converts to whatever the hardware runs at.
    if (Mix_OpenAudioDevice(kAudioOutputRate, AUDIO_S16LSB, 2, 1024, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    o.rate = kAudioOutputRate;
    o.users = 1;
    static const bool registered = std::atexit(CloseOutputAtExit) == 0;
    (void)registered;
    Mix_SetPostMix(PostMix, nullptr);
    return true;
}

void ReleaseAudioOutput() {
    Output& o = TheOutput();
    if (o.users == 0 || --o.users > 0) return;
    CloseOutput();
}

int AudioOutputRate() { return TheOutput().rate; }

void AttachAudioSource(AudioSource* source) {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> hold(o.lock);
    o.sources.push_back(source);
}

void DetachAudioSource(AudioSource* source) {
    Output& o = TheOutput();
    std::lock_guard<std::mutex> hold(o.lock);
    o.sources.erase(std::remove(o.sources.begin(), o.sources.end(), source), o.sources.end());
}

}  // namespace corvane::host
