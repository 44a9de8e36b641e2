// The renderer methods that touch only the state both programs keep: one body for
// both programs.
#include "gfx2d/opengl_halcyon.h"

namespace corvane {

void OpenGLHalcyon::SetColourKey(std::uint32_t colour) {
    spriteColourKey = colour;
    fontColourKey = colour;
}

void OpenGLHalcyon::SetScreenSize(std::int32_t w, std::int32_t h) {
    width = w;
    height = h;
    SetViewport2D(0, 0, 0, 0);
}

// 0 frames per second or less gives 2 ms frames.
void OpenGLHalcyon::SetFrameRate(std::int32_t framesPerSecond) {
    framePeriod = framesPerSecond > 0 ? static_cast<double>(1000.0f / static_cast<float>(framesPerSecond)) : 2.0;
}

}  // namespace corvane
