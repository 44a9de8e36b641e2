#include "platform/desktop/host/host_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/convert.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_sdl_mixer.h"

namespace corvane::host {

namespace {

struct Output {
    int users = 0;
    int rate = 0;
    SDL_AudioDeviceID device = 0;  // the output while SDL's own callback mixes it
    bool mixerOwns = false;        // SDL2_mixer holds the output (music was opened)
    std::mutex lock;  // guards the sources against the audio thread
    std::vector<AudioSource*> sources;
    std::vector<double> accumulator;
};

// Never destroyed: the audio thread may still be running while static objects end.
Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

// Closing the device waits for the audio thread to leave the callback.
void CloseDevice(Output& o) {
    if (o.mixerOwns) {
        MixerLib().Mix_SetPostMix(nullptr, nullptr);
        MixerLib().Mix_CloseAudio();
    } else if (o.device != 0) {
        SDL_CloseAudioDevice(o.device);
    }
    o.device = 0;
    o.mixerOwns = false;
}

void CloseOutput() {
    Output& o = TheOutput();
    CloseDevice(o);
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

// Without music nothing else mixes into the stream: it starts silent.
void SDLCALL MixSources(void*, Uint8* stream, int len) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    PostMix(nullptr, stream, len);
}

// The same device SDL2_mixer opens (rate, format, channels, 1024-frame buffer, no
// changes allowed), with SDL's own callback: SDL2_mixer is loaded only for music.
bool OpenOwnDevice(Output& o) {
    SDL_AudioSpec want{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = MixSources;
    SDL_AudioSpec have{};
    o.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (o.device == 0) return false;
    SDL_PauseAudioDevice(o.device, 0);
    return true;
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
    if (!OpenOwnDevice(o)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    o.rate = kAudioOutputRate;
    o.users = 1;
    static const bool registered = std::atexit(CloseOutputAtExit) == 0;
    (void)registered;
    return true;
}

bool AcquireMusicOutput() {
    if (!AcquireAudioOutput()) return false;
    Output& o = TheOutput();
    if (o.mixerOwns) return true;
    const SdlMixer* mixer = LoadSdlMixer();
    if (!mixer) {
        ReleaseAudioOutput();
        return false;
    }
    // SDL2_mixer plays music only on a device it opened itself, and some drivers
    // offer one output at a time: the output is handed over. The sources keep their
    // state; they go on from the mixer's first callback.
    SDL_CloseAudioDevice(o.device);
    o.device = 0;
    if (mixer->Mix_OpenAudioDevice(kAudioOutputRate, AUDIO_S16LSB, 2, 1024, nullptr, 0) == 0) {
        o.mixerOwns = true;
        mixer->Mix_SetPostMix(PostMix, nullptr);
        return true;
    }
    // No music then; the other sources get their own device back (when even that
    // fails, they are silent, as after a lost device, until the output closes).
    OpenOwnDevice(o);
    ReleaseAudioOutput();
    return false;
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
