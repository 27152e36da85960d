#include "platform/LinuxPlatform.h"

#include "platform/ChildProcess.h"

namespace platform {

// The program is started by a short-lived intermediate child, so the caller never has to
// wait for it and it never stays behind as a zombie.
bool spawnDetached(const std::string& commandLine) {
    return startProgram(commandLine, true, nullptr);
}

} // namespace platform
