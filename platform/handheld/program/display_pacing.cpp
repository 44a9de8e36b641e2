// The display's frame clock and pacing: the renderer clock in milliseconds, the
// display set-up and the present that waits for the next frame time.
#include <cstring>
#include <ctime>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console/console_seam.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"

namespace corvane {

// The monotonic clock: a change of the time of day never stalls or rushes a frame.
double FrameClockNow() {
    timespec now{};
    console::GetMonotonicTime(&now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1'000'000.0;
}

std::uint8_t OpenGLHalcyon::CreateDisplay(std::int32_t w, std::int32_t h, std::int32_t bits, std::int32_t rate,
                                          std::int32_t multisample) {
    framePeriod = rate > 0 ? 1000.0 / rate : 2.0;
    width = w;
    height = h;
    bitsPerPixel = bits;
    samples = multisample;
    fullScreen = 0;
    TheConsoleDisplay().Open(0, w, h, 0);
    nextFrameTime = FrameClockNow();
    SetViewport2D(0, 0, 0, 0);
    texturesCreated = 1;
    return 1;
}

double OpenGLHalcyon::PresentAndPace() {
    EndOffscreen();
    ConsoleDisplay& d = TheConsoleDisplay();
    d.Flip();
    const RendererBackend& t = *backend;
    if (d.backBuffer != nullptr) {
        if (t.backgrounds[0].height != 0)
            t.backgrounds[0].BlitToScreenOrigin();
        else
            BlitterClearBackBuffer();
    }
    if (d.depthBuffer != nullptr)
        std::memset(d.depthBuffer, 0xFF, static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 2);
    const double start = FrameClockNow();
    double now = start;
    while (!(now > nextFrameTime)) now = FrameClockNow();
    nextFrameTime += framePeriod;
    // A late frame does not make the next ones hurry.
    if (framePeriod > 0)
        while (now > nextFrameTime) nextFrameTime += framePeriod;
    return (now - start) + 1.0;
}

}  // namespace corvane
