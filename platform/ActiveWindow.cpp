// Whether another program shows its active window full screen (the window manager's
// _NET_ACTIVE_WINDOW and _NET_WM_STATE): a film or a presentation whose program only
// suspends the X screen saver, or keeps no inhibition at all.
#include "platform/LinuxPlatform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// The active window may close between two requests. Xlib's default handler would end the
// program over the error that follows; this connection is the platform's own, so trapping
// its errors for a few requests disturbs no one.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(ignore);
    }
    ~XErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    Display* display_;
    XErrorHandler previous_;
};

// The 32-bit items of a window's property of `type`; empty when it has none (or the
// window has gone). Xlib hands 32-bit items out as longs.
std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // Xlib keeps interned atoms, so naming them again costs no round trip.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                           &actualType, &format, &count, &remaining, &data) == Success &&
        data) {
        if (actualType == type && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace

bool activeWindowFullScreen(Display* display, unsigned long ownPid) {
    XErrorTrap trap(display);
    std::vector<unsigned long> active =
        property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active[0] == None)
        return false;
    Window window = active[0];
    std::vector<unsigned long> state = property(display, window, "_NET_WM_STATE", XA_ATOM);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (std::find(state.begin(), state.end(), fullScreen) == state.end())
        return false;
    // The program's own windows never hold its show off.
    std::vector<unsigned long> pid = property(display, window, "_NET_WM_PID", XA_CARDINAL);
    return pid.empty() || pid[0] != ownPid;
}

} // namespace platform
