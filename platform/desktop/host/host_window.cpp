/*
 * Keeps every host window in one process-wide table: an SDL window per handle, with the style,
 * topmost flag, visibility and restored rectangle that are tracked here, plus the registered
 * classes and a bounded message queue. Handles count up from 1, and every call looks its handle up
 * first, so an unknown handle does nothing or answers false. A class must be registered before
 * CreateWindow accepts it. PeekMessage and RefreshEvents drain SDL's events through CollectEvents,
 * which hands each to DispatchInputEvent and turns close, focus and key events into queued
 * messages. DispatchMessage then calls the window's class procedure or DefWindowProc, and
 * display-mode changes only set a flag.
 */
#include "platform/desktop/host/host_window.h"

#include <SDL.h>

#include <deque>
#include <map>
#include <mutex>

#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_sdl.h"

namespace corvane::host {

namespace {

struct WindowRecord {
    SDL_Window* sdl = nullptr;
    std::string className;
    WindowStyle style = WindowStyle::Caption;
    bool topmost = false;
    // Only ShowWindow and ApplyStyle change this flag. BringWindowToTop and SetFocus act only when
    // it is set.
    bool visible = false;
    // Only SetWindowPos updates this rectangle after creation, and only for windows that are not
    // Popup.
    Rect normal;  // restored position and client size
};

// This is reached only through TheWindowTable, a function-local static built on first use.
struct WindowTable {
    std::map<WindowHandle, WindowRecord> windows;
    std::map<std::string, WindowProc> classes;
    std::deque<Message> queue;
    // Starting at 1 keeps the first handle distinct from kNoWindow (0).
    WindowHandle nextHandle = 1;
    // This flag is the whole effect of ChangeDisplayMode: the desktop's real mode is never
    // switched.
    bool modeChanged = false;
};

WindowTable& TheWindowTable() {
    static WindowTable table;
    return table;
}

WindowRecord* FindWindowRecord(WindowHandle window) {
    if (window == kNoWindow) return nullptr;
    auto it = TheWindowTable().windows.find(window);
    return it == TheWindowTable().windows.end() ? nullptr : &it->second;
}

// A bounded queue: a program that stops pumping loses its oldest messages, not memory.
constexpr size_t kMaxQueuedMessages = 4096;

void Enqueue(const Message& m) {
    auto& q = TheWindowTable().queue;
    // With 4096 messages queued, the next push drops the oldest message to make room.
    if (q.size() >= kMaxQueuedMessages) q.pop_front();
    q.push_back(m);
}

void ApplyStyle(WindowRecord& w) {
    // Popup windows are borderless and all other styles are bordered. Hidden hides the window, but
    // no style shows one; that takes ShowWindow.
    SDL_SetWindowBordered(w.sdl, w.style == WindowStyle::Popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(w.sdl, w.topmost ? SDL_TRUE : SDL_FALSE);
    if (w.style == WindowStyle::Hidden) {
        SDL_HideWindow(w.sdl);
        w.visible = false;
    }
}

// Turns the system's pending events into queued window messages.
void CollectEvents() {
    // Without SDL video nothing is pumped, so the queue holds only posted messages.
    if (!SdlVideoReady()) return;
    SDL_PumpEvents();
    SDL_Event e;
    // Events are taken one at a time across the full type range until SDL's queue is empty.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        // Every event reaches the input layer first, including window events and events for
        // unknown windows.
        DispatchInputEvent(e);
        if (e.type == SDL_WINDOWEVENT) {
            const WindowHandle w = WindowFromSdlId(e.window.windowID);
            // Events for an SDL window not in the table are dropped, and the loop moves on to the
            // next event.
            if (w == kNoWindow) continue;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Enqueue({w, kMsgClose, 0, 0}); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: Enqueue({w, kMsgActivate, kActivateActive, 0}); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: Enqueue({w, kMsgActivate, kActivateInactive, 0}); break;
                default: break;
            }
        } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            const WindowHandle w = WindowFromSdlId(e.key.windowID);
            if (w == kNoWindow) continue;
            // With Alt held, a key becomes the system-key message. wParam carries the SDL scancode
            // and lParam is 0.
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            const std::uint32_t msg = e.type == SDL_KEYDOWN ? (alt ? kMsgSysKeyDown : kMsgKeyDown)
                                                            : (alt ? kMsgSysKeyUp : kMsgKeyUp);
            Enqueue({w, msg, static_cast<std::uintptr_t>(e.key.keysym.scancode), 0});
        }
    }
}

}  // namespace

bool RegisterWindowClass(const std::string& className, WindowProc proc) {
    if (Faults().noWindowClass || !EnsureSdlVideo()) return false;
    // Registering a name again replaces its procedure.
    TheWindowTable().classes[className] = proc;
    return true;
}

bool IsWindowClassRegistered(const std::string& className) { return TheWindowTable().classes.count(className) != 0; }

WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style, int x, int y,
                          int clientWidth, int clientHeight, int samples) {
    if (Faults().noWindow || !IsWindowClassRegistered(className) || !EnsureSdlVideo()) return kNoWindow;
    SetGlAttributes(samples);
    // Every window starts hidden and becomes visible only through ShowWindow or SetWindowPos with
    // show set.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style == WindowStyle::Popup) flags |= SDL_WINDOW_BORDERLESS;
    // A size of zero or less becomes 1 pixel.
    const int w = clientWidth > 0 ? clientWidth : 1;
    const int h = clientHeight > 0 ? clientHeight : 1;
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!sdl) return kNoWindow;
    WindowRecord rec;
    rec.sdl = sdl;
    rec.className = className;
    rec.style = style;
    // For example, x 10 with width 640 gives right 650.
    rec.normal = {x, y, x + w, y + h};
    const WindowHandle handle = TheWindowTable().nextHandle++;
    TheWindowTable().windows[handle] = rec;
    return handle;
}

bool DestroyWindow(WindowHandle window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    // The GL layer drops the handle before the SDL window it used is destroyed.
    ForgetGlWindow(window);
    SDL_DestroyWindow(w->sdl);
    TheWindowTable().windows.erase(window);
    auto& q = TheWindowTable().queue;
    // Queued messages for the dead handle are purged so PeekMessage never hands it out. erase
    // returns the next iterator.
    for (auto it = q.begin(); it != q.end();) it = it->window == window ? q.erase(it) : it + 1;
    return true;
}

bool IsWindow(WindowHandle window) { return FindWindowRecord(window) != nullptr; }
int WindowCount() { return static_cast<int>(TheWindowTable().windows.size()); }

std::vector<WindowHandle> TopLevelWindows() {
    std::vector<WindowHandle> all;
    // The map is ordered by handle, and handles rise with each creation, so this is creation
    // order.
    for (const auto& entry : TheWindowTable().windows) all.push_back(entry.first);
    return all;
}

void ShowWindow(WindowHandle window, ShowCommand command) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    // Hide returns early and every other command shows the window. Restore also un-minimises it
    // first, and ShowNormal acts like Show.
    if (command == ShowCommand::Hide) {
        SDL_HideWindow(w->sdl);
        w->visible = false;
        return;
    }
    if (command == ShowCommand::Restore) SDL_RestoreWindow(w->sdl);
    SDL_ShowWindow(w->sdl);
    w->visible = true;
}

bool IsWindowVisible(WindowHandle window) {
    const WindowRecord* w = FindWindowRecord(window);
    return w && w->visible;
}

void SetWindowStyle(WindowHandle window, WindowStyle style) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    w->style = style;
    ApplyStyle(*w);
}

WindowStyle GetWindowStyle(WindowHandle window) {
    const WindowRecord* w = FindWindowRecord(window);
    // A bad handle reports Hidden.
    return w ? w->style : WindowStyle::Hidden;
}

bool IsTopmost(WindowHandle window) {
    const WindowRecord* w = FindWindowRecord(window);
    return w && w->topmost;
}

bool SetWindowPos(WindowHandle window, int x, int y, int clientWidth, int clientHeight, bool topmost, bool show) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    w->topmost = topmost;
    SDL_SetWindowAlwaysOnTop(w->sdl, topmost ? SDL_TRUE : SDL_FALSE);
    // A zero or negative size leaves the size unchanged and only moves the window.
    if (clientWidth > 0 && clientHeight > 0) SDL_SetWindowSize(w->sdl, clientWidth, clientHeight);
    SDL_SetWindowPosition(w->sdl, x, y);
    // A Popup (full-screen) move leaves the restored rectangle alone, so GetWindowPlacement still
    // returns the windowed place. The size is read back from SDL because it may not have been set
    // here.
    if (w->style != WindowStyle::Popup) {
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        w->normal = {x, y, x + cw, y + ch};
    }
    if (show) ShowWindow(window, ShowCommand::Show);
    return true;
}

bool GetWindowPlacement(WindowHandle window, Rect& normal) {
    const WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    normal = w->normal;
    return true;
}

bool GetWindowRect(WindowHandle window, Rect& rect) {
    const WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    int x = 0, y = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    // This reflects where SDL has the window now, unlike the stored placement.
    rect = {x, y, x + cw, y + ch};
    return true;
}

void SetWindowText(WindowHandle window, const std::string& text) {
    if (WindowRecord* w = FindWindowRecord(window)) SDL_SetWindowTitle(w->sdl, text.c_str());
}

std::string GetWindowText(WindowHandle window) {
    const WindowRecord* w = FindWindowRecord(window);
    return w ? SDL_GetWindowTitle(w->sdl) : "";
}

void BringWindowToTop(WindowHandle window) {
    // A hidden window is not raised.
    if (WindowRecord* w = FindWindowRecord(window); w && w->visible) SDL_RaiseWindow(w->sdl);
}

void SetForegroundWindow(WindowHandle window) { BringWindowToTop(window); }

void SetFocus(WindowHandle window) {
    if (WindowRecord* w = FindWindowRecord(window); w && w->visible) SDL_SetWindowInputFocus(w->sdl);
}

void UpdateWindow(WindowHandle) {}
void InvalidateScreen() {}

int ScreenWidth() {
    SDL_DisplayMode m;
    // Only display 0 is read, and 0 is returned when SDL video cannot start.
    return EnsureSdlVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.w : 0;
}

int ScreenHeight() {
    SDL_DisplayMode m;
    return EnsureSdlVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.h : 0;
}

int DesktopBitsPerPixel() {
    SDL_DisplayMode m;
    // When the mode cannot be read, 32 is assumed.
    if (!EnsureSdlVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
    const int bits = SDL_BITSPERPIXEL(m.format);
    return bits == 24 ? 32 : bits;  // a 24-bit X visual is stored in 32-bit pixels
}

int CaptionHeight() { return 0; }
int BorderWidth() { return 0; }
int BorderHeight() { return 0; }

bool ChangeDisplayMode(int width, int height, int bitsPerPixel) {
    if (Faults().displayModeRefused) return false;
    if (bitsPerPixel != 0 && Faults().displayDepthRefused) return false;
    // Depth 0 means that any depth is accepted.
    if (bitsPerPixel != 0 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // For example, a 1920x1080 desktop refuses 2560x1440. With no video, ScreenWidth is 0 and
    // every size is refused.
    if (width <= 0 || height <= 0 || width > ScreenWidth() || height > ScreenHeight()) return false;
    TheWindowTable().modeChanged = true;
    return true;
}

void RestoreDisplayMode() { TheWindowTable().modeChanged = false; }
bool DisplayModeChanged() { return TheWindowTable().modeChanged; }

bool PeekMessage(WindowHandle filter, Message& out, bool remove) {
    CollectEvents();
    auto& q = TheWindowTable().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (it->window == kNoWindow) continue;  // thread messages are never taken here
        // The first match in queue order is taken, so the oldest message for the filter comes
        // first.
        if (filter != kNoWindow && it->window != filter) continue;
        out = *it;
        // With remove false, the message stays queued for the next peek.
        if (remove) q.erase(it);
        return true;
    }
    return false;
}

std::intptr_t DispatchMessage(const Message& message) {
    const WindowRecord* w = FindWindowRecord(message.window);
    // A stale handle answers 0 without calling any procedure.
    if (!w) return 0;
    auto cls = TheWindowTable().classes.find(w->className);
    // A class registered with a null procedure falls back to DefWindowProc.
    if (cls == TheWindowTable().classes.end() || !cls->second)
        return DefWindowProc(message.window, message.message, message.wParam, message.lParam);
    return cls->second(message.window, message.message, message.wParam, message.lParam);
}

std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    // The default close from the system menu becomes a close request.
    if (message == kMsgSysCommand && (wParam & 0xFFF0) == kSysCommandClose) Enqueue({window, kMsgClose, 0, 0});
    return 0;
}

void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The handle is not checked. kNoWindow messages are queued and count toward the 4096 bound,
    // but PeekMessage never takes them.
    Enqueue({window, message, wParam, lParam});
}

void RefreshEvents() { CollectEvents(); }

SDL_Window* SdlWindow(WindowHandle window) {
    const WindowRecord* w = FindWindowRecord(window);
    return w ? w->sdl : nullptr;
}

WindowHandle WindowFromSdlId(std::uint32_t sdlWindowId) {
    // This is a linear scan comparing SDL ids; an unknown id gives kNoWindow.
    for (const auto& [handle, rec] : TheWindowTable().windows)
        if (SDL_GetWindowID(rec.sdl) == sdlWindowId) return handle;
    return kNoWindow;
}

}  // namespace corvane::host
