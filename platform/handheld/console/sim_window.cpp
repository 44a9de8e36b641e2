// The window: the displayed page at twice its size, the keyboard as the buttons
// and the mouse as the touch screen. Unless the hidden console was asked for, it
// must open.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/handheld/console/sim_state.h"
#include "platform/handheld/console/sim_x_server.h"

namespace corvane::console::detail {

namespace {

struct Window {
    bool tried = false;
    SDL_Surface* screen = nullptr;
};

Window& TheWindow() {
    static Window* w = new Window();
    return *w;
}

// One attempt at SDL's video and the window: true when the window is open, else
// false with the reason in `why` and SDL's video closed again.
bool OpenWindow(Window& w, const std::string& display, std::string& why) {
    XServerHold hold;
    if (!hold.Connected()) {
        why = "no X server answers on display \"" + display + "\"";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    SDL_WM_SetCaption("Console", "Console");
    w.screen = SDL_SetVideoMode(ScreenWidth * 2, ScreenHeight * 2, 16, SDL_SWSURFACE);
    if (w.screen != nullptr && w.screen->format->BytesPerPixel == 2) return true;
    why = w.screen == nullptr ? std::string(SDL_GetError()) : std::string("the window has no 16-bit pixels");
    w.screen = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

// The window, opened on first use unless the hidden console was asked for. A window
// that does not open ends the run: headless, the program would go on unseen, where no
// key reaches it.
bool EnsureWindow(SimState& s) {
    Window& w = TheWindow();
    if (!s.config.window) return false;
    if (w.tried) return w.screen != nullptr;
    w.tried = true;
    const char* named = std::getenv("DISPLAY");
    const std::string display = named != nullptr ? named : "";
    std::string why = "DISPLAY is not set";
    if (!display.empty()) {
        if (OpenWindow(w, display, why)) return true;
        // A server that was resetting when we connected answers a moment later.
        std::fprintf(stderr, "console: the window did not open (%s); trying once more\n", why.c_str());
        const timespec pause{0, 200000000};
        nanosleep(&pause, nullptr);
        if (OpenWindow(w, display, why)) return true;
    }
    std::fprintf(stderr, "console: cannot open the window: %s (CORVANE_CONSOLE_WINDOW=0 runs the console "
                 "without one)\n", why.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends at once: exit handlers would start the menu program, which ends the run
    // with status 0.
    _exit(1);
}

std::uint32_t ButtonOfKey(SDLKey key) {
    switch (key) {
    case SDLK_UP: return 1u << 0;
    case SDLK_LEFT: return 1u << 2;
    case SDLK_DOWN: return 1u << 4;
    case SDLK_RIGHT: return 1u << 6;
    case SDLK_RETURN: return 1u << 8;       // START
    case SDLK_TAB: return 1u << 9;          // SELECT
    case SDLK_q: return 1u << 10;           // L
    case SDLK_w: return 1u << 11;           // R
    case SDLK_z: return 1u << 12;           // A
    case SDLK_x: return 1u << 13;           // B
    case SDLK_c: return 1u << 14;           // X
    case SDLK_v: return 1u << 15;           // Y
    case SDLK_PAGEUP: return 1u << 16;      // VOL+
    case SDLK_PAGEDOWN: return 1u << 17;    // VOL-
    case SDLK_SPACE: return 1u << 18;       // stick push
    case SDLK_ESCAPE: return 3u << 16;      // both volume buttons: the program's escape
    default: return 0;
    }
}

// The raw value whose calibrated position is p: inverts (a * raw + c) >> 16.
std::uint16_t RawFor(std::int64_t p, std::int64_t a, std::int64_t c) {
    if (a == 0) return 0;
    std::int64_t raw = ((p << 16) - c) / a;
    for (std::int64_t r = raw - 2; r <= raw + 2; ++r) {
        if (r >= 0 && r <= 0xFFFF && ((a * r + c) >> 16) == p) return static_cast<std::uint16_t>(r);
    }
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(raw, 0, 0xFFFF));
}

void Touch(SimState& s, int wx, int wy, bool down) {
    std::int64_t v[7] = {6203, 0, -1501397, 0, -4200, 16132680, 65536};
    std::istringstream in(s.config.pointercal);
    for (auto& n : v) {
        if (!(in >> n)) break;
    }
    std::int64_t x = std::clamp(wx / 2, 0, ScreenWidth - 1);
    std::int64_t y = std::clamp(wy / 2, 0, ScreenHeight - 1);
    s.touch = TouchSample{static_cast<std::uint16_t>(down ? 1 : 0), RawFor(x, v[0], v[2]), RawFor(y, v[4], v[5])};
}

}  // namespace

void WindowShowPage(SimState& s) {
    if (!EnsureWindow(s)) return;
    SDL_Surface* screen = TheWindow().screen;
    std::uint32_t address = static_cast<std::uint32_t>(s.registers[0x2914 / 2]) << 16 | s.registers[0x2912 / 2];
    const std::uint8_t* page = Physical(address, std::uint64_t{ScreenWidth} * ScreenHeight * 2);
    if (page == nullptr) return;
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
    const SDL_PixelFormat* f = screen->format;
    // Each pixel becomes 2 x 2; the page is RGB565 whatever the window's order.
    for (int y = 0; y < ScreenHeight; ++y) {
        auto* row0 = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(screen->pixels) + 2 * y * screen->pitch);
        auto* row1 = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(row0) + screen->pitch);
        for (int x = 0; x < ScreenWidth; ++x) {
            std::uint16_t p;
            std::memcpy(&p, page + 2 * (y * ScreenWidth + x), 2);
            auto out = static_cast<std::uint16_t>(SDL_MapRGB(f, static_cast<Uint8>((p >> 11) << 3),
                                                             static_cast<Uint8>(((p >> 5) & 0x3F) << 2),
                                                             static_cast<Uint8>((p & 0x1F) << 3)));
            row0[2 * x] = row0[2 * x + 1] = row1[2 * x] = row1[2 * x + 1] = out;
        }
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_Flip(screen);
    WindowPump(s);
}

void WindowPump(SimState& s) {
    if (!EnsureWindow(s)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_KEYDOWN: s.buttons |= ButtonOfKey(e.key.keysym.sym); break;
        case SDL_KEYUP: s.buttons &= ~ButtonOfKey(e.key.keysym.sym); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) Touch(s, e.button.x, e.button.y, true);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) Touch(s, e.button.x, e.button.y, false);
            break;
        case SDL_MOUSEMOTION:
            if ((e.motion.state & SDL_BUTTON(1)) != 0) Touch(s, e.motion.x, e.motion.y, true);
            break;
        case SDL_QUIT: s.buttons |= 3u << 16; break;  // closing asks the program to end
        default: break;
        }
    }
}

}  // namespace corvane::console::detail
