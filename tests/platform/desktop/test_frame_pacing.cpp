// The message pump, the frame schedule and the main window's procedure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/render/gl_renderer.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing_support::DisplayTest;

class FramePacingTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
        runtime.mainWindow = renderer->backend->window;
        runtime.title = "Glintmaze";
        runtime.running = 1;
        runtime.debugRun = 0;
        runtime.paused = 0;
    }
};

// Distance of `t` from the nearest point of the grid origin + k * period.
double OffGrid(double t, double origin, double period) {
    const double k = std::round((t - origin) / period);
    return std::fabs(t - (origin + k * period));
}

TEST_F(FramePacingTest, ScheduleStartsWhenTheDisplayIsCreated) {
    const double created = renderer->nextFrameTime;
    const double waited = renderer->PresentAndPace();
    EXPECT_GE(waited, 1.0);
    // The first frame time was the creation itself: the schedule runs on from there.
    EXPECT_LT(OffGrid(renderer->nextFrameTime, created, renderer->framePeriod), 1e-6);
    EXPECT_GT(renderer->nextFrameTime, created);
}

TEST_F(FramePacingTest, PresentWaitsForTheNextFrameTime) {
    renderer->PresentAndPace();
    const double due = renderer->nextFrameTime;
    renderer->PresentAndPace();
    // The present returned only after the frame time it was due at, and the next
    // frame time lies further on the same schedule.
    EXPECT_GT(FrameClockNow(), due);
    EXPECT_GE(renderer->nextFrameTime, due + renderer->framePeriod - 1e-6);
    EXPECT_LT(OffGrid(renderer->nextFrameTime, due, renderer->framePeriod), 1e-6);
}

TEST_F(FramePacingTest, LateFrameSkipsMissedFrameTimesInsteadOfCatchingUp) {
    const double period = renderer->framePeriod;
    const double origin = FrameClockNow() - 50.5 * period;  // fifty frame times behind
    renderer->nextFrameTime = origin;
    renderer->PresentAndPace();
    const double now = FrameClockNow();
    // The next frame time is the first grid slot after the present ended.
    EXPECT_LT(OffGrid(renderer->nextFrameTime, origin, period), 1e-6);
    EXPECT_GT(renderer->nextFrameTime + 1.0, now);
    EXPECT_LE(renderer->nextFrameTime - now, period);
    // So the next present waits about a period instead of bursting.
    const double next = renderer->nextFrameTime;
    renderer->PresentAndPace();
    EXPECT_GT(FrameClockNow(), next);
}

TEST_F(FramePacingTest, ZeroFrameRateGivesTwoMillisecondFrames) {
    renderer->SetFrameRate(0);
    renderer->PresentAndPace();
    const double due = renderer->nextFrameTime;
    renderer->PresentAndPace();
    EXPECT_NEAR(renderer->nextFrameTime - due, 2.0, 2.0 * 1000);  // stays on the 2 ms grid
    EXPECT_LT(OffGrid(renderer->nextFrameTime, due, 2.0), 1e-6);
}

TEST_F(FramePacingTest, PumpDispatchesOnlyItsOwnWindowsMessages) {
    const host::WindowHandle other =
        host::CreateWindow("Corvane", "other", host::WindowStyle::Caption, 0, 0, 10, 10, 0);
    ASSERT_NE(other, host::kNoWindow);
    constexpr std::uintptr_t kMarker = 0x5A5A;
    host::PostMessage(renderer->backend->window, host::kMsgEraseBackground, kMarker, 0);
    // Dispatching this one would end the test program.
    host::PostMessage(other, host::kMsgClose, kMarker, 0);
    EXPECT_EQ(renderer->PumpMessages(), 1);
    host::Message m;
    while (host::PeekMessage(renderer->backend->window, m, true)) EXPECT_NE(m.wParam, kMarker);
    bool otherStillQueued = false;
    while (host::PeekMessage(other, m, true)) otherStillQueued |= m.message == host::kMsgClose && m.wParam == kMarker;
    EXPECT_TRUE(otherStillQueued);
    host::DestroyWindow(other);
}

TEST_F(FramePacingTest, DeactivationPausesAndRetitlesUntilActivation) {
    struct Case {
        std::uintptr_t wParam;
        std::uint8_t paused;
        const char* title;
    };
    const Case cases[] = {
        {host::kActivateInactive, 1, "Glintmaze <pause>"},
        {host::kActivateActive, 0, "Glintmaze"},
        {host::kActivateInactive, 1, "Glintmaze <pause>"},
        {host::kActivateClick, 0, "Glintmaze"},
        {host::kActivateInactive | (1u << 16), 1, "Glintmaze <pause>"},  // minimised flag in the high word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainWindowProc(renderer->backend->window, host::kMsgActivate, c.wParam, 0), 0);
        EXPECT_EQ(runtime.paused, c.paused);
        EXPECT_EQ(host::GetWindowText(runtime.mainWindow), c.title);
    }
}

TEST_F(FramePacingTest, NoPauseInADebugRunOrBeforeTheRuntimeRuns) {
    host::SetWindowText(runtime.mainWindow, "Glintmaze");
    runtime.debugRun = 1;
    MainWindowProc(renderer->backend->window, host::kMsgActivate, host::kActivateInactive, 0);
    EXPECT_EQ(runtime.paused, 0);
    runtime.debugRun = 0;
    runtime.running = 0;
    MainWindowProc(renderer->backend->window, host::kMsgActivate, host::kActivateInactive, 0);
    EXPECT_EQ(runtime.paused, 0);
    EXPECT_EQ(host::GetWindowText(runtime.mainWindow), "Glintmaze");
}

TEST_F(FramePacingTest, BackgroundIsNeverErasedAndScreenSaverIsSwallowed) {
    EXPECT_EQ(MainWindowProc(renderer->backend->window, host::kMsgEraseBackground, 0, 0), 1);
    EXPECT_EQ(MainWindowProc(renderer->backend->window, host::kMsgSysCommand, host::kSysCommandScreenSave, 0), 0);
    EXPECT_EQ(MainWindowProc(renderer->backend->window, host::kMsgSysCommand, host::kSysCommandMonitorPower | 0x2, 0), 0);
}

// Both ways of closing the window end the program normally, through the program end.
TEST_F(FramePacingTest, CloseRequestsEndTheProgram) {
    const std::string log = host::TempPath() + "ErrorLog.txt";
    struct Case {
        std::uint32_t message;
        std::uintptr_t wParam;
    };
    for (const Case c : {Case{host::kMsgClose, 0}, Case{host::kMsgSysCommand, host::kSysCommandClose}}) {
        std::remove(log.c_str());
        EXPECT_EXIT(
            {
                runtime.debugRun = 1;
                host::PostMessage(renderer->backend->window, c.message, c.wParam, 0);
                renderer->PumpMessages();
                std::abort();  // not reached
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(glintmaze_test::ReadFile(log), "-End On Line\r\n0\r\n-1\r\n0\r\n0\r\n");
    }
}

}  // namespace
}  // namespace corvane
