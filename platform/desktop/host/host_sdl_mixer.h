// SDL2_mixer, loaded when the first music opens instead of at start-up: with its
// decoders (FluidSynth with GLib and JACK, ModPlug, Opus, Vorbis, FLAC, MP3) it maps
// some twenty shared libraries that programs without music never use.
#pragma once

#include <SDL_mixer.h>

namespace corvane::host {

// Every SDL2_mixer function the host layer calls.
#define CORVANE_SDL_MIXER_FUNCTIONS(X) \
    X(Mix_OpenAudioDevice)             \
    X(Mix_CloseAudio)                  \
    X(Mix_SetPostMix)                  \
    X(Mix_LoadMUS)                     \
    X(Mix_FreeMusic)                   \
    X(Mix_PlayMusic)                   \
    X(Mix_FadeInMusicPos)              \
    X(Mix_HaltMusic)                   \
    X(Mix_PlayingMusic)                \
    X(Mix_VolumeMusic)                 \
    X(Mix_GetMusicPosition)            \
    X(Mix_MusicDuration)

struct SdlMixer {
#define CORVANE_SDL_MIXER_MEMBER(name) decltype(&::name) name = nullptr;
    CORVANE_SDL_MIXER_FUNCTIONS(CORVANE_SDL_MIXER_MEMBER)
#undef CORVANE_SDL_MIXER_MEMBER
};

// Loads the library on the first call (it stays loaded). Null when it or one of its
// functions is missing; the reason goes to standard error once.
const SdlMixer* LoadSdlMixer();

// The loaded functions; only valid after LoadSdlMixer() succeeded.
const SdlMixer& MixerLib();

}  // namespace corvane::host
