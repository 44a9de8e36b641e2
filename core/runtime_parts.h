// The runtime objects that belong to subsystems above core. Start-up, the frame end
// and the shutdown (core) run these steps in the runtime's fixed order; each step is
// defined by the subsystem that owns the object, so that core includes none of them.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

// gfx2d: the renderer object and its display.
// Makes the renderer and its display from the project settings; false when the
// display could not be made (the renderer exists either way).
bool CreateRendererAndDisplay();
// Start-up: full-screen or windowed mode, from the project settings.
void ApplyStartUpWindowMode();
// Start-up: clears and presents the screen, loads the default font (the built-in
// font when "smalfont.bmp" is missing) and draws "Loading..." centred.
void ShowLoadingText();
// Frame end: pumps the messages, presents the frame and waits for the next frame
// time; false when the window is gone.
bool PresentFrame();
void ReleaseRenderer();

// gfx3d: the 3D engine, made once and never deleted (a later start-up binds it to
// the new renderer).
void Start3DEngine();
// Finishes a stencil-shadow pass the 3D commands left open.
void EndShadowPass();

// net: the network object.
void StartNetwork();
void StopNetwork();

// files: the movie container, then the general container, both pointed at `folder`.
void OpenResourceContainers(const RuntimeString& folder);
void ReleaseResourceContainers();

}  // namespace corvane
