/*
 * Keeps OpenGL contexts as small integer ids mapped to SDL contexts in one process-wide GlState,
 * which also records the current context and the window it is current on. CreateContext,
 * MakeCurrent and DeleteContext keep that record in step with SDL. ChoosePixelFormatArb tests a
 * sample count by creating a hidden window and a context, then restores whatever context was
 * current before. GetProcAddress checks the entry-point table and answers a pointer only when the
 * current context's GL_VERSION or GL_EXTENSIONS covers one of the function's providers.
 */
#include "platform/desktop/host/host_gl.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_sdl.h"
#include "platform/desktop/host/host_window.h"

namespace corvane::host {

namespace {

struct EntryPoint {
    const char* name;
    const char* provider;  // "GL_VERSION_x_y" or an extension name
};

// Each row pairs a GL function name with what provides it; a name may appear in several rows, and
// any one of its providers is enough.
constexpr EntryPoint kEntryPoints[] = {
#include "gl_entry_points.inc"
};

struct GlState {
    // Maps each id handed out to its SDL context; an id is removed only by DeleteContext.
    std::map<GlContext, SDL_GLContext> contexts;
    // Ids start at 1 and only grow, so the id of a deleted context is not handed out again until
    // the 32-bit counter wraps.
    GlContext next = 1;
    GlContext current = kNoContext;
    WindowHandle currentWindow = kNoWindow;
};

GlState& State() {
    static GlState state;
    return state;
}

const GLubyte* GetString(GLenum what) {
    // glGetString is called only while a context is current; without one this answers null
    // instead.
    return State().current == kNoContext ? nullptr : glGetString(what);
}

bool VersionAtLeast(std::string_view provider) {
    // provider is "GL_VERSION_<major>_<minor>"
    int wantMajor = 0, wantMinor = 0;
    // Example: provider "GL_VERSION_2_1" asks for 2.1, so a GL_VERSION starting "3.0" passes and
    // one starting "2.0" fails.
    if (std::sscanf(std::string(provider).c_str(), "GL_VERSION_%d_%d", &wantMajor, &wantMinor) != 2) return false;
    const GLubyte* v = GetString(GL_VERSION);
    if (!v) return false;
    int major = 0, minor = 0;
    if (std::sscanf(reinterpret_cast<const char*>(v), "%d.%d", &major, &minor) != 2) return false;
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

bool ExtensionAdvertised(std::string_view name) {
    const GLubyte* list = GetString(GL_EXTENSIONS);
    if (!list) return false;
    std::string_view all(reinterpret_cast<const char*>(list));
    size_t pos = 0;
    // A bare substring hit is not enough: the name must be bounded by the start or end of the list
    // or by a space, so it cannot match inside a longer extension name. On a miss the search
    // resumes one byte later.
    while ((pos = all.find(name, pos)) != std::string_view::npos) {
        const bool startOk = pos == 0 || all[pos - 1] == ' ';
        const size_t end = pos + name.size();
        if (startOk && (end == all.size() || all[end] == ' ')) return true;
        pos += 1;
    }
    return false;
}

}  // namespace

GlContext CreateContext(WindowHandle window) {
    SDL_Window* w = SdlWindow(window);
    if (!w) return kNoContext;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) return kNoContext;
    // Presenting must not wait for the display: the runtime paces frames itself.
    SDL_GL_SetSwapInterval(0);
    const GlContext id = State().next++;
    State().contexts[id] = ctx;
    State().current = id;  // SDL makes a new context current
    State().currentWindow = window;
    return id;
}

bool MakeCurrent(WindowHandle window, GlContext context) {
    auto& s = State();
    // Releasing unbinds the context on the window it was recorded as current on, which may differ
    // from the window passed in.
    if (context == kNoContext) {
        if (s.current != kNoContext) {
            SDL_Window* w = SdlWindow(s.currentWindow);
            SDL_GL_MakeCurrent(w, nullptr);
        }
        s.current = kNoContext;
        s.currentWindow = kNoWindow;
        return true;
    }
    auto it = s.contexts.find(context);
    SDL_Window* w = SdlWindow(window);
    if (it == s.contexts.end() || !w) return false;
    // When SDL refuses, the recorded current context and window stay as they were.
    if (SDL_GL_MakeCurrent(w, it->second) != 0) return false;
    // The swap interval is set again for the context that is now current.
    SDL_GL_SetSwapInterval(0);
    s.current = context;
    s.currentWindow = window;
    return true;
}

void DeleteContext(GlContext context) {
    auto& s = State();
    auto it = s.contexts.find(context);
    if (it == s.contexts.end()) return;
    // The context is unbound first, so the state never names a deleted context as current.
    if (s.current == context) MakeCurrent(kNoWindow, kNoContext);
    SDL_GL_DeleteContext(it->second);
    s.contexts.erase(it);
}

GlContext CurrentContext() { return State().current; }

void SwapBuffers(WindowHandle window) {
    if (SDL_Window* w = SdlWindow(window)) SDL_GL_SwapWindow(w);
}

void ForgetGlWindow(WindowHandle window) {
    // When a window goes away, a context current on it is released but kept, so it can be made
    // current on a later window.
    if (State().currentWindow == window) MakeCurrent(kNoWindow, kNoContext);
}

std::string PlatformExtensionString() {
    if (!EnsureSdlVideo()) return {};
    // Once SDL video is up, the two base names are always listed; multisample is added only when
    // the GL extension is supported and the nomultisample fault is off.
    std::string list = "WGL_ARB_extensions_string WGL_ARB_pixel_format";
    // The display offers multisample formats through GLX_ARB_multisample.
    if (!Faults().noMultisample && SDL_GL_ExtensionSupported("GL_ARB_multisample")) list += " WGL_ARB_multisample";
    return list;
}

std::vector<int>& MultisampleRequestLog() {
    static std::vector<int> log;
    return log;
}

bool ChoosePixelFormatArb(const int* intAttributes, int& format, int& count) {
    format = 0;
    count = 0;
    int samples = 0;
    // Reads attribute/value pairs up to the attribute name 0; the last kWglSamples pair wins, and
    // a null list means no samples.
    for (const int* a = intAttributes; a && a[0] != 0; a += 2)
        if (a[0] == kWglSamples) samples = a[1];
    MultisampleRequestLog().push_back(samples);
    // Zero samples, or a refused count, still answers true with count 0: the call works but finds
    // no format.
    if (Faults().noMultisample || samples <= 0) return true;
    // Under the maxsamples=N fault, N=4 refuses a request for 8 samples but lets a request for 4
    // go on to the probe.
    if (Faults().maxMultisamples >= 0 && samples > Faults().maxMultisamples) return true;
    // Probe for real: a hidden window with that format and a context on it.
    const GlContext previous = State().current;
    const WindowHandle previousWindow = State().currentWindow;
    // The GL attributes are set before the probe window is created and reset to 0 afterwards.
    SetGlAttributes(samples);
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    bool found = false;
    if (probe) {
        if (SDL_GLContext ctx = SDL_GL_CreateContext(probe)) {
            int got = 0;
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
            // The driver may give more samples than asked; fewer counts as not found.
            found = got >= samples;
            SDL_GL_DeleteContext(ctx);
        }
        SDL_DestroyWindow(probe);
    }
    SetGlAttributes(0);
    // Creating the probe context made it current in SDL, so the record is cleared before the
    // previous context is made current again on its own window.
    State().current = kNoContext;
    if (previous != kNoContext) MakeCurrent(previousWindow, previous);
    if (found) {
        // The format index is the sample count itself, so 4 samples gives format 4.
        format = samples;
        count = 1;
    }
    return true;
}

bool DescribePixelFormat(WindowHandle window, PixelFormatInfo& info) {
    // Only the window that the current context is on can be described, because the renderer name
    // and the sample count are read from that context.
    if (!SdlWindow(window) || State().currentWindow != window) return false;
    info = {};
    if (Faults().softwareRenderer || IsSoftwareRendererName(RendererName())) info.flags |= kPfdGenericFormat;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &info.samples);
    return true;
}

std::string RendererName() {
    const GLubyte* r = GetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "";
}

// Uses a substring match, so a renderer name that contains "llvmpipe" anywhere counts as software.
bool IsSoftwareRendererName(const std::string& renderer) {
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}

bool EntryPointOffered(const char* name) {
    if (!name || State().current == kNoContext) return false;
    for (const EntryPoint& e : kEntryPoints) {
        if (std::strcmp(e.name, name) != 0) continue;
        const std::string_view provider = e.provider;
        // A provider starting with GL_VERSION_ is a version check; any other provider is looked up
        // among the advertised extensions.
        if (provider.rfind("GL_VERSION_", 0) == 0 ? VersionAtLeast(provider) : ExtensionAdvertised(provider)) return true;
    }
    return false;
}

void* GetProcAddress(const char* name) {
    if (!EntryPointOffered(name)) return nullptr;
    // SDL is asked only after the check, since its lookup alone would answer for any name.
    return SDL_GL_GetProcAddress(name);
}

}  // namespace corvane::host
