#include "platform/LinuxPlatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// The lock lives in the user's private runtime folder; without one, in /tmp under a
// name that includes the user id.
std::string lockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

} // namespace

// flock ties the lock to the open file, so the system drops it when the process ends in
// any way: a crashed instance never blocks the next start.
InstanceLockResult lockInstance(const std::string& name, int& handle, std::string* error) {
    handle = -1;
    auto fail = [error](const std::string& reason) {
        if (error)
            *error = reason;
        return InstanceLockResult::Failed;
    };
    if (name.empty() || name.find('/') != std::string::npos)
        return fail("invalid lock name \"" + name + "\"");
    std::string path = lockPath(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail("open " + path + ": " + std::strerror(errno));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        int flockError = errno;
        ::close(fd);
        if (flockError == EWOULDBLOCK)
            return InstanceLockResult::AlreadyHeld;
        return fail("flock " + path + ": " + std::strerror(flockError));
    }
    handle = fd;
    return InstanceLockResult::Acquired;
}

void unlockInstance(int handle) {
    if (handle >= 0)
        ::close(handle);
}

} // namespace platform
