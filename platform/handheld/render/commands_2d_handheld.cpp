// The 2D commands whose bodies are the handheld's own: the screen clear and the
// draw alpha work on the console display, and two queries only the handheld has.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "gfx2d/command_args.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/render/handheld_renderer.h"

namespace corvane {

void ReportSpriteFileMissing(const RuntimeString& fileName) {
    std::printf("LOADSPRITE: failed to open file: %s\n", fileName.CStr());
}

void ClearScreenBlack() {
    OpenGLHalcyon* r = runtime.renderer;
    if (r == nullptr) return;
    r->FreeBackground(0);
    if (TheConsoleDisplay().backBuffer != nullptr) BlitterClearBackBuffer();
}

void SetDrawAlpha(double a) {
    OpenGLHalcyon* r = runtime.renderer;
    if (r == nullptr) return;
    const float f = Narrow(a);
    ConsoleDisplay& d = TheConsoleDisplay();
    // NaN counts as 0: the plain writer, full alpha.
    if (f == 0 || std::isnan(f)) {
        d.SetAlphaMode(0);
        r->drawAlpha = 1.0f;
        return;
    }
    const std::int32_t level = ClampToInt32(static_cast<double>(std::fabs(f)) * 255.0, 1, 255, 1);
    d.SetAlphaMode(f < 0 ? -level : level);
    r->drawAlpha = std::min(std::fabs(f), 1.0f);
}

double QuerySpriteTextureId(double sprite) {
    OpenGLHalcyon* r = runtime.renderer;
    const std::int32_t n = TruncToInt32(sprite);
    if (r == nullptr || n < 0 || n >= kSpriteCount) return 0.0;
    return static_cast<double>(r->sprites[n].texture);
}

double QueryFullScreen() {
    OpenGLHalcyon* r = runtime.renderer;
    return r != nullptr && r->fullScreen ? 1.0 : 0.0;
}

}  // namespace corvane
