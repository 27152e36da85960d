#include "platform/LinuxPlatform.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <climits>
#include <ctime>
#include <unistd.h>

namespace platform {

LinuxPlatform::LinuxPlatform() = default;

LinuxPlatform::~LinuxPlatform() {
    if (display_)
        XCloseDisplay(display_);
}

// A connection of our own, opened on first use: the queries below are synchronous
// round trips that must not disturb the toolkit's connection.
_XDisplay* LinuxPlatform::display() {
    if (!triedDisplay_) {
        triedDisplay_ = true;
        display_ = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0;
        haveSaverExtension_ =
            display_ && XScreenSaverQueryExtension(display_, &eventBase, &errorBase);
    }
    return display_;
}

uint32_t LinuxPlatform::milliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

std::optional<uint32_t> LinuxPlatform::lastInputTime() {
    Display* d = display();
    if (!d || !haveSaverExtension_)
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<uint32_t> result;
    if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
        result = milliseconds() - static_cast<uint32_t>(info->idle);
    XFree(info);
    return result;
}

bool LinuxPlatform::shiftDown() {
    Display* d = display();
    if (!d)
        return false;
    char keys[32];
    XQueryKeymap(d, keys);
    for (KeySym sym : {XK_Shift_L, XK_Shift_R}) {
        KeyCode code = XKeysymToKeycode(d, sym);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
            return true;
    }
    return false;
}

bool LinuxPlatform::displaySaverActive() {
    Display* d = display();
    if (!d || !haveSaverExtension_)
        return false;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    bool on = XScreenSaverQueryInfo(d, DefaultRootWindow(d), info) && info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

bool LinuxPlatform::listProcessNames(std::vector<std::string>& names) {
    return listProcessNamesFrom("/proc", names);
}

std::string LinuxPlatform::specialFolderPath(SpecialFolder folder) {
    return specialFolderFromEnvironment(folder);
}

bool LinuxPlatform::launchCommand(const std::string& commandLine) {
    return spawnDetached(commandLine);
}

InstanceLockResult LinuxPlatform::acquireInstanceLock(const std::string& name, int& handle,
                                                      std::string* error) {
    return lockInstance(name, handle, error);
}

void LinuxPlatform::releaseInstanceLock(int handle) {
    unlockInstance(handle);
}

std::string LinuxPlatform::executablePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace platform
