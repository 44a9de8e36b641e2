// Window, OpenGL context and display modes, on a real X display with Mesa.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <string>

#include "core/runtime_error.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/display_internal.h"
#include "platform/desktop/render/gl_renderer.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"
#include "tests/platform/desktop/display_fixture.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

using testing_support::DisplayTest;

// ContainsWholeWord must match the name only as a whole space-separated token. A longer token that
// starts with the name misses, and so does a token with a leading extra character. An empty list
// or an empty name finds nothing.
TEST(ExtensionSearch, MatchesWholeWordsOnly) {
    struct Case {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"WGL_ARB_multisample", "WGL_ARB_multisample", true},
        {"A WGL_ARB_multisample B", "WGL_ARB_multisample", true},
        {"A WGL_ARB_multisample", "WGL_ARB_multisample", true},
        {"WGL_ARB_multisample_extra WGL_ARB_multi", "WGL_ARB_multisample", false},
        {"XWGL_ARB_multisample", "WGL_ARB_multisample", false},
        // a false hit first, the real one later: the search must go on after it
        {"WGL_ARB_multisampleX WGL_ARB_multisample", "WGL_ARB_multisample", true},
        {"", "WGL_ARB_multisample", false},
        {"GL_A GL_B", "", false},
    };
    // Each failure prints its list and name, so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(ContainsWholeWord(c.list, c.name), c.found) << c.list << " / " << c.name;
}

// Asks for 320 by 240 at depth 0, 60 frames per second and no multisampling. Depth 0 ends up as
// the desktop's depth, the window is created visible, and texturesCreated is 1 once creation is
// done.
TEST_F(DisplayTest, CreatesWindowAndContextOfTheAskedSize) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    EXPECT_TRUE(host::IsWindow(renderer->backend->window));
    EXPECT_TRUE(host::IsWindowVisible(renderer->backend->window));
    EXPECT_NE(renderer->backend->glContext, host::kNoContext);
    EXPECT_EQ(renderer->width, 320);
    EXPECT_EQ(renderer->height, 240);
    EXPECT_EQ(renderer->bitsPerPixel, host::DesktopBitsPerPixel());
    EXPECT_EQ(renderer->fullScreen, 0);
    EXPECT_EQ(renderer->samples, 0);
    EXPECT_EQ(renderer->texturesCreated, 1);
    host::Rect r;
    ASSERT_TRUE(host::GetWindowRect(renderer->backend->window, r));
    EXPECT_EQ(r.Width(), 320);
    EXPECT_EQ(r.Height(), 240);
    // Centred on the screen.
    EXPECT_EQ(r.left, (host::ScreenWidth() - 320) / 2);
    EXPECT_EQ(r.top, (host::ScreenHeight() - 240) / 2);
    // The context draws: the 2D viewport covers the client area.
    GLint viewport[4] = {};
    // GL_VIEWPORT yields x, y, width, height, so indices 2 and 3 are the viewport's size.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);
}

// A width and height of 0 make the renderer store the size of the window it actually got, which
// must be positive.
TEST_F(DisplayTest, ZeroSizeTakesTheCreatedWindowsRectangle) {
    ASSERT_EQ(renderer->CreateDisplay(0, 0, 0, 60, 0), 1);
    host::Rect r;
    ASSERT_TRUE(host::GetWindowRect(renderer->backend->window, r));
    EXPECT_EQ(renderer->width, r.Width());
    EXPECT_EQ(renderer->height, r.Height());
    EXPECT_GT(renderer->width, 0);
}

// SetFrameRate turns frames per second into a period in milliseconds: 50 gives 20, 1 gives 1000,
// and 0 or a negative rate gives 2.0. The expected value for 60 is the float quotient widened to
// double, so an exact match needs the period to be computed at float precision.
TEST_F(DisplayTest, FramePeriodRule) {
    struct Case {
        int fps;
        double period;
    };
    const Case cases[] = {{60, static_cast<double>(1000.0f / 60.0f)}, {50, 20.0}, {0, 2.0}, {-5, 2.0}, {1, 1000.0}};
    for (const Case& c : cases) {
        renderer->SetFrameRate(c.fps);
        EXPECT_DOUBLE_EQ(renderer->framePeriod, c.period) << c.fps;
    }
    // A rate of 0 passed to CreateDisplay follows the same rule as SetFrameRate(0).
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(renderer->framePeriod, 2.0);
    renderer->SetFrameRate(60);
    // A switch to full screen and back keeps the period.
    ASSERT_EQ(renderer->SetFullScreenMode(), 1);
    EXPECT_DOUBLE_EQ(renderer->framePeriod, static_cast<double>(1000.0f / 60.0f));
    renderer->SetWindowedMode();
    EXPECT_DOUBLE_EQ(renderer->framePeriod, static_cast<double>(1000.0f / 60.0f));
}

// With no multisample format available, each sample count is refused and the request is halved by
// integer division: 8, 4, 2, 1 or 6, 3, 1. The display is still created, with 0 samples.
TEST_F(DisplayTest, MultisampleRequestHalvesUntilNothingIsLeft) {
    host::Faults().maxMultisamples = 0;  // the driver offers no multisample format
    struct Case {
        int samples;
        std::vector<int> tries;
    };
    const Case cases[] = {{8, {8, 4, 2, 1}}, {6, {6, 3, 1}}, {1, {1}}};
    for (const Case& c : cases) {
        host::MultisampleRequestLog().clear();
        ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, c.samples), 1);
        // The request log is checked only where the extension is reported, because without it no
        // request is made at all.
        if (IsWglExtensionSupported("WGL_ARB_multisample")) {
            EXPECT_EQ(host::MultisampleRequestLog(), c.tries);
        }
        EXPECT_EQ(renderer->samples, 0);
        EXPECT_TRUE(host::IsWindow(renderer->backend->window));
        // Each case destroys its display, so the next one starts from no window.
        renderer->DestroyDisplay();
    }
}

// With the extension hidden, a request for 4 samples logs no attempt. Only one window exists
// afterwards, so no second window was created for a multisample format.
TEST_F(DisplayTest, NoMultisampleExtensionMeansNoRequestAndNoRecreation) {
    host::Faults().noMultisample = true;
    host::MultisampleRequestLog().clear();
    EXPECT_EQ(IsWglExtensionSupported("WGL_ARB_multisample"), 0);
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 4), 1);
    EXPECT_TRUE(host::MultisampleRequestLog().empty());
    EXPECT_EQ(renderer->samples, 0);
    EXPECT_EQ(host::WindowCount(), 1);
}

// A plain display is created first only to record its context, which the multisample display must
// not reuse.
TEST_F(DisplayTest, MultisampleFormatRecreatesWindowAndReplacesTheContext) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    const host::GlContext plain = renderer->backend->glContext;
    renderer->DestroyDisplay();
    host::MultisampleRequestLog().clear();
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 4), 1);
    // A display whose driver offers no multisample format ends with 0 samples, and then there is
    // nothing to check.
    if (renderer->samples == 0) GTEST_SKIP() << "this display offers no multisample format";
    EXPECT_EQ(host::MultisampleRequestLog().front(), 4);
    EXPECT_NE(renderer->backend->glContext, plain);
    // One window left means the temporary plain window used to find the format was destroyed.
    EXPECT_EQ(host::WindowCount(), 1);  // the plain window went
    GLint buffers = 0;
    // GL_SAMPLE_BUFFERS of 1 shows that the current context really is multisampled.
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    EXPECT_EQ(buffers, 1);
}

TEST_F(DisplayTest, SoftwareRendererIsReportedOncePerProcess) {
    ForgetSoftwareRendererWarning();  // an earlier test of this process may have given it
    host::Faults().softwareRenderer = true;
    const std::string caption = "!!OpenGL Software Emulation!!";
    // Counts every occurrence of what in text by restarting the search one character past each
    // hit.
    auto countIn = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    };
    // The message box log may already hold warnings from this process, so the test compares counts
    // before and after.
    const size_t before = countIn(host::MessageBoxLog(), caption);
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    ASSERT_EQ(renderer->SetFullScreenMode(), 1);  // a re-creation does not warn again
    renderer->SetWindowedMode();
    const size_t after = countIn(host::MessageBoxLog(), caption);
    // One creation and two re-creations may add at most one warning between them.
    EXPECT_LE(after - before, 1u);
    if (before == 0) {
        EXPECT_EQ(after, 1u);
        // The error log file is checked only when no warning came before, since only then is
        // exactly one line with a CRLF ending certain.
        const std::string log = glintmaze_test::ReadFile(host::TempPath() + "ErrorLog.txt");
        EXPECT_EQ(countIn(log, "OpenGL Software Emulation\r\n"), 1u);
    }
}

TEST_F(DisplayTest, FullScreenRecreatesTheWindowAsTopmostPopupAndBack) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    // Starting from windowed mode gives the captioned style to compare against.
    renderer->SetWindowedMode();
    const host::WindowHandle windowed = renderer->backend->window;
    EXPECT_EQ(host::GetWindowStyle(windowed), host::WindowStyle::CaptionSysMenu);

    // A texture made in the windowed context shows afterwards whether the same context moved to
    // the new popup window.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    ASSERT_EQ(renderer->SetFullScreenMode(), 1);
    EXPECT_EQ(renderer->fullScreen, 1);
    EXPECT_NE(renderer->backend->window, windowed);
    EXPECT_FALSE(host::IsWindow(windowed));
    EXPECT_EQ(host::GetWindowStyle(renderer->backend->window), host::WindowStyle::Popup);
    EXPECT_TRUE(host::IsTopmost(renderer->backend->window));
    // DisplayModeChanged is true while in full screen and false again after returning to a window.
    EXPECT_TRUE(host::DisplayModeChanged());
    // The context survived the new window, and with it the textures.
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);

    ASSERT_EQ(renderer->SetWindowedMode(), 1);
    EXPECT_EQ(renderer->fullScreen, 0);
    EXPECT_FALSE(host::DisplayModeChanged());
    EXPECT_FALSE(host::IsTopmost(renderer->backend->window));
    EXPECT_EQ(host::GetWindowStyle(renderer->backend->window), host::WindowStyle::CaptionSysMenu);
}

// When the display mode is refused, SetFullScreenMode returns 0, keeps the same captioned window
// without re-creating it, and writes the message to ErrorLog.txt.
TEST_F(DisplayTest, RefusedFullScreenFallsBackToAWindowAndLogs) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    host::Faults().displayModeRefused = true;
    const host::WindowHandle before = renderer->backend->window;
    EXPECT_EQ(renderer->SetFullScreenMode(), 0);
    EXPECT_EQ(renderer->backend->window, before);
    EXPECT_EQ(renderer->fullScreen, 0);
    EXPECT_EQ(host::GetWindowStyle(renderer->backend->window), host::WindowStyle::CaptionSysMenu);
    const std::string log = glintmaze_test::ReadFile(host::TempPath() + "ErrorLog.txt");
    EXPECT_NE(log.find("No Fullscreen Mode available\r\n"), std::string::npos);
}

// The display is created at 16 bits, which must differ from the desktop's depth. When that depth
// is refused for full screen, the switch still succeeds at the desktop's depth.
TEST_F(DisplayTest, RefusedDepthRetriesAtTheDesktopsDepth) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 16, 60, 0), 1);
    ASSERT_NE(renderer->bitsPerPixel, host::DesktopBitsPerPixel());
    host::Faults().displayDepthRefused = true;
    EXPECT_EQ(renderer->SetFullScreenMode(), 1);
    EXPECT_EQ(renderer->fullScreen, 1);
}

// If the new window cannot be created, the switch returns 0 and everything stays as before: the
// old window, its style, the display mode, and the context current on it.
TEST_F(DisplayTest, FailedRecreationKeepsTheOldWindowInWindowedMode) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    const host::WindowHandle old = renderer->backend->window;
    host::Faults().noWindow = true;
    EXPECT_EQ(renderer->SetFullScreenMode(), 0);
    EXPECT_EQ(renderer->backend->window, old);
    EXPECT_TRUE(host::IsWindow(old));
    EXPECT_EQ(renderer->fullScreen, 0);
    EXPECT_FALSE(host::DisplayModeChanged());
    EXPECT_EQ(host::CurrentContext(), renderer->backend->glContext);
    EXPECT_EQ(host::GetWindowStyle(old), host::WindowStyle::CaptionSysMenu);
}

// ApplyScreenMode takes width, height, depth and a full-screen flag. Zeros keep the stored width,
// height and depth, and 400 by 300 with the flag set gives a full-screen window at 0,0 of exactly
// that size.
TEST_F(DisplayTest, ApplyScreenModeKeepsStoredValuesForZeros) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    const int bits = renderer->bitsPerPixel;
    EXPECT_EQ(renderer->ApplyScreenMode(0, 0, 0, 0), 1);
    EXPECT_EQ(renderer->width, 320);
    EXPECT_EQ(renderer->height, 240);
    EXPECT_EQ(renderer->bitsPerPixel, bits);
    EXPECT_EQ(renderer->ApplyScreenMode(400, 300, 0, 1), 1);
    EXPECT_EQ(renderer->width, 400);
    EXPECT_EQ(renderer->fullScreen, 1);
    host::Rect r;
    ASSERT_TRUE(host::GetWindowRect(renderer->backend->window, r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.Width(), 400);
    EXPECT_EQ(r.Height(), 300);
}

// HideWindow gives the window the hidden style. Called in full screen, it also leaves full screen
// and restores the display mode, and a later SetWindowedMode shows the window again.
TEST_F(DisplayTest, HideWindowLeavesFullScreen) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    EXPECT_EQ(renderer->HideWindow(), 1);
    EXPECT_FALSE(host::IsWindowVisible(renderer->backend->window));
    EXPECT_EQ(host::GetWindowStyle(renderer->backend->window), host::WindowStyle::Hidden);
    EXPECT_FALSE(host::DisplayModeChanged());
    ASSERT_EQ(renderer->SetFullScreenMode(), 1);
    EXPECT_EQ(renderer->HideWindow(), 1);
    EXPECT_EQ(renderer->fullScreen, 0);
    EXPECT_FALSE(host::DisplayModeChanged());
    renderer->SetWindowedMode();
    EXPECT_TRUE(host::IsWindowVisible(renderer->backend->window));
}

// Sprite slot 7 gets a real texture and sizes. DestroyDisplay must reset the slot (texture 0,
// textureWidth -1, imageWidth 0) and clear the window and width, but keep the context handle,
// which the next CreateDisplay reuses.
TEST_F(DisplayTest, DestroyDisplayFreesEverySlotButKeepsTheContext) {
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    renderer->sprites[7].texture = texture;
    renderer->sprites[7].textureWidth = 64;
    renderer->sprites[7].imageWidth = 50;
    renderer->sprites[7].frameWidth = 10;
    const host::GlContext context = renderer->backend->glContext;
    renderer->DestroyDisplay();
    EXPECT_EQ(renderer->backend->window, host::kNoWindow);
    EXPECT_EQ(renderer->width, 0);
    EXPECT_EQ(renderer->sprites[7].texture, 0u);
    EXPECT_EQ(renderer->sprites[7].textureWidth, -1);
    EXPECT_EQ(renderer->sprites[7].imageWidth, 0);
    EXPECT_EQ(renderer->backend->glContext, context);
    ASSERT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);
    EXPECT_EQ(renderer->backend->glContext, context);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);  // it was deleted, not leaked
}

TEST_F(DisplayTest, WindowClassRefusedFailsCreation) {
    host::Faults().noWindowClass = true;
    // The fault only matters when the class is registered for the first time; once registered in
    // this process, creation would not try again.
    if (host::IsWindowClassRegistered("Corvane")) GTEST_SKIP() << "class already registered in this process";
    EXPECT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 0);
    EXPECT_EQ(renderer->backend->window, host::kNoWindow);
    host::Faults().noWindowClass = false;
    // Clearing the fault lets the next CreateDisplay succeed, so a failed registration is not
    // remembered.
    EXPECT_EQ(renderer->CreateDisplay(320, 240, 0, 60, 0), 1);  // tried again next time
}

}  // namespace
}  // namespace corvane
