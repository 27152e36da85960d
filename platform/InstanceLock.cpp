#include "platform/LinuxPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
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

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::string();
}

// The folder for the lock when there is no runtime folder: Norvi's own among the user's
// cache files. Empty when the user has no home.
std::string cacheLockFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/norvi";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.cache/norvi";
}

// Makes the folders of `path` that are missing, each one for the user alone.
void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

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
    const std::string folder = cacheLockFolder();
    if (folder.empty()) {
        reason = "no folder for the lock: neither XDG_RUNTIME_DIR nor a home folder is known";
        return -1;
    }
    makeFolders(folder);
    path = folder + "/" + file;
    // The folder itself is opened, not followed through a link, and checked as opened.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (dir.get() < 0 || ::fstat(dir.get(), &info) != 0) {
        reason = "open " + folder + ": " + std::strerror(errno);
        return -1;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        reason = folder + " is not this user's own folder (owner " + std::to_string(info.st_uid) +
                 ", mode " + mode + ")";
        return -1;
    }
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
