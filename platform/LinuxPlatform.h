// The Platform of an X11 desktop (or XWayland): a monotonic clock, the idle time (the X
// server's or the compositor's), key state and saver state, the desktop's idle inhibition,
// /proc for processes, XDG folders, posix_spawn and flock.
#pragma once

#include "platform/Platform.h"

#include <memory>

struct _XDisplay;

namespace platform {

class IdleTracker;

class LinuxPlatform : public Platform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    uint32_t milliseconds() override;
    std::optional<uint32_t> lastInputTime() override;
    bool shiftDown() override;
    bool listProcessNames(std::vector<std::string>& names) override;
    bool displaySaverActive() override;
    bool idleInhibited() override;
    bool otherWindowFullScreen() override;
    std::string specialFolderPath(SpecialFolder folder) override;
    bool launchCommand(const std::string& commandLine) override;
    InstanceLockResult acquireInstanceLock(const std::string& name, int& handle,
                                           std::string* error) override;
    void releaseInstanceLock(int handle) override;
    std::string executablePath() override;

private:
    _XDisplay* display();
    IdleTracker& idleTracker();
    _XDisplay* display_ = nullptr;
    std::unique_ptr<IdleTracker> idleTracker_;
    bool triedDisplay_ = false;
    bool haveSaverExtension_ = false;
};

// Pieces of LinuxPlatform that are usable on their own (and tested on their own).
bool listProcessNamesFrom(const std::string& procRoot, std::vector<std::string>& names);
std::string specialFolderFromEnvironment(SpecialFolder folder);
bool spawnDetached(const std::string& commandLine);
InstanceLockResult lockInstance(const std::string& name, int& handle, std::string* error = nullptr);
void unlockInstance(int handle);
// Whether a desktop service on the session bus reports idleness inhibited; each service
// gets `timeoutMs` to answer, and one that does not answer counts as no inhibition.
bool desktopInhibitsIdle(int timeoutMs);
// Whether the window that the window manager names active is full screen and belongs to a
// process other than `ownPid`.
bool activeWindowFullScreen(_XDisplay* display, unsigned long ownPid);

} // namespace platform
