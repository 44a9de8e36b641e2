#include "platform/desktop/host/host_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvane::host {

namespace {

bool videoReady = false;
bool toldNoDisplay = false;

std::vector<InputEventHook>& Hooks() {
    static std::vector<InputEventHook> hooks;
    return hooks;
}

// SDL's drivers that draw into memory only: a window there is seen by nobody.
bool DrawsOffScreen(const char* driver) {
    for (const char* name : {"offscreen", "dummy", "evdev"}) {
        if (SDL_strcasecmp(driver, name) == 0) return true;
    }
    return false;
}

// Whether the Wayland client library can look for a compositor at all: it needs a
// socket handed over, a socket path, or a runtime folder to find the socket in.
// Without any of them its connect fails and prints its own complaint about
// XDG_RUNTIME_DIR on standard error for every probe, around the program's one line.
bool WaylandCanBeReached() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '/';
    };
    return set("WAYLAND_SOCKET") || absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR");
}

// Unless SDL_VIDEODRIVER names a driver, SDL falls back to its off-screen one where no
// display answers, and the game would run unseen: only drivers that show a window are
// offered to it. Test and benchmark runs that want an off-screen window name it there.
// False when this SDL has no such driver at all.
bool OfferOnlyOnScreenDrivers() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') return true;
    std::string onScreen;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || DrawsOffScreen(driver)) continue;
        if (SDL_strcasecmp(driver, "wayland") == 0 && !WaylandCanBeReached()) continue;
        if (!onScreen.empty()) onScreen += ',';
        onScreen += driver;
    }
    if (onScreen.empty()) {
        SDL_SetError("no video driver that shows a window");
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, onScreen.c_str());
    return true;
}

// Said once: every later window or display query meets the same missing display.
void TellNoDisplay() {
    if (toldNoDisplay) return;
    toldNoDisplay = true;
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "host: no display: %s%s\n", SDL_GetError(),
                 display == nullptr || *display == '\0' ? " (DISPLAY is not set)" : "");
}

}  // namespace

bool EnsureSdlVideo() {
    if (videoReady) return true;
    // The runtime paces its own frames and must not be stopped by the screen saver.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (!OfferOnlyOnScreenDrivers() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        TellNoDisplay();
        return false;
    }
    videoReady = true;
    return true;
}

bool SdlVideoReady() { return videoReady; }

void SetGlAttributes(int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

void AddInputEventHook(InputEventHook hook) { Hooks().push_back(std::move(hook)); }

void DispatchInputEvent(const SDL_Event& event) {
    for (auto& hook : Hooks()) hook(event);
}

}  // namespace corvane::host
