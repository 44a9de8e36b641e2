#include "platform/desktop/host/host_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace corvane::host {

namespace {

bool videoReady = false;

std::vector<InputEventHook>& Hooks() {
    static std::vector<InputEventHook> hooks;
    return hooks;
}

}  // namespace

bool EnsureSdlVideo() {
    if (videoReady) return true;
    // The runtime paces its own frames and must not be stopped by the screen saver.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "host: no display: %s\n", SDL_GetError());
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
