// Background music on the console: the mixer loops the file by itself.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "platform/handheld/files/no_case_name.h"
#include "platform/handheld/sound/sound_device.h"

namespace corvane {

namespace {

// The one loaded music. musicVolume -1.0 means nothing has been set since the last load or stop,
// so the next SetMusicVolume always reaches the mixer.
Mix_Music* music = nullptr;
double musicVolume = -1.0;

void FreeMusic() {
    if (music != nullptr) Mix_FreeMusic(music);
    music = nullptr;
}

}  // namespace

// The name is copied with room for its terminating zero and resolved in place in the movie
// container. SetMusicVolume(1.0) runs even after a failed load because musicVolume was reset to
// -1.0.
void PLAYMUSIC(const RuntimeString& fileName) {
    musicVolume = -1.0;
    FreeMusic();
    char name[kResourcePathSize] = {};
    std::memcpy(name, fileName.CStr(), strnlen(fileName.CStr(), sizeof name - 1));
    if (!ResolveResourcePath(runtime.movieContainer, name, name, sizeof name)) return;
    char path[kNoCasePathSize] = {};
    if (GetNoCaseName4Input(name, path, sizeof path)) music = Mix_LoadMUS(path);
    if (music == nullptr) {
        std::puts("PLAYMUSIC:");
        std::puts(SDL_GetError());
    } else {
        // A loop count of -1 repeats the music until it is freed.
        Mix_PlayMusic(music, -1);
        Mix_VolumeMusic(MIX_MAX_VOLUME);
    }
    SetMusicVolume(1.0);
}

void SetMusicVolume(double volume) {
    if (volume == musicVolume) return;
    musicVolume = volume;
    // With MIX_MAX_VOLUME at 128, a volume of 0.5 gives 64.
    Mix_VolumeMusic(TruncToInt32(volume * MIX_MAX_VOLUME));
}

void StopMusic() {
    musicVolume = -1.0;
    FreeMusic();
}

double RememberedMusicVolume() { return musicVolume; }

double MovieStub() {
    std::puts("PLAYMOVIE + LOOPMOVIE only on Win32");
    return 0.0;
}

void PLAYMOVIE(const RuntimeString&) { MovieStub(); }
void LOOPMOVIE(const RuntimeString&) { MovieStub(); }

}  // namespace corvane
