// Sound on the console through SDL_mixer: the device is the mixer itself, each
// slot holds one loaded sample.
#pragma once

#include <cstdint>

#include "core/runtime_state.h"
#include "core/runtime_string.h"

struct Mix_Chunk;

namespace corvane {

// The sound commands reach slots 0 to 127.
inline constexpr int kCommandSoundSlots = 128;

class SoundDevice {
public:
    // Opens the mixer: 44100 Hz, 16-bit stereo, 256-sample chunks.
    SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
    void Close();

    std::int32_t opened = 0;
};

class SoundSlot {
public:
    SoundSlot() = default;
    ~SoundSlot() { Release(); }
    SoundSlot(const SoundSlot&) = delete;
    SoundSlot& operator=(const SoundSlot&) = delete;

    // Loads the WAV file (exactly that name); a file that does not load leaves the
    // slot empty. Answers 1.
    std::int32_t Load(SoundDevice* device, const char* path, std::int32_t copies);
    // Volume 0..100; answers the mixer channel, or -1.
    std::int32_t Play(std::int32_t pan, std::int32_t volume, std::int32_t loop);
    static bool IsPlaying(std::int32_t channel);
    // Stops every channel, not only this slot's.
    std::int32_t Stop();
    void Release();

    Mix_Chunk* chunk = nullptr;
};

void LoadSoundSlot(const RuntimeString& fileName, double slot, double copies);
// Answers slot * 256 + mixer channel, or a negative number when nothing played.
double PlaySoundSlot(double slot, double pan, double volume);
double IsSoundChannelPlaying(double channel);
void StopAllSounds();

// Music: one file looped by the mixer.
void PLAYMUSIC(const RuntimeString& fileName);
void SetMusicVolume(double volume);
void StopMusic();
// The volume last set; -1.0 = none since the music was loaded or stopped.
double RememberedMusicVolume();

// Movies play on the desktop only.
double MovieStub();
void PLAYMOVIE(const RuntimeString& fileName);
void LOOPMOVIE(const RuntimeString& fileName);

}  // namespace corvane
