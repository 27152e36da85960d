#include "platform/Platform.h"

#include "platform/ChildProcess.h"

namespace platform {

namespace {
// Until main installs the desktop's platform, nothing may ask for services; a null
// platform would crash at once, so tests and main always install one first.
Platform* installedPlatform = nullptr;
} // namespace

Platform& current() {
    return *installedPlatform;
}
void install(Platform* platform) {
    installedPlatform = platform;
}
Platform* installed() {
    return installedPlatform;
}

bool Platform::launchWatchedCommand(const std::string& commandLine,
                                    std::function<void(int exitCode)> ended) {
    return spawnWatched(commandLine, std::move(ended));
}

bool Platform::launchWatchedArguments(const std::vector<std::string>& arguments,
                                      std::function<void(int exitCode)> ended) {
    return spawnWatchedArguments(arguments, std::move(ended));
}

} // namespace platform
