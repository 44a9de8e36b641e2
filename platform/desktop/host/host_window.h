// Windows, display modes and the message queue of the desktop host layer (SDL2).
//
// The desktop code keeps its Windows shape: window classes with a window procedure,
// window styles by state, placements, a message queue peeked and dispatched per
// window. Window sizes here are always client sizes: SDL decorates windows itself,
// so the caption and border metrics this host reports are 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/host/host_types.h"

struct SDL_Window;

namespace corvane::host {

// Messages and their parameters, with the Windows values.
inline constexpr std::uint32_t kMsgActivate = 0x0006;
inline constexpr std::uint32_t kMsgClose = 0x0010;
inline constexpr std::uint32_t kMsgEraseBackground = 0x0014;
inline constexpr std::uint32_t kMsgKeyDown = 0x0100;
inline constexpr std::uint32_t kMsgKeyUp = 0x0101;
inline constexpr std::uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr std::uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr std::uint32_t kMsgSysCommand = 0x0112;
inline constexpr std::uintptr_t kActivateInactive = 0;
inline constexpr std::uintptr_t kActivateActive = 1;
inline constexpr std::uintptr_t kActivateClick = 2;
inline constexpr std::uintptr_t kSysCommandClose = 0xF060;
inline constexpr std::uintptr_t kSysCommandScreenSave = 0xF140;
inline constexpr std::uintptr_t kSysCommandMonitorPower = 0xF170;

struct Message {
    WindowHandle window = kNoWindow;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

using WindowProc = std::intptr_t (*)(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t);

// The window states the desktop code switches between.
enum class WindowStyle {
    Caption,         // just created: caption only
    CaptionSysMenu,  // windowed: caption, system menu, minimise box
    Popup,           // full screen: no decoration, topmost
    Hidden,          // hidden
};

enum class ShowCommand { Hide, ShowNormal, Show, Restore };

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Registers a class once per name; false when the host refuses (fault switch).
bool RegisterWindowClass(const std::string& className, WindowProc proc);
bool IsWindowClassRegistered(const std::string& className);

// Creates a window of the class, created hidden; `samples` > 0 asks for a
// multisampled OpenGL pixel format, 0 for the plain one (RGBA, depth 24, stencil 8,
// double-buffered). Answers kNoWindow on failure.
WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style,
                          int x, int y, int clientWidth, int clientHeight, int samples);
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// Number of live windows (tests).
int WindowCount();
// Every live top-level window, oldest first.
std::vector<WindowHandle> TopLevelWindows();

void ShowWindow(WindowHandle window, ShowCommand command);
bool IsWindowVisible(WindowHandle window);
void SetWindowStyle(WindowHandle window, WindowStyle style);
WindowStyle GetWindowStyle(WindowHandle window);
bool IsTopmost(WindowHandle window);
// Moves and sizes the client area; `topmost` keeps it above other windows.
bool SetWindowPos(WindowHandle window, int x, int y, int clientWidth, int clientHeight, bool topmost, bool show);
// The window's normal (restored) position and client size; false for a bad handle.
bool GetWindowPlacement(WindowHandle window, Rect& normal);
bool GetWindowRect(WindowHandle window, Rect& rect);
void SetWindowText(WindowHandle window, const std::string& text);
std::string GetWindowText(WindowHandle window);
void BringWindowToTop(WindowHandle window);
void SetForegroundWindow(WindowHandle window);
void SetFocus(WindowHandle window);
void UpdateWindow(WindowHandle window);
// Asks every window to repaint; nothing to do on this host, kept for the call sites.
void InvalidateScreen();

int ScreenWidth();
int ScreenHeight();
int DesktopBitsPerPixel();
int CaptionHeight();  // 0 on this host: sizes are client sizes
int BorderWidth();
int BorderHeight();

// Display-mode change for full screen. The host keeps the desktop's real mode
// and places the full-screen window over it; a mode is accepted when it fits the
// desktop and its depth is one the display offers (0, 16, 24 or 32).
bool ChangeDisplayMode(int width, int height, int bitsPerPixel);
void RestoreDisplayMode();
bool DisplayModeChanged();

// The message queue. PeekMessage first collects the system's pending events.
// `filter` kNoWindow takes any window's messages; thread messages are never taken.
bool PeekMessage(WindowHandle filter, Message& out, bool remove);
std::intptr_t DispatchMessage(const Message& message);
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Queues a message as if the system had sent it (tests, and the host itself).
void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Collects pending system events into the queue without dispatching anything.
void RefreshEvents();

// The SDL window behind a handle (null for a bad handle): for the GL layer only.
::SDL_Window* SdlWindow(WindowHandle window);
WindowHandle WindowFromSdlId(std::uint32_t sdlWindowId);

}  // namespace corvane::host
