#include "platform/LinuxPlatform.h"

#include "platform/DesktopIdleSources.h"
#include "platform/ProgressLog.h"
#ifdef NORVI_WAYLAND_IDLE
#include "platform/WaylandIdleSource.h"
#endif

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <QtGlobal>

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

namespace {

// How long a question to a desktop service may take: long enough for a service that is
// busy for a moment, short enough that one that hangs does not freeze the tray for long
// (the idle time is asked on every monitor tick).
constexpr int answerTimeoutMs = 200;

} // namespace

uint32_t LinuxPlatform::milliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

// The sources in the order of preference. On X11 the server's own idle time, as ever;
// under XWayland the compositor's, through its desktop service, or else through the
// Wayland idle notifications.
IdleTracker& LinuxPlatform::idleTracker() {
    if (!idleTracker_) {
        std::vector<std::unique_ptr<IdleSource>> sources;
        sources.push_back(xScreenSaverIdle([this]() -> _XDisplay* {
            _XDisplay* d = display();
            return haveSaverExtension_ ? d : nullptr;
        }));
        sources.push_back(mutterIdleMonitor(answerTimeoutMs));
        sources.push_back(freedesktopSessionIdle(answerTimeoutMs));
#ifdef NORVI_WAYLAND_IDLE
        sources.push_back(
            waylandIdleNotifications([this] { return milliseconds(); }, answerTimeoutMs));
#endif
        IdleTracker::Hooks hooks{[] { return desktopScreenSaverActive(answerTimeoutMs); },
                                 [](const std::string& line) { qInfo("%s", line.c_str()); },
                                 [](const std::string& line) {
                                     if (!progressSink())
                                         return false;
                                     addProgressLine(line);
                                     return true;
                                 }};
        idleTracker_ = std::make_unique<IdleTracker>(std::move(sources), std::move(hooks));
    }
    return *idleTracker_;
}

std::optional<uint32_t> LinuxPlatform::lastInputTime() {
    return idleTracker().lastInputTime(milliseconds());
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
    return idleTracker().saverActive();
}

bool LinuxPlatform::idleInhibited() {
    return desktopInhibitsIdle(answerTimeoutMs);
}

bool LinuxPlatform::otherWindowFullScreen() {
    Display* d = display();
    return d && activeWindowFullScreen(d, static_cast<unsigned long>(::getpid()));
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
