#include "platform/desktop/host/host_sdl_mixer.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace corvane::host {

namespace {

// The library the header belongs to: SDL2_mixer keeps this name for every 2.x release.
constexpr const char* kLibraryName = "libSDL2_mixer-2.0.so.0";

SdlMixer mixerEntries;
const SdlMixer* boundMixer = nullptr;

const SdlMixer* BindMixer() {
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "host: music needs %s: %s\n", kLibraryName, dlerror());
        return nullptr;
    }
    bool complete = true;
#define CORVANE_SDL_MIXER_BIND(name)                                                          \
    mixerEntries.name = reinterpret_cast<decltype(mixerEntries.name)>(dlsym(library, #name)); \
    if (!mixerEntries.name) {                                                                 \
        std::fprintf(stderr, "host: music needs %s from %s\n", #name, kLibraryName);          \
        complete = false;                                                                     \
    }
    CORVANE_SDL_MIXER_FUNCTIONS(CORVANE_SDL_MIXER_BIND)
#undef CORVANE_SDL_MIXER_BIND
    // The library stays loaded: a failed bind leaves it unused, not unloaded.
    return complete ? &mixerEntries : nullptr;
}

}  // namespace

const SdlMixer* LoadSdlMixer() {
    static std::once_flag once;
    std::call_once(once, [] { boundMixer = BindMixer(); });
    return boundMixer;
}

const SdlMixer& MixerLib() { return mixerEntries; }

}  // namespace corvane::host
