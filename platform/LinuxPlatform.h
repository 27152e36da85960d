// The Platform of an X11 desktop: a monotonic clock, the X server's idle time, key state
// and saver state, /proc for processes, XDG folders, posix_spawn and flock.
#pragma once

#include "platform/Platform.h"

struct _XDisplay;

namespace platform {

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
    std::string specialFolderPath(SpecialFolder folder) override;
    bool launchCommand(const std::string& commandLine) override;
    InstanceLockResult acquireInstanceLock(const std::string& name, int& handle,
                                           std::string* error) override;
    void releaseInstanceLock(int handle) override;
    std::string executablePath() override;

private:
    _XDisplay* display();
    _XDisplay* display_ = nullptr;
    bool triedDisplay_ = false;
    bool haveSaverExtension_ = false;
};

// Pieces of LinuxPlatform that are usable on their own (and tested on their own).
bool listProcessNamesFrom(const std::string& procRoot, std::vector<std::string>& names);
std::string specialFolderFromEnvironment(SpecialFolder folder);
bool spawnDetached(const std::string& commandLine);
InstanceLockResult lockInstance(const std::string& name, int& handle, std::string* error = nullptr);
void unlockInstance(int handle);

} // namespace platform
