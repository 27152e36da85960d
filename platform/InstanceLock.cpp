#include "platform/LinuxPlatform.h"

#include "platform/CacheFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A descriptor closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The lock file's descriptor in the private runtime folder, which the session gives the
// user alone; -1 and the reason otherwise.
int openInRuntimeFolder(const std::string& runtime, const std::string& file, std::string& path,
                        std::string& reason) {
    path = runtime + "/" + file;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        reason = "open " + path + ": " + std::strerror(errno);
    return fd;
}

// The lock file's descriptor in the cache folder, made if need be. Only a real folder of
// this user that no one else may write to will do: in a folder others can write to, anyone
// could take the lock's name first and keep Norvi from starting. -1 and the reason
// otherwise.
int openInCacheFolder(const std::string& file, std::string& path, std::string& reason) {
    std::string folder;
    Descriptor dir(openPrivateCacheFolder(folder, reason));
    if (dir.get() < 0)
        return -1;
    path = folder + "/" + file;
    int fd = ::openat(dir.get(), file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        reason = "open " + path + ": " + std::strerror(errno);
    return fd;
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
    const std::string file = name + ".lock";
    std::string path;
    std::string reason;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    Descriptor fd(runtime && runtime[0] == '/' ? openInRuntimeFolder(runtime, file, path, reason)
                                               : openInCacheFolder(file, path, reason));
    if (fd.get() < 0)
        return fail(reason);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        int flockError = errno;
        if (flockError == EWOULDBLOCK)
            return InstanceLockResult::AlreadyHeld;
        return fail("flock " + path + ": " + std::strerror(flockError));
    }
    handle = fd.release();
    return InstanceLockResult::Acquired;
}

void unlockInstance(int handle) {
    if (handle >= 0)
        ::close(handle);
}

} // namespace platform
