// The operating-system services Norvi needs, behind one interface so that the program
// runs on the real desktop and the tests run on a scripted fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The two special folders the program knows; the numbers are the shell's folder ids,
// which the settings and the shortcut code pass around.
enum class SpecialFolder : int { Startup = 7, Desktop = 16 };

// Outcome of taking the single-instance lock.
enum class InstanceLockResult : int { Failed = 0, AlreadyHeld = 1, Acquired = 2 };

class Platform {
public:
    virtual ~Platform() = default;

    // Milliseconds on one monotonic clock, wrapping modulo 2^32. It serves both as the
    // monitor's tick count and as the show's multimedia timer.
    virtual uint32_t milliseconds() = 0;
    // Time of the user's last keyboard or mouse input on the same clock; empty when the
    // display cannot tell.
    virtual std::optional<uint32_t> lastInputTime() = 0;
    // Whether a Shift key is held at this moment.
    virtual bool shiftDown() = 0;
    // Appends the executable file name of every running process. False when the process
    // table cannot be read.
    virtual bool listProcessNames(std::vector<std::string>& names) = 0;
    // Whether the display's own screen saver is on at this moment.
    virtual bool displaySaverActive() = 0;
    // Whether the desktop reports idleness inhibited at this moment: a film player or a
    // presentation asked it to keep the screen on.
    virtual bool idleInhibited() = 0;
    // Whether the active window belongs to another program and is full screen.
    virtual bool otherWindowFullScreen() = 0;

    // Full path of a special folder, or empty when it cannot be determined.
    virtual std::string specialFolderPath(SpecialFolder folder) = 0;
    // Starts the command line, split at blanks, as a new process in the current directory;
    // no shell is involved and the process is not waited for. True when it was started.
    virtual bool launchCommand(const std::string& commandLine) = 0;

    // The single-instance lock named `name`. On Acquired, `handle` receives the held lock,
    // which only releaseInstanceLock gives up. Otherwise `handle` is -1 and there is
    // nothing to release; on Failed, `error` (when not null) receives the technical reason.
    virtual InstanceLockResult acquireInstanceLock(const std::string& name, int& handle,
                                                   std::string* error) = 0;
    virtual void releaseInstanceLock(int handle) = 0;

    // Full path of the running program file.
    virtual std::string executablePath() = 0;

    // Starts the command line like launchCommand, and once the process has ended calls
    // `ended` from the event loop with its exit code (128 + the signal's number when a
    // signal ended it); nothing waits for it meanwhile. False when it was not started, and
    // `ended` then never runs. The desktop's way unless a platform has its own.
    virtual bool launchWatchedCommand(const std::string& commandLine,
                                      std::function<void(int exitCode)> ended);
    // Like launchWatchedCommand, with the program (arguments[0]) and each argument given
    // on its own, so that blanks in them stay where they are.
    virtual bool launchWatchedArguments(const std::vector<std::string>& arguments,
                                        std::function<void(int exitCode)> ended);
};

// The platform in use: the desktop's unless a test installed its own.
Platform& current();
void install(Platform* platform);
Platform* installed(); // null before install

} // namespace platform
