// A small X11 tool for the end-to-end tests:
//   x11_tool close <window id>   asks the window to close, as a window manager's
//                                 close button does (WM_DELETE_WINDOW)
//   x11_tool window <name>        maps a window of that name and keeps it until killed
//                                 (something else to give the focus to)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: x11_tool close <id> | window <name>\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 3;
    if (std::strcmp(argv[1], "close") == 0) {
        const Window w = std::strtoul(argv[2], nullptr, 0);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    if (std::strcmp(argv[1], "window") == 0) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
        XStoreName(d, w, argv[2]);
        XMapWindow(d, w);
        XSync(d, False);
        for (;;) pause();
    }
    return 2;
}
