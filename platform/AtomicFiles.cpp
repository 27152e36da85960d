// Files that appear complete or not at all, whenever the process is killed.
//
// A new file's bytes go into an anonymous file in the target folder (O_TMPFILE). If the
// process dies before the file has a name, the system deletes it. Only when the bytes are
// complete does the file get its name. A replacement first gets a temporary name beside
// the target and is renamed over the target at once, so only the instant between those two
// calls can leave a temporary file behind. On a file system without anonymous files the
// bytes go into a named temporary file instead. Either way the writer locks the temporary
// file while it runs. A later write can therefore tell a dead writer's leftover from a
// live writer's file, and it removes the leftover.
#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t suffixLength = 6;

// The temporary names of files written for `path`: "." + its name + "." + six characters.
std::string temporaryPrefix(const std::string& path) {
    return folderPart(path) + "/." + fileNamePart(path) + ".";
}

std::string randomSuffix() {
    static std::minstd_rand generator(std::random_device{}());
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(suffixLength, 'x');
    for (char& c : suffix)
        c = letters[generator() % (sizeof letters - 1)];
    return suffix;
}

// The bytes of a file to be, written and synced, held open and locked. `named` is its
// temporary name, or empty while it is anonymous.
struct PendingFile {
    int fd = -1;
    std::string named;

    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!named.empty())
            ::unlink(named.c_str());
        if (fd >= 0)
            ::close(fd); // drops the lock
    }
};

bool writePending(const std::string& path, const std::string& bytes, mode_t mode, PendingFile& file,
                  bool anonymous = true) {
    file.fd =
        anonymous ? ::open(folderPart(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (file.fd < 0) {
        std::string name = temporaryPrefix(path) + "XXXXXX";
        file.fd = ::mkstemp(name.data());
        if (file.fd < 0)
            return false;
        file.named = name;
    }
    return ::flock(file.fd, LOCK_EX) == 0 && ::fchmod(file.fd, mode) == 0 &&
           writeAll(file.fd, bytes.data(), bytes.size()) && ::fsync(file.fd) == 0;
}

// Gives the anonymous file the name `target`; false when something is there already, or
// when /proc, through which it is named, is missing (errno ENOENT).
bool linkAnonymous(int fd, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The pending file, written again under a temporary name: the anonymous one cannot be
// named here.
bool rewriteNamed(const std::string& path, const std::string& bytes, mode_t mode,
                  PendingFile& file) {
    ::close(file.fd);
    file.fd = -1;
    return writePending(path, bytes, mode, file, false);
}

// Names the pending file under a fresh temporary name, unless it has one.
bool nameTemporarily(const std::string& path, const std::string& bytes, mode_t mode,
                     PendingFile& file) {
    if (!file.named.empty())
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryPrefix(path) + randomSuffix();
        if (linkAnonymous(file.fd, name)) {
            file.named = name;
            return true;
        }
        if (errno != EEXIST)
            return rewriteNamed(path, bytes, mode, file);
    }
    return false;
}

// Removes the temporary files of writers of `path` that died before they finished: no
// one holds their lock any more. A live writer's file is locked and stays.
void removeLeftovers(const std::string& path) {
    // Built with append, not "." + string: GCC 12 at -O3 gives a false -Wrestrict warning
    // for the latter (GCC bug 105329).
    std::string prefix = ".";
    prefix += fileNamePart(path);
    prefix += ".";
    auto names = listDirectory(folderPart(path));
    if (!names)
        return;
    for (const std::string& name : *names) {
        if (name.size() != prefix.size() + suffixLength || name.compare(0, prefix.size(), prefix))
            continue;
        const std::string leftover = joinPath(folderPart(path), name);
        int fd = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(leftover.c_str(), &named) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlink(leftover.c_str());
        ::close(fd);
    }
}

// Writes the bytes beside `path` as a file of `mode` and renames it over `path`.
bool replaceFile(const std::string& path, const std::string& bytes, mode_t mode) {
    PendingFile file;
    if (!writePending(path, bytes, mode, file) || !nameTemporarily(path, bytes, mode, file) ||
        ::rename(file.named.c_str(), path.c_str()) != 0)
        return false;
    file.named.clear();
    removeLeftovers(path);
    return true;
}

} // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // A read-only settings file stays as the user made it.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    return replaceFile(path, bytes, exists ? (old.st_mode & 07777) : 0644);
}

bool writePrivateFileAtomically(const std::string& path, const std::string& bytes) {
    return replaceFile(path, bytes, 0600);
}

bool createFile(const std::string& path, const std::string& bytes, unsigned mode) {
    const mode_t permissions = static_cast<mode_t>(mode & 07777);
    PendingFile file;
    if (!writePending(path, bytes, permissions, file))
        return false;
    if (file.named.empty()) {
        if (linkAnonymous(file.fd, path))
            return true;
        if (errno != ENOENT || !rewriteNamed(path, bytes, permissions, file))
            return false;
    }
    // link, unlike rename, never replaces what is there.
    if (::link(file.named.c_str(), path.c_str()) != 0)
        return false;
    removeLeftovers(path);
    return true;
}

} // namespace platform
