// The renderer's part in the program's life: its making at start-up with the
// "Loading..." frame, the present of every frame end, its release at shutdown, and
// the commands that change the display mode.
#include "gfx2d/renderer_lifetime.h"

#include "core/convert.h"
#include "core/frame_end.h"
#include "core/runtime_state.h"
#include "core/string_functions.h"
#include "gfx2d/commands_2d.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/program_life.h"

namespace corvane {

namespace {

constexpr int kScreenModeSettleFrames = 5;

}  // namespace

bool CreateRendererAndDisplay() {
    runtime.renderer = new OpenGLHalcyon;
    return runtime.renderer->CreateDisplay(runtime.screenWidth, runtime.screenHeight, 0, runtime.frameRate,
                                           runtime.multisampleSamples) != 0;
}

void ApplyStartUpWindowMode() {
    if (runtime.fullScreenMode != 0)
        runtime.renderer->SetFullScreenMode();
    else
        runtime.renderer->SetWindowedMode();
}

void ShowLoadingText() {
    ClearScreenBlack();
    // The cleared picture is shown before the first text.
    runtime.renderer->PresentAndPace();
    runtime.renderer->SetViewport2D(0, 0, 0, 0);

    double screenWidth = 0, screenHeight = 0;
    QueryScreenSize(screenWidth, screenHeight);
    // The built-in font stands in when "smalfont.bmp" is missing.
    LoadFontFile(RuntimeString(), 0);
    LoadFontFile(RuntimeString("smalfont.bmp"), 0);
    double cellWidth = 0, cellHeight = 0;
    QueryFontSize(cellWidth, cellHeight);
    const RuntimeString loading("Loading...");
    PrintTextAt(loading, (screenWidth - StringLength(loading) * cellWidth) * 0.5, (screenHeight - cellHeight) * 0.5);
}

bool PresentFrame() {
    runtime.renderer->PumpMessages();  // its answer is not looked at
    return runtime.renderer->PresentAndPace() != 0.0;
}

void ReleaseRenderer() {
    if (runtime.renderer) {
        delete runtime.renderer;
        runtime.renderer = nullptr;
    }
}

void SetScreenMode(double width, double height, double fullScreen) {
    runtime.screenWidth = TruncToInt32(width);
    runtime.screenHeight = TruncToInt32(height);
    runtime.fullScreenMode = TruncToInt32(fullScreen);
    if (OpenGLHalcyon* r = runtime.renderer) {
        r->ApplyScreenMode(runtime.screenWidth, runtime.screenHeight, 0, runtime.fullScreenMode);
        platform::FollowDisplayWindow();
    }
    for (int i = 0; i < kScreenModeSettleFrames; ++i) EndFrame();
}

void SetFrameRateLimit(double framesPerSecond) {
    if (runtime.renderer) runtime.renderer->SetFrameRate(TruncToInt32(framesPerSecond));
}

double IsFullScreen() { return runtime.renderer && runtime.renderer->fullScreen ? 1.0 : 0.0; }

}  // namespace corvane
