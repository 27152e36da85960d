#include "photos/PhotoFileForm.h"

#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// pread and pwrite of exactly `count` bytes, going on after interruptions.
bool transferAll(int fd, unsigned char* data, std::size_t count, off_t offset, bool write) {
    while (count > 0) {
        const ssize_t n =
            write ? ::pwrite(fd, data, count, offset) : ::pread(fd, data, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

bool invertFileBytes(const std::string& path, long offset, std::size_t count,
                     std::span<unsigned char> buffer) {
    if (buffer.size() < count || offset < 0)
        return false;
    // Files in a photo folder may be anybody's: a link is not followed to some other file,
    // and a pipe or device under a photo's name is neither waited on nor written.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool done = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_size >= offset + static_cast<off_t>(count) &&
                transferAll(fd, buffer.data(), count, offset, false);
    if (done) {
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = static_cast<unsigned char>(~buffer[i]);
        done = transferAll(fd, buffer.data(), count, offset, true);
    }
    done = (::close(fd) == 0) && done;
    return done;
}

bool scrambleFiles(const std::string& folder, const std::vector<std::string>& list, long offset,
                   std::size_t count, std::size_t* inverted) {
    std::vector<unsigned char> buffer(count);
    std::size_t done = 0;
    bool ok = true;
    for (const std::string& name : list) {
        if (!invertFileBytes(platform::joinPath(folder, name), offset, count, buffer)) {
            ok = false;
            break;
        }
        ++done;
    }
    if (inverted)
        *inverted = done;
    return ok;
}
