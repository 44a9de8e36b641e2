// Internal to the host layer: SDL start-up and the hooks its parts share.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/desktop/host/host_types.h"

union SDL_Event;

namespace corvane::host {

// Starts SDL's video part once; false when no display can be opened.
bool EnsureSdlVideo();
bool SdlVideoReady();
// Sets the OpenGL attributes the next window is created with.
void SetGlAttributes(int samples);
// A window is going away: release the GL context from it if it is current there.
void ForgetGlWindow(WindowHandle window);
// Every system event passes the input hooks before it is turned into messages.
using InputEventHook = std::function<void(const SDL_Event&)>;
void AddInputEventHook(InputEventHook hook);
void DispatchInputEvent(const SDL_Event& event);

}  // namespace corvane::host
