// The pointer position from the X server. SDL's own global mouse state is only
// refreshed by motion over our windows, while the cursor calls must see the pointer
// wherever it is. Kept apart: the X headers define names (None, Window, ...) that
// would clash with the rest of the host layer.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/desktop/host/host_window.h"

namespace corvane::host {

bool QueryX11Pointer(int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const std::vector<WindowHandle> windows = TopLevelWindows();
    if (windows.empty()) return false;
    SDL_Window* sdl = SdlWindow(windows.front());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL loads the X library itself; the program does not link it.
    using QueryPointerFn = decltype(&XQueryPointer);
    static const auto query = reinterpret_cast<QueryPointerFn>(dlsym(RTLD_DEFAULT, "XQueryPointer"));
    if (!query) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    query(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    x = rootX;
    y = rootY;
    return true;
#else
    (void)x;
    (void)y;
    return false;
#endif
}

}  // namespace corvane::host
