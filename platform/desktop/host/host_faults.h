// Fault switches: tests make a capability absent so that every fallback path runs
// for real. They start from the environment variable GLINTMAZE_FAULTS, a comma list
// of the names below, and tests may change them directly.
#pragma once

namespace corvane::host {

struct HostFaults {
    bool noDirectInput = false;        // "nodirectinput"
    bool noFramebufferObjects = false; // "nofbo"
    bool noMultisample = false;        // "nomultisample"
    bool displayModeRefused = false;   // "nodisplaymode"
    bool displayDepthRefused = false;  // "nodisplaydepth": modes with an explicit depth fail
    bool noAudioDevice = false;        // "noaudio"
    bool noWindowClass = false;        // "nowindowclass": class registration fails
    bool noWindow = false;             // "nowindow": window creation fails
    bool fakeDebugger = false;         // "debugger": a debugger counts as attached
    bool softwareRenderer = false;     // "softwaregl": the renderer counts as software
    int maxMultisamples = -1;          // "maxsamples=N": the driver offers at most N samples
};

HostFaults& Faults();

}  // namespace corvane::host
