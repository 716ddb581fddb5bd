// inkvale_close_window WINDOW_ID...: asks each window's program to close it, as a window manager's
// close button does (WM_DELETE_WINDOW), so the program goes through its own close handling.
// Exit code 0 when every message was sent; 1 when a window does not take the message; 2 on misuse.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool s_bBadWindow = false;

int OnXError(Display*, XErrorEvent*)
{
    s_bBadWindow = true;
    return 0;
}

bool TakesDeleteWindow(Display* pDisplay, Window window, Atom atomDelete)
{
    Atom* pProtocols = nullptr;
    int iCount = 0;
    if (!XGetWMProtocols(pDisplay, window, &pProtocols, &iCount))
        return false;
    bool bTakes = false;
    for (int i = 0; i < iCount; ++i)
        bTakes = bTakes || pProtocols[i] == atomDelete;
    XFree(pProtocols);
    return bTakes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: inkvale_close_window WINDOW_ID...\n", stderr);
        return 2;
    }
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fputs("inkvale_close_window: cannot open the display\n", stderr);
        return 2;
    }
    XSetErrorHandler(OnXError);
    const Atom atomProtocols = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    const Atom atomDelete = XInternAtom(pDisplay, "WM_DELETE_WINDOW", False);
    int iResult = 0;
    for (int i = 1; i < argc; ++i) {
        char* pEnd = nullptr;
        const Window window = std::strtoul(argv[i], &pEnd, 0);
        if (!*argv[i] || *pEnd || !TakesDeleteWindow(pDisplay, window, atomDelete)) {
            std::fprintf(stderr, "inkvale_close_window: %s takes no WM_DELETE_WINDOW\n", argv[i]);
            iResult = 1;
            continue;
        }
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atomProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(atomDelete);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(pDisplay, window, False, NoEventMask, &event);
    }
    XSync(pDisplay, False);
    XCloseDisplay(pDisplay);
    return s_bBadWindow ? 1 : iResult;
}
