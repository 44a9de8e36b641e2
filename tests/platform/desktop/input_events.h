// Real SDL events injected into the queue, as the X server would deliver them: the
// host layer collects them with the next pump or device read.
#pragma once

#include <SDL.h>

#include <cstring>

#include "platform/desktop/host/host_sdl.h"
#include "platform/desktop/host/host_types.h"
#include "platform/desktop/host/host_window.h"

namespace corvane::testing_support {

inline Uint32 SdlWindowId(host::WindowHandle window) {
    SDL_Window* w = host::SdlWindow(window);
    return w ? SDL_GetWindowID(w) : 0;
}

// A key by SDL scancode; the key code is the layout's unless given.
inline void PushKey(host::WindowHandle window, SDL_Scancode scancode, bool down, SDL_Keycode key = SDLK_UNKNOWN,
                    Uint16 mod = KMOD_NONE) {
    host::EnsureSdlVideo();
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SdlWindowId(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = key != SDLK_UNKNOWN ? key : SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// The text a key press typed (UTF-8), sent after its key event.
inline void PushText(host::WindowHandle window, const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SdlWindowId(window);
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

inline void PushMotion(host::WindowHandle window, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SdlWindowId(window);
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
}

inline void PushWheel(host::WindowHandle window, int y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SdlWindowId(window);
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

inline void PushButton(host::WindowHandle window, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SdlWindowId(window);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

inline void PushFocus(host::WindowHandle window, bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SdlWindowId(window);
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

}  // namespace corvane::testing_support
