#include "platform/CacheFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::string();
}

namespace {

// Makes each missing folder of the absolute `path`, for the user alone.
void makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

} // namespace

std::string cacheFolderPath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/norvi";
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.cache/norvi";
}

int openPrivateCacheFolder(std::string& path, std::string& reason) {
    path = cacheFolderPath();
    if (path.empty()) {
        reason = "no cache folder: neither XDG_CACHE_HOME nor a home folder is known";
        return -1;
    }
    makeFolders(path);
    // The folder itself is opened, not followed through a link, and checked as opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        reason = "open " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        reason = path + " is not this user's own folder (owner " + std::to_string(info.st_uid) +
                 ", mode " + mode + ")";
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string privateCacheFolder() {
    std::string folder;
    std::string reason;
    const int fd = openPrivateCacheFolder(folder, reason);
    if (fd < 0)
        return {};
    ::close(fd);
    return folder;
}

bool makePrivateFolder(const std::string& given) {
    std::string path = given;
    // "folder/" would follow a link named folder.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.size() < 2 || path[0] != '/')
        return false;
    makeFolders(path);
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string privateCacheSubfolder(const std::string& name) {
    std::string folder;
    std::string reason;
    const int fd = openPrivateCacheFolder(folder, reason);
    if (fd < 0)
        return {};
    ::mkdirat(fd, name.c_str(), 0700);
    struct stat info;
    const bool usable = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    ::close(fd);
    return usable ? folder + "/" + name : std::string();
}

} // namespace platform
