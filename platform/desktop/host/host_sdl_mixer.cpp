#include "platform/desktop/host/host_sdl_mixer.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace corvane::host {

namespace {

// The library the header belongs to: SDL2_mixer keeps this name for every 2.x release.
constexpr const char* kLibraryName = "libSDL2_mixer-2.0.so.0";

SdlMixer loaded;
const SdlMixer* result = nullptr;

const SdlMixer* Load() {
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "host: music needs %s: %s\n", kLibraryName, dlerror());
        return nullptr;
    }
    bool complete = true;
#define CORVANE_SDL_MIXER_BIND(name)                                                   \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, #name));    \
    if (!loaded.name) {                                                                \
        std::fprintf(stderr, "host: music needs %s from %s\n", #name, kLibraryName);   \
        complete = false;                                                              \
    }
    CORVANE_SDL_MIXER_FUNCTIONS(CORVANE_SDL_MIXER_BIND)
#undef CORVANE_SDL_MIXER_BIND
    // The library stays loaded: a failed bind leaves it unused, not unloaded.
    return complete ? &loaded : nullptr;
}

}  // namespace

const SdlMixer* LoadSdlMixer() {
    static std::once_flag once;
    std::call_once(once, [] { result = Load(); });
    return result;
}

const SdlMixer& MixerLib() { return loaded; }

}  // namespace corvane::host
