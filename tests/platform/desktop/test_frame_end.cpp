// The frame end on a started runtime: the keys that end the program, the mouse
// sample per frame, the drawing state of the next frame, frame timing and the
// screen mode.
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/frame_end.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "gfx2d/renderer_lifetime.h"
#include "gfx3d/halcyon3d.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_input.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/input_system.h"
#include "platform/desktop/render/gl_renderer.h"
#include "program/frame_end.h"
#include "program/program_end.h"
#include "program/runtime_start.h"
#include "tests/platform/desktop/input_events.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using namespace testing_support;

const char kEndRecord[] = "-End On Line\r\n0\r\n-1\r\n0\r\n0\r\n";

std::string ErrorLog() { return glintmaze_test::ReadFile(host::TempPath() + "ErrorLog.txt"); }

class FrameEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        glintmaze_test::UseGameProjectSettings(exclusiveMouse);
        ASSERT_EQ(::chdir("/"), 0);
        // Other programs on the test display take the focus at will. The window is
        // hidden after start-up, so that only the focus changes a test injects reach
        // it, and the pause that would follow is tested on its own.
        // Start-up ends a frame, which would wait while paused: as a debug run the
        // window never pauses.
        runtime.debugRun = 1;
        ::testing::internal::CaptureStdout();
        InitRuntime("", 0, "Glintmaze");
        ::testing::internal::GetCapturedStdout();
        runtime.debugRun = 0;
        ASSERT_NE(runtime.input, nullptr);
        runtime.running = 0;
        for (int i = 0; i < 10; ++i) {  // the focus changes of showing and hiding arrive
            host::RefreshEvents();
            host::Sleep(10);
        }
        PushFocus(runtime.mainWindow, true);
        host::RefreshEvents();
        std::remove((host::TempPath() + "ErrorLog.txt").c_str());
    }
    void TearDown() override {
        ShutdownRuntime();
        host::Faults() = host::HostFaults{};
    }
    // Keys pressed while the window has the focus.
    void Press(std::initializer_list<SDL_Scancode> keys, bool down = true) {
        host::RefreshEvents();
        PushFocus(runtime.mainWindow, true);
        for (SDL_Scancode k : keys) PushKey(runtime.mainWindow, k, down);
    }
    std::int32_t exclusiveMouse = 1;  // the project setting the runtime starts with
};

class VisiblePointerStartTest : public FrameEndTest {
protected:
    VisiblePointerStartTest() { exclusiveMouse = 0; }
};

TEST_F(FrameEndTest, KeysThatEndTheProgram) {
    struct Case {
        const char* name;
        std::uint8_t escapeEnds;
        std::vector<SDL_Scancode> keys;
        bool ends;
    };
    const Case cases[] = {
        {"Escape", 1, {SDL_SCANCODE_ESCAPE}, true},
        {"Escape disabled", 0, {SDL_SCANCODE_ESCAPE}, false},
        {"Alt+F4", 1, {SDL_SCANCODE_LALT, SDL_SCANCODE_F4}, true},
        {"Alt+F4 with Escape disabled", 0, {SDL_SCANCODE_LALT, SDL_SCANCODE_F4}, true},
        {"F4 alone", 1, {SDL_SCANCODE_F4}, false},
        {"left Alt alone", 1, {SDL_SCANCODE_LALT}, false},
        {"right Alt+F4", 1, {SDL_SCANCODE_RALT, SDL_SCANCODE_F4}, false},
        {"Return", 1, {SDL_SCANCODE_RETURN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime.escapeEndsProgram = c.escapeEnds;
        if (c.ends) {
            std::remove((host::TempPath() + "ErrorLog.txt").c_str());
            EXPECT_EXIT(
                {
                    runtime.debugRun = 1;
                    runtime.errorCode = 7;  // the normal end records code 0
                    host::RefreshEvents();
                    PushFocus(runtime.mainWindow, true);
                    for (SDL_Scancode k : c.keys) PushKey(runtime.mainWindow, k, true);
                    EndFrame();
                    std::abort();
                },
                ::testing::ExitedWithCode(0), "");
            EXPECT_EQ(ErrorLog(), kEndRecord);
        } else {
            host::RefreshEvents();
            PushFocus(runtime.mainWindow, true);
            for (SDL_Scancode k : c.keys) PushKey(runtime.mainWindow, k, true);
            EndFrame();  // returns
            for (SDL_Scancode k : c.keys) EXPECT_TRUE(runtime.input->TestKey(host::ScanCodeFromSdl(k)));
            for (SDL_Scancode k : c.keys) PushKey(runtime.mainWindow, k, false);
            EndFrame();
        }
    }
}

TEST_F(FrameEndTest, SetEscapeEndsProgramTakesAnyNonZeroNumber) {
    struct Case {
        double flag;
        std::uint8_t stored;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0.5, 1}, Case{-3, 1}, Case{std::nan(""), 1}, Case{-0.0, 0}}) {
        SetEscapeEndsProgram(c.flag);
        EXPECT_EQ(runtime.escapeEndsProgram, c.stored) << c.flag;
    }
}

TEST_F(FrameEndTest, TheMouseIsSampledAgainAfterEachFrameEnd) {
    InputSystem& input = *runtime.input;
    ASSERT_NE(input.mouse, nullptr);  // hidden pointer, DirectInput mouse
    Press({});
    EndFrame();
    MouseState s;
    input.ReadMouse(s);  // takes this frame's sample (and acquires the mouse again if it had to)
    EXPECT_EQ(input.mouseReread, 0);
    PushMotion(runtime.mainWindow, 6, 2);
    EndFrame();
    EXPECT_EQ(input.mouseReread, 1);
    ASSERT_TRUE(input.ReadMouse(s));
    EXPECT_EQ(s.dx, 6);
    PushMotion(runtime.mainWindow, 9, 9);
    ASSERT_TRUE(input.ReadMouse(s));
    EXPECT_EQ(s.dx, 6);  // the same frame: the same sample
    Press({});
    EndFrame();
    PushMotion(runtime.mainWindow, -2, 5);
    ASSERT_TRUE(input.ReadMouse(s));
    EXPECT_EQ(s.dx, -2);
    EXPECT_EQ(s.dy, 5);
}

TEST_F(FrameEndTest, EachFrameStartsFromTheSameDrawingStateWithBackgroundZero) {
    OpenGLHalcyon& r = *runtime.renderer;
    // Background 0: a black screen with a red square in its top-left corner.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 140, 100, 100);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    r.GrabBackground(0);
    ASSERT_NE(r.backend->backgrounds[0].tileColumns, 0);
    // What the frame drew.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    glEnable(GL_BLEND);
    r.drawAlpha = 0.25f;
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    r.SetViewport2D(10, 20, 100, 50);
    r.backend->smoothing = 0;
    UseMipmappedTextures3D(1);

    EndFrame();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(r.drawAlpha, 1.0f);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 4.0f);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 320);
    EXPECT_EQ(v[3], 240);
    EXPECT_EQ(r.backend->smoothing, 1);
    EXPECT_EQ(useMipmappedTextures3D, 0);
    EXPECT_EQ(lastBoundSprite, -1);
    // The fresh back buffer holds background 0 and nothing of the frame before (GL
    // rows count upward).
    std::uint8_t px[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(50, 200, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    glReadPixels(300, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
}

TEST_F(FrameEndTest, FrameDurationFromOneFrameEndToTheNext) {
    // Right after start-up both times are equal.
    EXPECT_EQ(runtime.frameTime, runtime.previousFrameTime);
    EXPECT_EQ(FrameDuration(), 1.0);
    Press({});
    EndFrame();
    EndFrame();
    EXPECT_GT(runtime.frameTime, runtime.previousFrameTime);
    EXPECT_EQ(FrameDuration(), runtime.frameTime - runtime.previousFrameTime);
    // A clock that stood still or went back answers 1.
    runtime.previousFrameTime = runtime.frameTime + 5;
    EXPECT_EQ(FrameDuration(), 1.0);
}

TEST_F(FrameEndTest, FrameRateLimitSetsThePeriod) {
    struct Case {
        double fps;
        double period;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case{60, 1000.0f / 60}, Case{30.9, 1000.0f / 30}, Case{1000, 1.0}, Case{0, 2.0},
                         Case{0.9, 2.0}, Case{-5, 2.0}, Case{nan, 2.0}, Case{1e12, 2.0}}) {
        SetFrameRateLimit(c.fps);
        EXPECT_DOUBLE_EQ(runtime.renderer->framePeriod, c.period) << c.fps;
    }
}

TEST_F(FrameEndTest, ElapsedMillisecondsCountsFromTheTimerBase) {
    const double e = ElapsedMilliseconds();
    EXPECT_GE(e, 0.0);
    runtime.timerBase = FrameClockNow() - 1000;
    EXPECT_GE(ElapsedMilliseconds(), 1000.0);
    const double a = ElapsedMilliseconds();
    SleepMilliseconds(30);
    EXPECT_GE(ElapsedMilliseconds() - a, 29.0);
}

TEST_F(FrameEndTest, SleepWithNothingToWaitForReturns) {
    // A negative time would otherwise wait for ever.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double ms : {-1.0, -5.0, -1e300, 0.9, 0.0, nan}) {
        const double before = FrameClockNow();
        SleepMilliseconds(ms);
        EXPECT_LT(FrameClockNow() - before, 1000.0) << ms;
    }
    // Truncated toward zero: 0.9 ms asks for 0 ms (a yield) and 1.9 ms for 1 ms, which
    // never takes less than 1 ms however busy the machine is.
    SleepMilliseconds(0.9);
    EXPECT_EQ(host::LastSleepRequest(), 0u);
    SleepMilliseconds(1.9);
    EXPECT_EQ(host::LastSleepRequest(), 1u);
    const double before = FrameClockNow();
    SleepMilliseconds(1.9);
    EXPECT_GE(FrameClockNow() - before, 1.0);
}

TEST_F(FrameEndTest, FullScreenAndBackMovesTheMainWindowAndSettlesFiveFrames) {
    OpenGLHalcyon& r = *runtime.renderer;
    const host::WindowHandle startWindow = runtime.mainWindow;
    EXPECT_EQ(IsFullScreen(), 0.0);

    // Each of the five frames presents and waits for its frame time; the first may
    // find its time already due, so the schedule moves on by at least four periods.
    double start = FrameClockNow();
    SetScreenMode(320.9, 240.2, 1);
    EXPECT_EQ(runtime.screenWidth, 320);
    EXPECT_EQ(runtime.screenHeight, 240);
    EXPECT_EQ(runtime.fullScreenMode, 1);
    EXPECT_EQ(IsFullScreen(), 1.0);
    EXPECT_NE(r.backend->window, startWindow);
    EXPECT_FALSE(host::IsWindow(startWindow));
    EXPECT_EQ(runtime.mainWindow, r.backend->window);
    EXPECT_EQ(runtime.input->window, r.backend->window);
    ASSERT_NE(runtime.input->mouse, nullptr);
    EXPECT_EQ(runtime.input->mouse->CooperativeWindow(), r.backend->window);
    EXPECT_GE(r.nextFrameTime - start, 4 * r.framePeriod);

    // Back to a window: the same window goes on; five frames again.
    const host::WindowHandle full = r.backend->window;
    start = FrameClockNow();
    SetScreenMode(320, 240, 0.5);
    EXPECT_EQ(runtime.fullScreenMode, 0);
    EXPECT_EQ(IsFullScreen(), 0.0);
    EXPECT_EQ(r.backend->window, full);
    EXPECT_EQ(runtime.mainWindow, full);
    EXPECT_GE(r.nextFrameTime - start, 4 * r.framePeriod);

    // The same mode again still settles over five frames.
    start = FrameClockNow();
    SetScreenMode(320, 240, 0);
    EXPECT_GE(r.nextFrameTime - start, 4 * r.framePeriod);
}

TEST_F(FrameEndTest, RefusedFullScreenFallsBackToTheWindow) {
    host::Faults().displayModeRefused = true;
    const host::WindowHandle start = runtime.mainWindow;
    SetScreenMode(320, 240, 1);
    EXPECT_EQ(IsFullScreen(), 0.0);
    EXPECT_EQ(runtime.mainWindow, start);
    EXPECT_EQ(runtime.renderer->backend->window, start);
    EXPECT_NE(ErrorLog().find("No Fullscreen Mode available\r\n"), std::string::npos);
}

TEST_F(FrameEndTest, PausedFrameEndWaitsForTheWindowToBeActivated) {
    runtime.running = 1;
    runtime.paused = 1;
    host::PostMessage(runtime.mainWindow, host::kMsgActivate, host::kActivateActive, 0);
    const double before = FrameClockNow();
    EndFrame();  // returns once the activation has ended the pause
    EXPECT_GE(FrameClockNow() - before, 100.0);  // after one paused pass
}

TEST_F(FrameEndTest, ClosingThePausedWindowEndsTheProgram) {
    EXPECT_EXIT(
        {
            runtime.running = 1;
            runtime.paused = 1;
            runtime.debugRun = 1;  // no activation can end the pause now
            host::PostMessage(runtime.mainWindow, host::kMsgClose, 0, 0);
            EndFrame();
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ErrorLog(), kEndRecord);
}

TEST_F(FrameEndTest, StartUpOpensTheInputForTheMainWindowWithTheProjectPointerMode) {
    InputSystem& input = *runtime.input;
    EXPECT_EQ(input.window, runtime.renderer->backend->window);
    ASSERT_NE(input.mouse, nullptr);
    EXPECT_EQ(input.mouse->CooperativeWindow(), runtime.mainWindow);
    EXPECT_EQ(input.mouseCooperativeLevel, 5);
    EXPECT_EQ(input.pointerVisible, 0);
    EXPECT_EQ(host::GetCursor(), host::CursorImage::None);
}

TEST_F(VisiblePointerStartTest, WithoutTheExclusiveMouseThePointerStartsVisible) {
    EXPECT_EQ(runtime.input->mouse, nullptr);
    EXPECT_EQ(runtime.input->pointerVisible, 1);
    EXPECT_EQ(host::GetCursor(), host::CursorImage::Arrow);
}

TEST_F(FrameEndTest, ShutdownReleasesTheInputAndShowsThePointer) {
    ShutdownRuntime();
    EXPECT_EQ(runtime.input, nullptr);
    EXPECT_EQ(host::GetCursor(), host::CursorImage::Arrow);
    EXPECT_TRUE(host::CursorShown());
}

TEST_F(FrameEndTest, BreakpointNoticeRereadsKeyboardAndMouse) {
    host::Faults().fakeDebugger = true;
    runtime.paused = 1;
    runtime.input->mouseReread = 0;
    runtime.input->keyState[67] = 0x80;  // a stale F9
    NotifyDebuggerBreakpoint(255);
    EXPECT_EQ(runtime.paused, 0);
    EXPECT_EQ(runtime.input->mouseReread, 1);
    EXPECT_FALSE(runtime.input->TestKey(67));  // the keyboard was read again
}

TEST(FrameEndWithoutRuntime, ReturnsAndAnswersDefaults) {
    ASSERT_EQ(runtime.renderer, nullptr);
    ASSERT_EQ(runtime.input, nullptr);
    EndFrame();
    SetFrameRateLimit(30);
    EXPECT_EQ(IsFullScreen(), 0.0);
}

}  // namespace
}  // namespace corvane
