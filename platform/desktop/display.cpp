// Window, OpenGL context and display modes of the desktop renderer.
#include <SDL_opengl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/render/gl_renderer.h"
#include "platform/desktop/render/renderer_backend.h"
#include "platform/desktop/display_internal.h"
#include "platform/desktop/host/host_gl.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/host/host_window.h"

namespace corvane {

// Entry-point table that LoadExtensionEntryPoints fills from the current context. Slots of a group
// whose extension name the driver does not list are left as they were, so a caller has to check a
// slot before calling through it.
GlExtensionEntryPoints glExtensions;

namespace {

constexpr const char* kWindowClass = "Corvane";
// Set after the first successful registration, so later CreateDisplay calls, such as the one from
// SetFullScreenMode, reuse the class.
bool classRegistered = false;
// Cleared only by ForgetSoftwareRendererWarning; it keeps the message box to one appearance.
bool softwareWarningGiven = false;

// Normal-position rectangle of another program's top-level window, saved so that leaving full
// screen can put that window back.
struct SavedPlacement {
    host::WindowHandle window = host::kNoWindow;
    host::Rect normal;
};
std::vector<SavedPlacement> savedPlacements;
// Cap on the saved list; SaveOtherWindowPlacements stops collecting at this count.
constexpr size_t kMaxSavedPlacements = 256;

// Milliseconds between frames, computed in float: 60 fps gives about 16.667. A zero or negative
// rate gives 2.0, which SetFullScreenMode later turns back into 500 fps when it rounds 1000 /
// period.
double FramePeriodFor(std::int32_t framesPerSecond) {
    return framesPerSecond > 0 ? static_cast<double>(1000.0f / static_cast<float>(framesPerSecond)) : 2.0;
}

// Centres the requested client size on the screen; only the height gets the caption and six border
// heights added. The last argument is a pixel format from ChooseMultisamplePixelFormat, or 0 for
// the plain one.
host::WindowHandle CreateMainWindow(std::int32_t width, std::int32_t height, int samples) {
    const int x = (host::ScreenWidth() - width) / 2;
    const int y = (host::ScreenHeight() - height) / 2;
    return host::CreateWindow(kWindowClass, "Corvane", host::WindowStyle::Caption, x, y, width,
                              height + host::CaptionHeight() + 6 * host::BorderHeight(), samples);
}

// Warns once per process when only a software OpenGL renderer draws.
void CheckSoftwareRenderer(host::WindowHandle window) {
    if (softwareWarningGiven) return;
    host::PixelFormatInfo info;
    if (!host::DescribePixelFormat(window, info)) return;
    // Software drawing is assumed when the pixel format carries the generic flag or when the
    // renderer string matches the named driver.
    const bool software = (info.flags & host::kPfdGenericFormat) != 0 || host::RendererName() == "Mesa Windows GDI Driver";
    if (!software) return;
    softwareWarningGiven = true;
    host::MessageBox("!!OpenGL Software Emulation!!",
                     "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
                     "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\nper HARDWARE unterst\xfctzt!");
    AppendErrorLog("OpenGL Software Emulation");
}

// Reads the extension string of the current context, so it must run after MakeCurrent; a null
// string loads nothing.
void LoadExtensionEntryPoints() {
    const GLubyte* ext = glGetString(GL_EXTENSIONS);
    if (!ext) return;
    const std::string_view list(reinterpret_cast<const char*>(ext));
    auto load = [](void*& slot, const char* name) { slot = host::GetProcAddress(name); };
    GlExtensionEntryPoints& e = glExtensions;
    // Each group is gated by a plain substring test; the buffer-object functions are fetched under
    // the multitexture test together with the texture functions.
    if (list.find("GL_ARB_multitexture") != std::string_view::npos) {
        load(e.glActiveTextureARB, "glActiveTextureARB");
        load(e.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
        load(e.glClientActiveTextureARB, "glClientActiveTextureARB");
        load(e.glGenBuffersARB, "glGenBuffersARB");
        load(e.glBindBufferARB, "glBindBufferARB");
        load(e.glBufferDataARB, "glBufferDataARB");
        load(e.glDeleteBuffersARB, "glDeleteBuffersARB");
        load(e.glMapBufferARB, "glMapBufferARB");
        load(e.glUnmapBufferARB, "glUnmapBufferARB");
        load(e.glGetBufferParameterivARB, "glGetBufferParameterivARB");
    }
    if (list.find("GL_ARB_fragment_program") != std::string_view::npos) {
        load(e.glCreateProgramObjectARB, "glCreateProgramObjectARB");
        load(e.glDeleteObjectARB, "glDeleteObjectARB");
        load(e.glCreateShaderObjectARB, "glCreateShaderObjectARB");
        load(e.glShaderSourceARB, "glShaderSourceARB");
        load(e.glCompileShaderARB, "glCompileShaderARB");
        load(e.glGetObjectParameterivARB, "glGetObjectParameterivARB");
        load(e.glAttachObjectARB, "glAttachObjectARB");
        load(e.glGetInfoLogARB, "glGetInfoLogARB");
        load(e.glLinkProgramARB, "glLinkProgramARB");
        load(e.glUseProgramObjectARB, "glUseProgramObjectARB");
        load(e.glGetUniformLocationARB, "glGetUniformLocationARB");
        load(e.glUniform1fARB, "glUniform1fARB");
        load(e.glUniform1iARB, "glUniform1iARB");
    }
}

}  // namespace

// Accepts a match only when spaces or the ends of the list bound it, and otherwise retries one
// character later. In "GL_X_ext GL_X", the name "GL_X" fails at 0 because '_' follows it, and it
// succeeds at 9. An empty name is never found.
bool ContainsWholeWord(std::string_view list, std::string_view name) {
    if (name.empty()) return false;
    size_t pos = 0;
    while ((pos = list.find(name, pos)) != std::string_view::npos) {
        const size_t end = pos + name.size();
        if ((pos == 0 || list[pos - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
        pos += 1;
    }
    return false;
}

// Prefers the platform's own extension string and falls back to the GL string only while a context
// is current. It returns 0 when neither gives any text or when name is null.
std::int32_t IsWglExtensionSupported(const char* name) {
    std::string list = host::PlatformExtensionString();
    if (list.empty() && host::CurrentContext() != host::kNoContext) {
        if (const GLubyte* gl = glGetString(GL_EXTENSIONS)) list = reinterpret_cast<const char*>(gl);
    }
    if (list.empty() || !name) return 0;
    return ContainsWholeWord(list, name) ? 1 : 0;
}

// Asks for an accelerated, double-buffered format with 24-bit colour, 8 alpha, 24 depth and 8
// stencil bits, halving the sample count until a format matches. A count of 8 tries 8, 4, 2 and 1,
// then gives 0; a count of 6 tries 6, 3 and 1. A result of 0 means there is no multisample format.
std::int32_t ChooseMultisamplePixelFormat(std::int32_t samples) {
    if (!IsWglExtensionSupported("WGL_ARB_multisample")) return 0;
    int n = samples;
    for (;;) {
        const int attributes[] = {host::kWglDrawToWindow, 1, host::kWglSupportOpenGl, 1,
                                  host::kWglAcceleration, host::kWglFullAcceleration,
                                  host::kWglColorBits, 24, host::kWglAlphaBits, 8,
                                  host::kWglDepthBits, 24, host::kWglStencilBits, 8,
                                  host::kWglDoubleBuffer, 1, host::kWglSampleBuffers, 1,
                                  host::kWglSamples, n, 0};
        int format = 0, count = 0;
        if (host::ChoosePixelFormatArb(attributes, format, count) && count >= 1) return format;
        if (n / 2 == 0) return 0;
        n /= 2;
    }
}

// Builds the display in two passes: a plain window and context first, because the multisample
// format is chosen while that context is current. If a format is found, a second window with that
// format gets a new context. Zero width, height or bpp take the window's size or the desktop
// depth. Returns 0 when class registration or window creation fails.
std::uint8_t OpenGLHalcyon::CreateDisplay(std::int32_t w, std::int32_t h, std::int32_t bpp,
                                          std::int32_t framesPerSecond, std::int32_t wantSamples) {
    framePeriod = FramePeriodFor(framesPerSecond);
    if (!classRegistered) {
        if (!host::RegisterWindowClass(kWindowClass, MainWindowProc)) return 0;
        classRegistered = true;
    }
    samples = wantSamples;

    backend->window = CreateMainWindow(w, h, 0);
    if (backend->window == host::kNoWindow) return 0;

    host::Rect rect;
    host::GetWindowRect(backend->window, rect);
    if (bpp == 0) bpp = host::DesktopBitsPerPixel();
    if (w == 0) w = std::abs(rect.Width());
    if (h == 0) h = std::abs(rect.Height());
    // Clearing fullScreen here stops the SetWindowedMode inside DestroyDisplay, below, from
    // restoring the desktop mode that SetFullScreenMode has just set.
    fullScreen = 0;
    bitsPerPixel = bpp;
    width = w;
    height = h;

    // The window was created with the plain pixel format; one context serves every window.
    if (backend->glContext == host::kNoContext) backend->glContext = host::CreateContext(backend->window);
    // When the existing context will not attach to this window, it is replaced by a context made
    // for this window.
    if (!host::MakeCurrent(backend->window, backend->glContext)) {
        host::DeleteContext(backend->glContext);
        backend->glContext = host::CreateContext(backend->window);
        host::MakeCurrent(backend->window, backend->glContext);
    }

    if (samples != 0) {
        const std::int32_t format = ChooseMultisamplePixelFormat(samples);
        if (format == 0) {
            samples = 0;
        } else {
            DestroyDisplay();
            backend->window = CreateMainWindow(w, h, format);
            if (backend->window == host::kNoWindow) return 0;
            // The multisample context replaces the old one: release it, not leak it.
            host::DeleteContext(backend->glContext);
            backend->glContext = host::CreateContext(backend->window);
            host::MakeCurrent(backend->window, backend->glContext);
        }
    } else {
        samples = 0;
    }

    CheckSoftwareRenderer(backend->window);

    // Stored again because DestroyDisplay, on the multisample path, set width and height to zero.
    bitsPerPixel = bpp;
    height = h;
    width = w;
    fullScreen = 0;
    // Restarts pacing from now, so PresentAndPace does not wait for a deadline left over from an
    // earlier display.
    nextFrameTime = FrameClockNow();

    LoadExtensionEntryPoints();

    host::ShowWindow(backend->window, host::ShowCommand::ShowNormal);
    host::UpdateWindow(backend->window);
    SetViewport2D(0, 0, 0, 0);
    texturesCreated = 1;
    return 1;
}

// Releases slot textures and restores windowed mode while the window still exists and width and
// height still hold the old size. It then detaches the context and destroys the window; the
// context itself is kept for reuse.
void OpenGLHalcyon::DestroyDisplay() {
    ReleaseSlotTextures();
    SetWindowedMode();
    host::MakeCurrent(backend->window, host::kNoContext);
    host::InvalidateScreen();
    host::DestroyWindow(backend->window);
    height = 0;
    width = 0;
    backend->window = host::kNoWindow;
}

// Leaving full screen restores the desktop mode and the other programs' windows, applying the
// saved placements once and again after 500 ms. The window keeps the top-left corner of its
// placement, or is centred when none is returned. Six border widths are added to its width, and
// the caption plus six border heights to its height.
std::int32_t OpenGLHalcyon::SetWindowedMode() {
    if (fullScreen) {
        host::RestoreDisplayMode();
        RestoreOtherWindowPlacements();
        host::Sleep(500);
        RestoreOtherWindowPlacements();
    }
    host::SetWindowStyle(backend->window, host::WindowStyle::CaptionSysMenu);
    host::UpdateWindow(backend->window);
    host::Rect r;
    if (!host::GetWindowPlacement(backend->window, r)) {
        const int dx = (host::ScreenWidth() - width) / 2;
        const int dy = (host::ScreenHeight() - height) / 2;
        r = {dx, dy, dx + width, dy + height};
    }
    host::SetWindowPos(backend->window, r.left, r.top, width + 6 * host::BorderWidth(),
                       height + host::CaptionHeight() + 6 * host::BorderHeight(), false, true);
    host::ShowWindow(backend->window, host::ShowCommand::ShowNormal);
    host::InvalidateScreen();
    host::UpdateWindow(backend->window);
    host::BringWindowToTop(backend->window);
    SetViewport2D(0, 0, 0, 0);
    fullScreen = 0;
    return 1;
}

std::int32_t OpenGLHalcyon::SetFullScreenMode() {
    const int desktopBits = host::DesktopBitsPerPixel();
    // Asks for the stored depth only when it differs from the desktop's, else 0. With a 32-bit
    // desktop, a depth of 16 tries 16 and then 0, while a depth of 32 tries 0 twice.
    const int modeBits = (bitsPerPixel != 0 && bitsPerPixel != desktopBits) ? bitsPerPixel : 0;
    if (!host::ChangeDisplayMode(width, height, modeBits) && !host::ChangeDisplayMode(width, height, 0)) {
        host::Beep();
        AppendErrorLog("No Fullscreen Mode available");
        SetWindowedMode();
        return 0;
    }
    // The old window stays alive until the new display is up, so a failure can fall back to it.
    const host::WindowHandle old = backend->window;
    // Turns the period back into a rate: 16.667 ms rounds to 60.
    const auto fps = static_cast<std::int32_t>(std::lround(1000.0 / framePeriod));
    if (!CreateDisplay(width, height, bitsPerPixel, fps, samples)) {
        // Keep the program usable: back to the desktop's mode and the old window.
        host::RestoreDisplayMode();
        if (backend->window != host::kNoWindow && backend->window != old) host::DestroyWindow(backend->window);
        backend->window = old;
        host::MakeCurrent(backend->window, backend->glContext);
        fullScreen = 0;
        SetWindowedMode();
        return 0;
    }
    host::DestroyWindow(old);
    SetViewport2D(0, 0, 0, 0);
    // The new window becomes a borderless popup that covers width by height from the screen's
    // origin.
    host::SetWindowStyle(backend->window, host::WindowStyle::Popup);
    host::ShowWindow(backend->window, host::ShowCommand::Restore);
    host::UpdateWindow(backend->window);
    host::SetForegroundWindow(backend->window);
    host::SetFocus(backend->window);
    host::SetWindowPos(backend->window, 0, 0, width, height, true, false);
    fullScreen = 1;
    return 1;
}

// A zero in w, h or bpp keeps the current value, so (0, 0, 0, 1) switches the current size to full
// screen.
std::int32_t OpenGLHalcyon::ApplyScreenMode(std::int32_t w, std::int32_t h, std::int32_t bpp, std::int32_t fullScreenFlag) {
    if (w != 0) width = w;
    if (h != 0) height = h;
    if (bpp != 0) bitsPerPixel = bpp;
    return fullScreenFlag ? SetFullScreenMode() : SetWindowedMode();
}

// Restores the desktop mode and clears fullScreen, so whoever shows the window again has to choose
// the screen mode again.
std::int32_t OpenGLHalcyon::HideWindow() {
    if (fullScreen) host::RestoreDisplayMode();
    host::SetWindowStyle(backend->window, host::WindowStyle::Hidden);
    host::ShowWindow(backend->window, host::ShowCommand::Hide);
    host::UpdateWindow(backend->window);
    fullScreen = 0;
    return 1;
}

// Replaces the list with the visible top-level windows whose placement can be read, keeping at
// most kMaxSavedPlacements of them.
void SaveOtherWindowPlacements() {
    savedPlacements.clear();
    for (host::WindowHandle w : host::TopLevelWindows()) {
        if (savedPlacements.size() >= kMaxSavedPlacements) break;
        if (!host::IsWindowVisible(w)) continue;
        SavedPlacement p;
        if (host::GetWindowPlacement(w, p.normal)) {
            p.window = w;
            savedPlacements.push_back(p);
        }
    }
}

// Skips handles that no longer name a window, and keeps each window's current topmost state while
// moving it back.
void RestoreOtherWindowPlacements() {
    for (const SavedPlacement& p : savedPlacements) {
        if (host::IsWindow(p.window))
            host::SetWindowPos(p.window, p.normal.left, p.normal.top, p.normal.Width(), p.normal.Height(),
                               host::IsTopmost(p.window), false);
    }
}

void ForgetSoftwareRendererWarning() { softwareWarningGiven = false; }

}  // namespace corvane
