/*
 * SoundDevice opens the SDL_mixer audio when it is constructed and records success in opened,
 * which Close checks. Each SoundSlot owns one Mix_Chunk, which is freed on reload, on Release and
 * on destruction. Play, IsPlaying and Stop work on mixer channels, not on slots.
 */
#include "platform/handheld/sound/sound_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace corvane {

SoundDevice::SoundDevice() {
    // A mixer that does not open leaves every later call without effect.
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 256) == 0) {
        opened = 1;
        Mix_Volume(-1, MIX_MAX_VOLUME);
        Mix_VolumeMusic(64);
    }
}

void SoundDevice::Close() {
    if (opened) Mix_CloseAudio();
    opened = 0;
}

std::int32_t SoundSlot::Load(SoundDevice* /*device*/, const char* path, std::int32_t /*copies*/) {
    Release();
    // The 1 lets SDL_mixer close the file stream. A null or empty path leaves the slot empty.
    if (path != nullptr && *path != '\0') chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
    return 1;
}

std::int32_t SoundSlot::Play(std::int32_t /*pan*/, std::int32_t volume, std::int32_t /*loop*/) {
    if (chunk == nullptr) return -1;
    // Maps 0..100 onto the mixer range, so 50 gives 64.
    Mix_VolumeChunk(chunk, volume * MIX_MAX_VOLUME / 100);
    // Channel -1 takes the first free channel and 0 plays the sample once. The answer is -1 when
    // no channel is free.
    return Mix_PlayChannel(-1, chunk, 0);
}

bool SoundSlot::IsPlaying(std::int32_t channel) { return channel >= 0 && Mix_Playing(channel) != 0; }

std::int32_t SoundSlot::Stop() {
    Mix_HaltChannel(-1);
    return 1;
}

void SoundSlot::Release() {
    if (chunk != nullptr) Mix_FreeChunk(chunk);
    chunk = nullptr;
}

}  // namespace corvane
