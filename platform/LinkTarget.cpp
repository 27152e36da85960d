#include "platform/LinkTarget.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

std::optional<std::string> linkTarget(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

} // namespace platform
